#!/usr/bin/env python3
"""Checks the house rules that no compiler checks, over the project's C and C++ files.

    tools/lint/house_rules.py [ROOT]

ROOT is a checkout (default: the one this file is in); the files under its core/, src/, tests/,
tools/ and bench/ are read. Each finding is printed as "path:line: rule: what is wrong". Exits 1
when anything was found.

The rules:
  constant-name       A constant is named kCamelCase: a constexpr variable anywhere, a const
                      variable at namespace scope, a static const member. (A function's static
                      const local is a value made once at run time, named like any value.)
  platform-condition  A preprocessor condition on the platform (_WIN32, __linux__, ...) only in a
                      platform file, one whose name has a _win, _posix or _gtk part
                      (process_win.cpp, host_gtk.cpp, registry_win_test.cpp): shared files stay
                      free of platform branches, and CMake picks the platform's half.
  user-sentence       A sentence for the user only in a sentence file: one whose name ends in
                      _sentences (product_sentences.h, net_sentences.h, host_sentences.h), or
                      anything under tests/, tools/ and bench/ (tests assert sentences, the
                      publisher's tool and the benchmarks speak for themselves), or a file of
                      SENTENCES_ALLOWED. Layers below the commands describe in lower case; the
                      commands, and the host for its own few words, word them in one place.
                      A sentence is a string literal (adjacent literals joined, as the compiler
                      joins them; any encoding prefix; not a raw string, which holds script or
                      markup here) whose text either
                        - is finished: a capitalised word of letters, a space, more words, and a
                          full stop, question or exclamation mark at the end (a closing \" and
                          trailing \n may follow): "Unknown product.", "Download cancelled."
                        - or opens one that the code goes on building: a capitalised word of
                          letters, a space and a lower-case letter, ending in a space, "(" or
                          \" where something is put in, and followed by `+`:
                          "The download could not be saved to disk (" + error + ")."
                          (A description that is whole before its `+`, such as
                          "It does not exist" + " (xdg-open exit status 2)", is not one.)
                      Names ("Velmora Launcher"), operating-system and archive descriptions
                      without a full stop ("Invalid checksum") and commands of other programs
                      ("Start-Process -FilePath ") are not sentences.

The reading is lexical, not a compiler's: comments, string and character literals and the
preprocessor's lines are taken out first, and scopes are told apart by the text before each brace.
That is enough for this tree's plain declarations; a construct it cannot read is passed over
rather than reported.
"""

import re
import sys
from pathlib import Path, PurePosixPath

ROOT = Path(__file__).resolve().parents[2]
OWN_FOLDERS = ("core", "src", "tests", "tools", "bench")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".cpp.in", ".h.in")
PLATFORM_PARTS = {"win", "posix", "gtk"}
# Macros that name an operating system, or a toolchain that exists on one system only.
PLATFORM_MACROS = (
    "_WIN32", "_WIN64", "WIN32", "_WINDOWS", "__MINGW32__", "__MINGW64__", "_MSC_VER",
    "__CYGWIN__", "__linux__", "__linux", "linux", "__gnu_linux__", "__unix__", "__unix", "unix",
    "__APPLE__", "__MACH__", "__FreeBSD__", "__OpenBSD__", "__NetBSD__", "__ANDROID__",
    "_POSIX_VERSION",
)
CONDITION = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)$")
PLATFORM_MACRO = re.compile(r"\b(" + "|".join(re.escape(name) for name in PLATFORM_MACROS) +
                            r")\b")
CONSTANT_NAME = re.compile(r"^k[A-Z0-9]")
# Where a user sentence may stand (see user-sentence above).
SENTENCE_FOLDERS = ("tests", "tools", "bench")
SENTENCE_FILE_SUFFIX = "_sentences"
# Files outside those that may hold a sentence, each with its reason. Keep it short: a sentence
# that has to stay below the commands belongs in that layer's own sentence file instead.
SENTENCES_ALLOWED = {}
FINISHED_SENTENCE = re.compile(r"[A-Z][a-z']*[ ,].*\S[.!?](?:\\\")?")
OPENED_SENTENCE = re.compile(r"[A-Z][a-z']* [a-z].*(?: |\(|\\\")", re.S)
SHOWN_TRAILER = re.compile(r"(?:\\[nrt]|\s)+$")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")
# A brace after a parameter list (and what may follow one) opens a body: a function's, a
# lambda's, or a block under if, for, while, switch or catch.
AFTER_PARAMETERS = re.compile(r"\)\s*(?:(?:const|noexcept|override|final|mutable|constexpr)\b\s*|&+\s*|"
                              r"->\s*[\w:<>,*&\s]+)*$")
NOT_DECLARATIONS = {"return", "using", "typedef", "friend", "case", "goto", "throw", "delete",
                    "co_return", "co_yield", "namespace", "class", "struct", "union", "enum",
                    "static_assert", "else", "do", "try", "operator"}


class Finding:
    def __init__(self, path, line, rule, message):
        self.path, self.line, self.rule, self.message = path, line, rule, message

    def __str__(self):
        return f"{self.path}:{self.line}: {self.rule}: {self.message}"


