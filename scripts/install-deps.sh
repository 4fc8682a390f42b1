#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the fuzzing need.
# Idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # toolchain and test tools
  build-essential cmake ninja-build ccache pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  # the formatter the tree is kept in (and the check of it in the suite)
  clang-format
  # the platform layer and the application
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # screen capture under X reads the root window through xcb
  libxcb1-dev
  # the screen tests press keys through the X server's test extension
  libxcb-xtest0-dev
  # Lua: LuaJIT by default, PUC Lua 5.1 beside it
  libluajit-5.1-dev liblua5.1-0-dev
  # codecs
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libdeflate-dev libopenjp2-7-dev
  # colour management, URLs, acquisition, media
  liblcms2-dev libcurl4-openssl-dev libsane-dev sane-utils
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-good
  # videotestsrc, the app sink and videoconvert (else only a dependency); gst-launch-1.0 and ffmpeg, which made
  # the AVI tests' files and read back what the AVI writers write
  gstreamer1.0-plugins-base gstreamer1.0-tools ffmpeg
  # gst-discoverer-1.0, which reads back the rate and length of the thumbnail view's AVI saves
  gstreamer1.0-plugins-base-apps
  # asfmux, the media graph's ASF writer, and rsndvdbin, its DVD source
  gstreamer1.0-plugins-bad
  # the URL tests' server on 127.0.0.1 (run by Debian's python3) and its ftp side
  python3 python3-pyftpdlib
  # DXF drawings for the import's tests and bench, and the reader the bench times beside it
  python3-ezdxf
  # fonts for repeatable text pixels
  fonts-dejavu-core fontconfig
  # test tools: independent codecs that made the test files and read back what the writers write
  imagemagick netpbm gifsicle pngcrush optipng libjpeg-turbo-progs libtiff-tools icoutils
  # vips and vipsthumbnail, the references the benches time beside the library; libvips's C interface for the
  # peer comparison's program (bench/peers; optional in the build, the tests do not need it)
  libvips-tools libvips-dev
  # EXIF, GPS, IPTC and XMP fields of the TIFF test files and of the files the TIFF and JPEG writers write
  libimage-exiftool-perl
  # JPEG 2000: OpenJPEG's tools and Grok's, an implementation apart from the library the codec uses
  libopenjp2-tools grokj2k-tools
  # DICOM: the data dictionary the reader's table comes from, and the tools that made and check its test files
  dcmtk libgdcm-tools
  # PDF and PostScript: qpdf checks the PDFs the writer writes, poppler-utils lists, extracts and renders their
  # images, Ghostscript renders both kinds of document; GraphicsMagick is the writers' bench reference
  qpdf poppler-utils ghostscript graphicsmagick
  # G'MIC, the peer comparison's reference for the median and for a per-pixel expression over a picture
  gmic
  # the outline tracer the polygon bench times beside the library's region outlines
  potrace
  # the SVG renderer the view-paint bench times beside the vector objects drawn over a picture
  librsvg2-bin
  # a virtual display for screenshots of the application on a machine without one
  xvfb x11-apps
  # a window manager, for the screen tests that check dialogs placed and stacked as the user sees them
  openbox
  # Qt's translations of its own words, shown in the language of the dialogs' words
  qt6-translations-l10n
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
