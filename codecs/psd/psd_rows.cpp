// The PSD header test and the placing of each channel's samples in a picture's pixels, as the reader and the
// writer share them.
#include "codecs/psd/psd_format.h"

#include <algorithm>
#include <cstring>

#include "codecs/common/row_padding.h"
#include "core/bitmap/bitmap.h"

namespace qm::psd {

// Bytes must hold at least 26 bytes, as the mode is read from offsets 24 and 25. Header is filled
// in before the checks, so its fields mean something only when the result is true. A pass does not
// promise a picture: an odd depth such as 5 can get through here and is turned away later, when
// ModePixelFormat answers cvnull.
bool ParseHeader(const uint8_t* Bytes, THeader& Header)
{
    Header.Version = GetWordBE(Bytes + 4);
    Header.Channels = GetWordBE(Bytes + 12);
    Header.Height = GetLongBE(Bytes + 14);
    Header.Width = GetLongBE(Bytes + 18);
    Header.Depth = GetWordBE(Bytes + 22);
    Header.Mode = GetWordBE(Bytes + 24);
    return std::memcmp(Bytes, kSignature, sizeof(kSignature)) == 0 && Header.Version == 1 && Header.Channels >= 1 &&
           Header.Channels <= kMaxChannels && Header.Depth >= 1 && Header.Depth <= kMaxDepth &&
           Header.Mode < kModeCount;
}

// The result cvnull means that no picture can be made of this mode and depth. CMYK and Lab have a
// single format for both depths, so their 16-bit samples lose the low byte in PlaceRow.
TCVPixelFormat ModePixelFormat(uint16_t Mode, uint16_t Depth)
{
    switch (Mode) {
    case kBitmap:
        return Depth == 1 ? cv1g : cvnull;
    case kGrayscale:
    case kDuotone:
        return Depth == 8 ? cv8g : Depth == 16 ? cv16g : cvnull;
    case kIndexed:
        return Depth == 8 ? cv8p : cvnull;
    case kRGB:
        return Depth == 8 ? cv24RGB : Depth == 16 ? cv48RGB : cvnull;
    case kCMYK:
        return Depth == 8 || Depth == 16 ? cvCMYK : cvnull;
    case kLab:
        return Depth == 8 || Depth == 16 ? cvCIELab : cvnull;
    default:
        return cvnull;
    }
}

// Not an exact inverse of ModePixelFormat: a duotone file is read as grey and so comes back as
// kGrayscale. Mode is left untouched when the result is false.
bool PixelFormatMode(TCVPixelFormat Format, uint16_t& Mode)
{
    switch (Format) {
    case cv1g:
        Mode = kBitmap;
        return true;
    case cv8g:
    case cv16g:
        Mode = kGrayscale;
        return true;
    case cv8p:
        Mode = kIndexed;
        return true;
    case cv24RGB:
    case cv48RGB:
    case cv32RGB:
        Mode = kRGB;
        return true;
    case cvCMYK:
        Mode = kCMYK;
        return true;
    case cvCIELab:
        Mode = kLab;
        return true;
    default:
        return false;
    }
}

int32_t ColourChannels(TCVPixelFormat Format)
{
    // ChannelPlace asks this for cvnull too, so the table needs an entry for it.
    return CVPixelFormatChannels[Format];
}

bool MergedAlphaChannel(TCVPixelFormat Format)
{
    const TChannelPlace extra = ChannelPlace(Format, ColourChannels(Format));
    return extra.Placed && extra.Alpha;
}

// Callers must test Placed before anything else: transparency in a format without an alpha channel
// comes back with Alpha set but Placed false.
TChannelPlace ChannelPlace(TCVPixelFormat Format, int32_t ChannelID)
{
    TChannelPlace p;
    const int32_t colours = ColourChannels(Format);
    const bool hasAlpha = Format != cv1g && Format != cv8p && Format != cv32RGB && Format != cvnull;
    // Alpha arrives under two numbers: kTransparencyChannel in layer records, and the number just
    // past the last colour in the merged picture, which is 3 for cv24RGB.
    if (ChannelID == kTransparencyChannel || (hasAlpha && ChannelID == colours)) {
        p.Placed = hasAlpha;
        p.Alpha = true;
        return p;
    }
    if (ChannelID < 0 || ChannelID >= colours)
        return p;
    p.Placed = true;
    switch (Format) {
    case cv1g:
        p.WholeRow = true;
        break;
    case cv16g:
        p.Words = true;
        p.Stride = 2;
        break;
    case cv24RGB:
    case cv32RGB:
        p.Stride = Format == cv24RGB ? 3 : 4;
        p.Offset = ChannelID < 3 ? 2 - ChannelID : ChannelID; // stored blue first
        break;
    case cv48RGB:
        p.Words = true;
        p.Stride = 6;
        // Red stays first here, unlike the 8-bit formats: channel 2 starts at byte 4 of the pixel.
        p.Offset = ChannelID * 2;
        break;
    case cvCMYK:
        p.Stride = 4;
        p.Offset = ChannelID;
        break;
    case cvCIELab:
        p.Stride = 3;
        p.Offset = ChannelID;
        // The file centres a and b on 128, the bitmap on zero in two's complement. A stored 100
        // becomes 228, which is -28 as a signed byte.
        p.Bias = ChannelID > 0 ? 128 : 0;
        break;
    default:
        break; // cv8g and cv8p: one byte a pixel
    }
    return p;
}

namespace {

uint8_t Sample8(std::span<const uint8_t> Row, int32_t X, int32_t Depth)
{
    // 16-bit samples are big-endian, so the first byte is the high one: 0x1234 gives 0x12.
    return Depth == 16 ? Row[static_cast<size_t>(X) * 2] : Row[static_cast<size_t>(X)];
}

} // namespace

// Writes only the bytes of its own channel, so the channels of a picture can come in any order.
void PlaceRow(TCVBitmap& Bitmap, int32_t Y, const TChannelPlace& Place, std::span<const uint8_t> Row, int32_t Depth)
{
    const int32_t width = Bitmap.GetWidth();
    if (!Place.Placed || Y < 0 || Y >= Bitmap.GetHeight() || width <= 0)
        return;
    if (Place.WholeRow) {
        uint8_t* dst = Bitmap.GetScanLine(Y);
        const size_t n = std::min(static_cast<size_t>(StoredRowBytes(width, 1)), Row.size());
        for (size_t i = 0; i < n; ++i)
            dst[i] = static_cast<uint8_t>(~Row[i]);
        // The inversion turns zero padding into ones. At width 10 the last 6 bits of the second
        // byte are padding and have to be cleared again.
        qm::ClearBitsPast(dst, width, static_cast<int64_t>(n));
        return;
    }
    // The loops below index Row without further checks, so a row too short for the full width is
    // dropped whole.
    if (static_cast<int64_t>(Row.size()) < StoredRowBytes(width, Depth == 16 ? 16 : 8))
        return;
    if (Place.Alpha) {
        uint8_t* dst = Bitmap.GetAlphaChannel()->GetScanLine(Y);
        for (int32_t x = 0; x < width; ++x)
            dst[x] = Sample8(Row, x, Depth);
        return;
    }
    uint8_t* dst = Bitmap.GetScanLine(Y) + Place.Offset;
    for (int32_t x = 0; x < width; ++x, dst += Place.Stride) {
        if (Place.Words) {
            const auto i = static_cast<size_t>(x);
            // Multiplying by 257 repeats the byte in both halves, so 255 widens to 65535 and 0
            // stays 0.
            const uint16_t v = Depth == 16 ? static_cast<uint16_t>((Row[i * 2] << 8) | Row[i * 2 + 1])
                                           : static_cast<uint16_t>(Row[i] * 257);
            std::memcpy(dst, &v, 2);
        } else {
            *dst = static_cast<uint8_t>(Sample8(Row, x, Depth) - Place.Bias);
        }
    }
}

// The counterpart of PlaceRow, but Y is not checked here and must lie inside the bitmap. An
// unplaced channel yields a row of zeros. Depth must be 1 for whole-row formats and 8 or 16 for
// the others, since it alone sets the size of Row.
void TakeRow(TCVBitmap& Bitmap, int32_t Y, const TChannelPlace& Place, int32_t Depth, std::vector<uint8_t>& Row)
{
    const int32_t width = Bitmap.GetWidth();
    Row.assign(static_cast<size_t>(StoredRowBytes(width, Depth)), 0);
    if (!Place.Placed)
        return;
    const auto put = [&](int32_t X, uint16_t V16, uint8_t V8) {
        const auto i = static_cast<size_t>(X);
        if (Depth == 16) {
            Row[i * 2] = static_cast<uint8_t>(V16 >> 8);
            Row[i * 2 + 1] = static_cast<uint8_t>(V16);
        } else {
            Row[i] = V8;
        }
    };
    if (Place.WholeRow) {
        const uint8_t* src = Bitmap.GetScanLine(Y);
        for (size_t i = 0; i < Row.size(); ++i)
            Row[i] = static_cast<uint8_t>(~src[i]);
        qm::ClearBitsPast(Row.data(), width, static_cast<int64_t>(Row.size()));
        return;
    }
    if (Place.Alpha) {
        // A picture without an alpha channel is written as fully opaque.
        const uint8_t* src = Bitmap.GetHasAlphaChannel() ? Bitmap.GetAlphaChannel()->GetScanLine(Y) : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t a = src != nullptr ? src[x] : 255;
            put(x, static_cast<uint16_t>(a * 257), a);
        }
        return;
    }
    const uint8_t* src = Bitmap.GetScanLine(Y) + Place.Offset;
    for (int32_t x = 0; x < width; ++x, src += Place.Stride) {
        if (Place.Words) {
            uint16_t v = 0;
            std::memcpy(&v, src, 2);
            put(x, v, static_cast<uint8_t>(v >> 8));
        } else {
            // Undoes the bias of PlaceRow modulo 256: 228 + 128 wraps to 100.
            const auto v = static_cast<uint8_t>(*src + Place.Bias);
            put(x, static_cast<uint16_t>(v * 257), v);
        }
    }
}

} // namespace qm::psd
