#!/usr/bin/env bash
# Times our resampler against ImageMagick, libvips and Pillow on the same machine and the same picture sizes:
# 6000 x 4000 down to 1500 x 1000 and 1500 x 1000 up to 6000 x 4000, Lanczos 3, bilinear and bicubic.
# ImageMagick, libvips, Pillow and hyperfine are installed here when missing; they are tools for this comparison only,
# never a build dependency. Run from the repository root after `cmake --preset release && cmake --build --preset release`.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BENCH="${BENCH:-$ROOT/build/release/bench/bench_resample}"
WORK="${WORK:-$(mktemp -d)}"
RUNS="${RUNS:-5}"
trap 'rm -rf "$WORK"' EXIT

need_install=()
[ -x /usr/bin/convert-im6.q16 ] || [ -x /usr/bin/magick ] || need_install+=(imagemagick)
command -v vips >/dev/null || need_install+=(libvips-tools)
command -v hyperfine >/dev/null || need_install+=(hyperfine)
if [ ${#need_install[@]} -gt 0 ]; then
  echo "installing ${need_install[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need_install[@]}" >/dev/null
fi
# Another `convert` may stand earlier on the PATH: call ImageMagick by its own name.
if [ -x /usr/bin/convert-im6.q16 ]; then IM=/usr/bin/convert-im6.q16; else IM="/usr/bin/magick"; fi
# Two benchmarks of one bench binary in interleaved rounds (A B A B), pinned to core 7, medians of the rounds:
# interleaved_pair TAG BENCH FILTER_OURS FILTER_TOOL TITLE TOOL_LABEL. The caller exports what the bench reads.
interleaved_pair() {
  local tag="$1" bench="$2" ours="$3" tool="$4" title="$5" label="$6"
  for round in $(seq "$RUNS"); do
    taskset -c 7 "$bench" --benchmark_filter="$ours" --benchmark_format=json >"$WORK/$tag-ours-$round.json" 2>/dev/null
    taskset -c 7 "$bench" --benchmark_filter="$tool" --benchmark_format=json >"$WORK/$tag-tool-$round.json" 2>/dev/null
  done
  echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
  python3 - "$WORK" "$RUNS" "$tag" "$title" "$label" <<'PY'
import json, statistics, sys
work, runs, tag, title, label = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
def median(kind):
    return statistics.median(json.load(open(f"{work}/{tag}-{kind}-{r}.json"))["benchmarks"][0]["real_time"]
                             for r in range(1, runs + 1))
ours, tool = median("ours"), median("tool")
print(title)
print(f"  ours {ours:8.1f} ms vs {label} {tool:8.1f} ms, ours takes {ours / tool:5.2f} x its time")
PY
}
# Downloads of a 64 MiB file from the tests' server on 127.0.0.1: bench_url's loader through the internet layer
# against `curl -s -o /dev/null` from the same address (goal: within 1.2 x). `bench-compare.sh url` runs this alone.
compare_url() {
  local url_bench="${URL_BENCH:-$ROOT/build/release/bench/bench_url}"
  [ -x "$url_bench" ] || return 0
  command -v curl >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq curl >/dev/null
  echo "timing downloads: the URL loader and curl" >&2
  mkdir -p "$WORK/url"
  head -c $((64 << 20)) /dev/urandom >"$WORK/url/big.bin"
  coproc SERVER { exec /usr/bin/python3 "$ROOT/tests/data/url/serve.py" http "$WORK/url"; }
  local port
  read -r _ port <&"${SERVER[0]}"
  QM_BENCH_URL="http://127.0.0.1:$port/big.bin" interleaved_pair url "$url_bench" BM_DownloadLoader \
    BM_DownloadCurl "Download of 64 MiB over http from 127.0.0.1" "curl -s -o /dev/null"
  kill "$SERVER_PID" 2>/dev/null || true
}
# Every frame of a motion-JPEG AVI file made once by ffmpeg, read by one of our benches, against `ffmpeg -i f.avi -f
# rawvideo -pix_fmt bgr24 -y /dev/null` (goal: within 1.5 x): compare_video <tag> <bench> <benchmark> <file variable>
# <ffmpeg arguments making the file> <title>.
compare_video() {
  local tag=$1 bench=$2 ours=$3 variable=$4 make=$5 title=$6
  [ -x "$bench" ] || return 0
  echo "timing $tag frames: $ours and ffmpeg" >&2
  mkdir -p "$WORK/$tag"
  # shellcheck disable=SC2086 # the arguments are words of their own
  ffmpeg -v error $make -y "$WORK/$tag/f.avi"
  (export "$variable=$WORK/$tag/f.avi"; interleaved_pair "$tag" "$bench" "$ours" BM_Ffmpeg "$title" "ffmpeg to bgr24")
}
# A 640 x 480, 250-frame file through LoadFromAVI. `bench-compare.sh avi` runs this comparison alone.
compare_avi() {
  compare_video avi "${AVI_BENCH:-$ROOT/build/release/bench/bench_avi}" BM_LoadFromAVI QM_BENCH_AVI \
    "-f lavfi -i testsrc=size=640x480:rate=25 -frames:v 250 -c:v mjpeg" \
    "Every frame of a 640 x 480, 250-frame motion-JPEG AVI file"
}
# A 1920 x 1080, 100-frame file grabbed through the media graph by LoadFromMediaFile. `bench-compare.sh media` runs
# this comparison alone.
compare_media() {
  compare_video media "${MEDIA_BENCH:-$ROOT/build/release/bench/bench_media_file}" BM_LoadFromMediaFile QM_BENCH_MEDIA \
    "-f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v 100 -c:v mjpeg -q:v 3" \
    "Every frame of a 1920 x 1080, 100-frame motion-JPEG AVI file through the media graph"
}
# The SANE test device's 80 x 100 mm colour page at 600 dpi: bench_wia_transfer's transfer through TCVWia
# against scanimage writing the same page (goal: within 1.2 x). `bench-compare.sh wia` runs this alone.
compare_wia() {
  local wia_bench="${WIA_BENCH:-$ROOT/build/release/bench/bench_wia_transfer}"
  [ -x "$wia_bench" ] || return 0
  echo "timing the WIA transfer and scanimage" >&2
  interleaved_pair wia "$wia_bench" BM_TransferWia BM_Scanimage "SANE test device, 80 x 100 mm colour at 600 dpi" \
    scanimage
}
# The same page through CVTW_Acquire's buffered-memory transfer (bench_twain_transfer) against scanimage (goal:
# within 1.2 x). `bench-compare.sh twain` runs this alone.
compare_twain() {
  local twain_bench="${TWAIN_BENCH:-$ROOT/build/release/bench/bench_twain_transfer}"
  [ -x "$twain_bench" ] || return 0
  echo "timing the TWAIN buffered transfer and scanimage" >&2
  interleaved_pair twain "$twain_bench" BM_TransferTwain BM_Scanimage \
    "SANE test device, 80 x 100 mm colour at 600 dpi, buffered TWAIN transfer" scanimage
}
# A 24-megapixel picture fitted to a letter page at 300 dpi and printed into a PDF file through the printer:
# bench_print's PrintImage against `convert pic.ppm -resize 2550x3300 -density 300 out.pdf` (goal: within 1.5 x).
# `bench-compare.sh print` runs this comparison alone.
compare_print() {
  local print_bench="${PRINT_BENCH:-$ROOT/build/release/bench/bench_print}"
  [ -x "$print_bench" ] || return 0
  # Debian's ImageMagick policy forbids writing PDF files: GraphicsMagick makes the page instead.
  local tool=BM_ImageMagick label="convert -resize -density 300"
  if ! "$IM" -size 8x8 xc:white "$WORK/policy.pdf" 2>/dev/null; then
    command -v gm >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq graphicsmagick >/dev/null
    tool=BM_GraphicsMagick label="gm convert -resize -density 300 (ImageMagick may not write PDF here)"
  fi
  echo "timing printing into a PDF file and $tool" >&2
  interleaved_pair print "$print_bench" BM_PrintToPdf "$tool" \
    "6000 x 4000 picture fitted to a letter page at 300 dpi, into a PDF file" "$label"
}
# 1,000 vector objects (lines, boxes, half-transparent texts, shadows, bitmaps) over a 24-megapixel picture:
# bench_view_paint's composed, antialiased repaint of the 1920 x 1080 view at 100 % against rsvg-convert rendering
# the same objects written as an SVG picture of that size (goal: no slower). `bench-compare.sh objects` runs this
# alone.
compare_objects() {
  local paint_bench="${PAINT_BENCH:-$ROOT/build/release/bench/bench_view_paint}"
  [ -x "$paint_bench" ] || return 0
  command -v rsvg-convert >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq librsvg2-bin >/dev/null
  echo "timing vector objects: the composed repaint and rsvg-convert" >&2
  interleaved_pair objects "$paint_bench" 'BM_ObjectsRepaint/1/2/' BM_RsvgConvert \
    "1,000 vector objects over a 1920 x 1080 view, composed and antialiased" "rsvg-convert"
}
# A DXF drawing of 100,000 lines and arcs written by ezdxf: bench_vector_files's import against ezdxf reading the same
# file with Debian's python3 (goal: the import within a quarter of ezdxf's time). `bench-compare.sh dxf` runs this alone.
compare_dxf() {
  local dxf_bench="${DXF_BENCH:-$ROOT/build/release/bench/bench_vector_files}"
  [ -x "$dxf_bench" ] || return 0
  echo "timing DXF reading: the import and ezdxf" >&2
  interleaved_pair dxf "$dxf_bench" BM_ImportDXF BM_EzdxfRead \
    "DXF drawing of 100,000 lines and arcs" "ezdxf.readfile"
}
# A CRW file built like a camera's, its 2048 x 1536 JPEG preview in the heap: bench_camera_raw's extraction of the
# preview (the heap walk, a size probe of each picture, the decode) against djpeg decoding the bare preview file
# (the difference is the walk's own cost). The sensor decode and the development are timed on their own by the
# bench, beside no other decoder.
# `bench-compare.sh crw` runs this comparison alone.
compare_crw() {
  local crw_bench="${CRW_BENCH:-$ROOT/build/release/bench/bench_camera_raw}"
  [ -x "$crw_bench" ] || return 0
  echo "timing the CRW preview extraction and djpeg" >&2
  interleaved_pair crw "$crw_bench" BM_ExtractPreview BM_DecodePreviewDjpeg \
    "2048 x 1536 JPEG preview extracted from a CRW file" "djpeg -pnm"
}
# A 24-megapixel JPEG made by cjpeg previewed by the open dialog in its 233 x 217 view, from the click on the file to
# the picture stored, against `vipsthumbnail -s 233x217` of the same file (goal: within 1.5 x). `bench-compare.sh
# preview` runs this comparison alone.
compare_preview() {
  local preview_bench="${PREVIEW_BENCH:-$ROOT/build/release/bench/bench_open_preview}"
  [ -x "$preview_bench" ] || return 0
  echo "timing the open dialog's preview and vipsthumbnail" >&2
  interleaved_pair preview "$preview_bench" BM_OpenDialogPreview BM_Vipsthumbnail \
    "24-megapixel JPEG previewed in the open dialog's 233 x 217 view" "vipsthumbnail -s 233x217"
}
# Every frame of a 250-frame 640 x 480 AVI and Ogg Theora file (made by GStreamer's test source) loaded into the
# thumbnail view, against GStreamer decoding the same file to bgr rows alone (goal: within 3 x).
compare_mio_video() {
  local mio_bench="${MIO_BENCH:-$ROOT/build/release/bench/bench_mio}"
  [ -x "$mio_bench" ] || return 0
  echo "timing the thumbnail view's video loads and GStreamer's decode" >&2
  interleaved_pair mio-avi "$mio_bench" BM_LoadAVI BM_GStreamerDecodeAVI \
    "Thumbnail view: 250 frames of a 640 x 480 AVI" "gst-launch-1.0 decode"
  interleaved_pair mio-ogg "$mio_bench" BM_LoadOgg BM_GStreamerDecodeOgg \
    "Thumbnail view: 250 frames of a 640 x 480 Ogg Theora file" "gst-launch-1.0 decode"
}
case "${1:-}" in
  mio-video) compare_mio_video; exit 0 ;;
  preview) compare_preview; exit 0 ;;
  objects) compare_objects; exit 0 ;;
  crw) compare_crw; exit 0 ;;
  url) compare_url; exit 0 ;;
  print) compare_print; exit 0 ;;
  avi) compare_avi; exit 0 ;;
  media) compare_media; exit 0 ;;
  wia) compare_wia; exit 0 ;;
  twain) compare_twain; exit 0 ;;
  dxf) compare_dxf; exit 0 ;;
