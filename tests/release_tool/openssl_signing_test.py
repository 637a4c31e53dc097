#!/usr/bin/env python3
"""tools/signing/openssl_signing.py make-key: owner-only private files, and nothing replaced or
written through a link when a key file is already there."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(__file__).resolve().parents[2] / "tools" / "signing" / "openssl_signing.py"


def make_key(folder):
    return subprocess.run([sys.executable, str(TOOL), "make-key", str(folder)],
                          capture_output=True, text=True)


class MakeKeyTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_private_files_are_the_owners_alone_whatever_the_umask(self):
        previous = os.umask(0)
        try:
            made = make_key(self.folder / "key")
        finally:
            os.umask(previous)
        self.assertEqual(made.returncode, 0, made.stderr)
        for name in ("private.pem", "private-key.txt"):
            self.assertEqual(stat.S_IMODE((self.folder / "key" / name).stat().st_mode), 0o600)
        self.assertEqual((self.folder / "key" / "public-key.txt").read_text(), made.stdout)

    def test_refuses_a_folder_that_holds_any_key_file(self):
        victim = self.folder / "victim"
        for name in ("private.pem", "private-key.txt", "public-key.txt"):
            for planted in ("file", "link"):
                with self.subTest(name=name, planted=planted):
                    key = self.folder / f"{planted}-{name}"
                    key.mkdir()
                    if planted == "file":
                        (key / name).write_text("an earlier key")
                    else:
                        (key / name).symlink_to(victim)
                    made = make_key(key)
                    self.assertEqual(made.returncode, 1)
                    self.assertIn(f"{key / name} already exists; make-key never replaces a key",
                                  made.stderr)
                    self.assertEqual(sorted(os.listdir(key)), [name])
                    if planted == "file":
                        self.assertEqual((key / name).read_text(), "an earlier key")
                    self.assertFalse(victim.exists())


if __name__ == "__main__":
    unittest.main()
