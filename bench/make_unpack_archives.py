#!/usr/bin/env python3
"""Makes the archives of the unpacking benchmark, once, in the given folder, and keeps them.

  small_1k.zip, small_20k.zip, small_200k.zip
              1,000, 20,000 and 200,000 small files of 100 to 1,000 bytes in 200 folders
  large.zip   256 MiB in 64 files: text-like, already-compressed (random) and sparse data

usage: make_unpack_archives.py FOLDER [--quick]      --quick: without small_200k.zip
"""

import os
import random
import sys
import zipfile

MIB = 1 << 20


def text_like(rng, size):
    words = [b"velmora", b"launcher", b"engine", b"shader", b"texture", b"module", b"build",
             b"frame", b"asset", b"render", b"0x1f2e", b"{", b"}", b"=", b";", b"\n"]
    out = bytearray()
    while len(out) < size:
        out += b" ".join(rng.choice(words) for _ in range(64))
    return bytes(out[:size])


def large(path):
    rng = random.Random(7)
    random_block = rng.randbytes(4 * MIB)
    text_block = text_like(rng, 4 * MIB)
    with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for i in range(64):
            size = (2 + (i * 37) % 5) * MIB  # 2 to 6 MiB, 4 MiB on average
            kind = i % 3
            with z.open("data/part%02d/file%03d.bin" % (i % 16, i), "w") as member:
                written = 0
                while written < size:
                    piece = min(4 * MIB, size - written)
                    if kind == 0:
                        member.write(text_block[:piece])
                    elif kind == 1:
                        member.write(random_block[:piece])
                    else:
                        member.write(bytes(piece // 2) + random_block[: piece - piece // 2])
                    written += piece
    os.replace(path + ".tmp", path)


def small_files(count):
    def make(path):
        rng = random.Random(11)
        text = text_like(rng, 4096)
        with zipfile.ZipFile(path + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
            for i in range(count):
                size = 100 + (i * 131) % 901
                start = (i * 17) % 3000
                z.writestr("f%03d/item%06d.txt" % (i % 200, i), text[start:start + size])
        os.replace(path + ".tmp", path)
    return make


def main():
    folder = sys.argv[1]
    quick = "--quick" in sys.argv[2:]
    os.makedirs(folder, exist_ok=True)
    archives = [("small_1k.zip", small_files(1000)), ("small_20k.zip", small_files(20000)),
                ("large.zip", large)]
    if not quick:
        archives.append(("small_200k.zip", small_files(200000)))
    for name, make in archives:
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            print("making", path, flush=True)
            make(path)


if __name__ == "__main__":
    main()
