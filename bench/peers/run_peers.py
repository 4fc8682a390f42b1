#!/usr/bin/env python3
"""The peer comparison: every row of the table of the library against the fastest general image tools on the same
machine, and the table printed.

    python3 bench/peers/run_peers.py [--build build/release] [--rounds 5] [--rows text,...] [--work folder]
                                     [--cpus 7] [--cpus-threaded 0-5]

Each row runs the library's side and each peer's side in turn, round after round (project, peer, peer, project,
...), each run a process of its own that times the operation alone and writes what it made; the table shows the
medians. The outputs are checked after the rounds, so a fast figure cannot be a skipped operation: the library's
threaded results against its own one-thread result byte for byte, and against the peer's result where the
operation is the same (the check of each row says what it holds and why). The load average is printed before and
after each row and the whole run; the figures mean most on a quiet machine.

The inputs are made once: 24-megapixel pictures (noise over gradients for the filters, a photograph-like picture
for the codecs), a 100-megapixel one for the memory row, and 200 JPEG files of 12 megapixels for the thumbnails.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 6000, 4000  # 24 megapixels
THUMB_FILES, THUMB_WIDTH, THUMB_HEIGHT, THUMB_CELL = 200, 4000, 3000, 100
BIG = 10000  # the memory row's picture is BIG x BIG
HERE = os.path.dirname(os.path.abspath(__file__))
# Pillow comes with the system's Python; another python3 may stand first on the PATH.
SYSTEM_PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable


class Failure(Exception):
    pass


# The cores the runs are held to (taskset lists), from --cpus and --cpus-threaded: key 1 for the runs on one
# thread, "many" for the threaded rows and the thumbnail view. None leaves the run free.
PIN = {1: None, "many": None}


def pinned(command, threads):
    cpus = PIN[1 if threads == 1 else "many"]
    return ["taskset", "-c", cpus] + command if cpus else command


def run(command, env=None, threads=None):
    """Runs a command (held to the cores for Threads when given); its standard output. A failure stops the row,
    not the table."""
    if threads is not None:
        command = pinned(command, threads)
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise Failure("%s: %s" % (" ".join(command), (done.stderr or done.stdout).strip()[-300:]))
    return done.stdout


def seconds_in(output):
    match = re.search(r"^seconds ([0-9.]+)$", output, re.M)
    if not match:
        raise Failure("no time in: " + output[-200:])
    return float(match.group(1))


def one_thread_env(threads=1):
    env = dict(os.environ)
    env["VIPS_CONCURRENCY"] = str(threads)
    env["OMP_NUM_THREADS"] = str(threads)
    return env


# --- the sides: each run() gives one figure (seconds, or MiB for the memory row) and leaves its output in .output --


class Side:
    """A program with bench_peer_ops's command line: <operation> <input> <output> [--threads N]."""

    def __init__(self, name, program, operation, source, output, threads=1):
        self.name, self.program, self.operation = name, program, operation
        self.source, self.output, self.threads = source, output, threads

    def command(self):
        return self.program + [self.operation, self.source, self.output, "--threads", str(self.threads)]

    def run(self):
        return seconds_in(run(self.command(), one_thread_env(self.threads), self.threads))


class PilSide(Side):
    def command(self):
        return [SYSTEM_PYTHON, os.path.join(HERE, "pil_peer_ops.py"), self.operation, self.source, self.output]


class ThumbnailSide(Side):
    """bench_peer_thumbnails over a folder; it keeps the count of loaded cells the last run printed."""

    def __init__(self, program, folder, output):
        super().__init__("project", [program], None, folder, output)
        self.loaded = None

    def command(self):
        return self.program + [self.source, self.output]

    def run(self):
        printed = run(self.command(), threads="many")
        self.loaded = re.search(r"loaded (\d+) of (\d+)", printed)
        return seconds_in(printed)


class ProcessSide:
    """A whole process, timed from outside: the tools with no library call to time (tiffcp, vipsthumbnail)."""

    def __init__(self, name, command, output, env=None, threads=1):
        self.name, self.cmd, self.output, self.env, self.threads = name, command, output, env, threads

    def run(self):
        start = time.perf_counter()
        run(self.cmd, self.env, self.threads)
        return time.perf_counter() - start


