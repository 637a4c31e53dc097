#!/usr/bin/env python3
"""Writes the ZIP archives the reader and unpacking tests use into one folder.

Hostile archives are built byte by byte with struct, so each carries exactly the one fault it is
meant to show. Real archives come from the tools people publish with: Info-ZIP zip, Python's
zipfile, bsdtar and 7z, all made from the same small tree (written beside them as tree/).

usage: make_zip_fixtures.py OUTPUT_FOLDER
"""

import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

UTF8_FLAG = 0x0800


def deflate(data):
    compressor = zlib.compressobj(9, zlib.DEFLATED, -15)
    return compressor.compress(data) + compressor.flush()


class Entry:
    def __init__(self, name, data=b"", method=0, flags=0, crc=None, usize=None, stored=None,
                 central_extra=b"", local_signature=0x04034B50, offset=None):
        self.name = name.encode("utf-8") if isinstance(name, str) else name
        self.data = data
        self.method = method
        self.flags = flags
        self.crc = zlib.crc32(data) if crc is None else crc
        self.usize = len(data) if usize is None else usize
        if stored is None:
            stored = deflate(data) if method == 8 else data
        self.stored = stored
        self.central_extra = central_extra
        self.local_signature = local_signature
        self.offset = offset  # point the central header at another entry's local header


