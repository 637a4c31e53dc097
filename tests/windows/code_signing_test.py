#!/usr/bin/env python3
"""The build's code signing with a throwaway certificate.

Usage: code_signing_test.py --prefix WINEPREFIX --source SOURCE_DIR --program EXE
                            --trust-check TRUST_CHECK_EXE

Makes a throwaway root and a code-signing certificate issued by it, writes the signing script as
the build does (cmake/write_sign_script.cmake), signs a copy of EXE as the build signs the
launcher, and makes a setup around it with the setup script's signing (NSIS !finalize and
!uninstfinalize). Every signed file (program, setup, the uninstaller the setup writes when
installed under Wine) must pass `osslsigncode verify` against the root and, once the root is in
the Wine prefix's store, WinVerifyTrust; the unsigned program and a signed one changed after
signing must not.
Wine 8's WinVerifyTrust checks that a signature is there and matches the file
(TRUST_E_NOSIGNATURE, TRUST_E_BAD_DIGEST) but accepts a root that is not in the store; only
Windows refuses an untrusted root, so that case is not asserted here.
"""
import argparse
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from setup_test import Wine, check  # noqa: E402
from throwaway_certificates import make_certificates, run, write_sign_script  # noqa: E402
import setup_test  # noqa: E402

INSTALL_FOLDER = "C:\\velmora-signing-test"


def verified_by_osslsigncode(file, root):
    done = subprocess.run(["osslsigncode", "verify", "-CAfile", str(root), "-in", str(file)],
                          capture_output=True, text=True)
    return done.returncode == 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, type=Path)
    parser.add_argument("--source", required=True, type=Path)
    parser.add_argument("--program", required=True, type=Path)
    parser.add_argument("--trust-check", required=True, type=Path)
    args = parser.parse_args()
    wine = Wine(args.prefix)
    work = Path(tempfile.mkdtemp(prefix="velmora-signing-"))
    try:
        cert, key, root, root_der = make_certificates(work)
        script = work / "sign-file.sh"
        write_sign_script(script, args.source, cert, key)

        program = work / "velmora-launcher.exe"
        shutil.copyfile(args.program, program)
        run("sh", script, program)
        (work / "empty.nsh").write_text("")
        setup = work / "velmora-launcher-signed-setup.exe"
        run("makensis", "-V2", "-NOCD", "-DVERSION=0.1.0", "-DCOMPRESSOR=zlib",
            f"-DSIGN_SCRIPT={script}", f"-DOUT_FILE={setup}", f"-DPROGRAM={program}",
            f"-DICON={args.source / 'icons' / 'velmora-launcher.ico'}",
            f"-DRUNTIME_LIST={work / 'empty.nsh'}", f"-DUNINSTALL_LIST={work / 'empty.nsh'}",
            args.source / "packaging" / "windows" / "velmora-launcher.nsi")

        done = wine.run(args.trust_check, "--add-root", wine.windows_path(root_der))
        check("the throwaway root is added to the prefix's store", done.returncode == 0)
        done = wine.run(setup, "/S", f"/D={INSTALL_FOLDER}")
        check("the signed setup installs", done.returncode == 0, f"status {done.returncode}")
        folder = wine.unix_path(INSTALL_FOLDER)
        signed = {"the launcher program": program, "the setup": setup,
                  "the uninstaller": folder / "uninstall.exe",
                  "the installed launcher program": folder / "velmora-launcher.exe"}
        for what, file in signed.items():
            check(f"osslsigncode verifies {what}", verified_by_osslsigncode(file, root))
            done = wine.run(args.trust_check, wine.windows_path(file))
            check(f"WinVerifyTrust accepts {what}", done.returncode == 0, done.stdout.strip())

        tampered = work / "tampered.exe"
        data = bytearray(program.read_bytes())
        data[len(data) // 2] ^= 0xFF
        tampered.write_bytes(bytes(data))
        for what, file in {"the unsigned program": args.program, "a tampered one": tampered}.items():
            check(f"osslsigncode refuses {what}", not verified_by_osslsigncode(file, root))
            done = wine.run(args.trust_check, wine.windows_path(file))
            check(f"WinVerifyTrust refuses {what}", done.returncode == 1, done.stdout.strip())

        wine.run(folder / "uninstall.exe", "/S")
        check("the test install is removed", wine.wait_for(lambda: not folder.exists()))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"code signing: {setup_test.failures} checks failed")
    return 1 if setup_test.failures else 0


if __name__ == "__main__":
    sys.exit(main())
