#!/usr/bin/env python3
"""Generates the Unicode tables of vorlane_core from the Unicode Character
Database (Debian's unicode-data, /usr/share/unicode).

    unicode_gen.py <ucd folder> <output header> <output source>

Output:
  * a two-level table of property flags, one byte a code point:
    White_Space, Alphabetic, Uppercase, Lowercase, numeric (general category
    Nd, Nl or No), Cased and Case_Ignorable (the last two for final sigma);
  * the simple lower and upper mappings as runs {first, count, stride, delta},
    which turns the alternating upper/lower blocks into single rows;
  * the unconditional multi-character mappings of SpecialCasing.txt.

Only the standard library is used so any Python 3 on the build host will do.
"""

import os
import sys

FLAG_WHITE_SPACE = 0x01
FLAG_ALPHABETIC = 0x02
FLAG_UPPERCASE = 0x04
FLAG_LOWERCASE = 0x08
FLAG_NUMERIC = 0x10
FLAG_CASED = 0x20
FLAG_CASE_IGNORABLE = 0x40
FLAG_SPECIAL_UPPER = 0x80

MAX_CODE_POINT = 0x10FFFF


def data_lines(path):
    """Yields the fields of each data line, comments and blanks dropped."""
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                yield [field.strip() for field in line.split(";")]


def code_range(text):
    if ".." in text:
        first, last = text.split("..")
        return int(first, 16), int(last, 16)
    value = int(text, 16)
    return value, value


def read_unicode_data(path):
    """Returns (general category by code point, simple lower, simple upper)."""
    category = {}
    lower = {}
    upper = {}
    range_start = None
    for fields in data_lines(path):
        cp = int(fields[0], 16)
        name = fields[1]
        gc = fields[2]
        if name.endswith(", First>"):
            range_start = cp
            continue
        if name.endswith(", Last>"):
            for c in range(range_start, cp + 1):
                category[c] = gc
            range_start = None
            continue
        category[cp] = gc
        if fields[12]:
            upper[cp] = int(fields[12], 16)
        if fields[13]:
            lower[cp] = int(fields[13], 16)
    return category, lower, upper


def read_properties(path, wanted):
    """Returns {property: set of code points} for the wanted properties."""
    result = {name: set() for name in wanted}
    for fields in data_lines(path):
        if len(fields) >= 2 and fields[1] in result:
            first, last = code_range(fields[0])
            result[fields[1]].update(range(first, last + 1))
    return result


def read_special_casing(path):
    """Returns (full lower, full upper) for the unconditional entries."""
    lower = {}
    upper = {}
    for fields in data_lines(path):
        # code; lower; title; upper; [condition;] - an empty fifth field is
        # left by the trailing ';', a condition makes the entry conditional.
        if len(fields) > 4 and fields[4]:
            continue
        cp = int(fields[0], 16)
        lo = [int(x, 16) for x in fields[1].split()]
        up = [int(x, 16) for x in fields[3].split()]
        if lo != [cp] and len(lo) > 1:
            lower[cp] = lo
        if up != [cp] and len(up) > 1:
            upper[cp] = up
    return lower, upper


def build_flags(ucd):
    category, simple_lower, simple_upper = read_unicode_data(os.path.join(ucd, "UnicodeData.txt"))
    core = read_properties(os.path.join(ucd, "DerivedCoreProperties.txt"),
                           ["Alphabetic", "Uppercase", "Lowercase", "Cased", "Case_Ignorable"])
    props = read_properties(os.path.join(ucd, "PropList.txt"), ["White_Space"])
    flags = bytearray(MAX_CODE_POINT + 1)
    for name, bit in (("Alphabetic", FLAG_ALPHABETIC), ("Uppercase", FLAG_UPPERCASE),
                      ("Lowercase", FLAG_LOWERCASE), ("Cased", FLAG_CASED),
                      ("Case_Ignorable", FLAG_CASE_IGNORABLE)):
        for c in core[name]:
            flags[c] |= bit
    for c in props["White_Space"]:
        flags[c] |= FLAG_WHITE_SPACE
    # What Rust's char::is_numeric tests: the general categories of numbers.
    for c, gc in category.items():
        if gc in ("Nd", "Nl", "No"):
            flags[c] |= FLAG_NUMERIC
    return flags, simple_lower, simple_upper


