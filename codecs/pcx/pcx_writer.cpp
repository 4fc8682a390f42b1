// The PCX writer: header, rows of plane lines (each line run-length encoded on its own), and for 256 colours the
// trailing palette.
#include "codecs/pcx/pcx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/common/codec_io.h"
#include "codecs/common/little_endian.h"
#include "codecs/common/picture_in_format.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/io_params.h"
#include "codecs/pcx/pcx_layout.h"
#include "core/base/pixel_routines.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

namespace qm::pcx_writer {

using namespace qm::pcx;

namespace {

// The header stores a side less one, and the bytes of a plane line, in 16 bits.
constexpr int32_t kLargestSide = 65536;
// Tested after padding, so it limits the width by depth: 65536 pixels pass at depth 1, which needs
// 8192 bytes, and fail at depth 8, which needs 65536.
constexpr int32_t kLargestLine = 65535;

int32_t OutputDepth(const TIOParamsVals& Params)
{
    // One bit per sample gives depth 1 whatever the number of samples. Otherwise the product
    // decides: 4 x 1 gives 4, 2 x 4 gives 8, while 8 x 3 and 16 x 1 both end at 24.
    if (Params.BitsPerSample == 1)
        return 1;
    const int32_t depth = Params.BitsPerSample * Params.SamplesPerPixel;
    return depth == 4 || depth == 8 ? depth : 24; // other depths keep every colour
}

// One line as runs of at most 63 equal bytes; a single byte below 192 stands for itself.
void EncodeLine(const uint8_t* Line, size_t Count, std::vector<uint8_t>& Out)
{
    size_t i = 0;
    while (i < Count) {
        // The count shares its byte with the two top bits, which leaves six bits for it, hence the
        // stop at 63. A stretch of 100 equal bytes v comes out as 255 v 229 v, that is 63 and then
        // 37.
        size_t run = 1;
        while (i + run < Count && run < 63 && Line[i + run] == Line[i])
            ++run;
        // A lone byte of 192 or more would be read as a count, so it needs a count of one before
        // it: 200 is written as 193 200. In the worst case a line therefore doubles in size.
        if (run > 1 || Line[i] >= 192)
            Out.push_back(static_cast<uint8_t>(192 | run));
        Out.push_back(Line[i]);
        i += run;
    }
}

void PutPalette(uint8_t* Out, const std::vector<TRGB>& Palette, size_t Count)
{
    // Entries the palette does not have are left as the caller's buffer holds them. The callers
    // pass zeroed buffers, so a two-colour palette leaves the other 14 header entries black.
    for (size_t i = 0; i < std::min(Count, Palette.size()); ++i) {
        Out[i * 3] = Palette[i].r;
        Out[i * 3 + 1] = Palette[i].g;
        Out[i * 3 + 2] = Palette[i].b;
    }
}

// The picture the rows come from, in cv1g for depth 1 and cv24RGB otherwise, and the palette of its indices.
struct TPcxSource
{
    std::unique_ptr<TCVBitmap> TwoColour;
    std::unique_ptr<qm::TPictureInFormat> Converted;
    std::unique_ptr<TCVQuantizer> Quantizer;
    // This default serves the black-and-white case of depth 1, where index 0 is black and 1 is
    // white. Prepare replaces it for two found colours and for depths 4 and 8.
    std::vector<TRGB> Palette{TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    // Points at the picture obtained through TwoColour or Converted, so the structure has to stay
    // alive until the last row is read.
    TCVBitmap* Picture = nullptr;
};

// Sets up S for reading rows. False means that no picture in the needed format was obtained; the
// caller then aborts before writing anything.
bool Prepare(TCVBitmap& Bitmap, int32_t Depth, TPcxSource& S)
{
    if (Depth == 1) {
        TRGB c0{}, c1{};
        if (Bitmap.GetPixelFormat() != cv1g)
            S.TwoColour = _ConvertTo1bitEx(Bitmap, c0, c1);
        if (S.TwoColour) {
            S.Palette = {c0, c1};
            S.Picture = S.TwoColour.get();
            return true;
        }
        // A cv1g picture, or one of more than two colours, is black and white.
        S.Converted = std::make_unique<qm::TPictureInFormat>(Bitmap, cv1g);
    } else {
        S.Converted = std::make_unique<qm::TPictureInFormat>(Bitmap, cv24RGB);
    }
    S.Picture = S.Converted->Get();
    if (S.Picture == nullptr)
        return false;
    if (Depth == 4 || Depth == 8) {
        // The palette gets its 16 or 256 entries before the quantizer is built, because the
        // constructor is handed both the vector and its size.
        S.Palette.assign(static_cast<size_t>(1) << Depth, TRGB{0, 0, 0});
        S.Quantizer = std::make_unique<TCVQuantizer>(*S.Picture, S.Palette, static_cast<int32_t>(S.Palette.size()));
    }
    return true;
}

// The row's plane lines, each BytesPerLine bytes (padding zero).
std::vector<uint8_t> RowLines(TPcxSource& S, int32_t Depth, int32_t Y, int32_t Width, int32_t BytesPerLine)
{
    const uint8_t* src = S.Picture->GetScanLine(Y);
    const size_t bpl = static_cast<size_t>(BytesPerLine);
    if (Depth == 24) {
        // The three plane lines lie one behind the other, red first. The source keeps each pixel
        // as blue, green, red, hence the index 2 - c. With a width of 3 and bpl of 4, the green of
        // pixel 1 moves from src[4] to lines[5].
        std::vector<uint8_t> lines(bpl * 3, 0);
        for (int32_t x = 0; x < Width; ++x)
            for (size_t c = 0; c < 3; ++c)
                lines[c * bpl + static_cast<size_t>(x)] = src[static_cast<size_t>(x) * 3 + 2 - c];
        return lines;
    }
    // The work buffer has at least Width + 8 bytes, more than the packed row needs; the resize at
    // the end cuts it to exactly bpl, the step by which the caller walks through the lines.
    std::vector<uint8_t> lines(std::max<size_t>(bpl, static_cast<size_t>(Width) + 8), 0);
    if (Depth == 1) {
        std::memcpy(lines.data(), src, (static_cast<size_t>(Width) + 7) / 8);
        // The last byte copied may hold bits beyond the picture: a width of 10 takes two bytes and
        // leaves six such bits.
        qm::ClearBitsPast(lines.data(), Width, static_cast<int64_t>(lines.size()));
    } else
        _ConvertXBitsToYBits(src, lines.data(), 24, static_cast<uint16_t>(Depth), static_cast<uint16_t>(Width),
                             S.Palette, S.Quantizer.get());
    lines.resize(bpl);
    return lines;
}

} // namespace
} // namespace qm::pcx_writer

// Failures are reported through Progress, as there is no return value. Both refusals come before
// the first write and leave the stream untouched; a stop during the rows leaves the header and the
// rows written so far.
void WritePcxStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    const int32_t depth = qm::pcx_writer::OutputDepth(Params);
    qm::pcx_writer::TPcxSource source;
    if (!qm::pcx_writer::Prepare(Bitmap, depth, source)) {
        qm::SetAborted(Progress);
        return;
    }
    const int32_t width = source.Picture->GetWidth();
    const int32_t height = source.Picture->GetHeight();
    // Plane lines are padded to an even length where the 16-bit field still holds it.
    int32_t bpl = depth == 1 ? (width + 7) / 8 : depth == 4 ? (width + 1) / 2 : width;
    // At depth 4 a width of 5 takes 3 bytes and is padded to 4. At depth 8 a width of 65535 stays
    // odd, since 65536 would not fit the field.
    if (bpl % 2 != 0 && bpl < qm::pcx_writer::kLargestLine)
        ++bpl;
    // The height test also protects the division by height in the progress factor below.
    if (width < 1 || height < 1 || width > qm::pcx_writer::kLargestSide || height > qm::pcx_writer::kLargestSide ||
        bpl > qm::pcx_writer::kLargestLine) {
        qm::SetAborted(Progress);
        return;
    }
    // Zeroed first, so fields not set below, such as the left and top of the window, are 0.
    std::array<uint8_t, qm::pcx::kHeaderSize> h{};
    h[0] = qm::pcx::kManufacturer;
    h[qm::pcx::kVersionAt] = static_cast<uint8_t>(Params.PCX_Version);
    h[qm::pcx::kEncodingAt] = 1;
    h[qm::pcx::kBitsAt] = static_cast<uint8_t>(depth == 24 ? 8 : depth);
    // The window holds the last column and row, not the size: a width of 640 is stored as 639.
    qm::PutWord(&h[qm::pcx::kWindowAt + 4], static_cast<uint32_t>(width - 1));
    qm::PutWord(&h[qm::pcx::kWindowAt + 6], static_cast<uint32_t>(height - 1));
    qm::PutWord(&h[qm::pcx::kDpiAt], static_cast<uint32_t>(Params.GetDpiX()));
    qm::PutWord(&h[qm::pcx::kDpiAt + 2], static_cast<uint32_t>(Params.GetDpiY()));
    if (depth <= 4)
        qm::pcx_writer::PutPalette(&h[qm::pcx::kPalette16At], source.Palette, 16);
    h[qm::pcx::kPlanesAt] = depth == 24 ? 3 : 1;
    qm::PutWord(&h[qm::pcx::kBytesPerLineAt], static_cast<uint32_t>(bpl));
    h[qm::pcx::kPaletteInfoAt] = depth == 24 ? 0 : 1;
    qm::TCodecWriter out(Stream, Progress);
    if (!out.Write(h.data(), qm::pcx::kHeaderSize))
        return;
    Progress.PercentFactor = 100.0 / height;
    std::vector<uint8_t> packed;
    for (int32_t y = 0; y < height; ++y) {
        if (qm::ReportProgress(Progress, y))
            return;
        const std::vector<uint8_t> lines = qm::pcx_writer::RowLines(source, depth, y, width, bpl);
        packed.clear();
        // Steps by one plane line, once per row or three times at depth 24, so that no run crosses
        // from one plane into the next.
        for (size_t at = 0; at < lines.size(); at += static_cast<size_t>(bpl))
            qm::pcx_writer::EncodeLine(lines.data() + at, static_cast<size_t>(bpl), packed);
        if (!out.Write(packed.data(), static_cast<int64_t>(packed.size())))
            return;
    }
    if (depth == 8) {
        // The mark byte comes directly before the 256 colours, and the block has to be the last
        // thing written.
        std::array<uint8_t, qm::pcx::kPaletteSize + 1> tail{};
        tail[0] = qm::pcx::kPaletteMark;
        qm::pcx_writer::PutPalette(&tail[1], source.Palette, 256);
        out.Write(tail.data(), static_cast<int64_t>(tail.size()));
    }
}
