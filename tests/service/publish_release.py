#!/usr/bin/env python3
"""Publishes one release into a folder tree that the local release bucket serves.

    publish_release.py ROOT FOLDER VERSION archive [--entry NAME=TEXT]... [--program NAME]
                       [--launch PATH] [--arg ARG]... [--file-name NAME]
    publish_release.py ROOT FOLDER VERSION installer [--exit-code N] [--sleep SECONDS]
                       [--file-name NAME]
    ... [--platform KEY] [--setup FILE] [--code-signed] [--sign-script SCRIPT [--tamper]]

The manifest names the package under KEY (default "windows-x86_64"); the suites pass their
build's own key. --setup FILE publishes that file (a real setup program) as the installer.
--sign-key PEM also publishes latest.json.sig, the manifest's signature by that key (made with
tools/signing/openssl_signing.py); without it any earlier signature of the folder is removed.
--code-signed makes the manifest say that the package is code-signed; --sign-script SCRIPT signs
the package with that script (the one the build writes, which signs its argument in place) and
--tamper then changes one byte in its middle. Size and checksum describe the final bytes.

An archive is a ZIP made with Python's zipfile. --program NAME adds a shell script that appends
its working folder and then each argument, one per line, to the file named by the environment
variable VELMORA_TEST_LAUNCH_LOG. An installer is a shell script that appends "setup ran" to
VELMORA_TEST_SETUP_LOG, sleeps, and exits with the given code. Replaces the folder's
latest.json, so publishing a newer version is one more call.

With VELMORA_TEST_PROBES set (the Windows suites under Wine), the two programs are the .exe
files in that folder instead: launch_probe.exe, and setup_probe.exe with its exit code and
pause appended as a last line "velmora-setup EXIT_CODE SECONDS", which it reads from itself.
"""

import argparse
import hashlib
import json
import os
import subprocess
import sys
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools" / "signing"))
import openssl_signing  # noqa: E402

LAUNCH_PROBE = """#!/bin/sh
{ pwd; for argument in "$@"; do printf '%s\\n' "$argument"; done; } >>"$VELMORA_TEST_LAUNCH_LOG"
"""

SETUP_PROBE = """#!/bin/sh
echo "setup ran" >>"$VELMORA_TEST_SETUP_LOG"
sleep {sleep}
exit {exit_code}
"""


def launch_probe():
    probes = os.environ.get("VELMORA_TEST_PROBES")
    if probes:
        return (Path(probes) / "launch_probe.exe").read_bytes()
    return LAUNCH_PROBE.encode()


def setup_probe(exit_code, sleep):
    probes = os.environ.get("VELMORA_TEST_PROBES")
    if probes:
        program = (Path(probes) / "setup_probe.exe").read_bytes()
        return program + b"\nvelmora-setup %d %g\n" % (exit_code, sleep)
    return SETUP_PROBE.format(sleep=sleep, exit_code=exit_code).encode()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("root", type=Path)
    parser.add_argument("folder")
    parser.add_argument("version")
    parser.add_argument("kind", choices=["archive", "installer"])
    parser.add_argument("--entry", action="append", default=[])
    parser.add_argument("--program")
    parser.add_argument("--launch")
    parser.add_argument("--arg", action="append", default=[])
    parser.add_argument("--file-name")
    parser.add_argument("--exit-code", type=int, default=0)
    parser.add_argument("--sleep", type=float, default=0)
    parser.add_argument("--base-url", default="https://releases.velmora.example")
    parser.add_argument("--platform", default="windows-x86_64")
    parser.add_argument("--setup", type=Path)
    parser.add_argument("--sign-key", type=Path)
    parser.add_argument("--code-signed", action="store_true")
    parser.add_argument("--sign-script", type=Path)
    parser.add_argument("--tamper", action="store_true")
    args = parser.parse_args()

    folder = args.root / args.folder
    folder.mkdir(parents=True, exist_ok=True)
    if args.kind == "archive":
        name = args.file_name or f"{args.folder}-{args.version}.zip"
        with zipfile.ZipFile(folder / name, "w", zipfile.ZIP_DEFLATED) as archive:
            for entry in args.entry:
                path, _, text = entry.partition("=")
                archive.writestr(path, text)
            if args.program:
                archive.writestr(args.program, launch_probe())
    else:
        name = args.file_name or f"{args.folder}-setup-{args.version}.exe"
        if args.setup:
            (folder / name).write_bytes(args.setup.read_bytes())
        else:
            (folder / name).write_bytes(setup_probe(args.exit_code, args.sleep))

    if args.sign_script:
        subprocess.run(["sh", str(args.sign_script), str(folder / name)], check=True)
    if args.tamper:
        data = bytearray((folder / name).read_bytes())
        data[len(data) // 2] ^= 0xFF
        (folder / name).write_bytes(bytes(data))

    package = (folder / name).read_bytes()
    asset = {
        "url": f"{args.base_url}/{args.folder}/{name}",
        "size_bytes": len(package),
        "sha256": hashlib.sha256(package).hexdigest(),
    }
    if args.launch:
        asset["launch"] = args.launch
    if args.arg:
        asset["launch_args"] = args.arg
    manifest = {"version": args.version, "platforms": {args.platform: asset}}
    if args.code_signed:
        manifest["code_signed"] = True
    (folder / "latest.json").write_text(json.dumps(manifest))
    signature = folder / "latest.json.sig"
    if args.sign_key:
        openssl_signing.sign_file(args.sign_key, folder / "latest.json")
    elif signature.exists():
        signature.unlink()


if __name__ == "__main__":
    main()
