#!/usr/bin/env python3
"""The real velmora-launcher.exe under Wine with the test-only WebView2Loader.dll beside it
(webview2_standin/): the host's use of the SDK, read from what the stand-in records, while the
test plays the page and the engine through the stand-in's commands.

Each case starts the launcher from a fresh folder of its own (a copy of the program and the
stand-in; Wine sets LOCALAPPDATA itself, so the data folder is the prefix's) and waits for record
lines, never for a time.
    bucket.py --root ROOT --run webview2_standin_test.py --prefix P --launcher EXE
        --standin DLL --page DIR --dialog-closer EXE --bucket-trust EXE --bucket-root ROOT
        --publisher publish_release.py --work DIR [TEST_NAME...]
The local bucket starts the suite (VELMORA_BUCKET_PORT), for the install case.
Prints PASS/FAIL lines and ends with "N passed, N failed".
"""
import argparse
import base64
import json
import os
import shutil
import subprocess
import time
import traceback
from pathlib import Path

ORIGIN = "https://app.velmora.localhost"
WINDOW_CLASS = "VelmoraLauncherWindow"
BACKGROUND_VARIABLE = "WEBVIEW2_DEFAULT_BACKGROUND_COLOR"
# Generous: a busy machine runs several Wine programs at once; the limits only end a hang.
LIMIT = 90

RENDERER_EXITED, RENDERER_UNRESPONSIVE, BROWSER_EXITED = 1, 2, 0
HELPER_KINDS = {"frame renderer": 3, "utility": 4, "sandbox helper": 5, "GPU": 6}
E_ACCESSDENIED = -2147024891
DISK_FULL = -2147024784           # HRESULT_FROM_WIN32(ERROR_DISK_FULL)
E_FAIL = -2147467259

passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    print(("PASS " if ok else "FAIL ") + name + ("" if ok or not detail else f": {detail}"),
          flush=True)
    if ok:
        passed += 1
    else:
        failed += 1
    return ok


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


class Launcher:
    """One launcher run: its folder, its record, the commands sent to the stand-in."""

    def __init__(self, args, name, creation=(), env=None):
        self.args = args
        self.folder = Path(args.work) / name
        shutil.rmtree(self.folder, ignore_errors=True)
        (self.folder / "app").mkdir(parents=True)
        self.program = self.folder / "app" / "velmora-launcher.exe"
        shutil.copy(args.launcher, self.program)
        shutil.copy(args.standin, self.folder / "app" / "WebView2Loader.dll")
        self.record_file = self.folder / "record"
        self.commands_file = self.folder / "commands"
        self.commands_file.write_text("".join(json.dumps(c) + "\n" for c in creation))
        self.env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=",
                        VELMORA_STANDIN_RECORD=windows_path(self.record_file),
                        VELMORA_STANDIN_COMMANDS=windows_path(self.commands_file))
        self.env.pop("DISPLAY", None)
        self.env.update(env or {})
        self.process = subprocess.Popen(["/usr/lib/wine/wine64", str(self.program)],
                                        env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True, errors="replace")

    def lines(self):
        try:
            text = self.record_file.read_text(encoding="utf-8")
        except FileNotFoundError:
            return []
        return [json.loads(line) for line in text.split("\n")[:-1]]  # whole lines only

    def send(self, *commands):
        with open(self.commands_file, "a", encoding="utf-8") as out:
            out.write("".join(json.dumps(c) + "\n" for c in commands))

    def wait_for(self, wanted, after=0):
        """The index of the first record line from `after` on that `wanted` accepts."""
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            for index, line in enumerate(self.lines()[after:], start=after):
                if wanted(line):
                    return index
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        for index, line in enumerate(self.lines()[after:], start=after):
            if wanted(line):
                return index
        raise AssertionError("the record never showed what the test waited for")

    def command(self, *commands):
        """Sends the commands and waits until the stand-in ran the last; the index of the
        first, so that what the host did about any of them follows it."""
        start = len(self.lines())
        self.send(*commands)
        self.wait_for(lambda line: line == ["command", list(commands[-1])], start)
        return self.wait_for(lambda line: line == ["command", list(commands[0])], start)

    def page_loaded(self, after=0):
        return self.wait_for(lambda line: line[:1] == ["response"] and
                             line[1] == ORIGIN + "/index.html", after)

    def close_dialog(self):
        """What the error dialog said, once closed."""
        closer = subprocess.run(["/usr/lib/wine/wine64", str(self.args.dialog_closer),
                                 str(LIMIT)], env=self.env, capture_output=True, text=True,
                                errors="replace", timeout=LIMIT + 30)
        return closer.stdout if closer.returncode == 0 else None

    def wait_for_exit(self):
        try:
            _, errors = self.process.communicate(timeout=LIMIT)
            return self.process.returncode, errors
        except subprocess.TimeoutExpired:
            return None, "still running"

    def close(self):
        """Closes the window as a user does; the exit status."""
        self.send(["window", WINDOW_CLASS, "close"])
        return self.wait_for_exit()[0]

    def end(self):
        """Closes a launcher still running (killed only if it does not end), so the next case
        starts as the only copy."""
        if self.process.poll() is None:
            self.send(["window", WINDOW_CLASS, "close"])
            if self.wait_for_exit()[0] is None:
                self.process.kill()
                self.process.wait()


