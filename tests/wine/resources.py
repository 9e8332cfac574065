#!/usr/bin/env python3
"""Checks what a Windows executable carries for the system and for itself, read from its
resource section:

    resources.py PROGRAM.exe...

- the manifest (type 24, identifier 1, the one the loader applies to the process): per-monitor
  DPI awareness (PerMonitorV2 first, with the older dpiAware fallback), Common Controls 6, and
  the supportedOS entries of Windows 7, 8, 8.1 and 10/11;
- the version record (type 16, identifier 1): product name, description and versions, and a
  fixed part whose version is the one the strings give;
- the program's own resources: icon group 220, bitmaps 309 and 312, module 313.

Exit status 0 when every program has all of it; each finding goes to standard output.
"""
import struct
import sys
import xml.etree.ElementTree as ElementTree

RT_BITMAP, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 2, 10, 14, 16, 24
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}
ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
SETTINGS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
SETTINGS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def resources(image):
    """{(type, identifier): bytes} of the numbered resources (first language of each)."""
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe : pe + 4] != b"PE\0\0":
        raise ValueError("not a PE image")
    sections, optional_size = struct.unpack_from("<H", image, pe + 6)[0], struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    rsrc_rva = struct.unpack_from("<I", image, directories + 2 * 8)[0]
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            size, address, raw_size, raw = struct.unpack_from("<IIII", image, table + 40 * i + 8)
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"address {rva:#x} is in no section")

    if not rsrc_rva:
        return {}
    base = offset(rsrc_rva)

    def entries(at):
        named, numbered = struct.unpack_from("<HH", image, base + at + 12)
        for i in range(named + numbered):
            name, target = struct.unpack_from("<II", image, base + at + 16 + 8 * i)
            yield name, target

    found = {}
    for kind, kinds in entries(0):
        if not kinds & 0x80000000:
            continue
        for ident, idents in entries(kinds & 0x7FFFFFFF):
            if kind & 0x80000000 or ident & 0x80000000 or not idents & 0x80000000:
                continue
            _, leaf = next(entries(idents & 0x7FFFFFFF))
            rva, size = struct.unpack_from("<II", image, base + leaf)
            found[(kind, ident)] = image[offset(rva) : offset(rva) + size]
    return found


def version_strings(blob):
    """The fixed file version and the string table of a version record."""
    strings = {}
    fixed = None

    def walk(at, end, depth):
        nonlocal fixed
        while at + 6 <= end:
            length, value_length, text = struct.unpack_from("<HHH", blob, at)
            if length == 0:
                return
            key_end = at + 6
            while blob[key_end : key_end + 2] != b"\0\0":
                key_end += 2
            key = blob[at + 6 : key_end].decode("utf-16-le")
            value_at = (key_end + 2 + 3) & ~3
            value_size = value_length * 2 if text else value_length
            if depth == 0 and value_length >= 52:
                signature, _, ms, ls = struct.unpack_from("<IIII", blob, value_at)
                if signature == 0xFEEF04BD:
                    fixed = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
            if depth == 3:
                strings[key] = blob[value_at : value_at + value_size].decode("utf-16-le").rstrip("\0")
            children = (value_at + value_size + 3) & ~3
            walk(children, at + length, depth + 1)
            at = (at + length + 3) & ~3

    walk(0, len(blob), 0)
    return fixed, strings


def check(path):
    problems = []
    with open(path, "rb") as f:
        found = resources(f.read())

    for kind, ident, what in [(RT_GROUP_ICON, 220, "icon"), (RT_BITMAP, 309, "atlas A"),
                              (RT_BITMAP, 312, "atlas B"), (RT_RCDATA, 313, "module")]:
        if not found.get((kind, ident)):
            problems.append(f"no {what} ({ident})")

    manifest = found.get((RT_MANIFEST, 1))
    if not manifest:
        problems.append("no manifest (type 24, identifier 1)")
    else:
        root = ElementTree.fromstring(manifest)
        aware = root.findtext(f"{ASM_V3}application/{ASM_V3}windowsSettings/{SETTINGS_2016}dpiAwareness") or ""
        if [a.strip() for a in aware.split(",")][:1] != ["PerMonitorV2"]:
            problems.append(f"dpiAwareness is '{aware}', not PerMonitorV2 first")
        fallback = root.findtext(f"{ASM_V3}application/{ASM_V3}windowsSettings/{SETTINGS_2005}dpiAware") or ""
        if fallback.strip().lower() != "true/pm":
            problems.append(f"dpiAware is '{fallback}', not true/pm")
        controls = [a for a in root.iter(f"{ASM_V1}assemblyIdentity")
                    if a.get("name") == "Microsoft.Windows.Common-Controls"]
        if not controls or controls[0].get("version") != "6.0.0.0":
            problems.append("no dependency on Common Controls 6")
        systems = {e.get("Id", "").lower() for e in root.iter(f"{COMPATIBILITY}supportedOS")}
        for guid, name in SUPPORTED_OS.items():
            if guid not in systems:
                problems.append(f"no supportedOS entry for {name}")

    record = found.get((RT_VERSION, 1))
    if not record:
        problems.append("no version record (type 16, identifier 1)")
    else:
        fixed, strings = version_strings(record)
        for key in ["ProductName", "FileDescription", "ProductVersion", "FileVersion"]:
            if not strings.get(key):
                problems.append(f"the version record has no {key}")
        text = ".".join(str(n) for n in fixed) if fixed else None
        if text != strings.get("FileVersion"):
            problems.append(f"the fixed version {text} is not the FileVersion {strings.get('FileVersion')}")
        if not problems:
            print(f"{path}: {strings['ProductName']} {strings['ProductVersion']}, "
                  f"'{strings['FileDescription']}'; manifest: PerMonitorV2, Common Controls 6, "
                  f"Windows 7 to 11")
    for problem in problems:
        print(f"FAIL: {path}: {problem}")
    return not problems


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: resources.py PROGRAM.exe...")
    results = [check(path) for path in sys.argv[1:]]
    sys.exit(0 if all(results) else 1)


if __name__ == "__main__":
    main()
