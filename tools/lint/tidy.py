#!/usr/bin/env python3
"""Runs clang-tidy with the project's .clang-tidy over the project's own translation units.

    tools/lint/tidy.py BUILD_TREE [--jobs N] [--cache FOLDER] [SOURCE ...]

BUILD_TREE is a configured tree with compile_commands.json (the debug preset's). Only sources
under core/, src/, tests/, tools/ and bench/ are checked; generated sources are not.

clang-tidy spends about ten seconds per file parsing the standard library, so a clean result is
remembered under FOLDER (default ~/.cache/velmora/clang-tidy, which outlives the checkout like
ccache's cache), keyed by the file's preprocessed text, the arguments, .clang-tidy and the tool's
version: a file is checked again when anything it includes changes. The checkout's own path is
taken out of the key (it is in the -I flags, the line markers and every __FILE__), so a fresh
clone at another path finds what an earlier one remembered. Findings are never
remembered, so they are printed on every run. Exits 1 when anything was found, 2 when the tool
could not run.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OWN_FOLDERS = ("core", "src", "tests", "tools", "bench")
TIDY = "clang-tidy-16"
CLANG = "clang++-16"

# The compile commands are GCC's. clang 16 spells C++23 "c++2b" and does not know GCC's own
# warnings; and libstdc++ 12 offers std::expected only when __cpp_concepts says C++20 concepts,
# which clang 16 supports without announcing them.
REPLACED = {"-std=c++23": "-std=c++2b", "-std=gnu++23": "-std=gnu++2b"}
DROPPED = {"-Wno-restrict", "-Werror", "-Winvalid-pch"}
# The test suites' precompiled headers are GCC's: clang would find the .gch beside the header and
# refuse it, and each file includes what it uses anyway.
PRECOMPILED_HEADER = "cmake_pch.hxx"
ADDED = ["-D__cpp_concepts=202002L", "-Wno-builtin-macro-redefined",
         "-Wno-unknown-warning-option"]


def own_sources(build_tree):
    with open(build_tree / "compile_commands.json", encoding="utf-8") as file:
        entries = json.load(file)
    seen = set()
    for entry in entries:
        source = Path(entry["directory"], entry["file"]).resolve()
        try:
            relative = source.relative_to(ROOT)
        except ValueError:
            continue
        if relative.parts[0] not in OWN_FOLDERS or source in seen:
            continue
        seen.add(source)
        yield source, entry


def clang_arguments(entry):
    """The compile command's preprocessor and language flags, without compiler, output and input."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    arguments = []
    skip = False
    for index, word in enumerate(words[1:], start=1):
        if skip:
            skip = False
            continue
        if word in ("-o", "-c"):
            skip = word == "-o"
            continue
        if word == "-include" and words[index + 1:index + 2] and \
                words[index + 1].endswith(PRECOMPILED_HEADER):
            skip = True
            continue
        if word == entry["file"] or word in DROPPED:
            continue
        arguments.append(REPLACED.get(word, word))
    return arguments + ADDED


def tool_version():
    result = subprocess.run([TIDY, "--version"], capture_output=True, text=True, check=True)
    return result.stdout


def without_checkout_path(text):
    return text.replace(bytes(ROOT), b"<checkout>")


def cache_key(source, arguments, directory, salt):
    preprocessed = subprocess.run([CLANG, "-E", *arguments, str(source)], cwd=directory,
                                  capture_output=True, check=False)
    if preprocessed.returncode != 0:
        return None  # clang-tidy will say why
    digest = hashlib.sha256(salt)
    digest.update(without_checkout_path("\0".join(arguments).encode()))
    digest.update(without_checkout_path(preprocessed.stdout))
    return digest.hexdigest()


def check(source, entry, cache, salt):
    """Returns clang-tidy's findings for one file, or "" when it is clean."""
    arguments = clang_arguments(entry)
    key = cache_key(source, arguments, entry["directory"], salt)
    if key and (cache / key).exists():
        return ""
    result = subprocess.run([TIDY, "--quiet", f"--config-file={ROOT / '.clang-tidy'}", str(source),
                             "--", *arguments], cwd=entry["directory"], capture_output=True,
                            text=True, check=False)
    findings = "\n".join(line for line in result.stdout.splitlines()
                         if line and not line.endswith("warnings generated."))
    if result.returncode != 0 and not findings:
        findings = f"{source}: clang-tidy failed:\n{result.stderr.strip()}"
    if not findings and key:
        cache.mkdir(parents=True, exist_ok=True)
        (cache / key).touch()
    return findings


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build_tree", type=Path)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    default_cache = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache"))
    parser.add_argument("--cache", type=Path, default=default_cache / "velmora" / "clang-tidy")
    parser.add_argument("only", nargs="*", type=Path,
                        help="check only these sources (paths from the project's root)")
    options = parser.parse_intermixed_args()
    try:
        sources = list(own_sources(options.build_tree))
        if options.only:
            wanted = {(ROOT / path).resolve() for path in options.only}
            sources = [(source, entry) for source, entry in sources if source in wanted]
        salt = (tool_version() + (ROOT / ".clang-tidy").read_text(encoding="utf-8")).encode()
    except (OSError, ValueError, subprocess.CalledProcessError) as error:
        print(f"tidy: cannot start: {error}")
        return 2
    if not sources:
        print(f"tidy: {options.build_tree}/compile_commands.json names none of the project's files")
        return 2
    found = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=options.jobs) as pool:
        futures = [pool.submit(check, source, entry, options.cache, salt)
                   for source, entry in sources]
        for future in futures:
            findings = future.result()
            if findings:
                found += 1
                print(findings, flush=True)
    print(f"tidy: {len(sources)} files checked, {found} with findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