class TjbenchSide:
    """libjpeg-turbo's tjbench: one timed iteration without warm-up, in memory, its own figure (megapixels a
    second) turned into seconds. It writes its output beside its input."""

    def __init__(self, name, arguments, pixels, output):
        self.name, self.arguments, self.pixels, self.output = name, arguments, pixels, output

    def run(self):
        out = run(["tjbench"] + self.arguments + ["-benchtime", "0.001", "-warmup", "0", "-quiet"], threads=1)
        figures = [line.split() for line in out.splitlines() if re.match(r"^\w+\s+\(", line)]
        # The line ends with compression speed, ratio and decompression speed (N/A where not run).
        speed = figures[-1][-3 if "-componly" in self.arguments else -1] if figures else "N/A"
        if not re.match(r"^[0-9.]+$", speed):
            raise Failure("tjbench printed no speed: " + out[-200:])
        return self.pixels / (float(speed) * 1e6)


class GmicSide:
    """G'MIC timing its own median between tic and toc (milliseconds), OpenMP held to the row's threads."""

    def __init__(self, name, source, output, threads=1):
        self.name, self.source, self.output, self.threads = name, source, output, threads

    def run(self):
        done = subprocess.run(pinned(["gmic", self.source, "tic", "median", "5", "toc", "o", self.output],
                                     self.threads),
                              capture_output=True, text=True, env=one_thread_env(self.threads))
        match = re.search(r"Elapsed time: ([0-9.]+) s", done.stdout + done.stderr)
        if done.returncode != 0 or not match:
            raise Failure("gmic: " + (done.stderr or done.stdout)[-300:])
        return float(match.group(1))


class PeakMemorySide:
    """The maximum resident size, in MiB, of a process that does only the operation (it reads its input, then
    works); the same command line as Side."""

    def __init__(self, side):
        self.side = side
        self.name, self.output = side.name, side.output

    def run(self):
        with open(os.devnull, "w") as null:
            process = subprocess.Popen(pinned(self.side.command(), self.side.threads), stdout=null,
                                       stderr=subprocess.PIPE,
                                       env=one_thread_env(self.side.threads))
            _, status, usage = os.wait4(process.pid, 0)
            process.returncode = os.waitstatus_to_exitcode(status)
        if process.returncode != 0:
            raise Failure("%s failed: %s" % (self.name, process.stderr.read().decode()[-300:]))
        process.stderr.close()
        return usage.ru_maxrss / 1024.0


# --- the checks: each gives (passed, what it saw) ----------------------------------------------------------------


class Checker:
    def __init__(self, tools, work):
        self.tools, self.work = tools, work

    def compare(self, a, b):
        """How far picture b lies from picture a (bench_peer_ops compare)."""
        out = run([self.tools.qm_ops, "compare", a, b])
        m = re.match(r"size (\d+)x(\d+) (\d+)x(\d+) max (\d+) psnr ([0-9.]+) above (\d+) below (\d+)", out)
        if not m:
            raise Failure("compare printed: " + out)
        v = [int(x) for x in m.groups()[:5]] + [float(m.group(6)), int(m.group(7)), int(m.group(8))]
        return {"size_a": (v[0], v[1]), "size_b": (v[2], v[3]), "max": v[4], "psnr": v[5], "above": v[6],
                "below": v[7]}

    def flatness(self, picture):
        """The largest gap between the grey histogram's cumulative share and the even one."""
        return float(run([self.tools.qm_ops, "flatness", picture]).split()[1])

    def decoded(self, encoded):
        """A file decoded by vips into PNM, as an independent reader of what a writer wrote."""
        target = encoded + ".check.ppm"
        run(["vips", "copy", encoded, target])
        return target

    def identical(self, a, b, what):
        c = self.compare(a, b)
        same = c["size_a"] == c["size_b"] and c["max"] == 0
        return same, "%s: %s" % (what, "identical" if same else "max diff %d, sizes %s %s" % (
            c["max"], c["size_a"], c["size_b"]))

    def within(self, a, b, most, what):
        c = self.compare(a, b)
        passed = c["size_a"] == c["size_b"] and c["max"] <= most
        return passed, "%s: max diff %d (<= %d), PSNR %.1f dB" % (what, c["max"], most, c["psnr"])

    def near(self, a, b, least_psnr, what):
        c = self.compare(a, b)
        sized = all(abs(x - y) <= 2 for x, y in zip(c["size_a"], c["size_b"]))
        return sized and c["psnr"] >= least_psnr, "%s: PSNR %.1f dB (>= %g), max diff %d%s" % (
            what, c["psnr"], least_psnr, c["max"], "" if sized else ", sizes %s %s" % (c["size_a"], c["size_b"]))

    def nearer_than_input(self, source, ours, peer, what):
        """A different rule for the same aim: our result lies nearer the peer's than the untouched input does."""
        c = self.compare(ours, peer)
        base = self.compare(source, peer)
        return c["psnr"] > base["psnr"], "%s: PSNR %.1f dB, the input %.1f dB" % (what, c["psnr"], base["psnr"])


