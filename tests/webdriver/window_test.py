#!/usr/bin/env python3
"""Window tests: the real launcher under Xvfb, driven from outside through WebDriver.

Run inside a private session bus and X server (scripts/lanes/60-window.sh does this):
    window_test.py LAUNCHER OUTPUT_FOLDER FRAME_PROBE [LAUNCHER_WITH_KEYS SIGNING_FOLDER]
Saves a screenshot per run in OUTPUT_FOLDER, prints the start-up figures, and ends with
"N passed, N failed". FRAME_PROBE (tools/frame_probe) watches the window's first frames.
LAUNCHER_WITH_KEYS is a launcher built with release keys (tests/service: launcher_with_release_keys)
and SIGNING_FOLDER the folder of its throwaway keys; with them the run also checks what the page
says about releases whose signature is refused.
The WebDriver client is webdriver.py; runner.py counts the cases and gives the launcher its
environment.
"""
import contextlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from runner import Runner, launcher_env
from webdriver import Driver

LAUNCHER = os.path.abspath(sys.argv[1])
OUTPUT = os.path.abspath(sys.argv[2])
FRAME_PROBE = os.path.abspath(sys.argv[3])
LAUNCHER_WITH_KEYS = os.path.abspath(sys.argv[4]) if len(sys.argv) > 5 else None
SIGNING = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else None
PAGE_BACKGROUND = "#000000"  # the page's --bg
TITLE = "Velmora Launcher"
TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools")
BUCKET = os.path.join(TOOLS, "bucket", "bucket.py")
sys.path.insert(0, os.path.join(TOOLS, "signing"))
import openssl_signing  # noqa: E402
RUNNER = Runner()
FIGURES = RUNNER.figures


def write_manifest(root, folder):
    """A valid latest.json in ROOT/FOLDER; returns its path."""
    os.makedirs(os.path.join(root, folder))
    manifest = {"version": "2.0.0", "released_at": "2026-11-02T10:00:00Z", "platforms": {
        "linux-x86_64": {"url": f"https://releases.velmora.example/{folder}/Engine.zip",
                         "size_bytes": 1048576, "sha256": "a" * 64}}}
    path = os.path.join(root, folder, "latest.json")
    with open(path, "w") as out:
        json.dump(manifest, out)
    return path