esac
[ -x "$BENCH" ] || { echo "build the release preset first: $BENCH is missing" >&2; exit 1; }

# Seconds, mean of the runs, of a shell command.
time_of() {
  hyperfine --style none --warmup 1 --runs "$RUNS" --export-json "$WORK/t.json" "$1" >/dev/null 2>&1
  python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["results"][0]["mean"])' "$WORK/t.json"
}

echo "making the inputs in $WORK" >&2
"$IM" -size 6000x4000 xc:gray50 -seed 1 +noise Random -depth 8 "$WORK/large.ppm"
"$IM" -size 1500x1000 xc:gray50 -seed 2 +noise Random -depth 8 "$WORK/small.ppm"
vips copy "$WORK/large.ppm" "$WORK/large.v"
vips copy "$WORK/small.ppm" "$WORK/small.v"

echo "timing ImageMagick and libvips ($RUNS runs each)" >&2
# ImageMagick: the resize alone is the run with it less the run that only reads the picture.
im_read_large=$(time_of "$IM $WORK/large.ppm null:")
im_read_small=$(time_of "$IM $WORK/small.ppm null:")
im_down=$(time_of "$IM $WORK/large.ppm -filter Lanczos -resize 1500x1000! null:")
im_up=$(time_of "$IM $WORK/small.ppm -filter Lanczos -resize 6000x4000! null:")
vips_down=$(time_of "vips resize $WORK/large.v $WORK/out.v 0.25 --kernel lanczos3")
vips_up=$(time_of "vips resize $WORK/small.v $WORK/out.v 4 --kernel lanczos3")
# The same on one thread each, beside our one-thread figures: less at the mercy of other load on the machine.
im1_read_large=$(time_of "$IM -limit thread 1 $WORK/large.ppm null:")
im1_read_small=$(time_of "$IM -limit thread 1 $WORK/small.ppm null:")
im1_down=$(time_of "$IM -limit thread 1 $WORK/large.ppm -filter Lanczos -resize 1500x1000! null:")
im1_up=$(time_of "$IM -limit thread 1 $WORK/small.ppm -filter Lanczos -resize 6000x4000! null:")
vips1_down=$(time_of "vips --vips-concurrency=1 resize $WORK/large.v $WORK/out.v 0.25 --kernel lanczos3")
vips1_up=$(time_of "vips --vips-concurrency=1 resize $WORK/small.v $WORK/out.v 4 --kernel lanczos3")