# --- the rows --------------------------------------------------------------------------------------------------


class Row:
    def __init__(self, name, goal, project, peers, check, unit="s", slow=False, note=""):
        self.name, self.goal, self.project, self.peers = name, goal, project, peers
        self.check, self.unit, self.slow, self.note = check, unit, slow, note


class Tools:
    def __init__(self, build):
        bench = os.path.join(build, "bench")
        self.qm_ops = os.path.join(bench, "bench_peer_ops")
        self.qm_thumbnails = os.path.join(bench, "bench_peer_thumbnails")
        self.vips_ops = os.path.join(bench, "vips_peer_ops")
        for program in (self.qm_ops,):
            if not os.access(program, os.X_OK):
                sys.exit("%s is missing: build the release preset first (make bench-peers does)" % program)
        self.has = {
            "vips_ops": os.access(self.vips_ops, os.X_OK),
            "thumbnails": os.access(self.qm_thumbnails, os.X_OK),
            "pillow": subprocess.run([SYSTEM_PYTHON, "-c", "import PIL"], capture_output=True).returncode == 0,
        }
        for tool in ("vips", "vipsthumbnail", "tjbench", "tiffcp", "gmic", "cjpeg"):
            self.has[tool] = shutil.which(tool) is not None
        self.missing = [name for name, there in self.has.items() if not there]


def make_inputs(tools, work):
    """The pictures every side reads, made once; their names."""
    files = {
        "noise": os.path.join(work, "noise.ppm"),
        "photo": os.path.join(work, "photo.ppm"),
        "big": os.path.join(work, "big.ppm"),
    }
    run([tools.qm_ops, "make-input", "noise", str(WIDTH), str(HEIGHT), files["noise"]])
    run([tools.qm_ops, "make-input", "photo", str(WIDTH), str(HEIGHT), files["photo"]])
    run([tools.qm_ops, "make-input", "noise", str(BIG), str(BIG), files["big"]])
    files["none.tif"] = os.path.join(work, "none.tif")
    files["lzw.tif"] = os.path.join(work, "lzw.tif")
    files["jpeg"] = os.path.join(work, "photo.jpg")
    if tools.has["vips"]:
        run(["vips", "tiffsave", files["photo"], files["none.tif"], "--compression", "none"])
    if tools.has["tiffcp"] and tools.has["vips"]:
        run(["tiffcp", "-c", "lzw:2", files["none.tif"], files["lzw.tif"]])
    if tools.has["cjpeg"]:
        run(["cjpeg", "-quality", "80", "-outfile", files["jpeg"], files["photo"]])
        thumbs = os.path.join(work, "thumbnails")
        os.makedirs(os.path.join(thumbs, "vips"), exist_ok=True)
        small = os.path.join(work, "thumbnail-source.ppm")
        run([tools.qm_ops, "make-input", "photo", str(THUMB_WIDTH), str(THUMB_HEIGHT), small])
        first = os.path.join(thumbs, "p000.jpg")
        run(["cjpeg", "-quality", "85", "-outfile", first, small])
        for i in range(1, THUMB_FILES):
            shutil.copyfile(first, os.path.join(thumbs, "p%03d.jpg" % i))
        os.remove(small)
        files["thumbnails"] = thumbs
    return files


