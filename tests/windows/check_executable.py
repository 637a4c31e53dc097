#!/usr/bin/env python3
"""Checks that velmora-launcher.exe is a proper Windows program.

Usage: check_executable.py OBJDUMP LAUNCHER_EXE VERSION

From `objdump -p`: the GUI subsystem and the imported DLLs (system DLLs only; the WebView2
loader is opened at run time, never imported). From the resource section, read here: the
manifest (Common Controls 6, asInvoker, per-monitor-v2 DPI, longPathAware, Windows 10/11), the
application icon in every size from 16 to 256 pixels, and the version resource.
Prints one line per failed check and exits 1 when any failed.
"""
import re
import struct
import subprocess
import sys

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
SYSTEM_DLLS = {"advapi32.dll", "bcrypt.dll", "comctl32.dll", "crypt32.dll", "dwmapi.dll",
               "gdi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll", "shell32.dll",
               "shlwapi.dll", "user32.dll", "winhttp.dll", "ws2_32.dll", "oleaut32.dll"}
WINDOWS_10_ID = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class PeResources:
    """The resource tree of a PE file: {type: {name: bytes}} (first language of each)."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
        optional = pe + 24
        if struct.unpack_from("<H", data, optional)[0] != 0x20B:
            raise ValueError("not a PE32+ file")
        resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
        self.sections = []
        for index in range(sections):
            at = optional + optional_size + 40 * index
            size, rva, _raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
            self.sections.append((rva, size, raw))
        self.base = self.offset(resource_rva)
        self.tree = {}
        for type_id, type_at in self.entries(0):
            names = {}
            for name_id, name_at in self.entries(type_at & 0x7FFFFFFF):
                _lang, leaf = next(iter(self.entries(name_at & 0x7FFFFFFF)))
                rva, size = struct.unpack_from("<II", data, self.base + leaf)
                names[name_id] = data[self.offset(rva):self.offset(rva) + size]
            self.tree[type_id] = names

    def offset(self, rva):
        for start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError(f"address {rva:#x} is in no section")

    def entries(self, directory):
        at = self.base + directory
        named, numbered = struct.unpack_from("<HH", self.data, at + 12)
        for index in range(named + numbered):
            yield struct.unpack_from("<II", self.data, at + 16 + 8 * index)


def icon_sizes(resources):
    sizes = set()
    for group in resources.tree.get(RT_GROUP_ICON, {}).values():
        _reserved, _kind, count = struct.unpack_from("<HHH", group, 0)
        for index in range(count):
            width, height = group[6 + 14 * index], group[6 + 14 * index + 1]
            sizes.add((width or 256, height or 256))
    return sizes


def version_strings(block):
    text = block.decode("utf-16-le", errors="replace")
    found = {}
    for key in ("ProductName", "FileDescription", "FileVersion", "ProductVersion"):
        match = re.search(key + r"\x00+([^\x00]+)", text)
        found[key] = match.group(1) if match else None
    return found


def main():
    objdump, exe, version = sys.argv[1:4]
    failures = []

    def check(condition, text):
        if not condition:
            failures.append(text)

    headers = subprocess.run([objdump, "-p", exe], check=True, capture_output=True,
                             text=True).stdout
    subsystem = re.search(r"^Subsystem\s+(\S+)", headers, re.M)
    check(subsystem and subsystem.group(1) == "00000002",
          f"subsystem is not Windows GUI: {subsystem.group(0) if subsystem else 'none'}")
    imports = {name.lower() for name in re.findall(r"DLL Name: (\S+)", headers)}
    check(imports and imports <= SYSTEM_DLLS,
          f"imports DLLs that are not part of Windows: {sorted(imports - SYSTEM_DLLS)}")
    check("comctl32.dll" in imports, "TaskDialog's comctl32.dll is not imported")
    check("webview2loader.dll" not in imports, "WebView2Loader.dll is imported, not loaded")
    # Functions of newer Windows are found at run time: imported by name they would keep the
    # program from starting on older systems at all.
    functions = set(re.findall(r"^\s+[0-9a-f]+\s+(\w+)\s*$", headers, re.M))
    check("CreateWindowExW" in functions, "the imported functions could not be read")
    newer = {"SetProcessDpiAwarenessContext", "GetDpiForWindow", "GetDpiForSystem",
             "AdjustWindowRectExForDpi", "GetDpiForMonitor"}
    check(not functions & newer, f"imports newer functions by name: {sorted(functions & newer)}")

    with open(exe, "rb") as file:
        resources = PeResources(file.read())
    manifest = resources.tree.get(RT_MANIFEST, {}).get(1, b"").decode("utf-8", errors="replace")
    check(manifest, "no manifest resource with identifier 1")
    for needle, what in [
        ('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', "Common Controls 6"),
        ('level="asInvoker"', "asInvoker"),
        ("<dpiAwareness", "DPI awareness"),
        (">PerMonitorV2<", "per-monitor-v2 DPI awareness"),
        ("<longPathAware", "longPathAware"),
        (WINDOWS_10_ID, "Windows 10/11 as supported OS"),
    ]:
        check(needle in manifest, f"the manifest lacks {what}")
    check(">true</longPathAware>" in manifest, "longPathAware is not true")

    sizes = icon_sizes(resources)
    for size in (16, 20, 32, 40, 48, 256):
        check((size, size) in sizes, f"the icon has no {size}x{size} image: {sorted(sizes)}")
    check(len(resources.tree.get(RT_ICON, {})) == len(sizes), "icon images and group disagree")

    version_block = next(iter(resources.tree.get(RT_VERSION, {}).values()), b"")
    strings = version_strings(version_block)
    check(strings["ProductName"] == "Velmora Launcher", f"product name: {strings['ProductName']}")
    check(strings["FileDescription"], "no file description")
    check(strings["FileVersion"] == version, f"file version: {strings['FileVersion']}")
    check(strings["ProductVersion"] == version, f"product version: {strings['ProductVersion']}")
    fixed = version_block.find(struct.pack("<I", 0xFEEF04BD))
    check(fixed >= 0, "no fixed version information")
    if fixed >= 0:
        ms, ls = struct.unpack_from("<II", version_block, fixed + 8)
        numbers = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
        expected = [int(part) for part in version.split(".")] + [0]
        check(numbers == expected, f"fixed file version {numbers}, expected {expected}")

    for failure in failures:
        print(f"{exe}: {failure}")
    if not failures:
        print(f"{exe}: GUI subsystem, system imports, manifest, icon {sorted(sizes)} and version "
              f"{version} are in place")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