def calls(lines, name):
    return [line for line in lines if line[:1] == [name]]


def first(lines, name):
    return next(index for index, line in enumerate(lines) if line[:1] == [name])


def answers(lines):
    """The answers and events the host posted to the page, decoded."""
    return [json.loads(line[1]) for line in calls(lines, "View.PostWebMessageAsJson")]


def live_objects_all_released(lines):
    live = [line[1] for line in calls(lines, "live-objects")]
    return bool(live) and all(count == 0 for count in live[-1].values()), live


# --- a. creation, settings, background


EXPECTED_SETTINGS = {
    "AreDevToolsEnabled": False, "AreDefaultContextMenusEnabled": False,
    "AreHostObjectsAllowed": False, "AreDefaultScriptDialogsEnabled": False,
    "IsStatusBarEnabled": False, "IsZoomControlEnabled": False, "IsWebMessageEnabled": True,
    "AreBrowserAcceleratorKeysEnabled": False, "IsPinchZoomEnabled": False,
    "IsSwipeNavigationEnabled": False,
}


def test_creation_and_settings(args):
    launcher = Launcher(args, "creation")
    try:
        launcher.page_loaded()
        launcher.command(["variable", BACKGROUND_VARIABLE])
        lines = launcher.lines()
        create = calls(lines, "CreateCoreWebView2EnvironmentWithOptions")[0]
        _, browser_folder, data_folder, options, _, variable = create
        local = subprocess.run(["/usr/lib/wine/wine64", "cmd", "/c", "echo", "%LOCALAPPDATA%"],
                               env=launcher.env, capture_output=True, text=True,
                               timeout=LIMIT).stdout.strip()
        check("the engine's data folder is WebView2 inside the launcher's data folder",
              data_folder == local + "\\Velmora\\Launcher\\WebView2", (data_folder, local))
        check("no browser folder and no options: the installed runtime with its defaults",
              browser_folder is None and options is False, create)
        navigate = first(lines, "View.Navigate")
        for name, value in EXPECTED_SETTINGS.items():
            put = [i for i, line in enumerate(lines) if line[0] == "Settings.put_" + name]
            check(f"{name} set to {value} before the first navigation",
                  bool(put) and lines[put[-1]][1] == value and put[-1] < navigate,
                  [lines[i] for i in put])
        colour = calls(lines, "Controller.put_DefaultBackgroundColor")
        check("the background colour is set before the first navigation, opaque, the same as "
              "the start-up variable",
              colour and first(lines, "Controller.put_DefaultBackgroundColor") < navigate and
              variable == "FF%02X%02X%02X" % tuple(colour[0][2:5]) and colour[0][1] == 255,
              (colour, variable))
        check("the start-up variable is gone once the environment exists (children do not "
              "inherit it)", calls(lines, "variable")[-1] == ["variable", BACKGROUND_VARIABLE,
                                                                None], calls(lines, "variable"))
        check("the host calls only from the window's thread",
              not calls(lines, "!other-thread"), calls(lines, "!other-thread"))
        check("the host calls nothing the stand-in leaves unimplemented",
              not calls(lines, "unused"), calls(lines, "unused"))
        check("the page's address is the one the resource filter covers",
              lines[navigate][1].startswith(ORIGIN + "/") and
              calls(lines, "View.AddWebResourceRequestedFilter")[0][1] == ORIGIN + "/*")
        status = launcher.close()
        lines = launcher.lines()
        check("closing the window closes the controller and ends the launcher with 0",
              status == 0 and calls(lines, "Controller.Close"), status)
        ok, live = live_objects_all_released(lines)
        check("every object the engine handed out was released by the end", ok, live)
    finally:
        launcher.end()


