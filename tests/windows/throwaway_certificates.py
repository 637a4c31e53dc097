#!/usr/bin/env python3
"""A throwaway root and a code-signing certificate issued by it, for the signing tests.

    throwaway_certificates.py FOLDER [--days N] [--sign-script SCRIPT --source SOURCE_DIR]

Writes root.crt, root.der (the root for a certificate store), signer.crt and signer.key into
FOLDER, replacing earlier ones, valid for N days (2 unless told). With --sign-script it also
writes SCRIPT, the signing script the build writes for a release
(SOURCE_DIR/cmake/write_sign_script.cmake), signing with them and no timestamp.
"""
import argparse
import shutil
import subprocess
from pathlib import Path


def run(*args, cwd=None):
    subprocess.run([str(arg) for arg in args], check=True, cwd=cwd, capture_output=True)


def make_certificates(folder, days=2):
    """A root and a code-signing certificate it issued; returns (cert, key, root PEM, root DER)."""
    folder.mkdir(parents=True, exist_ok=True)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", str(days),
        "-keyout", "root.key", "-out", "root.crt", "-subj", "/CN=Velmora Throwaway Root",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "signer.key",
        "-out", "signer.csr", "-subj", "/CN=Velmora Throwaway Signer", cwd=folder)
    (folder / "signer.ext").write_text("basicConstraints=CA:FALSE\n"
                                       "keyUsage=critical,digitalSignature\n"
                                       "extendedKeyUsage=codeSigning\n")
    run("openssl", "x509", "-req", "-in", "signer.csr", "-CA", "root.crt", "-CAkey", "root.key",
        "-CAcreateserial", "-days", str(days), "-extfile", "signer.ext", "-out", "signer.crt",
        cwd=folder)
    run("openssl", "x509", "-in", "root.crt", "-outform", "der", "-out", "root.der", cwd=folder)
    return (folder / "signer.crt", folder / "signer.key", folder / "root.crt",
            folder / "root.der")


def write_sign_script(script, source, cert, key):
    """The build's signing script for CERT and KEY, without a timestamp server."""
    run("cmake", f"-DOUT={script}", f"-DOSSLSIGNCODE={shutil.which('osslsigncode')}",
        f"-DCERT={cert}", f"-DKEY={key}", "-DTIMESTAMP_URL=",
        "-P", Path(source) / "cmake" / "write_sign_script.cmake")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder", type=Path)
    parser.add_argument("--days", type=int, default=2)
    parser.add_argument("--sign-script", type=Path)
    parser.add_argument("--source", type=Path)
    args = parser.parse_args()
    cert, key, _, _ = make_certificates(args.folder, args.days)
    if args.sign_script:
        write_sign_script(args.sign_script, args.source, cert, key)


if __name__ == "__main__":
    main()