# --- reading C and C++ text

def without_literals_and_comments(text, strings=None):
    """The text with comments, string and character literals blanked out (newlines kept), so that
    positions and line numbers stay those of the file. When `strings` is a list, each string
    literal is appended to it as (start of the quote, end, raw)."""
    out = []
    i, n = 0, len(text)

    def blank(start, end):
        out.append("".join(c if c == "\n" else " " for c in text[start:end]))

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            blank(i, end)
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            blank(i, end)
            i = end
        elif text.startswith('R"', i) and _may_start_raw_string(text, i):
            open_end = text.find("(", i + 2)
            delimiter = text[i + 2:open_end] if open_end >= 0 else ""
            close = text.find(")" + delimiter + '"', open_end + 1) if open_end >= 0 else -1
            end = n if close < 0 else close + len(delimiter) + 2
            out.append('""')
            blank(i + 2, end)
            if strings is not None:
                strings.append((i + 1, end, True))
            i = end
        elif c in "\"'":
            end = _end_of_quoted(text, i)
            out.append(c + c)
            blank(i + 2, end)
            if strings is not None and c == '"':
                strings.append((i, end, False))
            i = end
        elif c.isdigit() and not _inside_identifier(text, i):
            # A number, with its digit separators (17'179'869'184), which are not quotes.
            end = i
            while end < n and (text[end].isalnum() or text[end] in "_.'" or
                               (text[end] in "+-" and text[end - 1] in "eEpP")):
                end += 1
            out.append(text[i:end].replace("'", "_"))
            i = end
        else:
            out.append(c)
            i += 1
    return "".join(out)


def _may_start_raw_string(text, i):
    """Whether the R at i opens a raw string: alone, or after an encoding prefix (u8R"(...)")."""
    prefix = re.search(r"\w*$", text[max(0, i - 3):i]).group(0)
    return prefix in ("", "L", "u", "U", "u8")


def _inside_identifier(text, i):
    return i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")


def _end_of_quoted(text, start):
    quote, i = text[start], start + 1
    while i < len(text) and text[i] != quote and text[i] != "\n":
        i += 2 if text[i] == "\\" else 1
    return min(i + 1, len(text))


def preprocessor_lines(text):
    """(line number, directive) for each preprocessor line, continuations joined."""
    lines = text.split("\n")
    number = 0
    while number < len(lines):
        start = number
        line = lines[number]
        while line.endswith("\\") and number + 1 < len(lines):
            number += 1
            line = line[:-1] + " " + lines[number]
        if line.lstrip().startswith("#"):
            yield start + 1, line
        number += 1


def without_preprocessor(text):
    out = text.split("\n")
    for number, _ in preprocessor_lines(text):
        index = number - 1
        while True:
            continued = out[index].endswith("\\")
            out[index] = ""
            index += 1
            if not continued or index >= len(out):
                break
    return "\n".join(out)


# --- constant names

class Scope:
    NAMESPACE, CLASS, BODY, INITIALIZER = "namespace", "class", "body", "initializer"


def top_level(text):
    """The text with everything inside (), [] and <> blanked, the brackets kept."""
    out, depth = [], 0
    for c in text:
        if c in "([<":
            out.append(c if depth == 0 else " ")
            depth += 1
        elif c in ")]>" and depth > 0:
            depth -= 1
            out.append(c if depth == 0 else " ")
        else:
            out.append(" " if depth else c)
    return "".join(out)


def declared_constant(head, scope):
    """The name a declaration head ("static constexpr int kLimit") gives a constant, or None when
    the head declares no constant."""
    if scope == Scope.INITIALIZER:
        return None
    head = re.sub(r"\[\[.*?\]\]", " ", head)
    head = re.sub(r"^\s*template\s*<.*?>\s*", " ", head, flags=re.S)
    flat = top_level(head.split("=", 1)[0])
    if "(" in flat:
        return None  # a function, a call or a control statement
    words = set(IDENTIFIER.findall(flat))
    if words & NOT_DECLARATIONS:
        return None
    # A const member belongs to each object, and a const local is a value worked out at run time
    # (a static one too, only once).
    shared_const = "const" in words and (
        scope == Scope.NAMESPACE or (scope == Scope.CLASS and "static" in words))
    if "constexpr" not in words and not shared_const:
        return None
    flat = re.sub(r"\[\s*\]\s*$", "", flat.rstrip()).rstrip()
    name = re.search(r"([A-Za-z_]\w*)$", flat)
    if not name or name.group(1) in ("const", "constexpr", "auto"):
        return None
    return name.group(1)


