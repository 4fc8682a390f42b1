#!/usr/bin/env bash
# Makes the DICOM test files with dcmtk and GDCM (Debian packages dcmtk and libgdcm-tools); see MAKE.txt.
# The raw sample files are plain bytes written by python3; every DICOM encoding is done by the tools.
set -euo pipefail
cd "$(dirname "$0")"
W=7; H=5

raw() {  # raw NAME BYTES_PER_SAMPLE SAMPLES FRAMES SIGNED MAXVALUE: little-endian sample ramps with a pattern
  python3 - "$@" <<'PY'
import sys, struct
name, width, samples, frames, signed, top = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5] == "1", int(sys.argv[6])
W, H = 7, 5
out = bytearray()
for f in range(frames):
    for i in range(W * H * samples):
        v = (i * 37 + f * 11 + (i % 3) * 5) % (top + 1)
        if signed:
            v -= (top + 1) // 2
        out += struct.pack("<b" if width == 1 and signed else "<B" if width == 1 else "<h" if signed else "<H", v)
open(name, "wb").write(out)
PY
}

dump() {  # dump OUT RAWFILE SAMPLES PHOTOMETRIC PLANAR FRAMES ALLOCATED STORED SIGNED VR
  cat > "$1.txt" <<DUMP
(0002,0010) UI =LittleEndianExplicit
(0008,0016) UI =SecondaryCaptureImageStorage
(0008,0018) UI [1.2.826.0.1.3680043.2.1143.44.$RANDOM]
(0008,0060) CS [OT]
(0010,0010) PN [Test^Fixture]
(0028,0002) US $3
(0028,0004) CS [$4]
$( [ "$3" = 3 ] && echo "(0028,0006) US $5" )
(0028,0008) IS [$6]
(0028,0010) US $H
(0028,0011) US $W
(0028,0100) US $7
(0028,0101) US $8
(0028,0102) US $(( $8 - 1 ))
(0028,0103) US $9
(7fe0,0010) ${10} =$2
DUMP
  dump2dcm --update-meta-info "$1.txt" "$1.dcm"
  rm "$1.txt"
}

raw grey8.raw 1 1 1 0 255
raw grey12.raw 2 1 1 0 4095
raw grey16s.raw 2 1 1 1 65535
raw rgb.raw 1 3 1 0 255
raw frames.raw 1 1 3 0 255
raw grey8in16.raw 2 1 1 0 255
python3 -c "import sys; d=open('rgb.raw','rb').read(); n=len(d)//3; open('rgbplanar.raw','wb').write(bytes(d[i*3+s] for s in range(3) for i in range(n)))"

dump grey8 grey8.raw 1 MONOCHROME2 0 1 8 8 0 OB
dump grey12 grey12.raw 1 MONOCHROME2 0 1 16 12 0 OW
dump grey16s grey16s.raw 1 MONOCHROME2 0 1 16 16 1 OW
dump rgb rgb.raw 3 RGB 0 1 8 8 0 OB
dump rgbplanar rgbplanar.raw 3 RGB 1 1 8 8 0 OB
dump frames frames.raw 1 MONOCHROME2 0 3 8 8 0 OB
dump grey8in16 grey8in16.raw 1 MONOCHROME2 0 1 16 8 0 OW

# Tone attributes: window, rescale, MONOCHROME1.
cp grey12.dcm grey12_window.dcm
dcmodify -nb -i "(0028,1050)=1500" -i "(0028,1051)=2000" -i "(0028,1052)=-100" -i "(0028,1053)=2" grey12_window.dcm
cp grey16s.dcm grey16s_mono1.dcm
dcmodify -nb -m "(0028,0004)=MONOCHROME1" grey16s_mono1.dcm

# Other encodings of the native files.
dcmconv +tb grey12.dcm grey12_big.dcm
dcmconv +tb rgb.dcm rgb_big.dcm
dcmconv +ti grey16s.dcm grey16s_implicit.dcm
dcmconv +ti frames.dcm frames_implicit.dcm
# A sequence, so that the undefined-length form has items and delimiters to walk through.
cp grey12_window.dcm grey12_window_seq.dcm
dcmodify -nb -i "(0008,1140)[0].(0008,1150)=1.2.840.10008.5.1.4.1.1.7" -i "(0008,1140)[0].(0008,1155)=1.2.3.4" grey12_window_seq.dcm
dcmconv -e +tb grey12_window_seq.dcm grey12_window_big_undefined.dcm
rm grey12_window_seq.dcm
for f in grey8 grey12 grey16s rgb rgbplanar frames; do dcmcrle "$f.dcm" "${f}_rle.dcm"; done
gdcmconv --rle grey16s.dcm grey16s_gdcm_rle.dcm
dcmcjpeg +eb grey8.dcm grey8_jpeg.dcm
dcmcjpeg +eb rgb.dcm rgb_jpeg.dcm
dcmcjpeg +eb frames.dcm frames_jpeg.dcm
dcmcjpeg +el grey12.dcm grey12_ljpeg.dcm
dcmcjpeg +el grey16s.dcm grey16s_ljpeg.dcm
dcmcjpeg +e1 grey8.dcm grey8_sv1_jpeg.dcm
dcmcjpeg +e1 rgb.dcm rgb_sv1_jpeg.dcm
dcmcjpeg +el +sv 7 frames.dcm frames_ljpeg.dcm
gdcmconv --jpeg grey8.dcm grey8_gdcm_jpeg.dcm
gdcmconv --jpeg grey16s.dcm grey16s_gdcm_ljpeg.dcm
convert -size 7x5 gradient:red-blue -quality 90 photo.jpg
img2dcm photo.jpg photo_img2dcm.dcm
rm photo.jpg

cp grey12_ljpeg.dcm grey12_ljpeg_rows4.dcm
dcmodify -nb -m "(0028,0010)=4" grey12_ljpeg_rows4.dcm

# Native forms of the compressed files, the pictures they must decode to.
for f in *_rle.dcm; do dcmdrle "$f" "native_$f"; done
for f in *_jpeg.dcm *_ljpeg.dcm photo_img2dcm.dcm; do dcmdjpeg "$f" "native_$f"; done

# The pixel data exactly as stored (in little-endian order), and the element lists.
rm -f ./*.raw
for f in grey8 grey12 grey16s rgb rgbplanar frames grey8in16 grey12_big; do
  dcmdump -q +W . "$f.dcm" >/dev/null
done
for f in ./*.dcm.0.raw; do mv "$f" "${f%.dcm.0.raw}.pixels"; done
dcmdump -q +L grey12_window_big_undefined.dcm > grey12_window_big_undefined.dump
