#!/usr/bin/env python3
"""Generate foundation/PinyinTable.inc: the reading of every GBK double-byte code.

Every code with a lead byte 0x81..0xFE and a trail byte 0x40..0xFE (24,066 in all)
gets the number of its syllable, or 0 for no reading. A character's reading is the
first kMandarin reading of Unihan with the tone marks removed (v for u-umlaut),
unless overrides.txt names another one. Symbol rows 0xA1..0xA9 get no reading:
the few symbols that give letters or digits are handled in Pinyin.cpp.

Standard library only; see README.md for how to run it.
"""

import argparse
import bz2
import io
import os
import re
import sys
import unicodedata
import zipfile

LEAD_FIRST, LEAD_LAST = 0x81, 0xFE
TRAIL_FIRST, TRAIL_LAST = 0x40, 0xFE
TRAILS = TRAIL_LAST - TRAIL_FIRST + 1  # 191
ENTRIES = (LEAD_LAST - LEAD_FIRST + 1) * TRAILS  # 24,066
SYMBOL_ROWS = range(0xA1, 0xAA)
MAX_SYLLABLE = 6

# Two characters of this alphabet per entry keep the table at about 50 KB of
# source; none of them needs escaping in a C string literal.
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_"

DEFAULT_SOURCES = [
    "/usr/share/unicode/Unihan_Readings.txt",
    "/usr/share/unicode/Unihan_Readings.txt.bz2",
    "/usr/share/unicode/Unihan.zip",
]

SYLLABLE_RE = re.compile(r"^[a-z]{1,%d}$" % MAX_SYLLABLE)


def open_readings(path):
    """Returns a text stream of Unihan_Readings.txt from a .txt, .txt.bz2 or .zip."""
    if path.endswith(".bz2"):
        return bz2.open(path, "rt", encoding="utf-8")
    if path.endswith(".zip"):
        archive = zipfile.ZipFile(path)
        return io.TextIOWrapper(archive.open("Unihan_Readings.txt"), encoding="utf-8")
    return open(path, encoding="utf-8")


def plain_syllable(reading):
    """zhōng -> zhong, lǜ -> lv: tone marks dropped, u-umlaut written v."""
    decomposed = unicodedata.normalize("NFD", reading.lower()).replace("u\u0308", "v")
    return "".join(c for c in decomposed if not unicodedata.combining(c))


def read_unihan(path):
    readings = {}
    version = "unknown"
    with open_readings(path) as stream:
        for line in stream:
            if line.startswith("# Unicode version:"):
                version = line.split(":", 1)[1].strip()
            if line.startswith("#") or not line.strip():
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            if field == "kMandarin":
                readings[int(code[2:], 16)] = plain_syllable(value.split()[0])
    return readings, version


def read_overrides(path):
    overrides = {}
    with open(path, encoding="utf-8") as stream:
        for number, line in enumerate(stream, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2 or len(parts[0]) != 1 or not SYLLABLE_RE.match(parts[1]):
                sys.exit("%s:%d: expected a character and a syllable" % (path, number))
            try:
                encoded = parts[0].encode("gbk")
            except UnicodeEncodeError:
                sys.exit("%s:%d: %s is not a GBK character" % (path, number, parts[0]))
            if len(encoded) != 2:
                sys.exit("%s:%d: %s is not a double-byte character" % (path, number, parts[0]))
            overrides[parts[0]] = parts[1]
    return overrides


def decode(lead, trail):
    try:
        return bytes([lead, trail]).decode("gbk")
    except UnicodeDecodeError:
        return None


def build(readings, overrides):
    """Returns the syllable of every code in table order ('' for none)."""
    table = []
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        for trail in range(TRAIL_FIRST, TRAIL_LAST + 1):
            char = None if lead in SYMBOL_ROWS else decode(lead, trail)
            syllable = ""
            if char is not None:
                # Compatibility ideographs (row 0xFD, 0xFE) read as the character they stand for.
                canonical = unicodedata.normalize("NFC", char)
                syllable = (overrides.get(char) or readings.get(ord(char))
                            or readings.get(ord(canonical), ""))
            if syllable and not SYLLABLE_RE.match(syllable):
                sys.exit("U+%04X: unusable syllable %r" % (ord(char), syllable))
            table.append(syllable)
    return table


def gb2312_without_reading(table):
    missing = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            char = decode(lead, trail)
            if char is None:  # the five empty codes at the end of row 0xD7
                continue
            index = (lead - LEAD_FIRST) * TRAILS + (trail - TRAIL_FIRST)
            if not table[index]:
                missing.append(char)
    return missing


def encode_entry(number):
    return DIGITS[number // 64] + DIGITS[number % 64]


def write_inc(path, table, syllables, version):
    number_of = {s: i + 1 for i, s in enumerate(syllables)}
    out = []
    out.append("// Generated by tools/pinyin/gen_pinyin_table.py from Unihan kMandarin")
    out.append("// (Unicode %s) and the GBK code page. Do not edit; regenerate instead." % version)
    out.append("// Included by Pinyin.cpp only.")
    out.append("")
    out.append("constexpr int kSyllableCount = %d;" % len(syllables))
    out.append("")
    out.append("// Syllable number n is kSyllables[n]; 0 means no reading.")
    out.append("constexpr const char* kSyllables[kSyllableCount + 1] = {")
    line = '    ""'
    for s in syllables:
        item = ', "%s"' % s
        if len(line) + len(item) > 98:
            out.append(line + ",")
            line = '    "%s"' % s
        else:
            line += item
    out.append(line + ",")
    out.append("};")
    out.append("")
    out.append("// One line per lead byte 0x81..0xFE, one entry per trail byte 0x40..0xFE.")
    out.append("// An entry is two characters of")
    out.append("//   %s" % DIGITS)
    out.append("// (the first worth 64 times its place): the syllable number.")
    out.append("constexpr char kReadings[] =")
    for lead in range(LEAD_FIRST, LEAD_LAST + 1):
        start = (lead - LEAD_FIRST) * TRAILS
        row = "".join(encode_entry(number_of.get(s, 0)) for s in table[start:start + TRAILS])
        out.append('    /* %02X */ "%s"' % (lead, row))
    out[-1] += ";"
    with open(path, "w", encoding="ascii", newline="\n") as stream:
        stream.write("\n".join(out) + "\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unihan", help="Unihan_Readings.txt, its .bz2 or Unihan.zip")
    parser.add_argument("--overrides", default=os.path.join(here, "overrides.txt"))
    parser.add_argument("--output", default=os.path.join(here, "..", "..", "foundation", "PinyinTable.inc"))
    args = parser.parse_args()

    source = args.unihan or next((p for p in DEFAULT_SOURCES if os.path.exists(p)), None)
    if source is None:
        sys.exit("no Unihan readings found; install unicode-data or pass --unihan")

    readings, version = read_unihan(source)
    table = build(readings, read_overrides(args.overrides))
    syllables = sorted(set(s for s in table if s))
    if len(syllables) >= 64 * 64:
        sys.exit("too many syllables for two digits per entry")
    write_inc(os.path.normpath(args.output), table, syllables, version)

    missing = gb2312_without_reading(table)
    print("source: %s (Unicode %s)" % (source, version))
    print("codes with a reading: %d of %d" % (sum(1 for s in table if s), ENTRIES))
    print("syllables: %d" % len(syllables))
    print("GB2312 characters without a reading: %d %s" % (len(missing), "".join(missing)))
    print("written: %s" % os.path.normpath(args.output))
    if len(missing) > 3:
        sys.exit("more than three GB2312 characters lack a reading")


if __name__ == "__main__":
    main()