echo "timing bench_resample" >&2
"$BENCH" --benchmark_filter='filter:5/' --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$WORK/ours.json" 2>/dev/null

echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
python3 - "$WORK/ours.json" "$im_read_large" "$im_read_small" "$im_down" "$im_up" "$vips_down" "$vips_up" \
  "$im1_read_large" "$im1_read_small" "$im1_down" "$im1_up" "$vips1_down" "$vips1_up" <<'PY'
import json, sys
ours = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"]
    down = "w:6000/" in name
    threads = "threads:1/" in name and "1 thread" or "all threads"
    ours[(down, threads)] = b["real_time"] / 1000.0  # ms -> s
(im_read_large, im_read_small, im_down, im_up, vips_down, vips_up,
 im1_read_large, im1_read_small, im1_down, im1_up, vips1_down, vips1_up) = map(float, sys.argv[2:])
others = {
    (True, "all threads"): [("ImageMagick -resize (less the read)", im_down - im_read_large),
                            ("ImageMagick whole command", im_down), ("vips resize whole command", vips_down)],
    (False, "all threads"): [("ImageMagick -resize (less the read)", im_up - im_read_small),
                             ("ImageMagick whole command", im_up), ("vips resize whole command", vips_up)],
    (True, "1 thread"): [("ImageMagick -resize on 1 thread (less the read)", im1_down - im1_read_large),
                         ("vips resize on 1 thread, whole command", vips1_down)],
    (False, "1 thread"): [("ImageMagick -resize on 1 thread (less the read)", im1_up - im1_read_small),
                          ("vips resize on 1 thread, whole command", vips1_up)],
}
for down, label in ((True, "6000x4000 -> 1500x1000"), (False, "1500x1000 -> 6000x4000")):
    print(f"Lanczos 3, {label}")
    for threads in ("all threads", "1 thread"):
        t = ours.get((down, threads))
        if t is None:
            continue
        print(f"  ours, {threads}: {t * 1000:8.1f} ms")
        for name, other in others[(down, threads)]:
            print(f"    vs {name}: {other * 1000:8.1f} ms, ours takes {t / other:5.2f} x its time")