def build(entries, zip64=False, disk=0, locator_offset=None, cd_size_delta=0, cut_cd=0,
          prefix=b"", saturate=True, comment=b""):
    """The archive's bytes. With zip64, the ZIP64 record and locator are written and the end
    record defers to them (saturated fields), or repeats their values when saturate is False.
    The archive comment follows the end record."""
    out = bytearray(prefix)
    offsets = []
    for entry in entries:
        if entry.offset is not None:
            offsets.append(entry.offset)
            continue
        offsets.append(len(out))
        out += struct.pack("<IHHHHHIIIHH", entry.local_signature, 20, entry.flags, entry.method,
                           0, 0x21, entry.crc, len(entry.stored) & 0xFFFFFFFF,
                           entry.usize & 0xFFFFFFFF, len(entry.name), 0)
        out += entry.name + entry.stored
    cd_offset = len(out)
    for entry, offset in zip(entries, offsets):
        out += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 0x031E, 20, entry.flags,
                           entry.method, 0, 0x21, entry.crc, len(entry.stored) & 0xFFFFFFFF,
                           entry.usize & 0xFFFFFFFF, len(entry.name), len(entry.central_extra),
                           0, 0, 0, 0, offset & 0xFFFFFFFF)
        out += entry.name + entry.central_extra
    cd_size = len(out) - cd_offset
    if cut_cd:
        del out[len(out) - cut_cd:]
    count = len(entries)
    if zip64:
        record_at = len(out)
        out += struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count,
                           cd_size + cd_size_delta, cd_offset)
        target = record_at if locator_offset is None else locator_offset
        out += struct.pack("<IIQI", 0x07064B50, 0, target, 1)
        if saturate:
            out += struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                               0xFFFFFFFF, 0xFFFFFFFF, len(comment))
        else:
            out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count,
                               cd_size + cd_size_delta, cd_offset, len(comment))
    else:
        out += struct.pack("<IHHHHIIH", 0x06054B50, disk, disk, count, count,
                           cd_size + cd_size_delta, cd_offset, len(comment))
    return bytes(out + comment)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def hostile(folder):
    ok = Entry("ok.txt", b"fine\n")
    # Names that must never be unpacked. The test table names the same slugs.
    unsafe = {
        "dotdot_slash": "../evil.txt",
        "dotdot_backslash": "..\\evil.txt",
        "climb_later": "a/../../evil.txt",
        "absolute": "/tmp/evil.txt",
        "absolute_backslash": "\\evil.txt",
        "drive": "C:/evil.txt",
        "drive_relative": "C:evil.txt",
        "unc": "\\\\server\\share\\evil.txt",
        "nul_byte": b"ok\x00/../../evil.txt",
        "device": "bin/CON.txt",
        "stream": "bin/app.exe:hidden",
        "trailing_dot": "bin/app.",
        "superscript_device": "bin/COM\u00b9.txt",
        "console_device": "CONOUT$",
        "wildcard": "bin/*.exe",
        "control_character": "bin/a\x01b.txt",
        "empty": "",
        "dot": ".",
        "back_to_start": "a/..",
    }
    for slug, name in unsafe.items():
        # Marked UTF-8, so the superscript reaches the launcher as written.
        write(folder, "unsafe_%s.zip" % slug, build([ok, Entry(name, b"evil\n", flags=0x800)]))

    # "./" names the unpacking folder itself as a folder entry, as some tools write it: harmless.
    write(folder, "dot_folder.zip", build([Entry("./", b""), ok]))

    # 200000 entries may be unpacked, 200001 may not. One folder named over and over keeps
    # the unpacking quick.
    for count in (200000, 200001):
        write(folder, "entries_%d.zip" % count, build([Entry("d/")] * count, zip64=True))

    # Bombs. 100 names over one local header of 1 MiB of zeros; and one entry that claims 1000
    # bytes but inflates to 20 MiB.
    mib = b"\0" * (1 << 20)
    shared = Entry("f000", mib, method=8)
    overlap = [shared] + [Entry("f%03d" % i, mib, method=8, offset=0) for i in range(1, 100)]
    write(folder, "bomb_overlap.zip", build(overlap))
    write(folder, "bomb_ratio.zip",
          build([Entry("big.bin", b"\0" * (20 << 20), method=8, usize=1000)]))

    write(folder, "bad_crc.zip", build([Entry("a.txt", b"hello\n", crc=0x12345678)]))
    write(folder, "corrupt_deflate.zip",
          build([Entry("a.txt", b"x", method=8, stored=b"\xff\xff\xff\xff")]))
    write(folder, "truncated_data.zip",
          build([Entry("a.txt", b"hello world\n", stored=b"hello", usize=12)]))
    write(folder, "encrypted.zip", build([Entry("a.txt", b"secret", flags=1)]))
    aes_field = struct.pack("<HHHH2sBH", 0x9901, 7, 2, 0x4541, b"AE", 3, 8)[:11]
    write(folder, "aes.zip", build([Entry("a.txt", b"secret", method=99, flags=1,
                                          central_extra=aes_field)]))
    write(folder, "aes_no_field.zip", build([Entry("a.txt", b"secret", method=99, flags=1)]))
    write(folder, "bzip2.zip", build([Entry("a.txt", b"data", method=12)]))
    write(folder, "bad_local_header.zip",
          build([Entry("a.txt", b"data", local_signature=0x01020304)]))
    write(folder, "local_header_outside.zip",
          build([Entry("a.txt", b"data", offset=0x7FFFFFF0)]))
    zip64_huge_offset = struct.pack("<HHQ", 0x0001, 8, 0xFFFFFFFFFFFFFFF0)
    write(folder, "header_too_large.zip",
          build([Entry("a.txt", b"data", central_extra=zip64_huge_offset, offset=0xFFFFFFFF)]))

    two = [Entry("a.txt", b"one\n"), Entry("b.txt", b"two\n")]
    write(folder, "truncated_cd.zip", build(two, cut_cd=10))
    write(folder, "short_cd_size.zip", build(two, cd_size_delta=-10))
    write(folder, "zip64_locator_nowhere.zip", build(two, zip64=True, locator_offset=5))
    # A locator right at the start: no room for the 56-byte ZIP64 record before it.
    write(folder, "zip64_no_room.zip",
          struct.pack("<IIQI", 0x07064B50, 0, 0, 1) +
          struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0, 0, 0))
    write(folder, "multi_disk.zip", build(two, disk=1))
    # A locator outside any central directory is a real one even when the end record (0 entries
    # at offset 0) does not defer to it: where it leads nowhere the archive is damaged, not empty.
    def locator_to(offset):
        return struct.pack("<IIQI", 0x07064B50, 0, offset, 1)
    empty_end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0, 0, 0, 0, 0)
    junk = b"\xA5" * 100
    write(folder, "locator_alone.zip", locator_to(0) + empty_end)
    write(folder, "locator_after_junk_to_start.zip", junk + locator_to(0) + empty_end)
    write(folder, "locator_after_junk_beyond.zip", junk + locator_to(5000) + empty_end)
    # The same fault as a fuzzed archive in another reader's regression tests: junk that spells
    # signatures, a stray ZIP64 record claiming billions of entries, and a locator (disk count 0)
    # sending the reader to the start, where no record is. The stray record must not be searched
    # for and believed.
    stray_record = struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1 << 40, 1 << 40,
                               0xFFFFFFFF, 0)
    write(folder, "locator_to_start_past_stray_record.zip",
          b"PKPK\x06\x07PK" + b"\xFF" * 90 + stray_record + b"v" * 16 +
          struct.pack("<IIQI", 0x07064B50, 0, 0, 0) + empty_end)
    # Archive comments that quote an archive's last bytes: a locator leading nowhere and an end
    # record claiming nothing. They are comment text; the archive is the one before them.
    write(folder, "locator_in_comment_at_end.zip",
          build(two, comment=b"tail: " + locator_to(5) + empty_end))
    write(folder, "locator_in_comment_mid_text.zip",
          build(two, comment=b"see " + locator_to(0) + empty_end + b" for the layout"))
    deferring_end = struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                                0xFFFFFFFF, 0xFFFFFFFF, 0)
    write(folder, "locator_in_comment_deferring.zip",
          build(two, zip64=True, saturate=False, comment=locator_to(7) + deferring_end))
    # Bytes appended after a whole archive leave no end record whose comment reaches the end:
    # the last one is read, and a locator before it that leads nowhere is still refused.
    write(folder, "locator_before_appended_bytes.zip",
          junk + locator_to(5000) + empty_end + b"appended")
    # An end record announcing 200001 entries over a directory that holds none: the count alone
    # is enough to refuse it, before the directory is read.
    write(folder, "entries_claimed_200001.zip",
          struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 200001, 200001, 0, 0) +
          locator_to(0) +
          struct.pack("<IHHHHIIH", 0x06054B50, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
                      0xFFFFFFFF, 0xFFFFFFFF, 0))

    # Ordinary archives whose last name ends in the ZIP64 locator's signature and 16 more bytes,
    # so the bytes just before the end record look like a locator. The end record does not defer
    # to ZIP64, so the look-alike must be ignored: read as text its disk fields say "several
    # disks"; the other one points at bytes that are no ZIP64 record.
    def last_name_holds_locator(tail):
        assert len(tail) == 16
        return build([Entry("a.txt", b"one\n"), Entry(b"docs/PK\x06\x07" + tail, b"two\n")])
    write(folder, "locator_in_name_text.zip", last_name_holds_locator(b"-releasenotes.md"))
    write(folder, "locator_in_name_nowhere.zip",
          last_name_holds_locator(struct.pack("<IQI", 0, 5, 1)))
    # Real ZIP64 shapes: records forced on a small archive with the end record repeating their
    # values, and an entry over 4 GiB whose sizes only the ZIP64 extra field holds.
    write(folder, "zip64_not_saturated.zip", build(two, zip64=True, saturate=False))
    huge_size = struct.pack("<HHQ", 0x0001, 8, 5 << 30)
    write(folder, "zip64_huge_entry.zip",
          build([Entry("huge.bin", usize=0xFFFFFFFF, central_extra=huge_size)], zip64=True))
    write(folder, "short_21.bin", b"PK\x05\x06" + b"\0" * 17)
    write(folder, "not_zip.bin", b"This is a text file, not an archive.\n" * 30)

    # Names: code page 437 without the flag, UTF-8 with it, and Info-ZIP's Unicode Path field,
    # which counts only while its CRC-32 matches the stored name.
    def unicode_path(raw, crc=None):
        text = "\u00f1ew.txt".encode()
        return struct.pack("<HHBI", 0x7075, 5 + len(text), 1,
                           zlib.crc32(raw) if crc is None else crc) + text
    write(folder, "names.zip", build([
        Entry(b"caf\x82 \x9c.txt", b"cp437"),
        Entry("z\u00f6\u20ac.txt", b"utf8", flags=UTF8_FLAG),
        Entry(b"old.txt", b"renamed", central_extra=unicode_path(b"old.txt")),
        Entry(b"kept.txt", b"kept", central_extra=unicode_path(b"kept.txt", crc=1))]))


