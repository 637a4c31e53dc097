#!/usr/bin/env python3
"""Downloads and verifies a 1 GiB package from the local bucket three ways and prints a table:
our download_package, `curl -s URL | sha256sum`, and `curl -s -o FILE URL && sha256sum FILE`.
Throughput in MiB/s, the ratio to the curl pipe, and the peak resident memory of each.

  download_bench.py BENCH_DOWNLOAD_EXE WORK_FOLDER [--size-mib N]

The package is generated under WORK_FOLDER on first use (never committed)."""

import argparse
import hashlib
import os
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
    parser.add_argument("--rounds", type=int, default=3,
                        help="runs of each way, interleaved; the fastest counts (the machine is shared)")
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

    def ours():
        if os.path.exists(downloads):
            for entry in os.listdir(downloads):
                os.remove(os.path.join(downloads, entry))
        return run([[args.exe, url, str(size), digest, downloads]], env)[:2]

    def pipe():
        seconds, peak, output = run([curl, ["sha256sum"]], env)
        assert output.split()[0] == digest, "curl pipe digest differs"
        return seconds, peak

    def save_then_hash():
        first_seconds, first_peak, _ = run([curl + ["-o", saved]], env)
        second_seconds, second_peak, output = run([["sha256sum", saved]], env)
        assert output.split()[0] == digest, "saved file digest differs"
        os.remove(saved)
        return first_seconds + second_seconds, max(first_peak, second_peak)

    ways = [("download_package", ours), ("curl | sha256sum", pipe),
            ("curl -o && sha256sum", save_then_hash)]
    best = {name: None for name, _ in ways}
    for _ in range(args.rounds):
        for name, way in ways:
            run.cpu = 0.0
            seconds, peak = way()
            if best[name] is None or seconds < best[name][0]:
                best[name] = (seconds, peak, run.cpu)
    rows = [(name,) + best[name] for name, _ in ways]

    bucket.stdin.close()
    bucket.wait()

    pipe = size / rows[1][1]
    print("%d MiB package from the local bucket (TLS 1.2 through the CONNECT proxy), "
          "fastest of %d runs each" % (args.size_mib, args.rounds))
    print("%-24s %9s %9s %14s %14s %12s" % ("", "seconds", "MiB/s", "ratio to pipe", "peak RSS MiB",
                                           "CPU seconds"))
    for name, seconds, peak, cpu_seconds in rows:
        rate = size / seconds
        print("%-24s %9.2f %9.1f %14.2f %14.1f %12.2f" % (name, seconds, rate / (1 << 20), rate / pipe,
                                                      peak, cpu_seconds))
    print("(peak RSS of a pipeline is the sum of its processes; CPU seconds exclude the bucket)")


if __name__ == "__main__":
    main()
