// The PNM writer: binary bitmaps, grey maps and pixmaps of 8 or 16 bits.
#include "codecs/pnm/pnm.h"

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/common/codec_io.h"
#include "codecs/common/colour_conversion.h"
#include "codecs/common/picture_in_format.h"
#include "codecs/common/row_padding.h"
#include "codecs/params/colour_profiles.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/lists.h"

namespace {

// The case is chosen once by CaseOf and then fixes the magic and maximum in the header, the pixel
// format the rows are taken from, the row size and the conversion, so a new case needs a branch in
// each of those functions.
enum class TCase : uint8_t
{
    Bits,     // "P4"
    Grey,     // "P5", maximum 255
    Colour16, // "P6", maximum 65535, from cv24RGB: every byte v as v x 257
    Colour48, // "P6", maximum 65535, from cv48RGB
    Colour,   // "P6", maximum 255
    None,
};

bool IsGrey(const TRGB& C)
{
    return C.r == C.g && C.g == C.b;
}

// A palette picture (one 8-bit sample a pixel) whose palette holds a colour: grey would lose it.
bool PaletteHasColour(TCVBitmap& Bitmap, const TIOParamsVals& Params)
{
    // An empty or all-grey ColorMap passes this test, and the bitmap's own palette then decides
    // for cv8p.
    if (!std::ranges::all_of(Params.ColorMap, IsGrey))
        return true;
    return Bitmap.GetPixelFormat() == cv8p && !Bitmap.IsGrayScale();
}

TCase CaseOf(TCVBitmap& Bitmap, const TIOParamsVals& Params)
{
    // The order of the tests matters, as several can match one picture: cv24RGB with 16 bits and 3
    // samples must meet the Colour16 test before the last one, which takes any cv24RGB. A cv48RGB
    // picture is stored with 16 bits even when Params asks for 8 bits and 3 samples.
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if ((Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1) || format == cv1g)
        return TCase::Bits;
    if (Params.BitsPerSample == 8 && Params.SamplesPerPixel == 1)
        return PaletteHasColour(Bitmap, Params) ? TCase::Colour : TCase::Grey;
    if (Params.BitsPerSample == 16 && Params.SamplesPerPixel == 3 && format == cv24RGB)
        return TCase::Colour16;
    if (format == cv48RGB)
        return TCase::Colour48;
    if ((Params.BitsPerSample == 8 && Params.SamplesPerPixel == 3) || format == cv24RGB)
        return TCase::Colour;
    return TCase::None;
}

// A line break inside a comment would end it early and turn its rest into header tokens.
std::string OneLine(std::string Text)
{
    std::replace_if(
        Text.begin(), Text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return Text;
}

std::string HeaderText(TCase Case, int32_t Width, int32_t Height, const TStringList& Comments)
{
    // With no comments the result is "P4 640 480" on one line. Each comment brings its own line
    // breaks, so the size always starts on a fresh line after the last one.
    std::string text = Case == TCase::Bits ? "P4 " : Case == TCase::Grey ? "P5 " : "P6 ";
    for (int32_t i = 0; i < Comments.GetCount(); ++i)
        text += "\n# " + OneLine(Comments.GetStrings(i)) + "\n";
    text += std::to_string(Width) + " " + std::to_string(Height);
    if (Case == TCase::Grey || Case == TCase::Colour)
        text += " 255";
    else if (Case != TCase::Bits)
        text += " 65535";
    // Exactly one line break ends the header: the pixel bytes follow at once, and a second one
    // would count as the first pixel byte.
    return text + "\n";
}

void PutWord(uint8_t* Out, uint16_t Word)
{
    // High byte first whatever the machine's byte order: 0x1234 is stored as 12 34.
    Out[0] = static_cast<uint8_t>(Word >> 8);
    Out[1] = static_cast<uint8_t>(Word & 0xFF);
}

// One row of the picture as the file stores it.
void StoredRow(TCase Case, TCVBitmap& Picture, int32_t Y, TIOParamsVals& Params, std::vector<uint8_t>& Out)
{
    const int32_t width = Picture.GetWidth();
    const uint8_t* row = Picture.GetScanLine(Y);
    switch (Case) {
    case TCase::Bits:
        // P4 stores black as 1, hence the inversion. Out's size bounds the loop, so padding bytes
        // at the end of the scan line are not copied.
        for (size_t i = 0; i < Out.size(); ++i)
            Out[i] = static_cast<uint8_t>(~row[i]);
        // The inversion also flips the unused bits of the last byte: a width of 10 takes 2 bytes,
        // with 6 bits past the picture.
        qm::ClearBitsPast(Out.data(), width, static_cast<int64_t>(Out.size()));
        break;
    case TCase::Grey:
        CVDefaultConvertColorFunction(row, cvcmsBGR, Out.data(), cvcmsGray8, width, CVColourProfilesOf(&Params));
        break;
    case TCase::Colour16:
        // Source pixels lie blue, green, red, so 2 - c picks red first. The factor 257 repeats the
        // byte in both halves: 128 becomes 0x8080 and 255 becomes 65535, the stated maximum.
        for (int32_t x = 0; x < width; ++x)
            for (int32_t c = 0; c < 3; ++c)
                PutWord(&Out[static_cast<size_t>(x * 6 + c * 2)], static_cast<uint16_t>(row[x * 3 + 2 - c] * 257));
        break;
    case TCase::Colour48: {
        const auto* words = reinterpret_cast<const TRGB48*>(row);
        for (int32_t x = 0; x < width; ++x) {
            PutWord(&Out[static_cast<size_t>(x) * 6], words[x].r);
            PutWord(&Out[static_cast<size_t>(x) * 6 + 2], words[x].g);
            PutWord(&Out[static_cast<size_t>(x) * 6 + 4], words[x].b);
        }
        break;
    }
    default:
        for (int32_t x = 0; x < width; ++x) {
            Out[static_cast<size_t>(x) * 3] = row[x * 3 + 2];
            Out[static_cast<size_t>(x) * 3 + 1] = row[x * 3 + 1];
            Out[static_cast<size_t>(x) * 3 + 2] = row[x * 3];
        }
        break;
    }
}

TCVPixelFormat SourceFormat(TCase Case)
{
    switch (Case) {
    case TCase::Bits:
        return cv1g;
    case TCase::Colour48:
        return cv48RGB;
    // Grey also starts from 24-bit pixels, which StoredRow converts to one byte each.
    default:
        return cv24RGB;
    }
}

int64_t StoredRowBytes(TCase Case, int64_t Width)
{
    switch (Case) {
    case TCase::Bits:
        return (Width + 7) / 8;
    case TCase::Grey:
        return Width;
    case TCase::Colour:
        return Width * 3;
    // Both 16-bit colour cases: three samples of two bytes.
    default:
        return Width * 6;
    }
}

} // namespace

void PXMWriteStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    // The case is taken from the bitmap as given, before conversion, because its original format
    // takes part in the choice.
    const TCase which = CaseOf(Bitmap, Params);
    qm::TPictureInFormat source(Bitmap, SourceFormat(which));
    TCVBitmap* picture = source.Get();
    // This must come before the division by the height below, and before anything reaches the
    // stream.
    if (which == TCase::None || picture == nullptr || picture->GetWidth() < 1 || picture->GetHeight() < 1) {
        qm::SetAborted(Progress); // nothing this writer can store
        return;
    }
    const int32_t height = picture->GetHeight();
    Progress.PercentFactor = 100.0 / height;
    Progress.Done = 0;
    qm::TCodecWriter out(Stream, Progress);
    const std::string header = HeaderText(which, picture->GetWidth(), height, Params.PXM_Comments);
    if (!out.Write(header.data(), static_cast<int64_t>(header.size())))
        return;
    // One buffer serves all rows; StoredRow fills it completely each time, so nothing of the
    // previous row remains.
    std::vector<uint8_t> stored(static_cast<size_t>(StoredRowBytes(which, picture->GetWidth())));
    for (int32_t y = 0; y < height; ++y) {
        StoredRow(which, *picture, y, Params, stored);
        if (!out.Write(stored.data(), static_cast<int64_t>(stored.size())))
            return;
        ++Progress.Done;
        qm::ReportProgress(Progress, y + 1);
    }
}