# --- b. the page's files


def expected_type(path):
    types = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
             ".css": "text/css; charset=utf-8", ".json": "application/json",
             ".svg": "image/svg+xml", ".png": "image/png", ".webp": "image/webp",
             ".ico": "image/x-icon",
             ".woff2": "font/woff2", ".woff": "font/woff", ".txt": "text/plain; charset=utf-8"}
    return types.get(Path(path).suffix, "application/octet-stream")


def header_pairs(text):
    return [tuple(line.split(": ", 1)) for line in text.split("\r\n")]


def check_response(line, status, reason, body, content_type, cache):
    headers = header_pairs(line[4])
    names = [name for name, _ in headers]
    values = dict(headers)
    problems = []
    if line[2:4] != [status, reason]:
        problems.append(f"status {line[2:4]}")
    if base64.b64decode(line[5]) != body:
        problems.append("body differs")
    if names != ["Content-Type", "Content-Security-Policy", "X-Content-Type-Options",
                 "Cache-Control"]:
        problems.append(f"headers {names}")
    if values.get("Content-Type") != content_type:
        problems.append(f"type {values.get('Content-Type')}")
    if values.get("Cache-Control") != cache or values.get("X-Content-Type-Options") != "nosniff":
        problems.append(f"cache {values.get('Cache-Control')}")
    csp = values.get("Content-Security-Policy", "")
    if "default-src 'self'" not in csp or "connect-src 'none'" not in csp:
        problems.append(f"policy {csp}")
    return problems


def test_page_files(args):
    page = Path(args.page)
    files = sorted("/" + p.relative_to(page).as_posix() for p in page.rglob("*") if p.is_file())
    launcher = Launcher(args, "files")
    try:
        launcher.page_loaded()
        start = len(launcher.lines())
        launcher.send(*[["request", ORIGIN + path] for path in files],
                      ["request", ORIGIN + "/no-such-file.js"], ["request", ORIGIN + "/"])
        launcher.wait_for(lambda line: line[:2] == ["response", ORIGIN + "/"], start)
        served = {line[1]: line for line in calls(launcher.lines()[start:], "response")}
        for path in files:
            line = served.get(ORIGIN + path)
            cache = "max-age=31536000, immutable" if path.startswith("/assets/") else "no-store"
            problems = ["not served"] if not line or len(line) < 6 else check_response(
                line, 200, "OK", (page / path[1:]).read_bytes(), expected_type(path), cache)
            check(f"{path} served as the file, with its type, policy and cache rule",
                  not problems, problems)
        missing = served.get(ORIGIN + "/no-such-file.js")
        problems = check_response(missing, 404, "Not Found", b"Not found",
                                  "text/plain; charset=utf-8", "no-store")
        check("a missing file gets 404 with a short text that is never stored", not problems,
              problems)
        root = served.get(ORIGIN + "/")
        check("the bare origin serves the page",
              root and root[2] == 200 and base64.b64decode(root[5]) ==
              (page / "index.html").read_bytes())
    finally:
        launcher.end()


# --- c. calls from the page


def call(id_, command, args=None):
    return {"id": id_, "command": command, "args": args or {}}