def linked(source, name):
    """Name, a link to Source: tjbench writes its output beside its input, under the input's name."""
    if not os.path.exists(name):
        os.symlink(source, name)
    return name


def make_rows(tools, files, work):
    """Every row of the table: the library's side, the peers' sides, the check."""
    check = Checker(tools, work)
    qm = [tools.qm_ops]
    vips = [tools.vips_ops]
    out = lambda name: os.path.join(work, name)
    rows = []
    have = tools.has

    # Thumbnails: the view with one loader against vipsthumbnail over the same files in one process of one thread.
    if have["thumbnails"] and "thumbnails" in files:
        folder = files["thumbnails"]
        ours = ThumbnailSide(tools.qm_thumbnails, folder, out("qm_thumbnail.ppm"))
        peers = []
        if have["vipsthumbnail"]:
            names = sorted(f for f in os.listdir(folder) if f.endswith(".jpg"))
            peers.append(ProcessSide("vipsthumbnail", ["vipsthumbnail", "-s", "%dx%d" % (THUMB_CELL, THUMB_CELL),
                                                       "-o", os.path.join(folder, "vips", "%s.ppm")]
                                     + [os.path.join(folder, n) for n in names],
                                     os.path.join(folder, "vips", "p000.ppm"), one_thread_env(), "many"))

        def thumbnails_check(ours=ours, peers=peers):
            loaded = ours.loaded
            complete = loaded and loaded.group(1) == loaded.group(2) == str(THUMB_FILES)
            seen = "loaded %s of %s" % loaded.groups() if loaded else "no count"
            if not peers:
                return complete, seen
            passed, said = check.near(ours.output, peers[0].output, 25, "first thumbnail vs vipsthumbnail's")
            return complete and passed, seen + "; " + said

        rows.append(Row("thumbnails of 200 JPEGs (12 Mpx), one loader", 0.8, ours, peers, thumbnails_check,
                        slow=True, note="wall clock from handing the view the files to the last cell filled; "
                        "vipsthumbnail timed as a whole process (one process for all 200 files, one thread), "
                        "its start and file writes included"))

    # TIFF writes: tiffcp from the uncompressed file, libvips's tiffsave into memory.
    # The same predictor and level on every side: the writer differences LZW pages only, deflate at level 6.
    for kind, name, tiffcp_code in (("none", "uncompressed", "none"), ("deflate", "deflate", "zip:p6"),
                                    ("lzw", "LZW + predictor", "lzw:2")):
        op = "tiff-write-" + kind
        ours = Side("project", qm, op, files["photo"], out("qm_%s.tif" % op))
        peers = []
        if have["tiffcp"] and have["vips"]:
            peers.append(ProcessSide("tiffcp", ["tiffcp", "-c", tiffcp_code, files["none.tif"],
                                                out("tiffcp_%s.tif" % op)], out("tiffcp_%s.tif" % op)))
        if have["vips_ops"]:
            peers.append(Side("vips", vips, op, files["photo"], out("vips_%s.tif" % op)))

        def tiff_write_check(ours=ours, peers=peers):
            passed, said = check.identical(files["photo"], check.decoded(ours.output), "read back by vips")
            sizes = ", ".join("%s %.2f" % (p.name, os.path.getsize(ours.output) / os.path.getsize(p.output))
                              for p in peers)
            return passed, said + ("; file size vs " + sizes if sizes else "") + "; " + tiff_layout(ours.output)

        vips_settings = {"none": "uncompressed", "deflate": "deflate level 6 (the project's default level) "
                         "without a predictor, as the project's writer", "lzw": "LZW with the horizontal predictor"}[kind]
        rows.append(Row("TIFF write, %s" % name, 1.0, ours, peers, tiff_write_check,
                        note="tiffcp -c %s timed as a whole process (reads the uncompressed file, writes a file); "
                        "vips tiffsave_buffer %s, into memory; %s" % (tiffcp_code, vips_settings, SAVE_NOTE)))

    # JPEG encode and decode: tjbench (one iteration, no warm-up), libvips, Pillow; all on libjpeg-turbo.
    pixels = WIDTH * HEIGHT
    ours = Side("project", qm, "jpeg-encode", files["photo"], out("qm_encode.jpg"))
    peers = []
    if have["tjbench"]:
        # TurboJPEG takes its fast DCT below quality 96 unless told otherwise; the library writes with the accurate one.
        peers.append(TjbenchSide("tjbench", [linked(files["photo"], out("tj_photo.ppm")), "80", "-subsamp", "420",
                                             "-accuratedct", "-componly"], pixels, out("tj_photo_420_Q80.jpg")))
    if have["vips_ops"]:
        peers.append(Side("vips", vips, "jpeg-encode", files["photo"], out("vips_encode.jpg")))
    if have["pillow"]:
        peers.append(PilSide("Pillow", None, "jpeg-encode", files["photo"], out("pil_encode.jpg")))

    def encode_check(ours=ours, peers=peers):
        decoded = check.decoded(ours.output)
        mine = check.compare(files["photo"], decoded)["psnr"]
        said = ["decoded PSNR %.2f dB" % mine]
        passed = True
        for p in peers:
            theirs = check.decoded(p.output)
            psnr = check.compare(files["photo"], theirs)["psnr"]
            passed = passed and mine >= psnr - 0.5
            said.append("%s %.2f dB, size ratio %.3f" % (p.name, psnr,
                                                          os.path.getsize(ours.output) / os.path.getsize(p.output)))
            if p.name == "tjbench":  # the same library with the same settings: the same coefficients
                same, text = check.identical(decoded, theirs, "decoded pixels vs tjbench's")
                passed = passed and same
                said.append(text)
        return passed, "; ".join(said) + " (same quality: within 0.5 dB)"

    rows.append(Row("JPEG encode q80", 1.10, ours, peers, encode_check,
                    note="4:2:0, accurate DCT (tjbench with -accuratedct: TurboJPEG takes its fast DCT below "
                    "quality 96 otherwise), standard Huffman tables on every side; "
                    + SAVE_NOTE + "; " + TJBENCH_NOTE))

    # JPEG decode twice: into a picture that already holds one of the size, against tjbench, whose buffer is filled
    # before its timing; and into a new picture, as opening a file does, against the peers that allocate theirs.
    def decode_check(ours):
        return lambda: (check.within(ours.output, check.decoded(files["jpeg"]), 2,
                                     "vs vips's decode (both on libjpeg-turbo)")
                        if have["vips"] else (True, "no vips to check with"))

    ours = Side("project", qm, "jpeg-decode-held", files["jpeg"], out("qm_decode_held.ppm"))
    if have["tjbench"]:
        peers = [TjbenchSide("tjbench", [linked(files["jpeg"], out("tj_photo.jpg"))], pixels, out("tj_photo_full.ppm"))]
        rows.append(Row("JPEG decode", 1.10, ours, peers, decode_check(ours),
                        note="the project opens the file by name and reads it through its file stream into a picture "
                        "that holds one of the same size from an untimed decode before (it keeps its memory); "
                        "tjbench decodes into a buffer it filled before the timing; " + TJBENCH_NOTE))

    ours = Side("project", qm, "jpeg-decode", files["jpeg"], out("qm_decode.ppm"))
    peers = []
    if have["vips_ops"]:
        peers.append(Side("vips", vips, "jpeg-decode", files["jpeg"], out("vips_decode.ppm")))
    if have["pillow"]:
        peers.append(PilSide("Pillow", None, "jpeg-decode", files["jpeg"], out("pil_decode.ppm")))
    rows.append(Row("JPEG decode into a new picture", 1.05, ours, peers, decode_check(ours),
                    note="every side opens the file and decodes into memory it allocates in the timing, whose pages "
                    "the system clears on first touch (a large share of the time on a virtual machine)"))

    if have["vips_ops"] and os.path.exists(files["lzw.tif"]):
        ours = Side("project", qm, "tiff-read", files["lzw.tif"], out("qm_read.ppm"))
        peer = Side("vips", vips, "tiff-read", files["lzw.tif"], out("vips_read.ppm"))
        rows.append(Row("TIFF read, LZW + predictor", 1.0, ours, [peer],
                        lambda ours=ours, peer=peer: check.identical(ours.output, peer.output, "vs vips (lossless)"),
                        note="the file written by tiffcp -c lzw:2; both read it from memory"))

    filter_rows(rows, tools, files, check, out, threads=1)
    filter_rows(rows, tools, files, check, out, threads=6)

    if have["vips_ops"]:
        ours = PeakMemorySide(Side("project", qm, "lanczos3-half", files["big"], out("qm_big_half.ppm")))
        peer = PeakMemorySide(Side("vips", vips, "lanczos3-half", files["big"], out("vips_big_half.ppm")))
        rows.append(Row("peak memory, Lanczos3 halving of 10000x10000", 1.0, ours, [peer],
                        lambda ours=ours, peer=peer: check.near(ours.output, peer.output, 30, "vs vips resize"),
                        unit="MiB", slow=True, note="maximum resident size of a process that reads the picture "
                        "into memory and halves it (vips resize 0.5, kernel lanczos3, output into memory)"))
    return rows