def two_level(flags):
    """Splits the flags into blocks, sharing equal ones; picks the block size
    that gives the smallest pair of tables."""
    best = None
    for shift in range(4, 11):
        size = 1 << shift
        blocks = {}
        index = []
        data = bytearray()
        for start in range(0, len(flags), size):
            block = bytes(flags[start:start + size])
            if block not in blocks:
                blocks[block] = len(blocks)
                data += block
            index.append(blocks[block])
        index_bytes = 1 if len(blocks) <= 256 else 2
        total = len(index) * index_bytes + len(data)
        if best is None or total < best[0]:
            best = (total, shift, index, data, index_bytes)
    return best[1:]


def mapping_runs(mapping):
    """Groups {cp: mapped} into runs of equal delta with stride 1 or 2."""
    runs = []
    items = sorted(mapping.items())
    i = 0
    while i < len(items):
        first, target = items[i]
        delta = target - first
        count = 1
        stride = 1
        if i + 1 < len(items):
            nxt, nxt_target = items[i + 1]
            if nxt - first in (1, 2) and nxt_target - nxt == delta:
                stride = nxt - first
                while (i + count < len(items)
                       and items[i + count][0] == first + count * stride
                       and items[i + count][1] - items[i + count][0] == delta
                       and count < 0xFFFF):
                    count += 1
        runs.append((first, count, stride, delta))
        i += count
    return runs


def check_runs(runs, mapping):
    rebuilt = {}
    for first, count, stride, delta in runs:
        for k in range(count):
            rebuilt[first + k * stride] = first + k * stride + delta
    assert rebuilt == mapping, "case runs do not reproduce the mapping"


def c_array(values, per_line=16):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(str(v) for v in values[i:i + per_line]) + ",")
    return "\n".join(lines)


def write_header(path, shift, index_bytes):
    index_type = "std::uint8_t" if index_bytes == 1 else "std::uint16_t"
    text = f"""// Generated by tools/unicode_gen/unicode_gen.py; do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorlane::unicode::tables {{

inline constexpr std::uint8_t kWhiteSpace = {FLAG_WHITE_SPACE:#04x};
inline constexpr std::uint8_t kAlphabetic = {FLAG_ALPHABETIC:#04x};
inline constexpr std::uint8_t kUppercase = {FLAG_UPPERCASE:#04x};
inline constexpr std::uint8_t kLowercase = {FLAG_LOWERCASE:#04x};
inline constexpr std::uint8_t kNumeric = {FLAG_NUMERIC:#04x};
inline constexpr std::uint8_t kCased = {FLAG_CASED:#04x};
inline constexpr std::uint8_t kCaseIgnorable = {FLAG_CASE_IGNORABLE:#04x};
// Has an unconditional multi-character upper-case mapping in kSpecialUpper.
inline constexpr std::uint8_t kSpecialUpperCase = {FLAG_SPECIAL_UPPER:#04x};

inline constexpr unsigned kBlockShift = {shift};
extern const {index_type} kFlagIndex[];
extern const std::uint8_t kFlagBlocks[];

// The property bits of c; 0 beyond U+10FFFF.
inline std::uint8_t flags_of(char32_t c) {{
    if (c > 0x10FFFF) return 0;
    const std::size_t block = kFlagIndex[c >> kBlockShift];
    return kFlagBlocks[(block << kBlockShift) | (c & ((1u << kBlockShift) - 1))];
}}

// Code points first, first + stride, ... (count of them) map to c + delta.
struct CaseRun {{
    char32_t first;
    std::uint16_t count;
    std::uint8_t stride;
    std::int32_t delta;
}};
extern const CaseRun kLowerRuns[];
extern const std::size_t kLowerRunCount;
extern const CaseRun kUpperRuns[];
extern const std::size_t kUpperRunCount;

// Unconditional multi-character mappings; unused slots of `to` are 0.
struct SpecialCase {{
    char32_t from;
    char32_t to[3];
}};
extern const SpecialCase kSpecialLower[];
extern const std::size_t kSpecialLowerCount;
extern const SpecialCase kSpecialUpper[];
extern const std::size_t kSpecialUpperCount;

}}  // namespace vorlane::unicode::tables
"""
    write_if_changed(path, text)


