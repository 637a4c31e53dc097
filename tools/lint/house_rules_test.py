#!/usr/bin/env python3
"""tools/lint/house_rules.py over small trees: one that keeps the rules in every form this
project writes, and one that breaks each rule once in each place it can be broken."""

import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import house_rules  # noqa: E402  (found beside this file)

# Everything here is allowed: constants named kCamelCase in every scope and form, values that are
# not constants, text that only looks like a broken rule (comments, strings, raw strings, digit
# separators), a platform condition in a platform file, and sentences in sentence files, tests
# and tools, beside texts below the commands that are not sentences.
KEEPING_TREE = {
    "core/limits.h": r"""
        #pragma once
        // constexpr int limit_in_a_comment = 1;  #ifdef _WIN32
        /* const int also_a_comment = 2;
           #if defined(__linux__) */
        #include <array>
        #include <cstdint>

        namespace velmora {

        inline constexpr std::uint64_t kMaxPackageSize = 17'179'869'184; // 16 GiB
        inline constexpr std::chrono::seconds kPieceWait{60};
        template <typename T>
        constexpr T kZero = T{};
        extern const ToolCommand kCheckCommand;
        const char* const kContentTypes[] = {"text/plain", "application/json"};
        constexpr std::array<const char*, static_cast<std::size_t>(Kind::count)> kKindNames = {
            "a", "b"};
        constexpr bool is_ready(int state) { return state > 0; }
        constexpr std::size_t HashingSink::kQueued;

        enum class Kind { plain_value, count };

        struct Limits {
            static constexpr std::size_t kPieces = 4;
            const std::string name;          // each object's own
            std::string note = "constexpr int quoted = 1;";
            char quote = '\'';
            bool operator==(const Limits&) const = default;
            constexpr int twice() const { return 2 * kPieces; }
        };

        } // namespace velmora
        """,
    "core/reader.cpp": r"""
        #include "core/limits.h"

        namespace velmora {
        namespace {

        namespace says {
        constexpr const char* kEofList = "EOF while parsing a list";
        } // namespace says

        const std::string kRaw = R"x(
        constexpr int inside_a_raw_string = 1;
        #ifdef _WIN32
        )x";
        const std::u8string kWide = u8R"(#if defined(_WIN64))";

        const Way kOurs{"ours", [](int size) {
                            const int doubled = size * 2;
                            return doubled;
                        }};

        } // namespace

        int count(int limit) {
            const int doubled = limit * 2;
            static const auto made_once = build_table();
            if constexpr (sizeof(int) == 4) {
                static constexpr char kHex[] = "0123456789abcdef";
            }
            for (int i = 0; i < limit; ++i) {
                constexpr int kStep = 1;
            }
            switch (limit) {
            case 1: {
                constexpr int kOne = 1;
                break;
            }
            default:
                break;
            }
            const auto twice = [&](int x) constexpr { return x * 2; };
            return made_once.size() + twice(doubled);
        }

        } // namespace velmora

        extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
            const auto text = std::string_view(reinterpret_cast<const char*>(data), size);
            return text.empty() ? 0 : 1;
        }
        """,
    "core/system/process_win.cpp": """
        #ifdef _WIN32
        #endif
        #if defined(_MSC_VER) && _MSC_VER > 1900
        #elif defined(__MINGW32__)
        #endif
        """,
    "src/host/host_gtk.cpp": "#ifdef __linux__\n#endif\n",
    "tests/windows/registry_win_test.cpp": "#ifndef _WIN64\n#error only Windows\n#endif\n",
    "src/service/install_sentences.h": r"""
        #pragma once
        inline constexpr std::string_view kUnknownProduct = "Unknown product.";
        inline std::string not_saved(std::string_view error) {
            return "The download could not be saved to disk (" + std::string(error) + ").";
        }
        """,
    "src/host/host_sentences.h": r"""
        inline constexpr std::wstring_view kKeptFailing =
            L"The page stopped working, so the launcher "
            L"has to close.";
        """,
    "core/system/process_posix.cpp": r"""
        // Fails with "It could not be opened." when xdg-open gives up.
        /* "Unknown product." */
        std::string describe(int status) {
            const std::string code = " (xdg-open exit status " + std::to_string(status) + ")";
            if (status == 2)
                return "It does not exist" + code;
            if (status == 3)
                return "Nothing can open it: xdg-open is not installed (the xdg-utils package)";
            return "the archive is damaged: " + code;
        }
        const char* kNames[] = {"Velmora Launcher", "Invalid checksum", "%2e.", "Accept: */*"};
        const std::string kScript = R"(Set-Location. Then go on.)";
        const std::string kPowerShell = "Start-Process -FilePath " + quoted;
        const char kQuote = '"'; const char* kAfterQuote = "Not a sentence";
        """,
    "tests/service/install_product_test.cpp":
        'EXPECT_EQ(status.error(), "The build could not be unpacked: " + detail + ".");\n',
    "tools/release/check_command.cpp": 'out << "The release is ready to publish.\\n";\n',
    "bench/startup_floor_main.cpp": 'fail("The floor page has no commands.");\n',
    "tools/demo/demo_setup.c": "#ifndef DEMO_SETUP_TITLE\n#define DEMO_SETUP_TITLE \"x\"\n#endif\n",
    # Not a C or C++ file, and not under a checked folder.
    "tools/lint/notes.txt": "constexpr int not_code = 1;\n#ifdef _WIN32\n",
    "ui/src/shim.h": "#ifdef _WIN32\n#endif\n",
}

