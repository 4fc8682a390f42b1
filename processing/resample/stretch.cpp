// The nearest-neighbour stretch: one column map per call, one source row per destination row.
#include "processing/resample/stretch.h"

#include <cstring>
#include <vector>

#include "core/base/numeric.h"
#include "core/base/progress.h"
#include "core/bitmap/mask_bits.h"

namespace {

// Destination index i reads source index trunc(i * (SourceLen / DestLen)), the ratio taken once as a double.
std::vector<int32_t> NearestMap(int32_t sourceLen, int32_t destLen)
{
    // A ratio above 1 skips source indices and one below 1 repeats them: 5 into 3 gives 0, 1, 3,
    // and 2 into 5 gives 0, 0, 0, 1, 1. As i stops at destLen - 1, the product stays below
    // sourceLen.
    const double ratio = static_cast<double>(sourceLen) / static_cast<double>(destLen);
    std::vector<int32_t> map(static_cast<size_t>(destLen));
    for (int32_t i = 0; i < destLen; ++i)
        map[static_cast<size_t>(i)] = qm::TruncToInt32(ratio * i);
    return map;
}

// Pixels here are smaller than a byte, so each is fetched and stored singly through the column
// map.
void StretchBits(const uint8_t* source, uint8_t* dest, const std::vector<int32_t>& cols)
{
    const auto width = static_cast<int32_t>(cols.size());
    for (int32_t i = 0; i < width; ++i)
        qm::mask::PutBit(dest, i, qm::mask::GetBit(source, cols[static_cast<size_t>(i)]));
}

template <int32_t Bytes>
void StretchElements(const uint8_t* source, uint8_t* dest, const std::vector<int32_t>& cols)
{
    for (const int32_t x : cols) {
        // The index is widened before the multiplication so that the byte offset is not computed
        // in 32 bits. With Bytes = 3, column 3 is read from offset 9.
        std::memcpy(dest, source + static_cast<ptrdiff_t>(x) * Bytes, Bytes);
        dest += Bytes;
    }
}

using TRowStretch = void (*)(const uint8_t*, uint8_t*, const std::vector<int32_t>&);

// Formats are grouped by bytes per pixel alone, since whole pixels are copied and never blended. A
// null result means no row copier exists.
TRowStretch RowStretchFor(TCVPixelFormat format)
{
    switch (format) {
    case cv1g:
        return &StretchBits;
    case cv8p:
    case cv8g:
        return &StretchElements<1>;
    case cv16g:
        return &StretchElements<2>;
    case cv24RGB:
    case cvCIELab:
        return &StretchElements<3>;
    case cv32f:
    case cvCMYK:
    case cv32RGB:
        return &StretchElements<4>;
    case cv48RGB:
        return &StretchElements<6>;
    default:
        return nullptr;
    }
}

} // namespace

// Dest must already have its final size and the format of Source: its dimensions set both ratios,
// and a mismatch returns without writing or reporting.
void _CVBmpStretchEx(TCVBaseBitmap& Source, TCVBaseBitmap& Dest, const TCVProgressEvent& OnProgress, TObject* Sender)
{
    const TCVPixelFormat format = Source.GetPixelFormat();
    const int32_t width = Source.GetWidth();
    const int32_t height = Source.GetHeight();
    const int32_t width2 = Dest.GetWidth();
    const int32_t height2 = Dest.GetHeight();
    const TRowStretch stretchRow = RowStretchFor(format);
    // A destination of another format would be written with the wrong element size.
    if (Dest.GetPixelFormat() != format || width < 1 || height < 1 || width2 < 1 || height2 < 1)
        return;

    qm::TAccessScope readOnly(Source, TCVDataAccess{cvdRead});
    qm::TAccessScope writeOnly(Dest, TCVDataAccess{cvdWrite});
    // A format without a row copier leaves the pixels unwritten and reports no progress.
    if (stretchRow != nullptr) {
        const std::vector<int32_t> cols = NearestMap(width, width2);
        const std::vector<int32_t> rows = NearestMap(height, height2);
        qm::TChangedProgress progress(OnProgress, Sender, 100.0 / (height2 + 0.5));
        for (int32_t j = 0; j < height2; ++j) {
            stretchRow(Source.GetScanLine(rows[static_cast<size_t>(j)]), Dest.GetScanLine(j), cols);
            progress.Report(j);
        }
    }
    // The copied bytes are palette indices, which keep their colours only alongside the source's
    // palette.
    if (format == cv8p)
        Source.CopyPaletteTo(&Dest);
}