PY

# Bilinear and bicubic (the area resampler) beside libvips and Pillow, in interleaved rounds: see
# bench-compare-area.py. Pillow comes from the system's python3-pil, installed here when missing.
SYS_PYTHON=/usr/bin/python3
if ! "$SYS_PYTHON" -c 'import PIL' 2>/dev/null; then
  echo "installing python3-pil" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq python3-pil >/dev/null
fi
echo "timing bilinear and bicubic against libvips and Pillow" >&2
"$SYS_PYTHON" "$ROOT/scripts/bench-compare-area.py" "$BENCH" "$WORK" "$RUNS"

# Neighbourhood filters on a 4000 x 3000 picture, one thread each: our Gaussian blur of radius 5 against
# `vips gaussblur 5 --min-ampl 0.001` (its widest mask, close to ours; the whole command), the 3 x 3 "Blur"
# against ImageMagick's -convolve with the same kernel, and a 5 x 5 median against -statistic median 5x5
# (ImageMagick's times less its read of the picture). ImageMagick's median takes tens of seconds: it runs once.
FILTER_BENCH="${FILTER_BENCH:-$ROOT/build/release/bench/bench_filters}"
if [ -x "$FILTER_BENCH" ]; then
  echo "timing the neighbourhood filters" >&2
  "$IM" -size 4000x3000 xc:gray50 -seed 3 +noise Random -depth 8 "$WORK/filters.ppm"
  vips copy "$WORK/filters.ppm" "$WORK/filters.v"
  im1_read=$(time_of "$IM -limit thread 1 $WORK/filters.ppm null:")
  vips1_blur=$(time_of "vips --vips-concurrency=1 gaussblur $WORK/filters.v $WORK/out.v 5 --min-ampl 0.001")
  im1_convolve=$(time_of "$IM -limit thread 1 $WORK/filters.ppm -convolve 1,1,1,1,1,1,1,1,1 null:")
  im1_median=$(RUNS=1 time_of "$IM -limit thread 1 $WORK/filters.ppm -statistic median 5x5 null:")
  "$FILTER_BENCH" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$WORK/filters.json" 2>/dev/null
  python3 - "$WORK/filters.json" "$im1_read" "$vips1_blur" "$im1_convolve" "$im1_median" <<'PY'