def test_calls(args):
    launcher = Launcher(args, "calls")
    try:
        launcher.page_loaded()
        page = ORIGIN + "/index.html"
        launcher.send(["message", "https://elsewhere.example/", call(1, "overview")],
                      ["message", page, call(2, "overview")])
        launcher.wait_for(lambda line: line[0] == "View.PostWebMessageAsJson" and
                          json.loads(line[1]).get("id") == 2)
        by_id = {a.get("id"): a for a in answers(launcher.lines()) if a.get("kind") == "answer"}
        overview = by_id.get(2, {})
        check("overview from the page's origin is answered once, with the service's JSON text",
              overview.get("ok") is True and isinstance(json.loads(overview["value"]), dict),
              overview)
        check("a call from another origin is never answered", 1 not in by_id, by_id.get(1))

        start = len(launcher.lines())
        launcher.send(["message", page, call(3, "install_product", {"id": "no-such-product"})],
                      ["message", page, call(4, "no_such_command")])
        launcher.wait_for(lambda line: line[0] == "View.PostWebMessageAsJson" and
                          json.loads(line[1]).get("id") in (3, 4) and
                          all(i in [json.loads(x[1]).get("id") for x in
                                    calls(launcher.lines()[start:],
                                          "View.PostWebMessageAsJson")] for i in (3, 4)),
                          start)
        by_id = {a.get("id"): a for a in answers(launcher.lines()) if a.get("kind") == "answer"}
        check("install_product of an unknown product is refused with a sentence",
              by_id.get(3, {}).get("ok") is False and by_id[3]["value"], by_id.get(3))
        check("an unknown command is refused with a sentence",
              by_id.get(4, {}).get("ok") is False and by_id[4]["value"], by_id.get(4))

        # The user reloads while a call runs: its answer belongs to the old page.
        start = len(launcher.lines())
        launcher.send(["message", page, call(5, "overview")], ["reload"],
                      ["message", page, call(6, "overview")])
        launcher.wait_for(lambda line: line[0] == "View.PostWebMessageAsJson" and
                          json.loads(line[1]).get("id") == 6, start)
        later = [a.get("id") for a in answers(launcher.lines()[start:])]
        check("an answer from before a reload is dropped; the new page's call is answered",
              5 not in later and 6 in later, later)
    finally:
        launcher.end()


def test_install_progress(args):
    """An install from the local bucket: its progress reaches the page as events before the
    answer. The product is uninstalled again, so the prefix's data folder is left as found."""
    port = os.environ.get("VELMORA_BUCKET_PORT")
    if not check("the suite runs under the local bucket (bucket.py --run)", port is not None):
        return
    wine_env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all")
    wine_env.pop("DISPLAY", None)
    trusted = subprocess.run(["/usr/lib/wine/wine64", str(args.bucket_trust)], env=wine_env,
                             capture_output=True, text=True, timeout=LIMIT)
    if not check("the bucket's test CA is trusted in the prefix", trusted.returncode == 0,
                 trusted.stderr):
        return
    subprocess.run(["python3", str(args.publisher), str(args.bucket_root), "tavelle-engine",
                    "1.4.0", "archive", "--entry", "TavelleEngine.exe=not run here",
                    "--launch", "TavelleEngine.exe"],
                   check=True)
    launcher = Launcher(args, "install", env={"HTTPS_PROXY": f"http://127.0.0.1:{port}"})
    try:
        launcher.page_loaded()
        page = ORIGIN + "/index.html"

        def answered(id_, after):
            return launcher.wait_for(lambda line: line[0] == "View.PostWebMessageAsJson" and
                                     json.loads(line[1]).get("id") == id_, after)

        start = len(launcher.lines())
        launcher.send(["message", page, call(1, "install_product", {"id": "tavelle-engine"})])
        done = answered(1, start)
        posted = answers(launcher.lines()[start:done + 1])
        progress = [m for m in posted if m.get("kind") == "event" and
                    m.get("name") == "install-progress"]
        installed = json.loads(posted[-1]["value"]) if posted[-1].get("ok") else {}
        check("install_product is answered with the installed product",
              installed.get("installed") is not None, posted[-1])
        phases = {m["payload"].get("phase") for m in progress
                  if m["payload"].get("id") == "tavelle-engine"}
        check("install-progress events reach the page before the answer, downloading then "
              "unpacking", {"downloading", "unpacking"} <= phases, posted[:3])
        start = len(launcher.lines())
        launcher.send(["message", page, call(2, "uninstall_product", {"id": "tavelle-engine"})])
        done = answered(2, start)
        check("the product is uninstalled again", answers(launcher.lines()[done:])[0].get("ok"),
              answers(launcher.lines()[done:]))
    finally:
        launcher.end()


