#!/usr/bin/env python3
"""Compresses every file of a folder with Brotli and writes the C++ table of embedded files.

Usage: embed_assets.py SOURCE_FOLDER OUTPUT_CPP BROTLI_TOOL
"""
import pathlib
import subprocess
import sys


def compress(tool, path):
    return subprocess.run([tool, "-c", "-q", "11", str(path)], check=True,
                          stdout=subprocess.PIPE).stdout


def main():
    source, output, tool = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]), sys.argv[3]
    files = sorted(p for p in source.rglob("*") if p.is_file())
    # Paths as the page requests them, ordered by their bytes for the lookup's binary search.
    entries = sorted(("/" + p.relative_to(source).as_posix(), p) for p in files)
    if not any(path == "/index.html" for path, _ in entries):
        sys.exit(f"embed_assets: {source} has no index.html")
    lines = ['#include "src/host/embedded_assets.h"', "", "namespace velmora {", "namespace {", ""]
    table = []
    for index, (path, file) in enumerate(entries):
        data = compress(tool, file)
        body = ",".join(str(b) for b in data)
        lines.append(f"const unsigned char kFile{index}[] = {{{body}}};")
        quoted = path.replace("\\", "\\\\").replace('"', '\\"')
        table.append(f'    {{"{quoted}", kFile{index}, {len(data)}, {file.stat().st_size}}},')
    lines += ["", "const EmbeddedFile kFiles[] = {"] + table + ["};", "", "} // namespace", ""]
    lines += ["std::span<const EmbeddedFile> embedded_files() { return kFiles; }", "",
              "} // namespace velmora", ""]
    text = "\n".join(lines)
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main()