import json, sys
ours = {b["run_name"]: b["real_time"] / 1000.0 for b in json.load(open(sys.argv[1]))["benchmarks"]
        if b.get("aggregate_name") == "median"}
read, vips_blur, im_convolve, im_median = map(float, sys.argv[2:])
rows = [("BM_GaussianBlur5/real_time", "Gaussian blur, radius 5", "vips gaussblur 5, whole command", vips_blur),
        ("BM_ApplyFilterBlur/real_time", "3 x 3 Blur", "ImageMagick -convolve (less the read)", im_convolve - read),
        ("BM_Median5x5/real_time", "5 x 5 median", "ImageMagick -statistic median 5x5 (less the read)",
         im_median - read)]
print("Neighbourhood filters, 4000x3000 cv24RGB, 1 thread")
for key, label, name, other in rows:
    t = ours.get(key)
    if t is not None:
        print(f"  {label}: ours {t * 1000:8.1f} ms vs {name} {other * 1000:8.1f} ms, ours takes {t / other:5.2f} x its time")
PY
fi

# JPEG 2000: the codec's 24-megapixel lossless decode and encode against opj_decompress and opj_compress on the
# same files, in the same run of bench_j2k (the same library does the work; goal: within 1.2 x).
J2K_BENCH="${J2K_BENCH:-$ROOT/build/release/bench/bench_j2k}"
if [ -x "$J2K_BENCH" ]; then
  command -v opj_compress >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libopenjp2-tools >/dev/null
  echo "timing the JPEG 2000 codec and OpenJPEG's tools" >&2
  "$J2K_BENCH" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$WORK/j2k.json" 2>/dev/null
  python3 - "$WORK/j2k.json" <<'PY'