def shapes(folder):
    write(folder, "single_folder.zip", build([
        Entry("product/"), Entry("product/bin/app.txt", b"app\n", method=8),
        Entry("product/readme.txt", b"readme\n")]))
    write(folder, "top_files.zip", build([Entry("app.txt", b"app\n")]))
    write(folder, "two_top.zip", build([Entry("one/a.txt", b"a"), Entry("two/b.txt", b"b")]))
    write(folder, "empty.zip", build([]))
    write(folder, "three.zip", build([Entry("a.txt", b"a"), Entry("b/"), Entry("b/c.txt", b"c")]))
    write(folder, "duplicate.zip", build([Entry("same.txt", b"first, longer\n"),
                                          Entry("same.txt", b"second\n")]))
    write(folder, "backslash_and_dots.zip", build([
        Entry("dir\\sub\\file.txt", b"backslash\n"), Entry("dir/./x/../y.txt", b"dots\n")]))


TREE = {
    "readme.txt": b"Velmora test tree\n" * 200,
    "bin/app.dat": bytes((i * 7919) % 251 for i in range(300000)),
    "bin/empty.bin": b"",
    "docs/z\u00f6\u20ac.txt": "non-ASCII name\n".encode(),
    "docs/deep/er/still.txt": b"nested\n",
}