# Each broken rule once, with where it must be reported: (path, line, rule, name in the message).
BREAKING_TREE = {
    "core/records/manifest.h": ("""
        #pragma once
        inline constexpr std::uint64_t MAX_PACKAGE_SIZE = 17'179'869'184;
        """, [(2, "constant-name", "MAX_PACKAGE_SIZE")]),
    "core/records/state_store.cpp": ("""
        namespace velmora {
        const std::string bucket_url = "https://releases.velmora.example";
        constexpr std::array names{1, 2};
        void append(std::string& out) {
            constexpr int members = 3;
            switch (out.size()) {
            case 0: {
                constexpr int none = 0;
            }
            }
        }
        } // namespace velmora
        """, [(2, "constant-name", "bucket_url"), (3, "constant-name", "names"),
              (5, "constant-name", "members"), (8, "constant-name", "none")]),
    "src/net/sink.h": ("""
        class Sink {
        public:
            static constexpr std::size_t queued_pieces = 4;
            static const int spare_buffers;
        };
        """, [(3, "constant-name", "queued_pieces"), (4, "constant-name", "spare_buffers")]),
    "core/system/process.cpp": ("""
        #include "core/system/process.h"
        #ifdef _WIN32
        #elif defined(__linux__) && HAVE_SPAWN
        #endif
        #if SOMETHING || \\
            defined(__APPLE__)
        #endif
        """, [(2, "platform-condition", "_WIN32"), (3, "platform-condition", "__linux__"),
              (5, "platform-condition", "__APPLE__")]),
    # "window" and "wine" are not the platform parts "win".
    "src/host/window_geometry.cpp": ("#if defined(_MSC_VER)\n#endif\n",
                                     [(1, "platform-condition", "_MSC_VER")]),
    "tests/windows/wine_probe.cpp": ("#ifndef _WIN64\n#endif\n",
                                     [(1, "platform-condition", "_WIN64")]),
    "bench/unpack_bench.cpp": ("const Way ours{\"ours\"};\n", [(1, "constant-name", "ours")]),
    # A sentence below the commands: whole, ending in a newline or a quote, joined from pieces the
    # compiler joins (reported where it begins), or the opening of one the code builds on.
    "core/records/catalog.h": (r"""
        inline constexpr std::string_view kUnknownProduct = "Unknown product.";
        std::fputs("Is the launcher running?\n", stderr);
        const char* kNamed = "The launcher has no command named \"" "install\".\"";
        """, [(1, "user-sentence", "Unknown product."),
              (2, "user-sentence", "Is the launcher running?\\n"),
              (3, "user-sentence", "The launcher has no command named \\\"install\\\".\\\"")]),
    "src/net/package_download.cpp": (r"""
        std::string not_saved(std::string_view error) {
            return "The download could not be saved to disk (" + std::string(error) + ").";
        }
        constexpr std::wstring_view kKeptFailing =
            L"The page stopped working, " /* a pause */
            L"so the launcher has to close.";
        std::string named(std::string_view name) {
            return "The command " + std::string(name) + " needs an argument.";
        }
        """, [(2, "user-sentence", "The download could not be saved to disk ("),
              (5, "user-sentence", "The page stopped working, so the launcher has to close."),
              (8, "user-sentence", "The command ")]),
    # Only a name that ends in _sentences makes a sentence file.
    "src/host/host_sentences_cache.cpp": ('const char* kText = "Something went wrong.";\n',
                                          [(1, "user-sentence", "Something went wrong.")]),
}


def write_tree(root, files):
    for path, text in files.items():
        target = root / path
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(textwrap.dedent(text).lstrip("\n"), encoding="utf-8")


def run_checker(root):
    return subprocess.run([sys.executable, str(HERE / "house_rules.py"), str(root)],
                          capture_output=True, text=True, check=False)


class HouseRulesTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.root = Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def test_a_tree_that_keeps_the_rules_passes(self):
        write_tree(self.root, KEEPING_TREE)
        checked, findings = house_rules.check_tree(self.root)
        self.assertEqual([str(finding) for finding in findings], [])
        self.assertEqual(checked, 12)
        run = run_checker(self.root)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(run.stdout, "house rules: 12 files checked, 0 findings\n")

    def test_each_broken_rule_is_reported_where_it_is_broken(self):
        write_tree(self.root, {path: text for path, (text, _) in BREAKING_TREE.items()})
        _, findings = house_rules.check_tree(self.root)
        found = sorted((str(f.path), f.line, f.rule) for f in findings)
        expected = sorted((path, line, rule) for path, (_, wanted) in BREAKING_TREE.items()
                          for line, rule, _ in wanted)
        self.assertEqual(found, expected)
        for finding in findings:
            names = [name for line, _, name in BREAKING_TREE[str(finding.path)][1]
                     if line == finding.line]
            self.assertIn(f"`{names[0]}`", finding.message)

        run = run_checker(self.root)
        self.assertEqual(run.returncode, 1)
        lines = run.stdout.splitlines()
        self.assertIn("core/records/manifest.h:2: constant-name: constant `MAX_PACKAGE_SIZE` is "
                      "not named kCamelCase", lines)
        self.assertEqual(lines[-1], f"house rules: 10 files checked, {len(expected)} findings")


if __name__ == "__main__":
    unittest.main()