def filter_rows(rows, tools, files, check, out, threads):
    """The filters, resampler and rotation: one thread against vips, Pillow and G'MIC on one thread, or six against
    vips on six."""
    have = tools.has
    noise = files["noise"]
    suffix = "" if threads == 1 else ", %d threads" % threads
    goal = 1.0 if threads == 1 else 0.5
    table = [
        # operation, title, Pillow has it, how the result is checked against vips's
        ("dilate", "dilate 3x3", True, "bound"),
        ("erode", "erode 3x3", True, "bound"),
        ("equalise", "histogram equalisation", True, "flatter"),
        # Half a pixel apart in where they centre the grown canvas, the two rotations of this noise lie 24 dB apart;
        # 0.1 degree off, or a canvas of another size, gives about 3 dB.
        ("rotate30", "rotation by 30 degrees, bilinear", True, 20),
        ("median5", "median 5x5", True, "nearer"),
    ]
    if threads == 1:
        table.append(("fastlinear-quarter", "FastLinear downscale to 1/4", True, 28))
    else:
        table.insert(0, ("blur5", "Gaussian blur, sigma 5", False, 35))
    for op, title, pillow, rule in table:
        ours = Side("project", [tools.qm_ops], op, noise, out("qm_%s_%d.ppm" % (op, threads)), threads)
        peers = []
        if have["vips_ops"]:
            peers.append(Side("vips", [tools.vips_ops], op, noise, out("vips_%s_%d.ppm" % (op, threads)), threads))
        if threads == 1 and pillow and have["pillow"]:
            peers.append(PilSide("Pillow", None, op, noise, out("pil_%s.ppm" % op)))
        if threads == 1 and op == "median5" and have["gmic"]:
            peers.append(GmicSide("G'MIC", noise, out("gmic_%s.ppm" % op)))
        rows.append(Row(title + suffix, goal, ours, peers, make_filter_check(check, tools, ours, peers, rule, noise),
                        note=FILTER_NOTES.get(op, "")))


