#!/usr/bin/env python3
"""Writes formats/wp_unicode_table.inc: the Unicode text of every
WordPerfect character (set, number) for 6.0 and 5.x documents with the
columns it takes on a terminal, and the simple case folding of the
single-column characters of those tables.

How: make_charset_docs (a program of the test kit's builders) writes a 6.0
and a 5.x document in which every pair of sets 0-14 stands on a line of its
own between markers; libwpd's wpd2text converts both to text; each line
gives the text of one pair.

Every pair keeps what wpd2text prints for it: one character, a letter with
its marks, a mark alone, a two-character form. A pair gets no entry when
wpd2text prints nothing or a blank for it (that is how it shows a character
it does not know; the blank of set 0 itself is kept), or a text holding a
control, private-use, unassigned or separator character. A mark that comes
before its letter is moved after it. The combining marks listed in
SPACING_ACCENTS, printed alone, are WordPerfect's stand-alone accent
characters: their spacing forms (or, for a mark that has none, the nearest
spacing character) are taken instead. The width of a text is the sum of
its code points' columns from Python's Unicode data: 0 for marks and format
characters, 2 for wide and full-width characters, 1 for the others; the
Unicode version is written in the file's head.

Usage: scripts/charset_table.py [--build DIR | --maker PROGRAM] [--output FILE] [--check]
  --build   a configured build folder (default: build); make_charset_docs
            is built there first
  --maker   make_charset_docs, already built
  --output  default: formats/wp_unicode_table.inc
  --check   compare with --output instead of writing it (exit 1 when they
            differ, 77 when this machine's libwpd-tools or Unicode version
            is not the one the file was made with)
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unicodedata

SETS = 15
# Most code points of one entry (kWpCharTextMax of formats/wp_unicode.h).
TEXT_MAX = 4

# Combining accent -> its spacing form.
SPACING_ACCENTS = {
    0x0300: 0x0060,  # grave
    0x0301: 0x00B4,  # acute
    0x0302: 0x02C6,  # circumflex
    0x0303: 0x02DC,  # tilde
    0x0304: 0x00AF,  # macron
    0x0305: 0x203E,  # overline
    0x0306: 0x02D8,  # breve
    0x0307: 0x02D9,  # dot above
    0x0308: 0x00A8,  # diaeresis
    0x030A: 0x02DA,  # ring above
    0x030B: 0x02DD,  # double acute
    0x030C: 0x02C7,  # caron
    0x0327: 0x00B8,  # cedilla
    0x0328: 0x02DB,  # ogonek
    # Marks with no spacing form of their own: the nearest one.
    0x030D: 0x02C8,  # vertical line above: modifier vertical line
    0x0313: 0x02BC,  # comma above: modifier apostrophe
    0x0315: 0x02BC,  # comma above right: modifier apostrophe
    0x031C: 0x02D3,  # left half ring below: modifier centred left half ring
    0x031D: 0x02D4,  # up tack below: modifier up tack
    0x031E: 0x02D5,  # down tack below: modifier down tack
    0x031F: 0x02D6,  # plus sign below: modifier plus sign
    0x0320: 0x02D7,  # minus sign below: modifier minus sign
    0x0323: 0x002E,  # dot below: full stop
    0x0325: 0x02F3,  # ring below: modifier low ring
    0x0326: 0x002C,  # comma below: comma
    0x0329: 0x02CC,  # vertical line below: modifier low vertical line
    0x032D: 0xA788,  # circumflex below: modifier low circumflex
    0x033E: 0x2E2F,  # vertical tilde: vertical tilde
}

LINE = re.compile(r"^(\d+),(\d+)=(.*)=$", re.S)

# Categories that never stand in a table entry: controls, surrogates,
# private use, unassigned, line and paragraph separators.
NO_CHARACTER = ("Cc", "Cs", "Co", "Cn", "Zl", "Zp")
# Categories that take no column of their own.
ZERO_WIDTH = ("Mn", "Me", "Cf")


def combining(c):
    return unicodedata.category(c) in ("Mn", "Me") or unicodedata.combining(c) != 0


def columns(c):
    """Terminal columns of one code point: 0, 1 or 2."""
    if unicodedata.category(c) in ZERO_WIDTH or unicodedata.combining(c):
        return 0
    return 2 if unicodedata.east_asian_width(c) in ("W", "F") else 1


def text_entry(set_number, number, text):
    """The table's text for one pair from wpd2text's text: a tuple of code
    points (empty for none) and its width in columns."""
    if not text or any(unicodedata.category(c) in NO_CHARACTER for c in text):
        return (), 0
    if text == " " and (set_number, number) != (0, 0x20):
        return (), 0  # how wpd2text shows a character it does not know
    if len(text) == 1:
        text = chr(SPACING_ACCENTS.get(ord(text), ord(text)))
    elif combining(text[0]):
        # A mark written before its letter (D with macron comes as macron,
        # D) is moved after it, where a mark belongs.
        base = next((i for i, c in enumerate(text) if not combining(c)), None)
        if base is not None:
            text = text[base] + text[:base] + text[base + 1:]
    return tuple(ord(c) for c in text), sum(columns(c) for c in text)


def single_char(entry):
    """The one-column single character of an entry, 0 for none."""
    points, width = entry
    return points[0] if len(points) == 1 and width == 1 else 0


def read_table(text_file):
    table = [[((), 0)] * 256 for _ in range(SETS)]
    seen = 0
    with open(text_file, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            m = LINE.match(line)
            if not m:
                continue
            s, n = int(m[1]), int(m[2])
            if s < SETS and n < 256:
                table[s][n] = text_entry(s, n, m[3])
                seen += 1
    if seen != SETS * 256:
        sys.exit(f"charset_table: {text_file} gave {seen} of {SETS * 256} pairs")
    return table


def fold_pairs(tables):
    """(upper, lower) for every non-ASCII character of the tables or of code
    page 437 whose lower case is one other character."""
    chars = {single_char(e) for t in tables for row in t for e in row} - set(range(0x80))
    chars |= {ord(c) for c in bytes(range(0x80, 0x100)).decode("cp437")}
    pairs = []
    for v in sorted(chars):
        lower = chr(v).lower()
        if len(lower) == 1 and ord(lower) != v and chr(v) == lower.upper():
            pairs.append((v, ord(lower)))
    return pairs


def text_pool(tables):
    """Every entry's code points, each distinct run once: the pool and the
    offset of each run in it."""
    pool, offsets = [], {}
    for t in tables:
        for row in t:
            for points, _ in row:
                if points and points not in offsets:
                    offsets[points] = len(pool)
                    pool.extend(points)
    if len(pool) > 0xFFFF:
        sys.exit("charset_table: the text pool outgrew 16-bit offsets")
    return pool, offsets


def format_pool(pool):
    out = [f"inline constexpr std::array<char32_t, {len(pool)}> kWpTextPool = {{"]
    for start in range(0, len(pool), 8):
        out.append("    " + ", ".join(f"0x{v:04X}" for v in pool[start:start + 8]) + ",")
    out.append("};")
    return out


def width_ranges(pool):
    """Runs of the pool's code points that do not take one column, as
    (first, last, columns), ordered: what cells are split by."""
    ranges = []
    for v in sorted(set(pool)):
        w = columns(chr(v))
        if w == 1:
            continue
        if ranges and ranges[-1][1] == v - 1 and ranges[-1][2] == w:
            ranges[-1] = (ranges[-1][0], v, w)
        else:
            ranges.append((v, v, w))
    return ranges


def format_widths(ranges):
    out = [f"inline constexpr std::array<WidthRange, {len(ranges)}> kWidthRanges = {{{{"]
    for i in range(0, len(ranges), 4):
        out.append("    " + " ".join(f"{{0x{a:04X}, 0x{b:04X}, {w}}},"
                                     for a, b, w in ranges[i:i + 4]))
    out.append("}};")
    return out


def format_table(name, table, offsets):
    out = [f"inline constexpr std::array<WpTextEntry, {SETS} * 256> {name} = {{{{"]
    for s in range(SETS):
        for start in range(0, 256, 8):
            values = " ".join(f"{{{offsets.get(p, 0)}, {len(p)}, {w}}},"
                              for p, w in table[s][start:start + 8])
            out.append(f"    {values}  // {s},{start}")
    out.append("}};")
    return out


def generate(maker):
    """The text of the table file, and the two tables."""
    try:
        version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libwpd-tools"],
                                 capture_output=True, text=True).stdout.strip() or "unknown"
    except OSError:
        version = "unknown"  # not a Debian system
    with tempfile.TemporaryDirectory() as tmp:
        wp6, wp5 = os.path.join(tmp, "chars6.wpd"), os.path.join(tmp, "chars5.wp")
        subprocess.run([maker, wp6, wp5], check=True)
        tables = []
        for doc in (wp6, wp5):
            txt = doc + ".txt"
            with open(txt, "wb") as out:
                subprocess.run(["wpd2text", doc], check=True, stdout=out)
            tables.append(read_table(txt))

    widest = max(w for t in tables for row in t for _, w in row)
    longest = max(len(p) for t in tables for row in t for p, _ in row)
    if widest > 2 or longest > TEXT_MAX:
        sys.exit(f"charset_table: an entry of {longest} code points or {widest} columns")
    pool, offsets = text_pool(tables)
    lines = [
        "// Generated by scripts/charset_table.py from what libwpd's wpd2text",
        f"// (libwpd-tools {version}) prints for every WordPerfect character,",
        f"// with the widths of Unicode {unicodedata.unidata_version}.",
        "// Regenerate: configure a build folder, then run",
        "//   scripts/charset_table.py --build build",
        "// Do not edit by hand.",
        "//",
        "// kWp6Text and kWp5Text: index set * 256 + number, sets 0 to 14; each",
        "// entry {offset, count, width}: the pair's text is `count` code points",
        "// of kWpTextPool from `offset` (count 0: no text), `width` the columns",
        "// it takes on a terminal (0 for marks alone, 2 for wide characters).",
        "// kCaseFold: (upper case, lower case) pairs, ordered by upper case.",
        "// kWidthRanges: {first, last, columns} of the code points of the pool",
        "// that take 0 or 2 columns, ordered; every other takes 1.",
        "",
        f"inline constexpr std::size_t kWpTextLongest = {longest};",
        "",
    ]
    lines += format_pool(pool)
    lines.append("")
    lines += format_table("kWp6Text", tables[0], offsets)
    lines.append("")
    lines += format_table("kWp5Text", tables[1], offsets)
    lines.append("")
    pairs = fold_pairs(tables)
    lines.append(f"inline constexpr std::array<CaseFoldPair, {len(pairs)}> kCaseFold = {{{{")
    for i in range(0, len(pairs), 6):
        lines.append("    " + " ".join(f"{{0x{u:04X}, 0x{l:04X}}}," for u, l in pairs[i:i + 6]))
    lines.append("}};")
    lines.append("")
    lines += format_widths(width_ranges(pool))
    return "\n".join(lines) + "\n", tables, pairs


def made_with(text):
    """The libwpd-tools and Unicode versions named in a table file's head."""
    head = "\n".join(text.split("\n")[:3])
    m = re.search(r"libwpd-tools (\S+)\) prints.*Unicode (\S+)\.", head, re.S)
    return (m[1], m[2]) if m else None


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "build"))
    ap.add_argument("--maker", help="make_charset_docs already built (then --build is not used)")
    ap.add_argument("--output", default=os.path.join(here, "formats", "wp_unicode_table.inc"))
    ap.add_argument("--check", action="store_true",
                    help="compare with --output instead of writing it: exit 1 when they differ, "
                    "77 when this machine's libwpd-tools or Unicode version is not the one "
                    "the file was made with")
    args = ap.parse_args()

    maker = args.maker
    if maker is None:
        subprocess.run(["cmake", "--build", args.build, "--target", "make_charset_docs"],
                       check=True, stdout=subprocess.DEVNULL)
        maker = os.path.join(args.build, "bin", "make_charset_docs")
    if args.check and shutil.which("wpd2text") is None:
        print("charset_table: wpd2text is not installed")
        sys.exit(77)
    text, tables, pairs = generate(maker)
    if args.check:
        with open(args.output, encoding="ascii") as f:
            committed = f.read()
        if made_with(committed) != made_with(text):
            print(f"charset_table: {args.output} was made with {made_with(committed)}, "
                  f"this machine has {made_with(text)}")
            sys.exit(77)
        if committed != text:
            print(f"charset_table: {args.output} is not what the generator makes; regenerate it")
            sys.exit(1)
        print(f"charset_table: {args.output} is up to date")
        return
    with open(args.output, "w", encoding="ascii") as f:
        f.write(text)
    for name, t in zip(("6.0", "5.x"), tables):
        n = sum(1 for row in t for p, _ in row if p)
        one = sum(1 for row in t for e in row if single_char(e))
        print(f"{name}: {n} of {SETS * 256} pairs have a text, {one} of them one column, "
              f"one code point")
    print(f"case folding: {len(pairs)} pairs")


if __name__ == "__main__":
    main()