def brace_scope(head, scope):
    """The kind of scope a brace opens after `head`, in `scope`."""
    words = IDENTIFIER.findall(top_level(head))
    stripped = head.strip()
    if scope == Scope.INITIALIZER:
        return Scope.BODY if AFTER_PARAMETERS.search(stripped) else Scope.INITIALIZER
    if "namespace" in words or re.fullmatch(r'extern\s*""', stripped):
        return Scope.NAMESPACE
    if "enum" in words:
        return Scope.INITIALIZER
    if AFTER_PARAMETERS.search(stripped) or stripped.endswith(":") or \
            words[-1:] in (["else"], ["do"], ["try"]):
        return Scope.BODY
    if re.match(r"(template\s*<.*>\s*)?(class|struct|union)\b", stripped, re.S) and \
            "=" not in top_level(head):
        return Scope.CLASS
    if scope == Scope.BODY and "=" not in top_level(head) and not words:
        return Scope.BODY  # a plain block
    return Scope.INITIALIZER


def constant_findings(path, text):
    code = without_preprocessor(without_literals_and_comments(text))
    findings = []
    scopes = [Scope.NAMESPACE]
    head_start, parens = 0, [0]

    def check(end):
        name = declared_constant(code[head_start:end], scopes[-1])
        if name and not CONSTANT_NAME.match(name):
            offset = head_start + code[head_start:end].rfind(name)
            line = code.count("\n", 0, offset) + 1
            findings.append(Finding(path, line, "constant-name",
                                    f"constant `{name}` is not named kCamelCase"))

    for i, c in enumerate(code):
        if c == "(":
            parens[-1] += 1
        elif c == ")":
            parens[-1] = max(0, parens[-1] - 1)
        elif c == ";" and parens[-1] == 0:
            check(i)
            head_start = i + 1
        elif c == "{":
            head = code[head_start:i]
            kind = brace_scope(head, scopes[-1])
            check(i)
            scopes.append(kind)
            parens.append(0)
            head_start = i + 1
        elif c == "}":
            if len(scopes) > 1:
                scopes.pop()
                parens.pop()
            head_start = i + 1
    return findings


# --- platform conditions

def is_platform_file(path):
    stem = path.name.split(".", 1)[0]
    return bool(PLATFORM_PARTS & set(stem.split("_")))


def platform_findings(path, text):
    if is_platform_file(path):
        return []
    code = without_literals_and_comments(text)
    findings = []
    for number, line in preprocessor_lines(code):
        condition = CONDITION.match(line)
        macro = condition and PLATFORM_MACRO.search(condition.group(2))
        if macro:
            findings.append(Finding(path, number, "platform-condition",
                                    f"`{macro.group(1)}` decides code in a shared file: put "
                                    "each platform's half in a _win or _posix file"))
    return findings


# --- user sentences

def may_hold_sentences(path):
    parts = PurePosixPath(path.as_posix()).parts
    stem = path.name.split(".", 1)[0]
    return (parts[0] in SENTENCE_FOLDERS or stem.endswith(SENTENCE_FILE_SUFFIX) or
            path.as_posix() in SENTENCES_ALLOWED)


def joined_literals(text):
    """(start, text, followed by +) for each run of adjacent string literals the compiler joins
    into one, outside comments; raw strings are left out."""
    strings = []
    code = without_literals_and_comments(text, strings)
    runs = []
    for start, end, raw in strings:
        content = text[start + 1:end - 1] if end - start >= 2 and text[end - 1] == '"' else ""
        if runs and not runs[-1]["raw"] and not raw and \
                re.fullmatch(r"\s*(?:u8|[LuU])?", code[runs[-1]["end"]:start]):
            runs[-1]["text"] += content
            runs[-1]["end"] = end
        else:
            runs.append({"start": start, "end": end, "text": content, "raw": raw})
    for run in runs:
        if not run["raw"]:
            yield run["start"], run["text"], code[run["end"]:].lstrip().startswith("+")


def is_user_sentence(text, built_on):
    shown = SHOWN_TRAILER.sub("", text)
    return bool(FINISHED_SENTENCE.fullmatch(shown) or
                (built_on and OPENED_SENTENCE.fullmatch(text)))


def sentence_findings(path, text):
    if may_hold_sentences(path):
        return []
    findings = []
    for start, literal, built_on in joined_literals(text):
        if is_user_sentence(literal, built_on):
            shown = literal if len(literal) <= 60 else literal[:57] + "..."
            findings.append(Finding(path, text.count("\n", 0, start) + 1, "user-sentence",
                                    f"the sentence `{shown}` stands outside a sentence file: "
                                    "return a kind with its details and word it in a "
                                    "*_sentences file"))
    return findings


# --- the tree

def own_sources(root):
    for folder in OWN_FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.is_file() and path.name.endswith(SOURCE_SUFFIXES):
                yield path


def check_tree(root):
    findings, checked = [], 0
    for path in own_sources(root):
        text = path.read_text(encoding="utf-8", errors="replace")
        relative = path.relative_to(root)
        findings += constant_findings(relative, text)
        findings += platform_findings(relative, text)
        findings += sentence_findings(relative, text)
        checked += 1
    return checked, findings


def main(arguments):
    if len(arguments) > 1:
        print("usage: tools/lint/house_rules.py [ROOT]")
        return 2
    root = Path(arguments[0]).resolve() if arguments else ROOT
    checked, findings = check_tree(root)
    for finding in findings:
        print(finding)
    print(f"house rules: {checked} files checked, {len(findings)} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
