#!/usr/bin/env python3
"""How tools/lint/tidy.py cuts the files it checks into translation units: what it reads from
clang's diagnostics, and the groups it makes from them against a compiler stand-in that knows
which files clash. Needs no clang."""

import sys
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import tidy  # noqa: E402  (found beside this file)

TOGETHER = "/tmp/velmora-tidy-x/together.cpp"
SOURCES = ["/src/tests/proxy_test.cpp", "/src/tests/text_test.cpp", "/src/tests/install_test.cpp",
           "/src/tests/dispatch_test.cpp"]

# What clang 16 says about the four above, included in that order: the second defines again a
# struct the first defines; the first defines privately a name a header uses, so the header's
# error goes to the third, the header's first includer; the errors that follow from the
# redefinition name no other file.
CLANG_OUTPUT = f"""\
In file included from {TOGETHER}:2:
/src/tests/text_test.cpp:10:8: error: redefinition of 'Case'
/src/tests/proxy_test.cpp:12:8: note: previous definition is here
In file included from {TOGETHER}:2:
/usr/include/c++/12/bits/stl_map.h:217:7: note: candidate constructor not viable
In file included from {TOGETHER}:2:
/src/tests/text_test.cpp:19:25: error: no viable conversion from 'const char[6]' to 'Variables'
In file included from {TOGETHER}:3:
In file included from /src/tests/install_test.cpp:4:
In file included from src/service/install.h:8:
core/seen_versions.h:27:29: error: reference to 'json' is ambiguous
core/json/reader.h:22:20: note: candidate found by name lookup is 'velmora::json'
/src/tests/proxy_test.cpp:23:17: note: candidate found by name lookup is '(anonymous)::json'
/src/tests/text_test.cpp:40:1: error: expected ';' after struct
2 errors generated.
"""


class ReadClashesTest(unittest.TestCase):
    def test_clang_output_names_the_first_failing_source_and_each_clash(self):
        first, clashes = tidy.read_clashes(CLANG_OUTPUT, TOGETHER, SOURCES)
        self.assertEqual(first, 1)
        # The error on the last line is in the second source again (its include stack is not
        # repeated), and a note in a header or a system header names no source.
        self.assertEqual(clashes, {(1, 0, False, "Case"), (2, 0, True, None)})

    def test_errors_outside_any_source_name_none(self):
        cases = [
            ("", (None, set())),
            (f"{TOGETHER}:3:10: fatal error: 'gone.cpp' file not found\n", (None, set())),
            (f"In file included from {TOGETHER}:1:\n/src/tests/proxy_test.cpp:1:1: error: x\n",
             (0, set())),
        ]
        for output, expected in cases:
            with self.subTest(output=output):
                self.assertEqual(tidy.read_clashes(output, TOGETHER, SOURCES), expected)


class StandInCompiler:
    """Parses groups as clang would report them: each file defines some names privately; a name
    defined again is an error that points at its first definition only; a file may reach, through
    a header, a name that clashes with a private one defined earlier, which only the header's first
    includer in the group is told (later ones find it parsed); a broken file fails even alone; and
    `mute` files fail with nothing named at all."""

    def __init__(self, defines, header_users=(), header_name=None, broken=(), mute=()):
        self.defines = defines
        self.header_users = set(header_users)
        self.header_name = header_name
        self.broken = set(broken)
        self.mute = set(mute)
        self.verdicts = 0

    def verdict(self, group):
        self.verdicts += 1
        first, clashes = None, set()
        defined_in = {}
        header_included = False

        def fail(index):
            nonlocal first
            first = index if first is None else first

        for index, member in enumerate(group):
            if member in self.broken:
                fail(index)
            if member in self.header_users and not header_included:
                header_included = True
                if self.header_name in defined_in:
                    fail(index)
                    clashes.add((index, defined_in[self.header_name], True, None))
            for name in self.defines.get(member, ()):
                if name in defined_in:
                    fail(index)
                    if member not in self.mute:
                        clashes.add((index, defined_in[name], False, name))
                else:
                    defined_in[name] = index
        return None if first is None else (first, clashes)


class PartitionTest(unittest.TestCase):
    def assert_groups_build(self, compiler, members, size):
        groups = tidy.partition(members, compiler.verdict, size)
        checks = compiler.verdicts
        self.assertEqual(sorted(member for group in groups for member in group), sorted(members))
        for group in groups:
            self.assertLessEqual(len(group), size)
            self.assertIsNone(compiler.verdict(group) if len(group) > 1 else None, group)
        return groups, checks

    def test_files_that_build_together_stay_together_in_order(self):
        members = [f"f{index:02}" for index in range(20)]
        groups, checks = self.assert_groups_build(StandInCompiler({}), members, 8)
        self.assertEqual(groups, [members[0:8], members[8:16], members[16:20]])
        self.assertEqual(checks, 3)

    def test_clashing_files_are_kept_apart_and_the_rest_share_one_group(self):
        # Five commands each define the same two tables; two tests share a helper's name.
        defines = {name: {"kOptions", "kPositionals"} for name in "ckmsv"}
        defines.update({"t1": {"Case"}, "t2": {"Case"}})
        members = ["a", "c", "k", "m", "n", "s", "t1", "t2", "v", "w"]
        compiler = StandInCompiler(defines)
        groups, checks = self.assert_groups_build(compiler, members, 64)
        self.assertEqual(len(groups), 5)
        self.assertEqual(groups[0], ["a", "c", "n", "t1", "w"])
        # One parse finds every clash (the commands that define a table again clash with each
        # other as well as with the first definition); one more for each group that is not alone.
        self.assertEqual(groups[1], ["k", "t2"])
        self.assertEqual(checks, 3)

    def test_a_header_clash_seen_by_its_first_includer_only_is_kept_apart_from_later_ones(self):
        members = ["a", "dispatch", "e", "install", "leftovers", "product", "z"]
        compiler = StandInCompiler({"dispatch": {"json"}},
                                   header_users=["install", "leftovers", "product", "z"],
                                   header_name="json")
        groups, checks = self.assert_groups_build(compiler, members, 64)
        self.assertEqual(groups, [["a", "dispatch", "e"], ["install", "leftovers", "product", "z"]])
        self.assertEqual(checks, 3)

    def test_broken_and_mute_files_end_up_in_groups_that_build(self):
        cases = [
            ("broken file", StandInCompiler({}, broken=["c"])),
            ("broken first file", StandInCompiler({}, broken=["a"])),
            ("clash named nowhere", StandInCompiler({"b": {"x"}, "f": {"x"}}, mute=["f"])),
            ("everything clashes, unnamed",
             StandInCompiler({member: {"x"} for member in "abcdefg"}, mute="abcdefg")),
        ]
        for label, compiler in cases:
            with self.subTest(label):
                groups, _ = self.assert_groups_build(compiler, list("abcdefg"), 4)
                for broken in compiler.broken:
                    self.assertIn([broken], groups)


if __name__ == "__main__":
    unittest.main()