# --- d. where the page may go


def test_refusals(args):
    launcher = Launcher(args, "refusals")
    try:
        launcher.page_loaded()
        rows = [
            ("a navigation to another site is cancelled", ["navigate", "https://example.com/"],
             ["navigation", "https://example.com/", "cancelled"]),
            ("a navigation to the page's own origin goes ahead",
             ["navigate", ORIGIN + "/index.html#library"],
             ["navigation", ORIGIN + "/index.html#library", "allowed"]),
            ("an http address on the same host name is cancelled",
             ["navigate", "http://app.velmora.localhost/index.html"],
             ["navigation", "http://app.velmora.localhost/index.html", "cancelled"]),
            ("a new window opens nothing", ["new-window", "https://example.com/"],
             ["new-window", "https://example.com/", "refused"]),
            ("a download is cancelled", ["download", "https://example.com/file.exe"],
             ["download", "https://example.com/file.exe", "cancelled"]),
        ]
        for name, command, outcome in rows:
            index = launcher.command(command)
            line = launcher.wait_for(lambda line: line[:2] == outcome[:2], index)
            check(name, launcher.lines()[line] == outcome, launcher.lines()[line])
    finally:
        launcher.end()


# --- e. engine processes failing


def test_process_failures(args):
    launcher = Launcher(args, "failures")
    try:
        launcher.page_loaded()
        index = launcher.command(["fail", RENDERER_EXITED])
        reloaded = launcher.wait_for(lambda line: line[0] == "View.Reload", index)
        launcher.page_loaded(reloaded)
        check("a renderer exit reloads the page", True)

        # Reported every few seconds while busy: nothing is reloaded and nothing ends.
        index = launcher.command(*[["fail", RENDERER_UNRESPONSIVE]] * 3,
                                 ["message", ORIGIN + "/index.html", call(1, "overview")])
        launcher.wait_for(lambda line: line[0] == "View.PostWebMessageAsJson", index)
        after = launcher.lines()[index:]
        check("an unresponsive renderer is waited for: no reload, the launcher still answers",
              not calls(after, "View.Reload") and launcher.process.poll() is None)

        for name, kind in HELPER_KINDS.items():
            index = launcher.command(["fail", kind], ["variable", "PATH"])
            after = launcher.lines()[index:]
            check(f"a {name} process exit is left to the engine",
                  not calls(after, "View.Reload") and not calls(after, "Controller.Close"))

        index = launcher.command(["fail", BROWSER_EXITED])
        launcher.wait_for(lambda line: line[0] == "CreateCoreWebView2EnvironmentWithOptions",
                          index)
        launcher.page_loaded(index)
        after = launcher.lines()[index:]
        check("a browser exit closes the view and builds the environment and view anew",
              first(after, "Controller.Close") <
              first(after, "CreateCoreWebView2EnvironmentWithOptions"))
    finally:
        launcher.end()


def test_repeated_exits(args):
    launcher = Launcher(args, "repeated-exits")
    try:
        launcher.page_loaded()
        launcher.send(*[["fail", RENDERER_EXITED]] * 3)
        said = launcher.close_dialog()
        status, errors = launcher.wait_for_exit()
        check("three renderer exits in a short time end the launcher with a dialog",
              said is not None and "stopped working several times" in said and status not in
              (0, None), (said, status, errors))
    finally:
        launcher.end()


# --- f. closing while the view is being created


def test_close_during_creation(args):
    rows = [("environment", "CreateCoreWebView2Controller is never called",
             lambda lines: not calls(lines, "Environment.CreateCoreWebView2Controller")),
            ("controller", "the late controller is closed and nothing is navigated",
             lambda lines: calls(lines, "Controller.Close") and not calls(lines, "View.Navigate"))]
    for stage, outcome, holds in rows:
        launcher = Launcher(args, f"close-during-{stage}", creation=[["hold", stage]])
        try:
            launcher.wait_for(lambda line: line == ["holding"])
            # The completion arrives after the window has gone.
            launcher.send(["window", WINDOW_CLASS, "close"], ["release"])
            status, errors = launcher.wait_for_exit()
            lines = launcher.lines()
            check(f"closed while the {stage} is created: the launcher ends with 0 and {outcome}",
                  status == 0 and holds(lines), (status, errors))
        finally:
            launcher.end()


