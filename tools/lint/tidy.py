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
clone at another path finds what an earlier one remembered. Findings are never remembered, so
they are printed on every run. Exits 1 when anything was found, 2 when the tool could not run.

Files not remembered are checked in groups that share their arguments, each group as one
translation unit, so the system headers are parsed and walked once per group rather than once per
file: a first run takes a fraction of the time.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import shlex
import re
import subprocess
import sys
import tempfile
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
# At most this many files are checked together in one translation unit (see check_together).
GROUP_SIZE = 8
# The first line of one of clang-tidy's diagnostics: "path:line:column: warning: text [check]".
DIAGNOSTIC = re.compile(r"^\S.*:\d+:\d+: (warning|error): ")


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


class Unit:
    """One source to check: its path, its clang arguments, the folder they are relative to, and
    its cache key (None when it does not preprocess)."""

    def __init__(self, source, entry, salt):
        self.source = source
        self.arguments = clang_arguments(entry)
        self.directory = entry["directory"]
        self.key = cache_key(source, self.arguments, self.directory, salt)

    def remembered(self, cache):
        return self.key is not None and (cache / self.key).exists()

    def remember(self, cache):
        if self.key:
            cache.mkdir(parents=True, exist_ok=True)
            (cache / self.key).touch()


def run_tidy(main_file, arguments, directory):
    return subprocess.run([TIDY, "--quiet", f"--config-file={ROOT / '.clang-tidy'}", str(main_file),
                           "--", *arguments], cwd=directory, capture_output=True, text=True,
                          check=False)


def diagnostics(output):
    """clang-tidy's output cut into diagnostics: each starts at a warning or error line and holds
    the notes and source excerpts after it."""
    blocks = []
    for line in output.splitlines():
        if not line or line.endswith("warnings generated."):
            continue
        if DIAGNOSTIC.match(line) or not blocks:
            blocks.append([line])
        else:
            blocks[-1].append(line)
    return blocks


def check_one(unit, cache):
    """Returns clang-tidy's findings for one file, or "" when it is clean."""
    result = run_tidy(unit.source, unit.arguments, unit.directory)
    findings = "\n".join("\n".join(block) for block in diagnostics(result.stdout))
    if result.returncode != 0 and not findings:
        findings = f"{unit.source}: clang-tidy failed:\n{result.stderr.strip()}"
    if not findings:
        unit.remember(cache)
    return findings


def check_together(units, cache):
    """Checks files built with the same arguments as one translation unit that includes them all,
    so the standard library and GoogleTest are parsed and walked once for the group rather than
    once per file (most of clang-tidy's time). The files' own diagnostics are reported as usual:
    they match the header filter. Files that do not build together (two definitions of one name
    with internal linkage) are checked one by one."""
    if len(units) == 1:
        return check_one(units[0], cache)
    with tempfile.TemporaryDirectory(prefix="velmora-tidy-") as folder:
        together = Path(folder, "together.cpp")
        together.write_text("".join(f'#include "{unit.source}"\n' for unit in units),
                            encoding="utf-8")
        result = run_tidy(together, units[0].arguments, units[0].directory)
    # The only thing to find in the including file itself is that it includes .cpp files.
    blocks = [block for block in diagnostics(result.stdout)
              if not block[0].startswith(f"{together}:")]
    if result.returncode != 0 or any(block[0].endswith("[clang-diagnostic-error]")
                                     for block in blocks):
        return "\n".join(filter(None, (check_one(unit, cache) for unit in units)))
    if blocks:
        return "\n".join("\n".join(block) for block in blocks)
    for unit in units:
        unit.remember(cache)
    return ""


def groups_of(units):
    """Files to check, in groups of at most GROUP_SIZE that share folder and arguments."""
    alike = {}
    for unit in sorted(units, key=lambda unit: str(unit.source)):
        alike.setdefault((unit.directory, tuple(unit.arguments)), []).append(unit)
    for members in alike.values():
        count = -(-len(members) // GROUP_SIZE)
        for index in range(count):
            yield members[index::count]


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
        units = list(pool.map(lambda source: Unit(*source, salt), sources))
        pending = [unit for unit in units if not unit.remembered(options.cache)]
        # The largest groups first, so that no long one starts last.
        groups = sorted(groups_of(pending), key=len, reverse=True)
        for findings in pool.map(lambda group: check_together(group, options.cache), groups):
            if findings:
                found += 1
                print(findings, flush=True)
    print(f"tidy: {len(sources)} files, {len(pending)} checked in {len(groups)} groups, "
          f"{found} groups with findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
