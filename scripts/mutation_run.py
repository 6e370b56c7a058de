#!/usr/bin/env python3
"""Feeds mutated copies of real WordPerfect files to quorvel's print mode,
garnelot's and kestrand's JSON Lines exports and tolpan (stripping a copy
into a new file), and sorts what happened into classes.

    scripts/mutation_run.py BIN_DIR CORPUS_DIR [--count N] [--jobs J] [--seed S]

BIN_DIR holds the built programs (best an ASan+UBSan build, so that memory
faults are reported); CORPUS_DIR real files to start from. Each mutant is one
of: a few bytes changed, a cut at a random place, a run of bytes repeated, or
random bytes inserted. Every run has a time limit. At the end one table:
exit statuses per program, time-outs, sanitizer reports, JSON lines that do
not parse, a mutant that tolpan changed though it was told to write a new
file, the largest output-to-input size ratio, and the inputs behind any
fault, kept in the work folder for replay.

Each mutant's outcome is also appended to WORK/results.jsonl as it comes,
with the identity of the quorvel binary that read it: a run that is stopped
can be resumed (--work with the same folder and seed goes on with the
mutants not yet done), the binaries may be replaced by newer builds between
or during runs, and `--summarize` prints the table of what the log holds,
for all mutants and for those read by the current quorvel.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile

SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"runtime error:", b"ERROR: LeakSanitizer")


def mutate(data: bytes, rng: random.Random) -> bytes:
    b = bytearray(data)
    kind = rng.randrange(4)
    if not b:
        return bytes(rng.randrange(256) for _ in range(16))
    if kind == 0:
        for _ in range(rng.randint(1, 24)):
            b[rng.randrange(len(b))] = rng.randrange(256)
    elif kind == 1:
        del b[rng.randrange(len(b)):]
    elif kind == 2:
        start = rng.randrange(len(b))
        chunk = b[start:start + rng.randint(1, 4096)]
        at = rng.randrange(len(b))
        b[at:at] = chunk * rng.randint(1, 8)
    else:
        at = rng.randrange(len(b))
        b[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
    return bytes(b)


def run(cmd, cwd, out_path, timeout):
    with open(out_path, "wb") as out:
        try:
            p = subprocess.run(cmd, cwd=cwd, stdout=out, stderr=subprocess.PIPE,
                               stdin=subprocess.DEVNULL, timeout=timeout)
            return p.returncode, p.stderr
        except subprocess.TimeoutExpired as e:
            return "timeout", e.stderr or b""


def binary_id(path):
    st = os.stat(path)
    return f"{st.st_ino}:{st.st_mtime_ns}"


def one(i, src, data, args, work):
    rng = random.Random(args.seed * 1_000_003 + i)
    mutant = mutate(data, rng)
    d = os.path.join(work, f"m{i:06d}")
    # What a stopped run left of this mutant goes: it is read again.
    shutil.rmtree(d, ignore_errors=True)
    os.mkdir(d)
    name = "doc" + os.path.splitext(src)[1].lower()
    path = os.path.join(d, name)
    with open(path, "wb") as f:
        f.write(mutant)
    # quorvel print mode: stdout is a file, not a terminal.
    q_status, q_err = run([os.path.join(args.bin, "quorvel"), name], d,
                          os.path.join(d, "print.txt"), args.timeout)
    q_size = os.path.getsize(os.path.join(d, "print.txt"))
    g_status, g_err = run([os.path.join(args.bin, "garnelot"), name, "--format=jsonl",
                           "-oout.jsonl"], d, os.path.join(d, "garnelot.txt"), args.timeout)
    k_status, k_err = run([os.path.join(args.bin, "kestrand"), name, "--format=jsonl"], d,
                          os.path.join(d, "kestrand.jsonl"), args.timeout)
    t_status, t_err = run([os.path.join(args.bin, "tolpan"), name, "stripped" +
                           os.path.splitext(name)[1], "-SUC"], d,
                          os.path.join(d, "tolpan.txt"), args.timeout)
    with open(path, "rb") as f:
        input_changed = f.read() != mutant
    bad_json = 0
    jpath = os.path.join(d, "out.jsonl")
    g_size = os.path.getsize(jpath) if os.path.exists(jpath) else 0
    k_size = os.path.getsize(os.path.join(d, "kestrand.jsonl"))
    for p in (jpath, os.path.join(d, "kestrand.jsonl")):
        if not os.path.exists(p):
            continue
        with open(p, "rb") as f:
            for line in f:
                try:
                    json.loads(line)
                except ValueError:
                    bad_json += 1
    errs = (("quorvel", q_err), ("garnelot", g_err), ("kestrand", k_err), ("tolpan", t_err))
    sanitizer = [p for p, err in errs if any(m in err for m in SANITIZER_MARKS)]
    silent_fail = q_status not in (0, "timeout") and not q_err.strip()
    statuses = (q_status, g_status, k_status, t_status)
    fault = sanitizer or bad_json or input_changed or "timeout" in statuses
    if not fault:
        shutil.rmtree(d)
    return dict(i=i, qbin=binary_id(os.path.join(args.bin, "quorvel")), src=src, dir=d, q=q_status, g=g_status, k=k_status, t=t_status,
                sanitizer=sanitizer, bad_json=bad_json, input_changed=input_changed,
                ratio=max(q_size, g_size, k_size) / max(1, len(mutant)), size=len(mutant),
                silent=silent_fail)


def report(results, title):
    if not results:
        print(title + ": no mutants")
        return 0
    q = collections.Counter(str(r["q"]) for r in results)
    g = collections.Counter(str(r["g"]) for r in results)
    k = collections.Counter(str(r["k"]) for r in results)
    t = collections.Counter(str(r["t"]) for r in results)
    worst = max(results, key=lambda r: r["ratio"])
    print(f"{title}: {len(results)} mutants (from {len(set(r['src'] for r in results))} real files)")
    print("quorvel print mode exit statuses:", dict(sorted(q.items())))
    print("garnelot --format=jsonl exit statuses:", dict(sorted(g.items())))
    print("kestrand --format=jsonl exit statuses:", dict(sorted(k.items())))
    print("tolpan -SUC into a new file exit statuses:", dict(sorted(t.items())))
    print("inputs changed by tolpan:", sum(r["input_changed"] for r in results))
    print("quorvel status != 0 with nothing on standard error:",
          sum(r["silent"] for r in results))
    print("sanitizer reports:", sum(bool(r["sanitizer"]) for r in results))
    print("unparseable JSON lines:", sum(r["bad_json"] for r in results))
    print("time-outs:", sum("timeout" in (r["q"], r["g"], r["k"], r["t"]) for r in results))
    print(f"largest output/input ratio: {worst['ratio']:.2f} (from {worst['src']}, {worst['size']} bytes)")
    big = [r for r in results if r["size"] >= 1024]
    if big:
        worst_big = max(big, key=lambda r: r["ratio"])
        print(f"largest ratio for inputs of 1 KiB or more: {worst_big['ratio']:.2f} "
              f"(from {worst_big['src']}, {worst_big['size']} bytes)")
    faults = [r for r in results if r["sanitizer"] or r["bad_json"] or r["input_changed"] or
              "timeout" in (r["q"], r["g"], r["k"], r["t"])]
    for r in faults[:20]:
        print("fault kept:", r["dir"], r)
    return 1 if faults else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("corpus")
    ap.add_argument("--count", type=int, default=20000)
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=20.0)
    ap.add_argument("--work", default=None)
    ap.add_argument("--summarize", action="store_true")
    args = ap.parse_args()
    args.bin = os.path.abspath(args.bin)
    work = args.work or tempfile.mkdtemp(prefix="mutation-run-")
    os.makedirs(work, exist_ok=True)
    log = os.path.join(work, "results.jsonl")
    results = []
    if os.path.exists(log):
        with open(log) as f:
            results = [json.loads(line) for line in f if line.strip()]
    if args.summarize:
        current = binary_id(os.path.join(args.bin, "quorvel"))
        status = report(results, "all")
        report([r for r in results if r["qbin"] == current], "read by the current quorvel")
        return status
    sources = []
    for name in sorted(os.listdir(args.corpus)):
        p = os.path.join(args.corpus, name)
        if os.path.isfile(p):
            with open(p, "rb") as f:
                data = f.read()
            if data[:4] == b"\xffWPC":
                sources.append((name, data))
    if not sources:
        sys.exit("no WordPerfect files in " + args.corpus)
    done = {r["i"] for r in results}
    todo = [i for i in range(args.count) if i not in done]
    with open(log, "a") as out, concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(one, i, *sources[i % len(sources)], args, work) for i in todo]
        for n, fu in enumerate(concurrent.futures.as_completed(futures), 1):
            r = fu.result()
            results.append(r)
            out.write(json.dumps(r) + "\n")
            out.flush()
            if n % 1000 == 0:
                print(f"{n} of {len(todo)}", file=sys.stderr, flush=True)
    return report(results, f"seed {args.seed}")


if __name__ == "__main__":
    sys.exit(main())
