#!/usr/bin/env python3
"""The launcher's setup program under Wine, in the throwaway prefix of the Windows tests.

    setup_test.py --prefix PREFIX --setup SETUP --version VERSION --probe-setup SETUP
                  --probe-program PROBE --holder FILE_HOLDER --dialog-answerer ANSWERER
                  --stand-in STAND_IN [--runtime-file NAME]... [--launcher-has-window]

SETUP is the real setup for VERSION. The probe setup installs the same way but its program is
PROBE, the launch probe, which writes a line to VELMORA_TEST_LAUNCH_LOG when it starts: it shows
when setup starts the launcher. FILE_HOLDER holds a file the way a running program holds its own.
ANSWERER reads and answers a dialog (the setup's questions, the launcher's missing-runtime
dialog); STAND_IN, put in the launcher's place and started, is a running launcher with the
launcher's window class that refuses the first N requests to close.
With --launcher-has-window the installed launcher is the window build, which stops at its
missing-runtime dialog under Wine.

Wine runs every program as an elevated administrator, so the setup always takes its way of
starting the launcher without those rights (through Explorer); that the launcher then really runs
without them only Windows shows.

Prints one PASS or FAIL line per check and exits with 1 when any failed.
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path

APP = "Velmora Launcher"
KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\tech.velmora.launcher"
NO_HOST = "The Velmora Launcher could not start: this build has no window host"
# The window build under Wine has no WebView2 Runtime: its dialog says so, then it ends.
NO_RUNTIME = "Could not find the WebView2 Runtime."
SETUP_TITLE = f"{APP} Setup"
WEBVIEW2_CLIENT = r"Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
WEBVIEW2_KEYS = {"per user": "HKCU\\Software\\" + WEBVIEW2_CLIENT,
                 "per machine": "HKLM\\SOFTWARE\\WOW6432Node\\" + WEBVIEW2_CLIENT}
RUNTIME_MISSING = (f"{APP} is installed, but it needs the Microsoft Edge WebView2 Runtime, which "
                   "is not installed on this computer. Download it from "
                   "https://developer.microsoft.com/microsoft-edge/webview2/ and install it, then "
                   f"start {APP}.")
STILL_RUNNING = (f"{APP} is still running, so setup cannot replace it. Close {APP}, then press "
                 f"Retry. Cancel ends setup and leaves {APP} as it is.")

failures = 0


def check(name, ok, detail=""):
    global failures
    print(("PASS " if ok else "FAIL ") + name + ("" if ok or not detail else f": {detail}"))
    if not ok:
        failures += 1
    return ok


class Wine:
    def __init__(self, prefix):
        self.env = dict(os.environ, WINEPREFIX=str(prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.prefix = Path(prefix)

    def run(self, *args, timeout=120, env=None):
        return subprocess.run(["/usr/lib/wine/wine64", *map(str, args)], env=env or self.env,
                              capture_output=True, text=True, errors="replace", timeout=timeout)

    def start(self, *args, env=None):
        return subprocess.Popen(["/usr/lib/wine/wine64", *map(str, args)], env=env or self.env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def unix_path(self, windows_path):
        return Path(self.run("winepath", "-u", windows_path).stdout.strip())

    def windows_path(self, unix_path):
        return self.run("winepath", "-w", unix_path).stdout.strip()

    def expand(self, text):
        return self.run("cmd", "/c", "echo", text).stdout.strip()

    def registry_values(self):
        """The uninstall entry as {name: (type, data)}, or None when it is missing."""
        done = self.run("reg", "query", KEY)
        if done.returncode != 0:
            return None
        values = {}
        for line in done.stdout.splitlines():
            match = re.match(r"^\s+(\S+)\s+(REG_\w+)\s+(.*)$", line)
            if match:
                values[match.group(1)] = (match.group(2), match.group(3).strip())
        return values

    def wait_for(self, condition, seconds=60):
        """Waits for condition() to hold; uninstallers and started programs run on their own."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.25)
        return condition()