import json, sys
t = {b["run_name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
     if b.get("aggregate_name") == "median"}
print("JPEG 2000, 6000x4000 lossless code stream")
for ours, tool, label in (("BM_DecodeCodec", "BM_DecodeOpjDecompress", "decode"),
                          ("BM_EncodeCodec", "BM_EncodeOpjCompress", "encode")):
    if ours in t and tool in t:
        print(f"  {label}: ours {t[ours]:8.1f} ms vs {tool[3:]} {t[tool]:8.1f} ms, ours takes {t[ours] / t[tool]:5.2f} x its time")
PY
fi

# TIFF: the reader on a 24-megapixel RGB page (uncompressed, LZW and deflate with the predictor) and a 300-dpi A4
# Group 4 page against tifftopnm on the same files (goal: within 1.2 x), and the writer saving the RGB page with
# LZW and predictor and with deflate against tiffcp -c lzw:2 and -c zip:2 (goal: within 1.5 x), in one run of
# bench_tiff.
TIFF_BENCH="${TIFF_BENCH:-$ROOT/build/release/bench/bench_tiff}"
if [ -x "$TIFF_BENCH" ]; then
  echo "timing the TIFF reader and writer, tifftopnm and tiffcp" >&2
  "$TIFF_BENCH" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$WORK/tiff.json" 2>/dev/null
  python3 - "$WORK/tiff.json" <<'PY'
import json, sys
t, labels = {}, {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name, case = b["run_name"].split("/")[:2]
    t[(name, case)] = b["real_time"]
    if name == "BM_ReadCodec":
        labels[case] = b.get("label", case)
print("TIFF reading")
for case in sorted(labels):
    ours, tool = t.get(("BM_ReadCodec", case)), t.get(("BM_ReadTifftopnm", case))
    if ours and tool:
        print(f"  {labels[case]}: ours {ours:8.1f} ms vs tifftopnm {tool:8.1f} ms, ours takes {ours / tool:5.2f} x its time")
print("TIFF writing, 6000x4000 RGB page")
for case, label in (("Lzw", "LZW with predictor"), ("Zip", "deflate (tiffcp: deflate with predictor)")):
    ours, tool = t.get(("BM_SaveCodec", case)), t.get(("BM_Tiffcp", case))
    if ours and tool:
        print(f"  {label}: ours {ours:8.1f} ms vs tiffcp {tool:8.1f} ms, ours takes {ours / tool:5.2f} x its time")
PY
fi

# Rotation on the 6000 x 4000 picture, one thread each: the three-shear rotation by 12.5 degrees against
# ImageMagick's -rotate 12.5 (less its read), the bicubic rotator against `vips rotate 12.5 --interpolate bicubic`
# (the whole command), and a quarter turn and the flips against a copy of the picture's bytes.
ROTATE_BENCH="${ROTATE_BENCH:-$ROOT/build/release/bench/bench_rotate}"
if [ -x "$ROTATE_BENCH" ]; then
  echo "timing the rotators" >&2
  im1_rotate=$(time_of "$IM -limit thread 1 $WORK/large.ppm -rotate 12.5 null:")
  vips1_rotate=$(time_of "vips --vips-concurrency=1 rotate $WORK/large.v $WORK/out.v 12.5 --interpolate bicubic")
  "$ROTATE_BENCH" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$WORK/rotate.json" 2>/dev/null
  python3 - "$WORK/rotate.json" "$im1_read_large" "$im1_rotate" "$vips1_rotate" <<'PY'
import json, sys
t = {b["run_name"].split("/")[0]: b["real_time"] / 1000.0 for b in json.load(open(sys.argv[1]))["benchmarks"]
     if b.get("aggregate_name") == "median"}
read, im_rotate, vips_rotate = map(float, sys.argv[2:])
rows = [("BM_ThreeShearRotate12_5", "three shears by 12.5", "ImageMagick -rotate 12.5 (less the read)", im_rotate - read),
        ("BM_BicubicRotate12_5", "bicubic by 12.5", "vips rotate --interpolate bicubic, whole command", vips_rotate)]
copy = t.get("BM_MemcpyOfThePicture")
if copy:
    rows += [(k, label, "a memcpy of the picture", copy) for k, label in
             (("BM_QuarterTurn", "quarter turn"), ("BM_FlipHorizontal", "horizontal flip"),
              ("BM_FlipVertical", "vertical flip"))]
print("Rotation, 6000x4000 cv24RGB, 1 thread")
for key, label, name, other in rows:
    if key in t:
        print(f"  {label}: ours {t[key] * 1000:8.1f} ms vs {name} {other * 1000:8.1f} ms, ours takes {t[key] / other:5.2f} x its time")
PY
fi

# Metafiles: the player against libwmf's wmf2gd on the same Windows metafile at 2000 x 2000, in interleaved
# rounds (see bench-compare-metafile.py). wmf2gd comes from libwmf-bin, installed here when missing.
METAFILE_BENCH="${METAFILE_BENCH:-$ROOT/build/release/bench/bench_metafile}"
if [ -x "$METAFILE_BENCH" ]; then
  if ! command -v wmf2gd >/dev/null; then
    echo "installing libwmf-bin" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libwmf-bin >/dev/null
  fi
  echo "timing the metafile player against wmf2gd" >&2
  python3 "$ROOT/scripts/bench-compare-metafile.py" "$METAFILE_BENCH" "$WORK" "$RUNS"
fi

# Multi-page files: CVOptimizeGIF on a 60-frame 640 x 480 animation against gifsicle -O1 on the same file (goal:
# within 2 x; gifsicle never composes whole frames), and a page inserted into the middle of a 100-page TIFF
# against tiffcp writing the same 101 pages (goal: within 1 x). Each round runs both pairs in one process (ours,
# then the tool's), so the two alternate; the medians of the rounds are compared.
PAGES_BENCH="${PAGES_BENCH:-$ROOT/build/release/bench/bench_page_files}"
if [ -x "$PAGES_BENCH" ]; then
  echo "timing the page files against gifsicle and tiffcp" >&2
  for round in $(seq "$RUNS"); do
    "$PAGES_BENCH" --benchmark_format=json >"$WORK/pages$round.json" 2>/dev/null
  done
  echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$WORK"/pages*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        times.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])
t = {name: statistics.median(values) for name, values in times.items()}
print("Multi-page files")
for ours, tool, label, goal in (("BM_OptimizeGIF", "BM_GifsicleO1", "animated GIF cut to its changes, 60 x 640x480", 2.0),
                                ("BM_InsertTIFFPage", "BM_TiffcpInsert", "page inserted into a 100-page TIFF", 1.0)):
    if ours in t and tool in t:
        print(f"  {label}: ours {t[ours]:8.1f} ms vs {tool[3:]} {t[tool]:8.1f} ms, ours takes "
              f"{t[ours] / t[tool]:5.2f} x its time (goal {goal} x)")
PY
fi

# Multi-image loads: a 300-frame 320 x 240 animated GIF and a 100-page 640 x 480 TIFF loaded into a thumbnail view
# that stores whole pictures, against `convert anim.gif -coalesce` writing PAM files and tifftopnm of every page
# (goal: within 1.5 x). Each round runs both pairs in one process (ours, then the tool's), pinned to core 7, so the
# two alternate; the medians of the rounds are compared.
MIO_BENCH="${MIO_BENCH:-$ROOT/build/release/bench/bench_mio}"
if [ -x "$MIO_BENCH" ]; then
  echo "timing the multi-image loads against ImageMagick and tifftopnm" >&2
  for round in $(seq "$RUNS"); do
    taskset -c 7 "$MIO_BENCH" --benchmark_format=json >"$WORK/mio$round.json" 2>/dev/null
  done
  echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$WORK"/mio*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for b in json.load(open(path))["benchmarks"]:
        times.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])
