#!/usr/bin/env python3
"""Downloads and verifies a 1 GiB package from the local bucket several ways and prints a table:
our download_package, `curl -s URL | openssl dgst -sha256`, `curl -s URL | sha256sum`,
`curl -s -o FILE URL && sha256sum FILE`, and the transfer alone (`curl -s -o /dev/null URL`,
the ceiling any verified download stays under).

The ways run in turns, round after round, so a busy machine slows each of them alike. Each round
pairs ours with every other way: the table gives the median of those per-round time ratios and
their spread (lowest to highest), then median seconds, MiB/s, peak resident memory and
processor time of each way. Never the fastest of N: one lucky run says nothing about the rest.

  download_bench.py BENCH_DOWNLOAD_EXE WORK_FOLDER [--size-mib N] [--rounds N] [--before EXE]

--before adds another build's bench_download (say, of the commit before a change) as one more
way, so a change is measured against its own past in the same rounds.

The package is generated under WORK_FOLDER on first use (never committed)."""

import argparse
import hashlib
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUCKET = os.path.join(HERE, "..", "tools", "bucket", "bucket.py")
HOST = "releases.velmora.example"


def make_package(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = hashlib.sha256(b"velmora").digest() * (1 << 15)  # 1 MiB of fixed noise
    with open(path + ".tmp", "wb") as out:
        for index in range(size // len(block)):
            out.write(index.to_bytes(8, "little") + block[8:])
    os.rename(path + ".tmp", path)


def run(commands, env):
    """Runs the processes of one pipeline; returns (seconds, peak RSS in MiB summed, outputs).
    Adds the processes' processor time to run.cpu."""
    start = time.monotonic()
    processes = []
    previous = None
    for command in commands:
        process = subprocess.Popen(command, env=env, stdin=previous.stdout if previous else None,
                                   stdout=subprocess.PIPE)
        if previous:
            previous.stdout.close()
        processes.append(process)
        previous = process
    output = processes[-1].stdout.read()
    peak = 0
    for process in processes:
        _, status, usage = os.wait4(process.pid, 0)
        if status != 0:
            sys.exit("failed: %s" % " ".join(commands[processes.index(process)]))
        peak += usage.ru_maxrss / 1024
        run.cpu += usage.ru_utime + usage.ru_stime
    return time.monotonic() - start, peak, output.decode()


run.cpu = 0.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("work")
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--rounds", type=int, default=5,
                        help="rounds; each runs every way once, in turns (the machine is shared)")
    parser.add_argument("--before", help="another build's bench_download, run as one more way")
    args = parser.parse_args()

    root = os.path.join(args.work, "root")
    os.makedirs(os.path.join(root, "bench"), exist_ok=True)
    package = os.path.join(root, "bench", "Package.zip")
    size = args.size_mib << 20
    make_package(package, size)
    digest = subprocess.run(["sha256sum", package], check=True, capture_output=True,
                            text=True).stdout.split()[0]

    bucket = subprocess.Popen([sys.executable, BUCKET, "--root", root, "--state",
                               os.path.join(args.work, "state")],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    first = bucket.stdout.readline().split()
    port, ca_file = first[2].split(":")[1], first[4]
    env = dict(os.environ, HTTPS_PROXY="http://127.0.0.1:" + port, SSL_CERT_FILE=ca_file)
    url = "https://%s/bench/Package.zip" % HOST
    curl = ["curl", "-s", "--fail", "--proxy", env["HTTPS_PROXY"], "--cacert", ca_file, url]
    downloads = os.path.join(args.work, "downloads")
    saved = os.path.join(args.work, "curl-Package.zip")

    def download_with(exe):
        def way():
            if os.path.exists(downloads):
                for entry in os.listdir(downloads):
                    os.remove(os.path.join(downloads, entry))
            return run([[exe, url, str(size), digest, downloads]], env)[:2]
        return way

    def pipe_to(hasher):
        def way():
            seconds, peak, output = run([curl, hasher], env)
            assert digest in output.split(), "curl pipe digest differs: %s" % output
            return seconds, peak
        return way

    def transfer_only():
        return run([curl + ["-o", os.devnull]], env)[:2]

    def save_then_hash():
        first_seconds, first_peak, _ = run([curl + ["-o", saved]], env)
        second_seconds, second_peak, output = run([["sha256sum", saved]], env)
        assert output.split()[0] == digest, "saved file digest differs"
        os.remove(saved)
        return first_seconds + second_seconds, max(first_peak, second_peak)

    ways = [("download_package", download_with(args.exe)),
            ("curl | openssl dgst -sha256", pipe_to(["openssl", "dgst", "-sha256", "-r"])),
            ("curl | sha256sum", pipe_to(["sha256sum"])),
            ("curl -o && sha256sum", save_then_hash),
            ("curl -o /dev/null (ceiling)", transfer_only)]
    if args.before:
        ways.append(("download_package (before)", download_with(args.before)))
    measured = {name: [] for name, _ in ways}  # (seconds, peak, cpu) per round
    for round_index in range(args.rounds):
        # Each round starts with a different way, so none always runs first or last.
        turn = ways[round_index % len(ways):] + ways[:round_index % len(ways)]
        for name, way in turn:
            run.cpu = 0.0
            seconds, peak = way()
            measured[name].append((seconds, peak, run.cpu))

    bucket.stdin.close()
    bucket.wait()

    ours_name = ways[0][0]
    print("%d MiB package from the local bucket (TLS 1.2 through the CONNECT proxy), "
          "%d rounds, ways in turns" % (args.size_mib, args.rounds))
    print("ours/way: our time over the way's time in the same round, median [lowest-highest]")
    print("%-28s %18s %9s %9s %13s %12s" % ("", "ours/way", "seconds", "MiB/s", "peak RSS MiB",
                                            "CPU seconds"))
    for name, _ in ways:
        runs = measured[name]
        seconds = statistics.median(sample[0] for sample in runs)
        ratios = [mine[0] / theirs[0] for mine, theirs in zip(measured[ours_name], runs)]
        paired = "%.2f [%.2f-%.2f]" % (statistics.median(ratios), min(ratios), max(ratios))
        print("%-28s %18s %9.2f %9.1f %13.1f %12.2f" % (
            name, "" if name == ours_name else paired, seconds, size / seconds / (1 << 20),
            statistics.median(sample[1] for sample in runs),
            statistics.median(sample[2] for sample in runs)))
    print("(medians; peak RSS of a pipeline is the sum of its processes; CPU seconds exclude the "
          "bucket; ours/way below 1 means ours is faster)")


if __name__ == "__main__":
    main()