def make_filter_check(check, tools, ours, peers, rule, noise):
    def filter_check():
        results = []
        if ours.threads != 1:
            single = Side("project", ours.program, ours.operation, noise, ours.output + ".1thread.ppm", 1)
            single.run()
            results.append(check.identical(single.output, ours.output, "vs 1 thread"))
        vips = [p for p in peers if p.name == "vips"]
        if vips:
            peer = vips[0].output
            if rule == "bound":  # the picked neighbour's colour cannot pass vips's per-channel extreme
                c = check.compare(ours.output, peer)
                side = "above" if ours.operation == "dilate" else "below"
                results.append((c[side] == 0, "vs vips: %d samples %s its per-channel %s, PSNR %.1f dB" % (
                    c[side], side, "maximum" if side == "above" else "minimum", c["psnr"])))
            elif rule == "flatter":  # the peers equalise each channel: the grey histogram is what ours flattens
                mine, before = check.flatness(ours.output), check.flatness(noise)
                results.append((mine <= 0.75 * before, "grey histogram's gap from flat %.3f, the input's %.3f "
                                "(at most 3/4 of it), vips's %.3f" % (mine, before, check.flatness(peer))))
            elif rule == "nearer":
                results.append(check.nearer_than_input(noise, ours.output, peer, "vs vips"))
            else:
                results.append(check.near(ours.output, peer, rule, "vs vips"))
        if not results:
            return True, "nothing to check against"
        return all(r[0] for r in results), "; ".join(r[1] for r in results)

    return filter_check