def start_installed_launcher(wine, program, dialog_answerer):
    """Starts the installed launcher and returns (what it said on standard error, exit status).
    A window build stops at its modal missing-runtime dialog: DIALOG_ANSWERER, when given, reads
    and closes it, and what the dialog said is added to the answer."""
    if dialog_answerer is None:
        try:
            done = wine.run(program, timeout=60)
            return done.stderr.strip(), done.returncode
        except subprocess.TimeoutExpired:
            return "nothing: it was still running after 60 s", None
    launcher = subprocess.Popen(["/usr/lib/wine/wine64", str(program)], env=wine.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                errors="replace")
    dialog = wine.run(dialog_answerer, 90, timeout=120)
    try:
        _, errors = launcher.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        launcher.kill()
        return "nothing: it was still running 60 s after its dialog closed", None
    return (errors.strip() + " / dialog: " + " | ".join(dialog.stdout.split("\n"))).strip(), \
        launcher.returncode


def record_webview2_runtime(wine, where=None, version="120.0.2210.144"):
    """Records the WebView2 Runtime's VERSION under WEBVIEW2_KEYS[WHERE] alone, or nowhere."""
    for key in WEBVIEW2_KEYS.values():
        wine.run("reg", "delete", key, "/f")
    if where:
        wine.run("reg", "add", WEBVIEW2_KEYS[where], "/v", "pv", "/d", version, "/f")


def answer_setup(wine, answerer, setup, button):
    """Waits until the running SETUP ends or asks something, and answers with BUTTON. Returns what
    the question said, or None when the setup ended without asking."""
    while setup.poll() is None:
        done = wine.run(answerer, 2, SETUP_TITLE, button, timeout=60)
        if done.returncode == 0:
            return done.stdout
    return None


def lines_of(file):
    return file.read_text().splitlines() if file.exists() else []


