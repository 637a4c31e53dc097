#!/usr/bin/env python3
"""Runs clang-tidy with the project's .clang-tidy over the project's own translation units.

    tools/lint/tidy.py BUILD_TREE [--jobs N] [--cache FOLDER] [SOURCE ...]

BUILD_TREE is a configured tree with compile_commands.json (the debug preset's). Only sources
under core/, src/, tests/, tools/ and bench/ are checked; generated sources are not.

clang-tidy spends about ten seconds per file parsing the standard library, so a clean result is
remembered under FOLDER (default ~/.cache/velmora/clang-tidy, which outlives the checkout like
ccache's cache), keyed by the file's preprocessed text with its comments (clang-tidy reads NOLINT
and argument comments), the arguments, .clang-tidy and the tool's version: a file is checked
again when anything it includes changes. The checkout's own path is
taken out of the key (it is in the -I flags, the line markers and every __FILE__), so a fresh
clone at another path finds what an earlier one remembered. Findings are never remembered, so
they are printed on every run. Exits 1 when anything was found, 2 when the tool could not run.

Files not remembered are checked in groups that share their arguments, each group as one
translation unit, so the system headers are parsed and walked once per group rather than once per
file: a first run takes a fraction of the time. Files that cannot share a translation unit (two
definitions of one name with internal linkage) are told apart by what the compiler says about them
together, which costs a parse rather than a check.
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
# At most this many files are checked together in one translation unit (see partition): enough for
# the files of one target, whose standard library and GoogleTest are walked once rather than in
# pieces (a cold run over this tree took 296 processor-seconds in groups of 8, 236 in groups of 24,
# 200 in groups of 64); few enough that one translation unit stays well under a gigabyte.
GROUP_SIZE = 64
# The first line of one of clang-tidy's diagnostics: "path:line:column: warning: text [check]".
DIAGNOSTIC = re.compile(r"^\S.*:\d+:\d+: (warning|error): ")
# clang's own diagnostics when it only parses a group (see build_verdict): where an error or a
# note is, and the include that led to an error (outermost first; notes get none).
LOCATED = re.compile(r"^(\S.*?):\d+:\d+: (error|fatal error|note): (.*)")
INCLUDED_FROM = re.compile(r"^In file included from (.*):(\d+):$")
REDEFINITION = re.compile(r"^redefinition of '([^']*)'")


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
    # Comments are kept (-C): clang-tidy reads some of them (NOLINT, argument comments), so a
    # file whose comments changed must be checked again.
    preprocessed = subprocess.run([CLANG, "-E", "-C", *arguments, str(source)], cwd=directory,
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


def together_text(sources):
    return "".join(f'#include "{source}"\n' for source in sources)


def check_together(units, cache):
    """Checks files built with the same arguments as one translation unit that includes them all,
    so the standard library and GoogleTest are parsed and walked once for the group rather than
    once per file (most of clang-tidy's time). The files' own diagnostics are reported as usual:
    they match the header filter. partition has made sure the files build together; should they
    not, each half is checked on its own."""
    if len(units) == 1:
        return check_one(units[0], cache)
    with tempfile.TemporaryDirectory(prefix="velmora-tidy-") as folder:
        together = Path(folder, "together.cpp")
        together.write_text(together_text(unit.source for unit in units), encoding="utf-8")
        result = run_tidy(together, units[0].arguments, units[0].directory)
    # The only thing to find in the including file itself is that it includes .cpp files.
    blocks = [block for block in diagnostics(result.stdout)
              if not block[0].startswith(f"{together}:")]
    if result.returncode != 0 or any(block[0].endswith("[clang-diagnostic-error]")
                                     for block in blocks):
        half = len(units) // 2
        return "\n".join(filter(None, (check_together(units[:half], cache),
                                       check_together(units[half:], cache))))
    if blocks:
        return "\n".join("\n".join(block) for block in blocks)
    for unit in units:
        unit.remember(cache)
    return ""


def read_clashes(output, together, sources):
    """What clang said when it parsed `together`, which includes the sources in order: the index
    of the first source with an error (None when no error is in one), and the clashes it names,
    an error in one source with a note in another (a name defined again and where it was first,
    an ambiguous name and its candidates), as (index with the error, index with the note, whether
    the error is in a header rather than in the source itself, the name defined again or None)."""
    index_of = {str(source): index for index, source in enumerate(sources)}
    first, clashes = None, set()
    current = error_in = None
    in_header, defined = False, None
    for line in output.splitlines():
        included = INCLUDED_FROM.match(line)
        if included:
            # Each error in another file than the last one's is preceded by its includes, the
            # outermost first: the line of `together` that includes the source it is in.
            if included[1] == str(together):
                current = int(included[2]) - 1
            continue
        located = LOCATED.match(line)
        if not located:
            continue
        if located[2] != "note":
            error_in = current if located[1] != str(together) else None
            in_header = error_in is None or located[1] != str(sources[error_in])
            defined = REDEFINITION.match(located[3])
            defined = defined and defined[1]
            if first is None:
                first = error_in
            continue
        other = index_of.get(located[1])
        if error_in is not None and other is not None and other != error_in:
            clashes.add((error_in, other, in_header, defined))
    return first, clashes


def build_verdict(units):
    """None when the files build as one translation unit, else read_clashes's answer. Only
    parses: a small part of what checking the group costs."""
    with tempfile.TemporaryDirectory(prefix="velmora-tidy-") as folder:
        together = Path(folder, "together.cpp")
        together.write_text(together_text(unit.source for unit in units), encoding="utf-8")
        result = subprocess.run([CLANG, "-fsyntax-only", *units[0].arguments, "-w",
                                 "-ferror-limit=0", str(together)], cwd=units[0].directory,
                                capture_output=True, text=True, check=False)
    if result.returncode == 0:
        return None
    return read_clashes(result.stderr, together, [unit.source for unit in units])


def apart(members, clashes, size):
    """members in groups of at most `size`, in order, keeping each pair in `clashes` apart."""
    groups = []
    for member in members:
        for group in groups:
            if len(group) < size and all(frozenset((member, other)) not in clashes
                                         for other in group):
                group.append(member)
                break
        else:
            groups.append([member])
    return groups


def clashes_in(group, answer):
    """The pairs of the group's members that must not share a group, from a verdict on it: those
    the compiler named; the members that define again one name first defined in the same member,
    which clash with each other as well (the compiler names only the first definition); for an
    error in a header (which only its first includer gets) the member it clashes with and every
    member from that includer on; and when nothing is named, the first member with an error and
    those before it (or everything else when that is the first one: it does not build even alone),
    or at least the halves."""
    first, named = answer
    pairs = set()
    defining = {}
    for error_in, other, in_header, defined in named:
        for member in group[error_in:] if in_header else [group[error_in]]:
            if member is not group[other]:
                pairs.add(frozenset((member, group[other])))
        if defined is not None:
            defining.setdefault((other, defined), set()).add(group[error_in])
    for members in defining.values():
        pairs |= {frozenset((one, other)) for one in members for other in members
                  if one is not other}
    if not pairs and first is not None:
        others = group[1:] if first == 0 else group[:first]
        pairs = {frozenset((group[first], other)) for other in others}
    if not pairs:
        half = len(group) // 2
        pairs = {frozenset((one, other)) for one in group[:half] for other in group[half:]}
    return pairs


def partition(members, verdict, size):
    """Cuts members (files built with the same arguments, in path order, so that files of one
    folder, which include much the same, stay together) into groups of at most `size` that build
    as one translation unit each. verdict(group) answers as build_verdict. The groups that do not
    build are cut again, all together, keeping apart what the compiler says clashes; the ones that
    build are kept."""
    pending = list(members)
    order = {id(member): index for index, member in enumerate(members)}
    clashes, groups = set(), []
    while pending:
        cut, pending = apart(pending, clashes, size), []
        for group in cut:
            answer = verdict(group) if len(group) > 1 else None
            if answer is None:
                groups.append(group)
            else:
                clashes |= clashes_in(group, answer)
                pending.extend(group)
        pending.sort(key=lambda member: order[id(member)])
    return groups


def groups_of(units, pool):
    """Files to check, in groups that share folder and arguments and build together."""
    alike = {}
    for unit in sorted(units, key=lambda unit: str(unit.source)):
        alike.setdefault((unit.directory, tuple(unit.arguments)), []).append(unit)
    # The largest first, so that no long one starts last.
    members = sorted(alike.values(), key=len, reverse=True)
    for groups in pool.map(lambda same: partition(same, build_verdict, GROUP_SIZE), members):
        yield from groups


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
        groups = sorted(groups_of(pending, pool), key=len, reverse=True)
        for findings in pool.map(lambda group: check_together(group, options.cache), groups):
            if findings:
                found += 1
                print(findings, flush=True)
    print(f"tidy: {len(sources)} files, {len(pending)} checked in {len(groups)} groups, "
          f"{found} groups with findings")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