SAVE_NOTE = ("the project writes the file as saving one does, into the new file that is to replace the target; "
             "the commit after it (a sync to disk, then the rename) is left out, as the peers do not sync")
TJBENCH_NOTE = ("tjbench's own figure with -benchtime 0.001 -warmup 0, under which it still runs the operation "
                "twice in one process, into buffers it allocated once")

FILTER_NOTES = {
    "dilate": "the project takes the whole colour of the brightest-grey neighbour; vips morph and Pillow "
              "MaxFilter take each channel's maximum",
    "erode": "the project takes the whole colour of the darkest-grey neighbour; vips morph and Pillow MinFilter "
             "take each channel's minimum",
    "equalise": "the project equalises the grey histogram, each pixel by its 3x3 mean colour; vips hist_equal and "
                "Pillow equalize equalise each channel",
    "rotate30": "canvas grown to hold the turned picture, white corners; vips rotate -30 (clockwise angles) with "
                "the bilinear interpolator",
    "median5": "the project's median picks a colour by the grey ranking with its conditional rule; vips median, "
               "Pillow MedianFilter and G'MIC median rank each channel",
    "fastlinear-quarter": "the project's boxes share their border columns and rows (5x5 at this factor); vips "
                          "shrink 4 and Pillow reduce 4 average 4x4 boxes",
    "blur5": "vips gaussblur sigma 5 with min_ampl 0.001 (its least; the project keeps taps down to about 1e-4 "
             "of the centre)",
}


def tiff_layout(path):
    """What the writer chose that the table's settings depend on: predictor, strips, compression."""
    if not shutil.which("tiffinfo"):
        return ""
    info = subprocess.run(["tiffinfo", path], capture_output=True, text=True).stdout
    found = [m.group(0).strip() for m in re.finditer(r"(Predictor|Rows/Strip|Compression Scheme):[^\n]*", info)]
    if not any(f.startswith("Predictor") for f in found):
        found.append("no predictor")
    return "project file: " + ", ".join(found)


# --- running and printing ----------------------------------------------------------------------------------------


def load():
    return "%.2f %.2f %.2f" % os.getloadavg()


def fmt(value, unit):
    if value is None:
        return "-"
    return "%.1f MiB" % value if unit == "MiB" else "%.3f s" % value


