#!/usr/bin/env python3
"""Writes formats/wp_unicode_table.inc: the Unicode character of every
WordPerfect character (set, number) for 6.0 and 5.x documents, and the
simple case folding of the characters those tables give.

How: make_charset_docs (a program of the test kit's builders) writes a 6.0
and a 5.x document in which every pair of sets 0-14 stands on a line of its
own between markers; libwpd's wpd2text converts both to text; each line
gives the character of one pair.

A pair gets no entry when wpd2text prints nothing or a blank for it (that is
how it shows a character it does not know; the blank of set 0 itself is
kept), several characters, a control or format character, a private-use or
unassigned character, or a character that is wide (two columns) or
combining (no column of its own). The only exceptions are the combining
marks listed in SPACING_ACCENTS: they are WordPerfect's stand-alone accent
characters, and their spacing forms (or, for a mark that has none, the
nearest spacing character) are taken instead.

Usage: scripts/charset_table.py [--build DIR] [--output FILE]
  --build   a configured build folder (default: build); make_charset_docs
            is built there first
  --output  default: formats/wp_unicode_table.inc
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

SETS = 15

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


def single_column(c):
    """True when the character takes exactly one column of a terminal."""
    cat = unicodedata.category(c)
    if cat in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Mn", "Me"):
        return False
    if unicodedata.combining(c):
        return False
    return unicodedata.east_asian_width(c) not in ("W", "F")


def entry(set_number, number, text):
    """The table's value for one pair from wpd2text's text; 0 for none."""
    if len(text) != 1:
        return 0
    value = ord(text)
    if value == 0x20 and (set_number, number) != (0, 0x20):
        return 0
    value = SPACING_ACCENTS.get(value, value)
    return value if single_column(chr(value)) else 0


def read_table(text_file):
    table = [[0] * 256 for _ in range(SETS)]
    seen = 0
    with open(text_file, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            m = LINE.match(line)
            if not m:
                continue
            s, n = int(m[1]), int(m[2])
            if s < SETS and n < 256:
                table[s][n] = entry(s, n, m[3])
                seen += 1
    if seen != SETS * 256:
        sys.exit(f"charset_table: {text_file} gave {seen} of {SETS * 256} pairs")
    return table


def fold_pairs(tables):
    """(upper, lower) for every non-ASCII character of the tables or of code
    page 437 whose lower case is one other character."""
    chars = {v for t in tables for row in t for v in row if v >= 0x80}
    chars |= {ord(c) for c in bytes(range(0x80, 0x100)).decode("cp437")}
    pairs = []
    for v in sorted(chars):
        lower = chr(v).lower()
        if len(lower) == 1 and ord(lower) != v and chr(v) == lower.upper():
            pairs.append((v, ord(lower)))
    return pairs


def format_table(name, table):
    out = [f"inline constexpr std::array<char32_t, {SETS} * 256> {name} = {{"]
    for s in range(SETS):
        for start in range(0, 256, 8):
            values = ", ".join(f"0x{v:04X}" for v in table[s][start:start + 8])
            out.append(f"    {values},  // {s},{start}")
    out.append("};")
    return out


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(here, "build"))
    ap.add_argument("--output", default=os.path.join(here, "formats", "wp_unicode_table.inc"))
    args = ap.parse_args()

    subprocess.run(["cmake", "--build", args.build, "--target", "make_charset_docs"], check=True,
                   stdout=subprocess.DEVNULL)
    maker = os.path.join(args.build, "bin", "make_charset_docs")
    version = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "libwpd-tools"],
                             capture_output=True, text=True).stdout.strip() or "unknown"
    with tempfile.TemporaryDirectory() as tmp:
        wp6, wp5 = os.path.join(tmp, "chars6.wpd"), os.path.join(tmp, "chars5.wp")
        subprocess.run([maker, wp6, wp5], check=True)
        tables = []
        for doc in (wp6, wp5):
            txt = doc + ".txt"
            with open(txt, "wb") as out:
                subprocess.run(["wpd2text", doc], check=True, stdout=out)
            tables.append(read_table(txt))

    lines = [
        "// Generated by scripts/charset_table.py from what libwpd's wpd2text",
        f"// (libwpd-tools {version}) prints for every WordPerfect character.",
        "// Regenerate: configure a build folder, then run",
        "//   scripts/charset_table.py --build build",
        "// Do not edit by hand.",
        "//",
        "// kWp6Unicode and kWp5Unicode: index set * 256 + number, sets 0 to 14;",
        "// 0 where the character has no single-column Unicode character.",
        "// kCaseFold: (upper case, lower case) pairs, ordered by upper case.",
        "",
    ]
    lines += format_table("kWp6Unicode", tables[0])
    lines.append("")
    lines += format_table("kWp5Unicode", tables[1])
    lines.append("")
    pairs = fold_pairs(tables)
    lines.append(f"inline constexpr std::array<CaseFoldPair, {len(pairs)}> kCaseFold = {{{{")
    for i in range(0, len(pairs), 6):
        lines.append("    " + " ".join(f"{{0x{u:04X}, 0x{l:04X}}}," for u, l in pairs[i:i + 6]))
    lines.append("}};")
    with open(args.output, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")
    for name, t in zip(("6.0", "5.x"), tables):
        n = sum(1 for row in t for v in row if v)
        print(f"{name}: {n} of {SETS * 256} pairs have a character")
    print(f"case folding: {len(pairs)} pairs")


if __name__ == "__main__":
    main()