class Bucket:
    """The local release bucket publishing one product, leaving one unpublished and failing one;
    or, with `signed_by` (a PEM key), publishing three products: one signed by that key, one
    without a signature and one signed by a stranger's key."""

    def __init__(self, folder, signed_by=None):
        root = os.path.join(folder, "root")
        engine = write_manifest(root, "tavelle-engine")
        if signed_by:
            openssl_signing.sign_file(signed_by, engine)
            write_manifest(root, "pc-module")
            openssl_signing.make_key(os.path.join(folder, "stranger"))
            openssl_signing.sign_file(os.path.join(folder, "stranger", "private.pem"),
                                      write_manifest(root, "tavelle-zerith"))
        self.process = subprocess.Popen(
            [sys.executable, BUCKET, "--root", root, "--state", os.path.join(folder, "state")],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()  # "listening on 127.0.0.1:PORT ca PATH"
        address, ca = first.split(" ca ")
        self.proxy = "http://" + address.split()[-1]
        self.ca_file = ca.strip()
        if not signed_by:
            self.command({"op": "fault", "path": "/pc-module/latest.json", "rule": {"status": 500}})

    def command(self, message):
        self.process.stdin.write(json.dumps(message) + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline()

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


def visible_windows():
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return result.stdout.split()


def resident_kib(root_pid):
    """Resident memory of a process and all its descendants (the web and network processes)."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except OSError:
                pass
    total, pending = 0, [root_pid]
    while pending:
        pid = pending.pop()
        pending += children.get(pid, [])
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def launcher_pid():
    """The newest process running the launcher binary, read from /proc."""
    newest = None
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                program = cmdline.read().split(b"\0")[0].decode(errors="replace")
        except OSError:
            continue
        if program == LAUNCHER and (newest is None or int(entry) > newest):
            newest = int(entry)
    return newest


# --- the cases

PUBLISHED = {
    "tavelle-engine": "Ready to install",  # a valid manifest
    "tavelle-zerith": "Not published yet",  # no manifest: 404
    "gaming-hub": "Could not check",  # the bucket answers 500
}


def test_library_shows_what_the_bucket_publishes(driver, data_home):
    driver.wait_for("return document.querySelector('.sidebar')?.textContent.includes('Version 0.1.0')")
    first_overview = time.monotonic() - driver.started
    pills = driver.wait_for("""
      const cards = [...document.querySelectorAll('.card')];
      const pills = cards.map(c => [c.dataset.product, c.querySelector('.pill')?.textContent]);
      return cards.length === 3 && pills.every(([, p]) => p && p !== 'Checking') && pills;""")
    # The picture waits for the artwork, the fonts and the page's entrance, not for the clock.
    driver.wait_until_at_rest()
    driver.screenshot(os.path.join(OUTPUT, "library.png"))
    FIGURES["start to first answered overview (ms, WebDriver session included)"] = round(
        first_overview * 1000)
    pid = launcher_pid()
    if pid:
        FIGURES["resident memory, launcher with its web and network processes (MiB)"] = round(
            resident_kib(pid) / 1024)
    assert dict(pills) == PUBLISHED, pills


def test_bridge_refuses_unknown_commands_and_missing_ids(driver, data_home):
    driver.wait_for("return !!window.__velmoraHost")
    script = """
      const done = arguments[arguments.length - 1];
      const host = window.__velmoraHost;
      const outcome = (p) => p.then(v => ['resolved', v], e => ['rejected', e]);
      Promise.all([
        outcome(host.invoke('format_disk', {})),
        outcome(host.invoke('refresh_product', {})),
        outcome(host.invoke('refresh_product', {id: 'no-such-product'})),
        outcome(host.invoke('install_product', {id: 'launcher'})),
        Promise.resolve(['frozen', Object.isFrozen(host)]),
        // Arguments that cannot travel as JSON: answered at once, never left pending.
        outcome(host.invoke('refresh_product', {id: () => 1})),
        outcome(host.invoke('refresh_product', {id: Symbol('x')})),
        outcome(host.invoke('refresh_product', (() => { const a = {}; a.self = a; return a; })())),
        outcome(host.invoke('refresh_product', {id: 1n})),
      ]).then(done);
    """
    results = driver.run_async(script)
    assert results[0] == ["rejected", 'The launcher has no command named "format_disk".'], results
    assert results[1] == ["rejected",
                          'The command refresh_product needs the argument "id" as text.'], results
    assert results[2] == ["rejected", "Unknown product."], results
    assert results[3] == ["rejected", "Unknown product."], results
    assert results[4] == ["frozen", True], results
    for unencodable in results[5:]:
        assert unencodable == ["rejected", "Something went wrong in the launcher."], results


def test_inline_script_and_navigation_are_refused(driver, data_home):
    driver.wait_for("return document.readyState === 'complete'")
    # The refusal of the inline script is reported by an event: wait for it, not for a timer.
    script = """
      const done = arguments[arguments.length - 1];
      document.addEventListener('securitypolicyviolation',
        e => done([window.__inlineRan === true, e.violatedDirective]), { once: true });
      const s = document.createElement('script');
      s.textContent = 'window.__inlineRan = true;';
      document.body.appendChild(s);
    """
    ran, violation = driver.run_async(script)
    assert not ran, "the inline script ran"
    assert violation.startswith("script-src"), violation
    # A refused navigation leaves no trace in the page; the marker survives only if the page does.
    driver.run("window.__stayed = true; window.location.href = 'https://example.invalid/';")
    driver.wait_for("return document.readyState === 'complete'")
    stayed, href = driver.run("return [window.__stayed === true, location.href]")
    assert stayed and href.startswith("app://localhost/"), (stayed, href)


def test_second_start_exits_zero_and_presents_the_window(driver, data_home):
    driver.wait_for("return document.readyState === 'complete'")
    before = visible_windows()
    started = time.monotonic()
    second = subprocess.run([LAUNCHER, "--no-such-option", "file.txt"], env=launcher_env(data_home),
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=20)
    took = time.monotonic() - started
    assert second.returncode == 0, (second.returncode, second.stderr)
    assert "Unknown option" not in second.stderr, second.stderr
    after = visible_windows()
    assert len(before) == 1 and after == before, (before, after)
    FIGURES["second start, hand-over to exit (ms)"] = round(took * 1000)


def page_size_once(condition):
    """A script returning the page's viewport size once CONDITION holds."""
    return f"return ({condition}) && [innerWidth, innerHeight]"


# The page loads while the window is still being set up: its size counts once it is shown.
PAGE_SIZE = page_size_once(
    "document.readyState === 'complete' && document.visibilityState === 'visible'")


def test_page_gets_its_size_and_keeps_its_minimum(driver, data_home):
    # 1920 x 1080 with room to spare: the client area the window asks for, all of it the page's.
    assert driver.wait_for(PAGE_SIZE) == [1200, 760]
    driver.set_window_size(700, 400)
    assert driver.wait_for(page_size_once("innerWidth !== 1200")) == [960, 620]
    driver.set_window_size(1200, 760)
    assert driver.wait_for(page_size_once("innerWidth === 1200")) == [1200, 760]


CASES = [
    test_library_shows_what_the_bucket_publishes,
    test_bridge_refuses_unknown_commands_and_missing_ids,
    test_inline_script_and_navigation_are_refused,
    test_second_start_exits_zero_and_presents_the_window,
    test_page_gets_its_size_and_keeps_its_minimum,
]


def test_no_data_folder_means_no_window():
    env = dict(os.environ)
    for name in ("LOCALAPPDATA", "XDG_DATA_HOME", "HOME"):
        env.pop(name, None)
    result = subprocess.run([LAUNCHER], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True, timeout=20)
    assert result.returncode != 0
    assert result.stderr == "the local application data folder could not be found\n", result.stderr
    assert visible_windows() == []


def test_window_shows_the_page_background_from_its_first_frame():
    home = tempfile.mkdtemp(prefix="velmora-frames-")
    try:
        env = launcher_env(os.path.join(home, "data"))
        env["XDG_CACHE_HOME"] = os.path.join(home, "cache")
        result = subprocess.run([FRAME_PROBE, "--until", "content", "--seconds", "90", "--",
                                 LAUNCHER], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, timeout=120)
    finally:
        shutil.rmtree(home, ignore_errors=True)
    assert result.returncode == 0, result.stderr
    frames = json.loads(result.stdout)
    FIGURES["start to window mapped / first frame / first content (ms, frame probe)"] = "/".join(
        str(frames[key]) for key in ("mapped_ms", "first_frame_ms", "content_ms"))
    assert not frames["exited_early"], frames
    # Before the page paints, the window may show only the page's own background: no theme grey,
    # no white; and the page does paint.
    assert frames["first_frame"] == PAGE_BACKGROUND, frames
    assert frames["flat_colours"] == [PAGE_BACKGROUND], frames
    assert frames["content_ms"] is not None, frames


SIGNATURE_REFUSED = "The release information failed a safety check: release signature {}."


@contextlib.contextmanager
def launcher_session(launcher, prefix, signed_by=None, display=None):
    """The launcher under WebDriver with a data folder of its own and a local bucket, on DISPLAY
    when given; yields the driver and the data folder, and closes both and removes everything at
    the end."""
    work = tempfile.mkdtemp(prefix=prefix)
    data_home = os.path.join(work, "data")
    try:
        bucket = Bucket(os.path.join(work, "bucket"), signed_by=signed_by)
        env = launcher_env(data_home, bucket)
        if display:
            env["DISPLAY"] = display
        with contextlib.closing(bucket):
            with contextlib.closing(Driver(launcher, env)) as driver:
                yield driver, data_home
    finally:
        shutil.rmtree(work, ignore_errors=True)


def test_a_refused_signature_is_named_on_the_page():
    with launcher_session(LAUNCHER_WITH_KEYS, "velmora-signed-",
                          signed_by=os.path.join(SIGNING, "first", "private.pem")) as (driver, _):
        pills = driver.wait_for("""
          const cards = [...document.querySelectorAll('.card')];
          const pills = cards.map(c => [c.dataset.product, c.querySelector('.pill')?.textContent]);
          return cards.length === 3 && pills.every(([, p]) => p && p !== 'Checking') && pills;""")
        assert dict(pills) == {"tavelle-engine": "Ready to install",
                               "tavelle-zerith": "Could not check",
                               "gaming-hub": "Could not check"}, pills
        driver.run("document.querySelector('.card[data-product=\"gaming-hub\"] .card__open')"
                   ".click()")
        notice = driver.wait_for(
            "return document.querySelector('.notice--problem .notice__text')?.textContent")
        assert notice == SIGNATURE_REFUSED.format("is missing"), notice
        driver.wait_until_at_rest()
        driver.screenshot(os.path.join(OUTPUT, "refused-signature.png"))
        stranger = driver.run_async("""
          const done = arguments[arguments.length - 1];
          window.__velmoraHost.invoke('refresh_product', {id: 'tavelle-zerith'}).then(done, done);""")
        assert stranger["availability"] == "unreachable", stranger
        assert stranger["message"] == SIGNATURE_REFUSED.format("does not match"), stranger


@contextlib.contextmanager
def private_screen(width, height):
    """An X server of its own with one screen of WIDTH x HEIGHT, reached through its local socket
    only; yields its display name."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen",
                               "0", f"{width}x{height}x24"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    try:
        with os.fdopen(read) as announced:
            number = announced.readline().strip()  # written once the server accepts clients
        assert number, "Xvfb did not start"
        yield f":{number}"
    finally:
        server.terminate()
        server.wait(10)


def test_window_fits_a_small_screen():
    # Smaller than the window and its minimum: the whole screen, nothing of it off screen.
    with private_screen(1024, 600) as display:
        with launcher_session(LAUNCHER, "velmora-small-", display=display) as (driver, _):
            assert driver.wait_for(PAGE_SIZE) == [1024, 600]


def main():
    os.makedirs(OUTPUT, exist_ok=True)
    RUNNER.record("no_data_folder_means_no_window", test_no_data_folder_means_no_window)
    RUNNER.record("window_shows_the_page_background_from_its_first_frame",
                  test_window_shows_the_page_background_from_its_first_frame)
    try:
        with launcher_session(LAUNCHER, "velmora-window-") as (driver, data_home):
            for case in CASES:
                RUNNER.record(case.__name__.removeprefix("test_"), case, driver, data_home)
    except Exception:
        RUNNER.broken()
    RUNNER.record("window_fits_a_small_screen", test_window_fits_a_small_screen)
    if LAUNCHER_WITH_KEYS:
        RUNNER.record("a_refused_signature_is_named_on_the_page",
                      test_a_refused_signature_is_named_on_the_page)
    return RUNNER.finish()


if __name__ == "__main__":
    sys.exit(main())