def installed_files(folder):
    return sorted(path.name for path in folder.iterdir()) if folder.is_dir() else []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--setup", required=True, type=Path)
    parser.add_argument("--version", required=True)
    parser.add_argument("--probe-setup", required=True, type=Path)
    parser.add_argument("--probe-program", required=True, type=Path)
    parser.add_argument("--holder", required=True, type=Path)
    parser.add_argument("--runtime-file", action="append", default=[])
    parser.add_argument("--dialog-answerer", required=True, type=Path)
    parser.add_argument("--stand-in", required=True, type=Path)
    parser.add_argument("--launcher-has-window", action="store_true")
    args = parser.parse_args()

    wine = Wine(args.prefix)
    local = wine.unix_path(wine.expand("%LOCALAPPDATA%"))
    roaming = wine.unix_path(wine.expand("%APPDATA%"))
    folder = local / "Programs" / APP
    windows_folder = wine.expand(r"%LOCALAPPDATA%\Programs") + "\\" + APP
    shortcut = roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs" / f"{APP}.lnk"
    data_folder = local / "Velmora" / "Launcher"
    program = folder / "velmora-launcher.exe"

    # A clean start, and a data folder with an install in it that nothing may touch.
    shutil.rmtree(folder, ignore_errors=True)
    shortcut.unlink(missing_ok=True)
    wine.run("reg", "delete", KEY, "/f")
    shutil.rmtree(data_folder, ignore_errors=True)
    (data_folder / "apps" / "tavelle-engine" / "1.0.0").mkdir(parents=True)
    # The install is recorded: a launcher that starts clears version folders no record names.
    engine_root = wine.expand(r"%LOCALAPPDATA%\Velmora\Launcher\apps\tavelle-engine\1.0.0")
    state_text = json.dumps({"installs": {"tavelle-engine": {"version": "1.0.0",
                                                             "root": engine_root}}}) + "\n"
    (data_folder / "state.json").write_text(state_text)
    (data_folder / "apps" / "tavelle-engine" / "1.0.0" / "Engine.exe").write_text("engine")

    # --- a folder that cannot be written: a clear refusal, nothing installed
    folder.parent.mkdir(parents=True, exist_ok=True)
    folder.write_text("a file where the install folder should be")
    done = wine.run(args.setup, "/S")
    check("an unwritable folder fails the setup with status 5", done.returncode == 5,
          f"status {done.returncode}")
    check("an unwritable folder leaves no uninstall entry", wine.registry_values() is None)
    check("an unwritable folder leaves no shortcut", not shortcut.exists())
    folder.unlink()

    # --- silent install
    done = wine.run(args.setup, "/S")
    check("silent install ends with status 0", done.returncode == 0, f"status {done.returncode}")
    expected = sorted(["velmora-launcher.exe", "velmora-launcher.ico", "uninstall.exe",
                       *args.runtime_file])
    check("the program files are installed", installed_files(folder) == expected,
          f"{installed_files(folder)}")
    check("the Start-menu shortcut exists", shortcut.is_file())
    values = wine.registry_values() or {}
    size = values.get("EstimatedSize", ("", "0"))
    expected_values = {
        "DisplayName": ("REG_SZ", APP),
        "DisplayVersion": ("REG_SZ", args.version),
        "Publisher": ("REG_SZ", "Velmora"),
        "DisplayIcon": ("REG_SZ", windows_folder + r"\velmora-launcher.ico"),
        "InstallLocation": ("REG_SZ", windows_folder),
        "UninstallString": ("REG_SZ", f'"{windows_folder}\\uninstall.exe"'),
        "QuietUninstallString": ("REG_SZ", f'"{windows_folder}\\uninstall.exe" /S'),
        "NoModify": ("REG_DWORD", "0x1"),
        "NoRepair": ("REG_DWORD", "0x1"),
    }
    for name, value in expected_values.items():
        check(f"uninstall entry {name} is {value[1]}", values.get(name) == value,
              f"{values.get(name)}")
    total_kib = sum(path.stat().st_size for path in folder.iterdir()) // 1024 if folder.is_dir() else 0
    check("uninstall entry EstimatedSize is the installed size in KiB",
          size[0] == "REG_DWORD" and abs(int(size[1], 16) - total_kib) <= len(expected),
          f"{size}, files {total_kib} KiB")

    # --- the installed program loads and stops where this build stops
    launcher_dialog = args.dialog_answerer if args.launcher_has_window else None
    said, status = start_installed_launcher(wine, program, launcher_dialog)
    check("the installed launcher starts and reports that it cannot open its window",
          status not in (None, 0) and
          (NO_RUNTIME in said if args.launcher_has_window else said.startswith(NO_HOST)),
          f"status {status}, said {said!r}")

    # --- installing over a running copy: setup waits for it, installs, and starts it again
    launch_log = Path(tempfile.mkdtemp(prefix="velmora-setup-")) / "launch.log"
    env = dict(wine.env, VELMORA_TEST_LAUNCH_LOG=wine.windows_path(launch_log))
    # The stand-in holds the file for 8 s from "holding" on. Setup cannot write a held file, so
    # a setup that ends before the release either failed or did not wait; one that ends with 0
    # after the release waited for it.
    holder = wine.start(args.holder, program, 8)
    holding = holder.stdout.readline().strip() == "holding"
    check("the stand-in for a running copy holds the program file", holding)
    setup = wine.start(args.probe_setup, "/S", env=env)
    holder.wait(60)
    ended_early = setup.poll() is not None
    status = setup.wait(120)
    check("setup over a running copy waits for it and succeeds",
          not ended_early and status == 0, f"status {status}, ended early {ended_early}")
    check("the launcher file is the new one",
          program.read_bytes() == args.probe_program.read_bytes())
    check("setup started the launcher it replaced",
          wine.wait_for(lambda: launch_log.exists() and launch_log.read_text().strip() != "", 30))

    # --- a running launcher and an interactive setup: setup asks its window to close and waits;
    # when it is still running after the wait, setup asks the person, with Retry and Cancel.
    # The stand-in refuses the first requests to close; each refusal is a line it writes.
    # (what, requests it refuses, the person's answer, setup's status, launcher replaced)
    record_webview2_runtime(wine, "per user")
    running_cases = [
        ("a launcher that closes when asked", 0, None, 0, True),
        ("a launcher still running after the wait, then Retry", 1, "retry", 0, True),
        ("a launcher still running after the wait, then Cancel", 1000, "cancel", 32, False),
    ]
    for what, refusals, answer, expected_status, replaced in running_cases:
        program.write_bytes(args.stand_in.read_bytes())
        starts_before = len(lines_of(launch_log))
        stand_in = wine.start(program, refusals)
        check(f"{what}: the stand-in runs", stand_in.stdout.readline().strip() == "ready")
        setup = wine.start(args.probe_setup, env=env)
        asked = answer_setup(wine, args.dialog_answerer, setup, answer or "cancel")
        if answer:
            check(f"{what}: setup says it is still running and offers Retry and Cancel",
                  asked is not None and STILL_RUNNING in asked and "&Retry" in asked
                  and "Cancel" in asked, repr(asked))
        else:
            check(f"{what}: setup asks nothing", asked is None, repr(asked))
        status = setup.wait(120)
        check(f"{what}: setup ends with status {expected_status}", status == expected_status,
              f"status {status}")
        if replaced:
            check(f"{what}: the launcher ended", stand_in.wait(30) == 0)
            check(f"{what}: setup asked it to close, once more after Retry",
                  stand_in.stdout.read().splitlines() == ["close refused"] * refusals)
            check(f"{what}: the launcher file is the new one",
                  program.read_bytes() == args.probe_program.read_bytes())
            check(f"{what}: setup started the new launcher",
                  wine.wait_for(lambda: len(lines_of(launch_log)) > starts_before, 30))
        else:
            check(f"{what}: the launcher still runs", stand_in.poll() is None)
            stand_in.kill()
            check(f"{what}: setup asked it to close once, before the person",
                  stand_in.stdout.read().splitlines() == ["close refused"])
            stand_in.wait(30)
            check(f"{what}: the launcher file is unchanged",
                  program.read_bytes() == args.stand_in.read_bytes())

    # --- a launcher that never ends and a silent setup: setup does not ask it to close (nobody
    # chose to end it), gives up after its wait with status 32 and changes nothing
    program.write_bytes(args.stand_in.read_bytes())
    stand_in = wine.start(program, 0)
    stand_in.stdout.readline()
    done = wine.run(args.setup, "/S", env=env)
    check("a silent setup gives up on a running launcher with status 32", done.returncode == 32,
          f"status {done.returncode}")
    check("a silent setup left the running launcher alone", stand_in.poll() is None)
    check("a setup that gave up left the program as it was",
          program.read_bytes() == args.stand_in.read_bytes())
    stand_in.kill()
    stand_in.wait(30)

    # --- the WebView2 Runtime: an interactive setup says when it is missing, with the download
    # address, before it finishes; per user or per machine, it says nothing
    # (what, where it is recorded, its version, whether setup says it is missing)
    runtime_cases = [
        ("no runtime", None, None, True),
        ("a runtime for this user", "per user", "120.0.2210.144", False),
        ("a runtime for the machine", "per machine", "120.0.2210.144", False),
        ("a runtime recorded as version 0.0.0.0", "per user", "0.0.0.0", True),
    ]
    for what, where, version, missing in runtime_cases:
        record_webview2_runtime(wine, where, version)
        setup = wine.start(args.probe_setup, env=env)
        said = answer_setup(wine, args.dialog_answerer, setup, "ok")
        status = setup.wait(120)
        if missing:
            check(f"{what}: setup says the runtime is missing and where to get it",
                  said is not None and RUNTIME_MISSING in said, repr(said))
        else:
            check(f"{what}: setup says nothing about the runtime", said is None, repr(said))
        check(f"{what}: setup ends with status 0", status == 0, f"status {status}")
    record_webview2_runtime(wine, None)

    # --- silent uninstall: program, shortcut and entry gone, the data folder untouched
    done = wine.run(args.setup, "/S")
    check("reinstalling the real setup succeeds", done.returncode == 0, f"status {done.returncode}")
    done = wine.run(folder / "uninstall.exe", "/S")
    gone = wine.wait_for(lambda: not folder.exists())
    check("silent uninstall removes the program folder", done.returncode == 0 and gone,
          f"status {done.returncode}, left {installed_files(folder)}")
    check("silent uninstall removes the shortcut", not shortcut.exists())
    check("silent uninstall removes the uninstall entry", wine.registry_values() is None)
    check("the data folder and the products in it stay",
          (data_folder / "state.json").read_text() == state_text and
          (data_folder / "apps" / "tavelle-engine" / "1.0.0" / "Engine.exe").read_text()
          == "engine")

    shutil.rmtree(data_folder, ignore_errors=True)
    shutil.rmtree(launch_log.parent, ignore_errors=True)
    print(f"{failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