def real_tools(folder):
    tree = os.path.join(folder, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    for name, data in TREE.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        write(tree, name, data)

    def run(*command):
        subprocess.run(command, cwd=tree, check=True, stdout=subprocess.DEVNULL)

    for name in ("infozip.zip", "infozip_zip64.zip", "bsdtar.zip", "7z.zip"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            os.remove(path)
    run("zip", "-q", "-r", os.path.join(folder, "infozip.zip"), ".")
    # Forced ZIP64: the end record defers to the ZIP64 record only for the directory's offset.
    run("zip", "-q", "-r", "-fz", os.path.join(folder, "infozip_zip64.zip"), ".")
    run("bsdtar", "--format", "zip", "-cf", os.path.join(folder, "bsdtar.zip"), ".")
    run("7z", "a", "-tzip", "-bd", os.path.join(folder, "7z.zip"), ".")

    with zipfile.ZipFile(os.path.join(folder, "python.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in TREE.items():
            z.writestr(name, data)
    with zipfile.ZipFile(os.path.join(folder, "python_zip64.zip"), "w",
                         zipfile.ZIP_DEFLATED) as z:
        for name, data in TREE.items():
            with z.open(name, "w", force_zip64=True) as member:
                member.write(data)
    with zipfile.ZipFile(os.path.join(folder, "python_70000.zip"), "w", zipfile.ZIP_STORED) as z:
        for i in range(70000):
            z.writestr("e/%05d" % i, b"")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    hostile(folder)
    shapes(folder)
    real_tools(folder)
    write(folder, "stamp", b"")


if __name__ == "__main__":
    main()
