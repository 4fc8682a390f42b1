#!/usr/bin/env python3
"""Times the metafile player against libwmf's wmf2gd on one Windows metafile of 20,000 filled polygons and 200
lines of text, both drawing it at 2000 x 2000 pixels: interleaved rounds (ours, wmf2gd, ours, ...), each a whole
process pinned to one core, and the medians. wmf2gd's figure includes writing its PNG file; ours is also given as
the playback alone, timed inside the process.

Usage: bench-compare-metafile.py BENCH_METAFILE WORK_FOLDER ROUNDS [CORE]
"""
import os
import statistics
import subprocess
import sys
import time

bench, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
core = sys.argv[4] if len(sys.argv) > 4 else "7"
wmf = os.path.join(work, "polygons.wmf")
subprocess.run([bench, "--write-wmf=" + wmf], check=True)
pin = ["taskset", "-c", core]
ours_cmd = pin + [bench, "--play=" + wmf]
theirs_cmd = pin + ["wmf2gd", "-t", "png", "--maxwidth=2000", "--maxheight=2000", "--maxsize",
                    "-o", os.path.join(work, "wmf2gd.png"), wmf]


def wall(cmd):
    start = time.perf_counter()
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return time.perf_counter() - start, out


ours, inside, theirs = [], [], []
wall(ours_cmd)  # one of each first, so that both find their files and libraries in the cache
wall(theirs_cmd)
for _ in range(rounds):
    t, out = wall(ours_cmd)
    ours.append(t)
    inside.append(float(out.strip()))
    theirs.append(wall(theirs_cmd)[0])
load = open("/proc/loadavg").read().split()[:3]
o, i, w = statistics.median(ours), statistics.median(inside), statistics.median(theirs)
print(f"Metafile, 20,000 polygons and 200 text lines at 2000 x 2000, {rounds} interleaved rounds on core {core}")
print(f"  load average: {' '.join(load)}")
print(f"  ours, whole process:   {o * 1000:8.1f} ms (playback alone {i * 1000:8.1f} ms)")
print(f"  wmf2gd, whole command: {w * 1000:8.1f} ms (with its PNG file)")
print(f"  ours takes {o / w:5.2f} x wmf2gd's time (goal: at most 1.5 x)")