t = {name: statistics.median(values) for name, values in times.items()}
print("Multi-image loads into a thumbnail view")
for ours, tool, label in (("BM_LoadGIF", "BM_ConvertCoalesce", "300-frame 320x240 GIF, composed frames"),
                          ("BM_LoadTIFF", "BM_TifftopnmPages", "100-page 640x480 TIFF")):
    if ours in t and tool in t:
        print(f"  {label}: ours {t[ours]:8.1f} ms vs {tool[3:]} {t[tool]:8.1f} ms, ours takes "
              f"{t[ours] / t[tool]:5.2f} x its time (goal 1.5 x)")
PY
fi

# PDF and PostScript: the writers putting a 300-dpi A4 typed page into a Group 4 PDF and a 4000 x 3000 photograph
# into a JPEG PDF at quality 75 and a run-length PostScript page, in memory, against GraphicsMagick writing the
# same pictures to files (gm convert page.pbm -compress Fax, photo.ppm -compress JPEG -quality 75, photo.ppm
# -compress RLE ps2:), repetitions interleaved in one run of bench_pdf (goal: at most 1.0 x).
PDF_BENCH="${PDF_BENCH:-$ROOT/build/release/bench/bench_pdf}"
if [ -x "$PDF_BENCH" ]; then
  command -v gm >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq graphicsmagick >/dev/null
  echo "timing the PDF and PostScript writers and GraphicsMagick" >&2
  "$PDF_BENCH" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json >"$WORK/pdf.json" 2>/dev/null
  python3 - "$WORK/pdf.json" <<'PY'
import json, sys
t = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        name, case = b["run_name"].split("/")[:2]
        t[(name, case)] = b["real_time"]
print("PDF and PostScript writing")
for case, label in (("0", "A4 300 dpi page, G4 PDF"), ("1", "4000x3000 photograph, JPEG PDF q75"),
                    ("2", "4000x3000 photograph, run-length PostScript")):
    ours, tool = t.get(("BM_WriteDocument", case)), t.get(("BM_GraphicsMagick", case))
    if ours and tool:
        print(f"  {label}: ours {ours:8.1f} ms vs gm convert {tool:8.1f} ms, ours takes {ours / tool:5.2f} x its time")
PY
fi

compare_url
compare_objects
compare_avi
compare_media
compare_wia
compare_twain
compare_print
compare_dxf
compare_crw
compare_preview
compare_mio_video
