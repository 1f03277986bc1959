#!/usr/bin/python3
"""Reads the Windows build back with Debian's PE reader (python3-pefile):
the icon group 32512 with its seven 32-bit images, the version record, the
common-controls dependency of the manifest, the windowed subsystem, and, when
given, the package's contents. One line per check, "PASS name" or
"FAIL name: why"; the status is 1 when any check failed.

usage: check_windows_build.py vorlane.exe [vorlane-3.8.3-windows-x64.zip]
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zipfile

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
VERSION = "3.8.3"
failures = 0


def check(name, ok, why=""):
    global failures
    print(("PASS " + name) if ok else ("FAIL %s: %s" % (name, why)))
    if not ok:
        failures += 1


def resource(pe, kind, ident):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id != kind:
            continue
        for item in entry.directory.entries:
            if item.id == ident:
                data = item.directory.entries[0].data.struct
                return pe.get_data(data.OffsetToData, data.Size)
    return None


def check_executable(path):
    pe = pefile.PE(path)
    check("windowed subsystem", pe.OPTIONAL_HEADER.Subsystem == 2,
          "subsystem %d (2 is the GUI subsystem)" % pe.OPTIONAL_HEADER.Subsystem)

    group = resource(pe, RT_GROUP_ICON, 32512)
    if group is None:
        check("icon group 32512", False, "no RT_GROUP_ICON 32512")
    else:
        _, kind, count = struct.unpack_from("<HHH", group)
        sizes, problems = [], []
        for i in range(count):
            w, h, _, _, _, bits, _, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
            w, h = w or 256, h or 256
            sizes.append(w)
            if w != h or bits != 32:
                problems.append("%dx%d at %d bits" % (w, h, bits))
            if resource(pe, RT_ICON, ident) is None:
                problems.append("image %d missing" % ident)
        check("icon group 32512", kind == 1 and sorted(sizes) == [16, 24, 32, 48, 64, 128, 256] and not problems,
              "sizes %s %s" % (sorted(sizes), problems))

    fixed = pe.VS_FIXEDFILEINFO[0] if hasattr(pe, "VS_FIXEDFILEINFO") else None
    strings = {}
    for info in getattr(pe, "FileInfo", [[]])[0]:
        for table in getattr(info, "StringTable", []):
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    numbers = fixed and (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16)
    product = fixed and (fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF, fixed.ProductVersionLS >> 16)
    check("version record", numbers == (3, 8, 3) and product == (3, 8, 3)
          and strings.get("ProductName") == "Vorlane" and strings.get("FileVersion") == VERSION
          and strings.get("ProductVersion") == VERSION, "fixed %s/%s, strings %s" % (numbers, product, strings))

    manifest = resource(pe, RT_MANIFEST, 1)
    found = False
    if manifest is not None:
        ns = {"m": "urn:schemas-microsoft-com:asm.v1"}
        root = ET.fromstring(manifest)
        for identity in root.findall("m:dependency/m:dependentAssembly/m:assemblyIdentity", ns):
            if identity.get("name") == "Microsoft.Windows.Common-Controls" and identity.get("version", "").startswith("6."):
                found = True
    check("manifest asks for common controls 6", found, "no dependency on Microsoft.Windows.Common-Controls 6")


def check_package(path):
    with zipfile.ZipFile(path) as z:
        names = set(z.namelist())
        wanted = {"vorlane.exe", "vorlane-clipboard-keeper.exe", "resources/lexicon.db", "resources/NOTICE.md",
                  "resources/WORDNET-LICENSE.txt", "notices/brotli-LICENSE.txt"}
        check("package contents", wanted <= names, "missing %s" % sorted(wanted - names))
        lexicon = z.getinfo("resources/lexicon.db") if "resources/lexicon.db" in names else None
        check("package dictionary", lexicon is not None and z.read("resources/lexicon.db")[:16] == b"SQLite format 3\0",
              "resources/lexicon.db is not an SQLite file")


check_executable(sys.argv[1])
if len(sys.argv) > 2:
    check_package(sys.argv[2])
sys.exit(1 if failures else 0)