def measure(row, rounds):
    """Interleaved rounds; the medians, the sides run once only, the errors and the check. A median is None for a
    side that failed. A peer that in the first round was more than three times slower than the project and slower
    than another peer is not run again: it is not the fastest peer the ratio needs, and Pillow's rank filters would
    take minutes."""
    sides = [row.project] + row.peers
    figures = {id(s): [] for s in sides}
    errors = {}
    once = []
    for index in range(rounds):
        if index == 1 and row.unit == "s":
            first = {id(s): figures[id(s)][0] for s in sides if figures[id(s)]}
            ours = first.get(id(row.project))
            once = [p for p in row.peers if id(p) in first and ours is not None and first[id(p)] > 3 * ours and
                    any(first[id(q)] < first[id(p)] for q in row.peers if q is not p and id(q) in first)]
        for side in sides:
            if id(side) in errors or side in once:
                continue
            try:
                figures[id(side)].append(side.run())
            except Failure as e:
                errors[id(side)] = str(e)
    medians = {id(s): statistics.median(figures[id(s)]) if figures[id(s)] and id(s) not in errors else None
               for s in sides}
    if medians[id(row.project)] is None:
        return medians, once, errors, (False, "the project's side failed")
    try:
        checked = row.check()
    except Failure as e:
        checked = (False, "the check could not run: " + str(e))
    return medians, once, errors, checked


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--rows", default="", help="comma-separated parts of row names to run (default: all)")
    parser.add_argument("--work", default="", help="folder for inputs and outputs (default: a temporary one)")
    parser.add_argument("--cpus", default=None, help="taskset core list for the one-thread runs, e.g. 7")
    parser.add_argument("--cpus-threaded", default=None,
                        help="taskset core list for the threaded rows and the thumbnail view, e.g. 0-5")
    args = parser.parse_args()
    PIN[1], PIN["many"] = args.cpus, args.cpus_threaded

    tools = Tools(args.build)
    work = args.work or tempfile.mkdtemp(prefix="qm_peers_")
    os.makedirs(work, exist_ok=True)
    started = time.time()
    print("load average before: %s on %d cores" % (load(), os.cpu_count()), flush=True)
    if tools.missing:
        print("missing, their rows or peers left out: %s (scripts/install-deps.sh and apt-get install "
              "libvips-tools libjpeg-turbo-progs libtiff-tools python3-pil gmic)" % ", ".join(tools.missing))
    try:
        print("making the inputs in %s" % work, flush=True)
        files = make_inputs(tools, work)
        rows = make_rows(tools, files, work)
        wanted = [w.strip() for w in args.rows.split(",") if w.strip()]
        rows = [r for r in rows if not wanted or any(w in r.name for w in wanted)]
        header = "| work (24 Mpx unless said) | project | peers (median) | ratio to fastest | goal | meets | " \
                 "check | load before -> after |"
        lines = [header, "|" + "---|" * 8]
        notes = []
        print("rounds: %d, each side a process of its own per round\n" % args.rounds, flush=True)
        durations = []
        for row in rows:
            row_started = time.time()
            before = load().split()[0]
            medians, once, errors, (passed, said) = measure(row, args.rounds)
            ours = medians[id(row.project)]
            peer_figures = [(p.name, medians[id(p)]) for p in row.peers if medians[id(p)] is not None]
            fastest = min((v for _, v in peer_figures), default=None)
            ratio = ours / fastest if ours is not None and fastest else None
            peers_text = ", ".join("%s %s%s" % (p.name, fmt(medians[id(p)], row.unit), "*" if p in once else "")
                                   for p in row.peers if medians[id(p)] is not None) or "none ran"
            meets = "-" if ratio is None else ("yes" if ratio <= row.goal else "no")
            check_text = ("ok: " if passed else "CHECK FAILED: ") + said
            lines.append("| %s | %s | %s | %s | <= %.2fx | %s | %s | %s -> %s |" % (
                row.name, fmt(ours, row.unit), peers_text, "-" if ratio is None else "%.2fx" % ratio, row.goal,
                meets, check_text, before, load().split()[0]))
            for side in [row.project] + row.peers:
                if id(side) in errors:
                    notes.append("%s, %s: %s" % (row.name, side.name, errors[id(side)]))
            if row.note:
                notes.append("%s: %s" % (row.name, row.note))
            durations.append("%s %.0f s" % (row.name, time.time() - row_started))
            print(lines[-1], flush=True)
        print("\n" + "\n".join(lines))
        print("\n* run in the first round only: there more than three times slower than the project and slower than "
              "another peer.")
        if args.cpus or args.cpus_threaded:
            print("Held to cores: %s for one thread, %s for the threaded rows and the thumbnail view."
                  % (args.cpus or "any", args.cpus_threaded or "any"))
        print("\nSettings and differences:")
        for n in notes:
            print("- " + n)
        print("\nTime each row took, rounds and checks: " + "; ".join(durations))
        print("\nload average after: %s; %d rounds in %.0f s" % (load(), args.rounds, time.time() - started))
    finally:
        if not args.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