def special_rows(mapping):
    rows = []
    for cp, to in sorted(mapping.items()):
        assert len(to) <= 3, f"special casing of {cp:04X} longer than 3"
        padded = to + [0] * (3 - len(to))
        rows.append("    {" + f"{cp:#x}, {{{padded[0]:#x}, {padded[1]:#x}, {padded[2]:#x}}}" + "},")
    return "\n".join(rows)


def run_rows(runs):
    return "\n".join(f"    {{{first:#x}, {count}, {stride}, {delta}}}," for first, count, stride, delta in runs)


def counted_table(row_type, name, count_name, rows, count):
    return f"const {row_type} {name}[] = {{\n{rows}\n}};\nconst std::size_t {count_name} = {count};\n"


def write_source(path, header_name, shift, index, data, index_bytes, lower_runs, upper_runs,
                 special_lower, special_upper):
    index_type = "std::uint8_t" if index_bytes == 1 else "std::uint16_t"
    text = f"""// Generated by tools/unicode_gen/unicode_gen.py; do not edit.
#include "{header_name}"

namespace vorlane::unicode::tables {{

const {index_type} kFlagIndex[] = {{
{c_array(index, 24)}
}};

const std::uint8_t kFlagBlocks[] = {{
{c_array(list(data), 32)}
}};

{counted_table("CaseRun", "kLowerRuns", "kLowerRunCount", run_rows(lower_runs), len(lower_runs))}
{counted_table("CaseRun", "kUpperRuns", "kUpperRunCount", run_rows(upper_runs), len(upper_runs))}
{counted_table("SpecialCase", "kSpecialLower", "kSpecialLowerCount", special_rows(special_lower), len(special_lower))}
{counted_table("SpecialCase", "kSpecialUpper", "kSpecialUpperCount", special_rows(special_upper), len(special_upper))}
}}  // namespace vorlane::unicode::tables
"""
    write_if_changed(path, text)


def write_if_changed(path, text):
    # Keeps the timestamp when nothing changed, so dependants are not rebuilt.
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: unicode_gen.py <ucd folder> <output header> <output source>")
    ucd, header, source = argv[1:]
    flags, simple_lower, simple_upper = build_flags(ucd)
    special_lower, special_upper = read_special_casing(os.path.join(ucd, "SpecialCasing.txt"))
    # The case code looks mappings up only for Cased characters, and never
    # lower-cases a Lowercase one or upper-cases an Uppercase one; make sure
    # that loses nothing.
    for mapping, skipped in ((simple_lower, FLAG_LOWERCASE), (special_lower, FLAG_LOWERCASE),
                             (simple_upper, FLAG_UPPERCASE), (special_upper, FLAG_UPPERCASE)):
        for c in mapping:
            assert flags[c] & FLAG_CASED, f"{c:04X} has a case mapping but is not Cased"
            assert not flags[c] & skipped, f"{c:04X} has a mapping to its own case"
    # Lets to_upper skip the special-casing search for all other characters.
    for c in special_upper:
        flags[c] |= FLAG_SPECIAL_UPPER
    shift, index, data, index_bytes = two_level(flags)
    lower_runs = mapping_runs(simple_lower)
    upper_runs = mapping_runs(simple_upper)
    check_runs(lower_runs, simple_lower)
    check_runs(upper_runs, simple_upper)
    write_header(header, shift, index_bytes)
    write_source(source, os.path.basename(header), shift, index, data, index_bytes,
                 lower_runs, upper_runs, special_lower, special_upper)
    print(f"unicode tables: {len(data) // (1 << shift)} flag blocks of {1 << shift}, "
          f"{len(lower_runs)} lower runs, {len(upper_runs)} upper runs, "
          f"{len(special_lower)}+{len(special_upper)} special casings")


if __name__ == "__main__":
    main(sys.argv)
