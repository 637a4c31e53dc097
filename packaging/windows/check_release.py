#!/usr/bin/env python3
"""Checks what a Windows release build ships.

Usage: check_release.py --build BUILD_DIR --source SOURCE_DIR --max-setup-bytes N

In BUILD_DIR (a mingw-release tree): velmora-launcher.exe and velmora-release.exe carry no debug
section, name their debug file in .gnu_debuglink, and that NAME.debug beside them holds the debug
information. The setup program is at most N bytes and its manifest declares it DPI-aware;
unpacked (7z reads NSIS setups), no program in it has a debug section, and neither it nor
anything in it contains the build machine's source or build folder. Prints the figures, one line
per failed check, and exits 1 when any failed.
"""
import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

OBJDUMP = "x86_64-w64-mingw32-objdump"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print(f"FAILED: {message}")


def section_names(program):
    out = subprocess.run([OBJDUMP, "-h", str(program)], check=True, capture_output=True,
                         text=True).stdout
    return {line.split()[1] for line in out.splitlines()
            if line.strip() and line.split()[0].isdigit()}


def build_path_forms(folders):
    """Every way a folder may be written into a file: both slashes, UTF-8 and UTF-16."""
    forms = set()
    for folder in folders:
        for text in (str(folder), str(folder).replace("/", "\\")):
            forms.add(text.encode("utf-8"))
            forms.add(text.encode("utf-16-le"))
    return forms


def check_no_build_path(file, forms):
    data = file.read_bytes()
    check(not any(form in data for form in forms), f"{file.name} contains a build path")


def is_program(file):
    with open(file, "rb") as handle:
        return handle.read(2) == b"MZ"


def check_shipped_program(program, forms):
    sections = section_names(program)
    check(not any(name.startswith(".debug") for name in sections),
          f"{program.name} has debug sections")
    check(".gnu_debuglink" in sections, f"{program.name} does not name its debug file")
    debug = program.with_name(program.name + ".debug")
    check(debug.is_file() and ".debug_info" in section_names(debug),
          f"{debug.name} with the debug information is missing")
    check_no_build_path(program, forms)
    if debug.is_file():
        print(f"{program.name}: {program.stat().st_size} bytes, "
              f"{debug.name}: {debug.stat().st_size} bytes")


def check_setup(setup, max_bytes, forms):
    size = setup.stat().st_size
    print(f"{setup.name}: {size} bytes (at most {max_bytes})")
    check(size <= max_bytes, f"{setup.name} is {size} bytes, more than {max_bytes}")
    check_no_build_path(setup, forms)
    check(b">true</dpiAware>" in setup.read_bytes(), f"{setup.name}'s manifest is not DPI-aware")
    with tempfile.TemporaryDirectory() as unpacked:
        subprocess.run(["7z", "x", "-y", f"-o{unpacked}", str(setup)], check=True,
                       capture_output=True)
        files = [file for file in Path(unpacked).rglob("*") if file.is_file()]
        check(any(file.name == "velmora-launcher.exe" for file in files),
              "the setup holds no velmora-launcher.exe")
        for file in files:
            check_no_build_path(file, forms)
            if is_program(file):
                check(not any(name.startswith(".debug") for name in section_names(file)),
                      f"{file.name} in the setup has debug sections")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--max-setup-bytes", required=True, type=int)
    args = parser.parse_args()
    build, source = args.build.resolve(), args.source.resolve()
    forms = build_path_forms([source, build])

    for program in (build / "src" / "velmora-launcher.exe",
                    build / "tools" / "release" / "velmora-release.exe"):
        check_shipped_program(program, forms)
    setups = sorted(build.glob("velmora-launcher-*-setup.exe"))
    check(len(setups) == 1, f"expected one setup program in {build}, found {len(setups)}")
    for setup in setups:
        check_setup(setup, args.max_setup_bytes, forms)

    print("release build checked" if not failures else f"{len(failures)} checks failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
