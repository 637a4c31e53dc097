#!/usr/bin/env python3
"""Checks the launcher's .deb: its files, its metadata, lintian, and that the packaged program
opens its window. Run under Xvfb and a private session bus (scripts/lanes/80-package.sh).

    deb_test.py DEB INSTALL_TREE WORK

INSTALL_TREE is what `cmake --install --prefix INSTALL_TREE/usr` placed: it must hold the same
files as the package. Prints one PASS or FAIL line per check, lintian's warnings as "note" lines,
and ends with "N passed, N failed".
"""

import os
import shutil
import signal
import subprocess
import sys
import time
from pathlib import Path

APP_ID = "tech.velmora.launcher"
SIZES = [16, 24, 32, 48, 64, 128, 256]
EXPECTED = {
    "usr/bin/velmora-launcher",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/doc/velmora-launcher/copyright",
    "usr/share/doc/velmora-launcher/changelog.gz",
    "usr/share/man/man1/velmora-launcher.1.gz",
    *(f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png" for size in SIZES),
}

results = {"passed": 0, "failed": 0}


def check(name, ok, detail=""):
    results["passed" if ok else "failed"] += 1
    print(("PASS " if ok else "FAIL ") + name + ("" if ok or not detail else f": {detail}"))
    return ok


def run(*command, **options):
    return subprocess.run([str(part) for part in command], capture_output=True, text=True,
                          errors="replace", **options)


def files_in(tree):
    return {str(path.relative_to(tree)) for path in tree.rglob("*") if not path.is_dir()}


def wait_for_path(path, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if path.exists():
            return True
        time.sleep(0.2)
    return False


def written_outside(home, data_folder):
    """What lies under HOME's cache and data folders, other than the data folder and the
    folders that lead to it, as paths relative to HOME."""
    leading = set(data_folder.parents)
    strays = []
    for top in (home / ".cache", home / ".local/share"):
        for path in sorted(top.rglob("*")) if top.exists() else []:
            if path == data_folder or data_folder in path.parents or path in leading:
                continue
            strays.append(str(path.relative_to(home)))
    return strays


def window_of(pid_title, seconds=60):
    """The id of the visible window titled Velmora Launcher, waiting up to `seconds`."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = run("xdotool", "search", "--onlyvisible", "--name", f"^{pid_title}$")
        if found.returncode == 0 and found.stdout.split():
            return found.stdout.split()[0]
        time.sleep(0.5)
    return None


def main():
    deb, install_tree, work = (Path(argument).resolve() for argument in sys.argv[1:4])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)

    listed = run("dpkg-deb", "-c", deb)
    packaged = {line.split()[-1].removeprefix("./") for line in listed.stdout.splitlines()
                if not line.startswith("d")}
    check("dpkg-deb lists the program, desktop entry, metadata, icons and documents",
          listed.returncode == 0 and packaged == EXPECTED,
          f"missing {sorted(EXPECTED - packaged)}, extra {sorted(packaged - EXPECTED)}")
    mode = next((line.split()[0] for line in listed.stdout.splitlines()
                 if line.endswith("usr/bin/velmora-launcher")), "")
    check("the program is executable by everyone", mode == "-rwxr-xr-x", mode)
    depends = run("dpkg-deb", "-f", deb, "Depends").stdout
    check("dpkg-shlibdeps named the window libraries' packages",
          "libwebkit2gtk-4.1-0" in depends and "libgtk-3-0" in depends, depends.strip())
    check("cmake --install places the same files as the package",
          files_in(install_tree) == EXPECTED,
          f"{sorted(files_in(install_tree) ^ EXPECTED)}")

    tree = work / "unpacked"
    check("dpkg-deb -x unpacks the package", run("dpkg-deb", "-x", deb, tree).returncode == 0)
    desktop = tree / "usr/share/applications" / f"{APP_ID}.desktop"
    validated = run("desktop-file-validate", desktop)
    check("desktop-file-validate accepts the desktop entry",
          validated.returncode == 0 and not validated.stdout.strip(), validated.stdout.strip())
    entry = desktop.read_text() if desktop.exists() else ""
    for line in ["Name=Velmora Launcher", f"Icon={APP_ID}", f"StartupWMClass={APP_ID}",
                 "Exec=velmora-launcher", "Categories=Development;"]:
        check(f"the desktop entry says {line}", line in entry.splitlines())
    metainfo = tree / "usr/share/metainfo" / f"{APP_ID}.metainfo.xml"
    validated = run("appstreamcli", "validate", "--no-net", metainfo)
    check("appstreamcli validate accepts the metadata", validated.returncode == 0,
          validated.stdout.strip())

    lintian = run("lintian", "--no-tag-display-limit", deb)
    errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
    for line in lintian.stdout.splitlines():
        if line.startswith(("W:", "I:")):
            print("note lintian " + line)
    check("lintian reports no errors", not errors, "; ".join(errors))

    # The packaged program opens its window, whose class groups it with the desktop entry. Its
    # home is fresh and the XDG folders are the defaults, so every file it writes can be seen.
    # The runtime folder is a private one, as a login session provides: without it GLib's
    # settings and the accessibility bus put their sockets under ~/.cache.
    home = work / "home"
    runtime = work / "runtime"
    runtime.mkdir(mode=0o700, parents=True, exist_ok=True)
    environment = {name: value for name, value in os.environ.items() if not name.startswith("XDG_")}
    environment.update(HOME=str(home), XDG_RUNTIME_DIR=str(runtime), NO_AT_BRIDGE="1")
    data_folder = home / ".local/share/Velmora/Launcher"
    program = subprocess.Popen([str(tree / "usr/bin/velmora-launcher")], env=environment,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    window = window_of("Velmora Launcher")
    if check("the packaged launcher opens its window", window is not None,
             "no window" if program.poll() is None else program.stderr.read()[-2000:]):
        wm_class = run("xprop", "-id", window, "WM_CLASS").stdout
        check("the window's class is the application id", f'"{APP_ID}"' in wm_class,
              wm_class.strip())
        check("the web engine keeps its files in the data folder",
              wait_for_path(data_folder / "WebKit"), "no WebKit folder in the data folder")
    program.send_signal(signal.SIGTERM)
    try:
        program.wait(20)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    # Once it has ended, uninstalling the package and removing the data folder must leave
    # nothing of it behind.
    strays = written_outside(home, data_folder)
    check("nothing is written under ~/.cache or ~/.local/share outside the data folder",
          not strays, ", ".join(strays[:20]))

    # Without a display it says so in one sentence and ends.
    headless = {name: value for name, value in environment.items()
                if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    alone = run(tree / "usr/bin/velmora-launcher", env=headless, timeout=60)
    expected = "The Velmora Launcher could not start: the display could not be opened\n"
    check("without a display it ends with status 1 and one sentence",
          alone.returncode == 1 and alone.stderr == expected,
          f"status {alone.returncode}: {alone.stderr[-500:]!r}")

    print(f"{results['passed']} passed, {results['failed']} failed")
    return 1 if results["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