# --- creation failures


def test_creation_failures(args):
    rows = [("the creation call fails with access denied", ["create-result", E_ACCESSDENIED],
             "access denied"),
            ("the environment completes with a full disk", ["environment-result", DISK_FULL],
             "is full"),
            ("the controller completes with E_FAIL", ["controller-result", E_FAIL],
             "could not be created")]
    for name, creation, sentence in rows:
        launcher = Launcher(args, "creation-" + creation[0], creation=[creation])
        try:
            said = launcher.close_dialog()
            status, errors = launcher.wait_for_exit()
            check(f"{name}: a dialog gives the reason and the launcher ends",
                  said is not None and sentence in said and status not in (0, None),
                  (said, status, errors))
        finally:
            launcher.end()


# --- g. the window


def test_window_integration(args):
    launcher = Launcher(args, "window")
    try:
        launcher.page_loaded()
        rows = [("minimising hides the view", "minimize", ["Controller.put_IsVisible", False]),
                ("restoring shows the view again", "restore", ["Controller.put_IsVisible", True]),
                ("moving tells the view its window moved", "move",
                 ["Controller.NotifyParentWindowPositionChanged"]),
                ("activation moves focus into the view", "activate",
                 ["Controller.MoveFocus", 0])]
        for name, action, expected in rows:
            index = launcher.command(["window", WINDOW_CLASS, action], ["variable", "PATH"])
            later = launcher.wait_for(lambda line: line[0] == "variable", index)  # all done
            check(name, expected in launcher.lines()[index:later], launcher.lines()[index:later])
    finally:
        launcher.end()


class DesktopHeld:
    """Keeps a program on the session's desktop for the whole run, as the shell does on Windows.
    Wine closes the desktop, and ends the explorer that owns it, about a second after the last
    program on it ends; a launcher starting in that moment can find no desktop to create its
    windows on, and each case's launcher starts just after the previous one ended. A console
    program holds it; its stdin closing ends it. It also brings the desktop up itself (rundll32
    asks for the desktop window), so the explorer Wine starts for it inherits this program's
    output, not a launcher's, whose stderr the cases read to its end."""

    READY = "velmora-desktop-held"

    def __init__(self, args):
        env = dict(os.environ, WINEPREFIX=args.prefix, WINEDEBUG="-all",
                   WINEDLLOVERRIDES="mscoree,mshtml=")
        env.pop("DISPLAY", None)
        self.process = subprocess.Popen(["/usr/lib/wine/wine64", "cmd", "/q", "/k",
                                         "rundll32 user32.dll,GetDesktopWindow & echo " +
                                         self.READY], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, errors="replace")

    def __enter__(self):
        # The desktop is up once the first command has run.
        for line in self.process.stdout:
            if line.strip() == self.READY:
                return self
        raise AssertionError("the program holding the desktop ended before it started")

    def __exit__(self, *_):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=LIMIT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


TESTS = [test_creation_and_settings, test_page_files, test_calls, test_install_progress,
         test_refusals,
         test_process_failures, test_repeated_exits, test_close_during_creation,
         test_creation_failures, test_window_integration]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--launcher", required=True, type=Path)
    parser.add_argument("--standin", required=True, type=Path)
    parser.add_argument("--page", required=True, type=Path)
    parser.add_argument("--dialog-closer", required=True, type=Path)
    parser.add_argument("--bucket-trust", type=Path, help="attaches to the bucket, trusts its CA")
    parser.add_argument("--bucket-root", type=Path, help="the folder the bucket serves")
    parser.add_argument("--publisher", type=Path, help="tests/service/publish_release.py")
    parser.add_argument("--work", required=True, type=Path)
    parser.add_argument("only", nargs="*", help="names of the tests to run")
    args = parser.parse_args()
    with DesktopHeld(args):
        for test in TESTS:
            if args.only and test.__name__ not in args.only:
                continue
            try:
                test(args)
            except Exception:
                check(test.__name__, False, traceback.format_exc())
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    raise SystemExit(main())
