#!/usr/bin/env python3
"""Kills the launcher in the middle of installs and uninstalls and checks what a fresh start finds.

    crash_lane.py --driver crash_driver --kill-switch libvelmora_kill_switch.so
                  --bucket tools/bucket/bucket.py --work FOLDER [--kills N]

A ZIP product of a few hundred files is served by the local release bucket. Four runs are
measured: a first install, a reinstall of the same version, an update to a newer version and an
uninstall, each from a data folder that already holds another product's install. Each run is done
once uncut with a trace of its file operations (tests/crash/kill_switch.cpp); from the trace the
lane picks moments spread over the download, the unpacking, the placing, the saving of the state
file and the removals, and then repeats the run once per moment, killed there with SIGKILL.

After every kill a fresh process starts the way the launcher does and computes the overview; then
the product is installed again. A kill passes when
  - it happened (the process ended by SIGKILL at the chosen operation),
  - the other product's record in state.json is unchanged and the overview still shows it,
  - when the overview shows the product installed, its folder is a complete copy (every file of
    the package present with the right content) of the version shown, in the folder named by that
    version (not a staging, download or aside folder),
  - a cut reinstall or update still shows the product installed (the working copy survived),
  - and the product installs again, completely.
The lane is judged by outcome only, never by the names of the launcher's temporary folders.

A kill stops the process but leaves the operating system's buffers to reach the disk; a power cut
does not. So each uncut install's trace is also checked for the order that survives one: every
unpacked file flushed (one syncfs, or an fsync per file) before the staging folder is renamed
into place, the product folder flushed after that rename and before the record is saved, the
record flushed (its file before its rename, the data folder after it), and nothing in the product
folder removed (older versions, the aside copy of a reinstall) before the record is durable. The
uncut uninstall's trace is checked the same way: the product folder's move out of the way flushed
(the apps folder) before the record changes, and nothing of the moved copy removed before the
record is durable.
One more figure is printed without failing the lane: kills whose leftovers (downloads, staging
or aside folders) a fresh start did not clear.

Prints one line per kill ("PASS ..." or "FAIL ..."), the figures, and "N passed, N failed".
"""

import argparse
import hashlib
import io
import json
import os
import random
import shutil
import subprocess
import sys
import time
import zipfile
from pathlib import Path

BASE_URL = "https://releases.velmora.example"
PRODUCT = "tavelle-engine"
OTHER = "tavelle-zerith"
LAUNCH = "bin/engine.exe"

# How many kills each run gets in each phase, for the default of 40 kills. A phase with fewer
# moments than its share passes the rest to the phases with the most moments left.
SHARES = {
    "first install": {"download": 3, "unpack": 3, "placing": 2, "saving": 2},
    "reinstall": {"download": 1, "unpack": 2, "placing": 2, "removal": 3, "saving": 2},
    "update": {"download": 1, "unpack": 2, "placing": 2, "removal": 3, "saving": 2},
    "uninstall": {"placing": 2, "removal": 6, "saving": 2},
}


# --- packages -----------------------------------------------------------------------------------

