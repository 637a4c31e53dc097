#!/usr/bin/env python3
"""Start-up as a user sees it: the release launcher beside the floor (the same window host showing
a one-line page on the same background), each started N times in turns under the current X
display, watched by frame_probe. Prints the median and spread of each moment, in milliseconds
from the launch, and the launcher-to-floor ratio of the medians.

  startup_bench.py BUILD_FOLDER [--runs N] [--seconds S] [--cold] [--bucket ADDRESS CA_FILE]
                   [--before PROGRAM]

Run under Xvfb and a private session bus (bench/run startup does both). Each launch gets a fresh
data folder. With --bucket the launcher reaches the release host through the local bucket's
proxy at ADDRESS, trusting CA_FILE (bench/run serves the demo's sample releases there), so its
cards end in real statuses; without it there is no network (the release host does not resolve).
--before adds another build of the launcher, run in the same turns, for before-and-after figures. Each program keeps its own cache
folder from launch to launch, as a returning user's does (the shader cache of software GL is most
of the difference); --cold gives every launch a fresh one, like a new user's very first start.
The first launch of each program warms the disk and the cache and is not counted.

Besides the wall clock, which on a shared machine says as much about the neighbours as about the
program, it prints the processor time the program's processes had used by the settled picture."""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import tempfile

MOMENTS = [
    ("mapped_ms", "window mapped"),
    ("first_frame_ms", "first frame that is not the desktop"),
    ("content_ms", "first frame with content"),
    ("settled_ms", "library painted (settled picture)"),
    ("settled_cpu_ms", "processor time to the settled picture"),
    ("still_ms", "all statuses final (picture still)"),
]


def launch(probe, program, seconds, cache, network):
    home = tempfile.mkdtemp(prefix="velmora-startup-")
    env = dict(os.environ)
    for name in ("LOCALAPPDATA", "HTTPS_PROXY", "HTTP_PROXY", "ALL_PROXY"):
        env.pop(name, None)
    env.update(network)
    env.update({"HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_CACHE_HOME": cache or os.path.join(home, "cache"), "NO_AT_BRIDGE": "1"})
    try:
        result = subprocess.run([probe, "--seconds", str(seconds), "--", program], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                check=True)
        return json.loads(result.stdout)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def spread(values):
    if not values:
        return "-", None
    median = statistics.median(values)
    return f"{median:.0f} ({min(values):.0f}-{max(values):.0f})", median


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=60.0)  # the most one launch may take
    parser.add_argument("--cold", action="store_true")
    parser.add_argument("--bucket", nargs=2, metavar=("ADDRESS", "CA_FILE"))
    parser.add_argument("--before", metavar="PROGRAM")
    args = parser.parse_args()
    network = {}
    if args.bucket:
        network = {"HTTPS_PROXY": f"http://{args.bucket[0]}", "SSL_CERT_FILE": args.bucket[1]}
    probe = os.path.join(args.build, "tools", "frame_probe", "frame_probe")
    programs = {"launcher": os.path.join(args.build, "src", "velmora-launcher"),
                "floor": os.path.join(args.build, "bench", "bench_startup_floor")}
    if args.before:
        programs["before"] = args.before
    results = {name: [] for name in programs}
    caches = tempfile.mkdtemp(prefix="velmora-startup-caches-")
    cache_of = {name: None if args.cold else os.path.join(caches, name) for name in programs}
    for name, program in programs.items():
        launch(probe, program, args.seconds, cache_of[name], network)  # warm-up, not counted
    for run in range(args.runs):
        for name, program in programs.items():
            result = launch(probe, program, args.seconds, cache_of[name], network)
            results[name].append(result)
            print(f"run {run + 1} {name}: " + ", ".join(
                f"{key} {result[key]}" for key, _ in MOMENTS))

    shutil.rmtree(caches, ignore_errors=True)
    kind = "fresh caches" if args.cold else "caches kept between launches"
    where = "releases from the local bucket" if args.bucket else "no network"
    print(f"start-up, {args.runs} launches each under Xvfb, {kind}, {where}, median (min-max) ms "
          f"from launch; load average {os.getloadavg()[0]:.1f}")
    names = list(programs)
    print(f"{'moment':<38}" + "".join(f"{name:>22}" for name in names) + f"{'ratio':>8}" +
          (f"{'before':>8}" if args.before else ""))
    for key, label in MOMENTS:
        cells, medians = [], {}
        for name in names:
            text, median = spread([r[key] for r in results[name] if r[key] is not None])
            missing = sum(r[key] is None for r in results[name])
            cells.append(text + (f" [{missing} never]" if missing else ""))
            medians[name] = median

        def ratio(name):
            ours, floor = medians[name], medians["floor"]
            return f"{ours / floor:.2f}" if None not in (ours, floor) and floor else "-"
        ratios = f"{ratio('launcher'):>8}" + (f"{ratio('before'):>8}" if args.before else "")
        print(f"{label:<38}" + "".join(f"{cell:>22}" for cell in cells) + ratios)
    for name in programs:
        colours = sorted({c for r in results[name] for c in r["flat_colours"]})
        firsts = sorted({str(r["first_frame"]) for r in results[name]})
        print(f"{name}: first frames {', '.join(firsts)}; flat frames seen "
              f"{', '.join(colours) or 'none'}")


if __name__ == "__main__":
    main()
