#!/usr/bin/env python3
"""Bilinear and bicubic resampling, ours beside libvips and Pillow, in interleaved rounds on one machine.

Rows: 6000 x 4000 -> 1500 x 1000 and 1500 x 1000 -> 6000 x 4000, bicubic and bilinear, on one thread and on
all threads. Each round times every row of every contender once, so load from other work on the machine falls
on all of them alike; the table shows the median of the rounds.

- ours: bench_resample's own timing of the operation (picture in memory, destination allocated beforehand).
- vips: `vips reduce` (down) and `vips resize` (up) with the cubic or linear kernel, VIPS_CONCURRENCY=1 for one
  thread: the time vips itself reports for computing the picture (--vips-progress), less the same for the
  nearest kernel, which reads and writes the same pictures. What is left is the resampling (a little less than
  it, since the nearest kernel has a cost of its own).
- Pillow: Image.resize with BICUBIC or BILINEAR on a picture in memory; Pillow resizes on one thread only, so
  its figure stands in both tables.

Usage: bench-compare-area.py BENCH_RESAMPLE WORKDIR [ROUNDS]. Needs the `vips` command and Pillow.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import time

from PIL import Image

BENCH, WORK = sys.argv[1], sys.argv[2]
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 5
ROWS = [("bicubic", True), ("bicubic", False), ("bilinear", True), ("bilinear", False)]
FILTER = {"bicubic": 11, "bilinear": 10}  # TResampleFilter values of rfBicubic and rfBilinear
PIL_FILTER = {"bicubic": Image.BICUBIC, "bilinear": Image.BILINEAR}
VIPS_KERNEL = {"bicubic": "cubic", "bilinear": "linear"}


def make_inputs():
    big = Image.frombytes("RGB", (6000, 4000), os.urandom(6000 * 4000 * 3))
    small = Image.frombytes("RGB", (1500, 1000), os.urandom(1500 * 1000 * 3))
    for name, picture in (("large", big), ("small", small)):
        picture.save(f"{WORK}/{name}.ppm")
        subprocess.run(["vips", "copy", f"{WORK}/{name}.ppm", f"{WORK}/{name}.v"], check=True)
    return big, small


def ours_round():
    """Seconds per row and thread setting, one measurement each."""
    out = subprocess.run([BENCH, "--benchmark_filter=filter:1[01]/", "--benchmark_format=json",
                          "--benchmark_min_time=0.3"], check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        name = b["run_name"]
        kind = "bicubic" if "filter:11/" in name else "bilinear"
        threads = 1 if "threads:1/" in name else 0
        times[(kind, "w:6000/" in name, threads)] = b["real_time"] / 1000.0
    return times


def vips_seconds(command, threads):
    """The time vips reports for computing the output picture (--vips-progress): no start-up, no library load."""
    env = dict(os.environ)
    if threads == 1:
        env["VIPS_CONCURRENCY"] = "1"
    else:
        env.pop("VIPS_CONCURRENCY", None)
    run = subprocess.run(command[:1] + ["--vips-progress"] + command[1:], check=True, env=env,
                         capture_output=True, text=True)
    found = re.findall(r"done in ([0-9.]+)s", run.stdout + run.stderr)
    if not found:
        sys.exit(f"no time in the output of {' '.join(command)}")
    return float(found[-1])


def vips_command(down, kernel):
    if down:
        return ["vips", "reduce", f"{WORK}/large.v", f"{WORK}/out.v", "4", "4", "--kernel", kernel]
    return ["vips", "resize", f"{WORK}/small.v", f"{WORK}/out.v", "4", "--kernel", kernel]


def vips_round():
    times = {}
    for threads in (1, 0):
        for down in (True, False):
            base = vips_seconds(vips_command(down, "nearest"), threads)
            for kind in ("bicubic", "bilinear"):
                times[(kind, down, threads)] = vips_seconds(vips_command(down, VIPS_KERNEL[kind]), threads) - base
    return times


def pillow_round(big, small):
    times = {}
    for kind, down in ROWS:
        picture, size = (big, (1500, 1000)) if down else (small, (6000, 4000))
        start = time.perf_counter()
        picture.resize(size, PIL_FILTER[kind])
        times[(kind, down, 1)] = times[(kind, down, 0)] = time.perf_counter() - start
    return times


def main():
    big, small = make_inputs()
    vips_seconds(vips_command(True, "nearest"), 1)  # the first run pays for loading the library
    rounds = {"ours": [], "vips": [], "Pillow": []}
    for r in range(ROUNDS):
        print(f"round {r + 1} of {ROUNDS}", file=sys.stderr)
        rounds["ours"].append(ours_round())
        rounds["vips"].append(vips_round())
        rounds["Pillow"].append(pillow_round(big, small))
    median = {who: {key: statistics.median(t[key] for t in ts) for key in ts[0]} for who, ts in rounds.items()}
    print(f"Bilinear and bicubic, medians of {ROUNDS} interleaved rounds, ms")
    for threads, label in ((1, "one thread"), (0, "all threads")):
        print(f"| {label} | ours | vips | Pillow | ours / faster peer |")
        print("|---|---|---|---|---|")
        for kind, down in ROWS:
            key = (kind, down, threads)
            size = "6000 x 4000 -> 1500 x 1000" if down else "1500 x 1000 -> 6000 x 4000"
            ours, vips, pillow = (median[who][key] * 1000 for who in ("ours", "vips", "Pillow"))
            print(f"| {kind} {size} | {ours:.1f} | {vips:.1f} | {pillow:.1f} | {ours / min(vips, pillow):.2f} |")
        print()


main()