def package_files(version, seed):
    """The files of one version: a few hundred small text files in nested folders, a few larger
    incompressible ones (so the download comes in many pieces) and the launch program."""
    rng = random.Random(seed)
    files = {LAUNCH: b"#!/bin/sh\necho engine " + version.encode() + b"\n"}
    for index in range(320):
        folder = "data/%02d/%s" % (index % 16, "deep/" if index % 5 == 0 else "")
        size = rng.randint(40, 3000)
        text = ("%s %d " % (version, index)) * (size // 8 + 1)
        files["%sfile%03d.txt" % (folder, index)] = text.encode()[:size]
    for index in range(8):
        files["assets/blob%d.bin" % index] = rng.randbytes(96 * 1024)
    return files


def zip_bytes(files):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in sorted(files.items()):
            archive.writestr(name, data)
    return buffer.getvalue()


class Releases:
    """The packages the bucket serves, and what each version's complete copy holds."""

    def __init__(self, root):
        self.root = root
        self.contents = {}  # (product, version) -> {relative name: bytes}

    def add(self, product, version, files):
        self.contents[(product, version)] = files
        folder = self.root / product
        folder.mkdir(parents=True, exist_ok=True)
        (folder / ("%s-%s.zip" % (product, version))).write_bytes(zip_bytes(files))

    def publish(self, product, version):
        name = "%s-%s.zip" % (product, version)
        package = (self.root / product / name).read_bytes()
        build = {
            "url": "%s/%s/%s" % (BASE_URL, product, name),
            "size_bytes": len(package),
            "sha256": hashlib.sha256(package).hexdigest(),
            "launch": LAUNCH,
        }
        # The same archive under both keys: the driver reads the one its build targets.
        manifest = {
            "version": version,
            "platforms": {"windows-x86_64": build, "linux-x86_64": build},
        }
        (self.root / product / "latest.json").write_text(json.dumps(manifest))


# --- the bucket and the driver ------------------------------------------------------------------

def start_bucket(script, root, state):
    bucket = subprocess.Popen([sys.executable, str(script), "--root", str(root), "--state",
                               str(state)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              text=True)
    first = bucket.stdout.readline().strip()  # "listening on 127.0.0.1:PORT ca PATH"
    if "127.0.0.1:" not in first or " ca " not in first:
        raise SystemExit("the bucket did not start: %r" % first)
    port = first.split("127.0.0.1:")[1].split(" ")[0]
    return bucket, "http://127.0.0.1:" + port, first.split(" ca ", 1)[1]


def send_in_pieces(bucket, path):
    """Has the bucket send the package in small pieces with a short pause after each, so that the
    download is written in many steps and the same steps come again in every run."""
    rule = {"piece": 64 * 1024, "interval": 0.01}
    bucket.stdin.write(json.dumps({"op": "fault", "path": path, "rule": rule}) + "\n")
    bucket.stdin.flush()
    answer = bucket.stdout.readline()
    if "error" in answer:
        raise SystemExit("the bucket refused a rule: " + answer)


class Launcher:
    """Runs one launcher command per process against one data folder."""

    def __init__(self, driver, kill_switch, home, proxy, ca_file):
        self.driver = driver
        self.kill_switch = kill_switch
        self.data = home / "Velmora" / "Launcher"
        self.env = {key: value for key, value in os.environ.items()
                    if key.upper() not in ("LOCALAPPDATA", "HTTP_PROXY", "HTTPS_PROXY",
                                           "ALL_PROXY", "NO_PROXY", "LD_PRELOAD")}
        self.env.update({"XDG_DATA_HOME": str(home), "HTTPS_PROXY": proxy,
                         "SSL_CERT_FILE": ca_file})

    def run(self, command, product=None, preload=None):
        """(exit status, answer); the status is negative when a signal ended the process."""
        env = dict(self.env)
        if preload is not None:
            env["LD_PRELOAD"] = str(self.kill_switch)
            env.update(preload)
        args = [str(self.driver), command] + ([product] if product else [])
        try:
            done = subprocess.run(args, env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True, errors="replace",
                                  timeout=120)
        except subprocess.TimeoutExpired:
            return 124, "no answer within 120 s"
        return done.returncode, done.stdout.strip()

    def answer(self, command, product=None):
        """The JSON answer of a command that must succeed, or the reason it did not."""
        status, output = self.run(command, product)
        if status != 0 or not output.startswith("resolved "):
            return None, "%s answered %r (exit status %d)" % (command, output[-300:], status)
        return json.loads(output[len("resolved "):]), None


# --- judging a data folder ------------------------------------------------------------------------

def status_of(overview, product):
    for status in overview.get("products", []):
        if status.get("id") == product:
            return status
    return None


def state_records(data):
    """The records of state.json, or None when it is missing or not readable as JSON."""
    try:
        return json.loads((data / "state.json").read_text(encoding="utf-8"))["installs"]
    except (OSError, ValueError, KeyError, TypeError):
        return None


def copy_problem(data, releases, installed):
    """Why the copy the overview shows is not a complete copy of the version it names, or None."""
    version, location = installed.get("version"), installed.get("location")
    expected = releases.contents.get((PRODUCT, version))
    if expected is None:
        return "shows version %r, which was never published" % version
    folder = Path(location or "")
    if folder != data / "apps" / PRODUCT / version:
        return "shows %s installed from %s, not from its version folder" % (version, location)
    missing = wrong = 0
    for name, content in expected.items():
        try:
            if (folder / name).read_bytes() != content:
                wrong += 1
        except OSError:
            missing += 1
    if missing or wrong:
        return "shows %s installed with %d of %d files missing and %d wrong" % (
            version, missing, len(expected), wrong)
    return None


class Outcome:
    def __init__(self):
        self.killed = False
        self.records_lost = False
        self.incomplete_shown = False
        self.install_lost = False
        self.recovered = False
        self.leftovers = []
        self.notes = []

    def passed(self):
        return (self.killed and self.recovered and not self.records_lost
                and not self.incomplete_shown and not self.install_lost)


def judge_start(launcher, releases, other_record, outcome):
    """A fresh start after a kill: the overview, the other record, the copy it shows."""
    overview, problem = launcher.answer("overview")
    if overview is None:
        outcome.notes.append("fresh start: " + problem)
        return None
    records = state_records(launcher.data)
    other = status_of(overview, OTHER) or {}
    if (records is None or records.get(OTHER) != other_record
            or not other.get("installed")):
        outcome.records_lost = True
        outcome.notes.append("the record of %s was lost" % OTHER)
    installed = (status_of(overview, PRODUCT) or {}).get("installed")
    if installed:
        problem = copy_problem(launcher.data, releases, installed)
        if problem:
            outcome.incomplete_shown = True
            outcome.notes.append(problem)
    outcome.leftovers = leftovers(launcher.data, releases)
    return installed


def leftovers(data, releases):
    """What a fresh start left of a cut command: files in the downloads folder, and entries in
    the apps folder that are neither a product's folder nor one of its version folders (staging
    and aside folders, whatever their names). An unrecorded complete version folder is not
    counted: the product's next install replaces or prunes it."""
    versions = {}
    for product, version in releases.contents:
        versions.setdefault(product, set()).add(version)
    found = []
    downloads = data / "downloads"
    if downloads.is_dir():
        found += [entry for entry in downloads.rglob("*") if not entry.is_dir()]
    apps = data / "apps"
    for entry in (apps.iterdir() if apps.is_dir() else []):
        if entry.name not in versions or not entry.is_dir():
            found.append(entry)
            continue
        found += [inner for inner in entry.iterdir() if inner.name not in versions[entry.name]]
    return [os.path.relpath(entry, data) for entry in found]


def recover(launcher, releases, latest, other_record, outcome):
    """Installs the product again after a kill and checks the copy and the other record."""
    status, problem = launcher.answer("install_product", PRODUCT)
    if status is None:
        outcome.notes.append("install again: " + problem)
        return
    overview, problem = launcher.answer("overview")
    if overview is None:
        outcome.notes.append("start after the install: " + problem)
        return
    installed = (status_of(overview, PRODUCT) or {}).get("installed")
    if not installed or installed.get("version") != latest:
        outcome.notes.append("install again: the overview shows %r" % (installed,))
        return
    problem = copy_problem(launcher.data, releases, installed)
    if problem:
        outcome.notes.append("install again: " + problem)
        return
    if (state_records(launcher.data) or {}).get(OTHER) != other_record:
        outcome.records_lost = True
        outcome.notes.append("install again: the record of %s was lost" % OTHER)
        return
    outcome.recovered = True


# --- choosing the moments ------------------------------------------------------------------------

def read_trace(trace_file, data):
    """The traced operations on the data folder: (kind, path, new path or None)."""
    operations = []
    prefix = str(data) + "/"
    for line in trace_file.read_text(errors="replace").splitlines():
        parts = line.split("\t")
        if len(parts) < 2:
            continue
        if parts[1] == str(data) or parts[1].startswith(prefix):
            operations.append((parts[0], parts[1], parts[2] if len(parts) > 2 else None))
    return operations


def phase_of(kind, path, data, started):
    relative = os.path.relpath(path, data)
    top = relative.split("/")[0]
    if not started:
        # The start-up's clearing of what earlier runs left: no work of the command yet.
        return "start-up"
    if top == "downloads":
        return "download"
    if top != "apps":
        return "saving"
    if kind in ("write", "mkdir", "syncfs"):
        return "unpack"
    if kind in ("rename", "fsync"):
        return "placing"
    return "removal"


def moments_of(operations, data):
    """Every moment the lane could kill at, by phase: (kind, path, count, before/after)."""
    totals = {}
    for kind, path, _ in operations:
        totals[(kind, path)] = totals.get((kind, path), 0) + 1
    seen = {}
    phases = {}
    started = False
    for kind, path, _ in operations:
        seen[(kind, path)] = seen.get((kind, path), 0) + 1
        count = seen[(kind, path)]
        # The start-up clears the downloads folder before the command runs; the starting
        # points hold nothing else for it to clear.
        started = started or not (kind in ("unlink", "rmdir") and
                                  os.path.relpath(path, data).startswith("downloads"))
        phase = phase_of(kind, path, data, started)
        if kind == "write":
            # How a download arrives in pieces varies from run to run; only its first half is
            # sure to be reached again.
            if phase == "download" and count > max(1, totals[(kind, path)] // 2):
                continue
            whens = ["before"]
        else:
            whens = ["before", "after"]
        for when in whens:
            phases.setdefault(phase, []).append((kind, path, count, when))
    return phases


class Trace:
    """An uncut command's traced operations, with the questions the order checks ask of them."""

    def __init__(self, operations, data):
        self.operations = operations
        self.data = data

    def first(self, predicate, start=0, end=None):
        """The index of the first operation in [start, end) that matches, or None."""
        end = len(self.operations) if end is None else end
        return next((index for index in range(start, end)
                     if predicate(*self.operations[index])), None)

    def fsync_between(self, target, start, end):
        return self.first(lambda kind, path, to: kind == "fsync" and path == target, start, end)

    def record_problems(self, since):
        """Why the record saved after operation `since` may not be durable, and the index from
        which it is (the data folder's flush after its rename; the end of the trace when none)."""
        state = str(self.data / "state.json")
        record = self.first(lambda kind, path, to: kind == "rename" and to == state, since)
        if record is None:
            return ["the command was never recorded"], len(self.operations), None
        problems = []
        if self.fsync_between(self.operations[record][1], since, record) is None:
            problems.append("the record's file was not flushed before its rename")
        durable = self.fsync_between(str(self.data), record, len(self.operations))
        if durable is None:
            problems.append("the data folder was not flushed after the record")
            durable = len(self.operations)
        return problems, durable, record

    def early_removals(self, start, end, inside, spared=None):
        """Removals in [start, end) of paths under `inside` (but not under `spared`)."""
        def spared_path(path):
            return spared is not None and (path == spared or path.startswith(spared + "/"))
        early = [path for kind, path, _ in self.operations[start:end]
                 if kind in ("unlink", "rmdir") and path.startswith(inside + "/")
                 and not spared_path(path)]
        if not early:
            return []
        return ["%d removals in %s before the record was durable, such as %s" % (
            len(early), os.path.relpath(inside, self.data),
            os.path.relpath(early[0], self.data))]


def install_order_problems(trace, version):
    """Why an uncut install's trace shows an order a power cut could tear; [] when it shows none.
    Only the staging folder's own name is assumed: it is renamed to the version folder."""
    data = trace.data
    product = str(data / "apps" / PRODUCT)
    placed = product + "/" + version
    place = trace.first(lambda kind, path, to: kind == "rename" and to == placed
                        and path.startswith(product + "/"))
    if place is None:
        return ["the unpacked files were never renamed into %s" % version]
    staging = trace.operations[place][1]
    last_writes = {}
    for index, (kind, path, _) in enumerate(trace.operations[:place]):
        if kind == "write" and path.startswith(staging + "/"):
            last_writes[path] = index
    problems = []
    if not last_writes:
        problems.append("no unpacked file was written")
    after_writes = max(last_writes.values(), default=0)
    if trace.first(lambda kind, path, to: kind == "syncfs", after_writes, place) is None:
        unflushed = [path for path, written in last_writes.items()
                     if trace.fsync_between(path, written, place) is None]
        if unflushed:
            problems.append("%d unpacked files not flushed before the rename into place, "
                            "such as %s" % (len(unflushed), os.path.relpath(unflushed[0], data)))
    record_problems, durable, record = trace.record_problems(place)
    if record is not None and trace.fsync_between(product, place, record) is None:
        problems.append("the product folder was not flushed between the rename into place "
                        "and the record")
    return (problems + record_problems +
            trace.early_removals(place, durable, product, spared=placed))


def uninstall_order_problems(trace):
    """Why an uncut uninstall's trace shows an order a power cut could tear; [] when it shows
    none. The product folder is renamed out of the way (whatever the new name), that rename is
    flushed before the record changes, and nothing of the copy is removed before the record is
    durable."""
    apps = str(trace.data / "apps")
    product = apps + "/" + PRODUCT
    aside = trace.first(lambda kind, path, to: kind == "rename" and path == product)
    if aside is None:
        return ["the product folder was never moved out of the way"]
    moved_to = trace.operations[aside][2]
    problems, durable, record = trace.record_problems(aside)
    if record is not None and trace.fsync_between(apps, aside, record) is None:
        problems.append("the apps folder was not flushed between the move of the product folder "
                        "and the record")
    return (problems + trace.early_removals(aside, durable, moved_to) +
            trace.early_removals(aside, durable, product))


def spread(items, share):
    if share <= 0 or not items:
        return []
    picked = []
    for index in range(share):
        chosen = items[min(len(items) - 1, int((index + 0.5) * len(items) / share))]
        if chosen not in picked:
            picked.append(chosen)
    return picked


def choose(phases, shares):
    """Distributes the run's kills over its phases and spreads them within each phase."""
    shares = dict(shares)
    for phase in list(shares):
        room = len(phases.get(phase, []))
        if shares[phase] > room:
            surplus = shares[phase] - room
            shares[phase] = room
            for _ in range(surplus):
                roomiest = max((name for name in phases if name != "start-up"),
                               key=lambda name: len(phases[name]) - shares.get(name, 0))
                shares[roomiest] = shares.get(roomiest, 0) + 1
    chosen = []
    for phase, share in shares.items():
        chosen += [(phase,) + moment for moment in spread(phases.get(phase, []), share)]
    return chosen


# --- the lane ------------------------------------------------------------------------------------

def restore(snapshot, data):
    if data.exists():
        shutil.rmtree(data)
    if snapshot is not None:
        shutil.copytree(snapshot, data, symlinks=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", type=Path, required=True)
    parser.add_argument("--kill-switch", type=Path, required=True)
    parser.add_argument("--bucket", type=Path, required=True)
    parser.add_argument("--work", type=Path, required=True)
    parser.add_argument("--kills", type=int, default=40)
    args = parser.parse_args()

    started = time.monotonic()
    work = args.work.resolve()
    if work.exists():
        shutil.rmtree(work)
    (work / "snapshots").mkdir(parents=True)
    releases = Releases(work / "releases")
    releases.add(PRODUCT, "1.0.0", package_files("1.0.0", 1))
    releases.add(PRODUCT, "2.0.0", package_files("2.0.0", 2))
    releases.add(OTHER, "3.1.0", {"zerith/ide": b"#!/bin/sh\n", "zerith/readme.txt": b"hello\n"})
    bucket, proxy, ca_file = start_bucket(args.bucket, releases.root, work / "bucket-state")
    try:
        for version in ("1.0.0", "2.0.0"):
            send_in_pieces(bucket, "/%s/%s-%s.zip" % (PRODUCT, PRODUCT, version))
        launcher = Launcher(args.driver.resolve(), args.kill_switch.resolve(), work / "home",
                            proxy, ca_file)
        return run_lane(launcher, releases, work, args.kills, started)
    finally:
        bucket.stdin.close()
        bucket.wait(timeout=30)


def make_snapshots(launcher, releases, work):
    """Data folders to start from: the other product installed, and both products installed."""
    data = launcher.data
    restore(None, data)
    releases.publish(OTHER, "3.1.0")
    releases.publish(PRODUCT, "1.0.0")
    snapshots = {}
    for name, product in (("other", OTHER), ("both", PRODUCT)):
        _, problem = launcher.answer("install_product", product)
        if problem:
            raise SystemExit("the starting point could not be installed: " + problem)
        snapshots[name] = work / "snapshots" / name
        shutil.copytree(data, snapshots[name], symlinks=True)
    other_record = state_records(data)[OTHER]
    return snapshots, other_record


def plan_kills(launcher, releases, work, snapshots, kills):
    """Runs each command once uncut with a trace and chooses its moments from the trace."""
    runs = [
        ("first install", snapshots["other"], "1.0.0", "install_product"),
        ("reinstall", snapshots["both"], "1.0.0", "install_product"),
        ("update", snapshots["both"], "2.0.0", "install_product"),
        ("uninstall", snapshots["both"], "2.0.0", "uninstall_product"),
    ]
    scale = kills / sum(sum(shares.values()) for shares in SHARES.values())
    plan = []
    order_failures = 0
    for name, snapshot, latest, command in runs:
        releases.publish(PRODUCT, latest)
        restore(snapshot, launcher.data)
        trace_file = work / ("trace-%s.txt" % name.replace(" ", "-"))
        status, output = launcher.run(command, PRODUCT, {"VELMORA_KILL_TRACE": str(trace_file)})
        if status != 0:
            raise SystemExit("the uncut %s failed: %s" % (name, output[-300:]))
        operations = read_trace(trace_file, launcher.data)
        trace = Trace(operations, launcher.data)
        problems = (install_order_problems(trace, latest) if command == "install_product"
                    else uninstall_order_problems(trace))
        order_failures += bool(problems)
        print("%s flush order %-13s%s" % ("FAIL" if problems else "PASS", name,
                                          ": " + "; ".join(problems) if problems else ""))
        shares = {phase: max(1, round(share * scale)) for phase, share in SHARES[name].items()}
        moments = choose(moments_of(operations, launcher.data), shares)
        print("%-13s %4d file operations traced, %2d kills chosen" % (
            name, len(operations), len(moments)))
        plan += [(name, snapshot, latest, command, moment) for moment in moments]
    return plan, order_failures


def kill_once(launcher, releases, other_record, name, snapshot, latest, command, moment):
    """Runs the command from its starting point, kills it at the moment, and judges the fresh
    start and the install after it. Returns the outcome and the copy the fresh start showed."""
    _, kind, path, count, when = moment
    releases.publish(PRODUCT, latest)
    restore(snapshot, launcher.data)
    status, output = launcher.run(command, PRODUCT, {
        "VELMORA_KILL_KIND": kind, "VELMORA_KILL_PATH": path,
        "VELMORA_KILL_AT": str(count), "VELMORA_KILL_WHEN": when})
    outcome = Outcome()
    outcome.killed = status == -9
    if not outcome.killed:
        outcome.notes.append("not killed: %r (exit status %d)" % (output[-200:], status))
    installed = judge_start(launcher, releases, other_record, outcome)
    if not installed and name in ("reinstall", "update"):
        outcome.install_lost = True
        outcome.notes.append("the installed copy is no longer shown")
    recover(launcher, releases, latest, other_record, outcome)
    if outcome.leftovers:
        outcome.notes.append("left after a fresh start: " + ", ".join(outcome.leftovers[:2]))
    return outcome, installed


def run_lane(launcher, releases, work, kills, started):
    snapshots, other_record = make_snapshots(launcher, releases, work)
    plan, order_failures = plan_kills(launcher, releases, work, snapshots, kills)
    totals = {"kills": 0, "recoveries": 0, "records lost": 0, "incomplete shown": 0,
              "installs lost": 0, "leftovers": 0}
    passed, failed = 0, order_failures
    for number, (name, snapshot, latest, command, moment) in enumerate(plan, 1):
        outcome, installed = kill_once(launcher, releases, other_record, name, snapshot, latest,
                                       command, moment)
        totals["kills"] += outcome.killed
        totals["recoveries"] += outcome.recovered
        totals["records lost"] += outcome.records_lost
        totals["incomplete shown"] += outcome.incomplete_shown
        totals["installs lost"] += outcome.install_lost
        totals["leftovers"] += bool(outcome.leftovers)
        passed += outcome.passed()
        failed += not outcome.passed()
        phase, kind, path, count, when = moment
        shown = "%s installed" % installed.get("version") if installed else "not installed"
        notes = "; ".join(outcome.notes)
        print("%s kill %2d %-13s %-8s %s #%d %s %s: %s%s" % (
            "PASS" if outcome.passed() else "FAIL", number, name, phase, kind, count, when,
            os.path.relpath(path, launcher.data), shown, " (" + notes + ")" if notes else ""),
            flush=True)

    print()
    print("figure kills: %d of %d" % (totals["kills"], len(plan)))
    print("figure recoveries: %d" % totals["recoveries"])
    print("figure records lost: %d" % totals["records lost"])
    print("figure incomplete copies shown installed: %d" % totals["incomplete shown"])
    print("figure installed copies no longer shown after a cut reinstall or update: %d"
          % totals["installs lost"])
    print("figure kills whose leftovers a fresh start did not clear: %d" % totals["leftovers"])
    print("figure seconds: %.0f" % (time.monotonic() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
