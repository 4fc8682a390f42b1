// Turning a picture into one GIF frame and writing the frame's blocks.
#include "codecs/gif/gif_frame_encoder.h"

#include "codecs/gif/gif_format.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "processing/convert/colour_reduction.h"
#include "processing/convert/quantizer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <span>

namespace qm::gif {

namespace {

// The index of the palette entry nearest Colour; the first of equally near entries.
int32_t NearestEntry(std::span<const TRGB> Palette, const TRGB& Colour)
{
    return _GetSimilColor(Palette, static_cast<int32_t>(Palette.size()), Colour);
}

// A copy of Bitmap in Format, Bitmap itself left as it is (alpha channel included).
std::unique_ptr<TCVBitmap> ConvertedCopy(TCVBitmap& Bitmap, TCVPixelFormat Format)
{
    TCVBitmap scratch;
    scratch.Assign(&Bitmap);
    auto out = std::make_unique<TCVBitmap>();
    if (scratch.IsEmpty() || !out->Allocate(Bitmap.GetWidth(), Bitmap.GetHeight(), Format) ||
        !out->CopyAndConvertFormat(scratch))
        return nullptr;
    return out;
}

struct TSource
{
    TCVBitmap* Picture = nullptr;
    std::unique_ptr<TCVBitmap> Owned;
    int32_t Bits = 8;
    // What a cv1g source's clear and set bits stand for: black and white, unless the picture held two colours of
    // its own (OwnColours).
    std::array<TRGB, 2> TwoColours{TRGB{0, 0, 0}, TRGB{255, 255, 255}};
    bool OwnColours = false;
};

// True when no pixel of the picture's alpha channel is below 255.
bool AllOpaque(TCVBitmap& Bitmap)
{
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < Bitmap.GetWidth(); ++x)
            if (Bitmap.GetAlpha(x, y) != 255)
                return false;
    return true;
}

bool ChooseSource(TCVBitmap& Bitmap, int32_t Bits, TOneBitRule Rule, TSource& Source)
{
    Source.Bits = Bits;
    Source.Picture = &Bitmap;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (Bits == 1) {
        if (format == cv1g)
            return true;
        TRGB darker{};
        TRGB lighter{};
        Source.Owned = _ConvertTo1bitEx(Bitmap, darker, lighter);
        Source.OwnColours = Source.Owned != nullptr;
        if (Source.OwnColours)
            Source.TwoColours = {darker, lighter};
        else if (Rule == TOneBitRule::ConvertToBlackWhite)
            Source.Owned = ConvertedCopy(Bitmap, cv1g);
        if (Source.Owned) {
            Source.Picture = Source.Owned.get();
            return true;
        }
        if (Rule == TOneBitRule::ConvertToBlackWhite)
            return false;
        Source.Bits = 8;
    }
    // The quantiser answers for palette and colour pictures; the other formats go through a colour copy.
    if (format == cv8p || format == cv24RGB)
        return true;
    Source.Owned = ConvertedCopy(Bitmap, cv24RGB);
    Source.Picture = Source.Owned.get();
    return Source.Owned != nullptr;
}

void IndicesOfOneBit(TCVBitmap& Source, const std::array<TRGB, 2>& TwoColours, const TIOParamsVals& Params,
                     TEncodedFrame& Frame)
{
    Frame.Palette[0] = TwoColours[0];
    Frame.Palette[1] = TwoColours[1];
    for (int32_t y = 0; y < Frame.Height; ++y) {
        const uint8_t* row = Source.GetScanLine(y);
        uint8_t* out = &Frame.Indices[static_cast<size_t>(y) * static_cast<size_t>(Frame.Width)];
        for (int32_t x = 0; x < Frame.Width; ++x)
            out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
    }
    const std::span<const TRGB> table(Frame.Palette.data(), 2);
    Frame.BackgroundIndex = NearestEntry(table, Params.GIF_Background);
    Frame.TransparentIndex = Frame.HasAlpha ? Frame.ReservedIndex : NearestEntry(table, Params.GIF_TranspColor);
}

// Indices through the quantiser. An index it cannot give (a palette picture's index past the colours made, a
// colour it does not know) becomes the nearest colour made.
void IndicesOfQuantised(TCVBitmap& Bitmap, TCVBitmap& Source, const TIOParamsVals& Params, int32_t Made,
                        TEncodedFrame& Frame)
{
    const TCVQuantizer quantizer(Source, std::span<TRGB>(Frame.Palette).first(static_cast<size_t>(Made)), Made);
    const std::span<const TRGB> made(Frame.Palette.data(), static_cast<size_t>(Made));
    const bool palette = Source.GetPixelFormat() == cv8p;
    // The quantiser's answer for a colour picture, the nearest colour made where it has none.
    auto lookUp = [&](const TRGB& colour, int32_t index) {
        return index >= 0 && index < Made ? index : NearestEntry(made, colour);
    };
    for (int32_t y = 0; y < Frame.Height; ++y) {
        const uint8_t* row = Source.GetScanLine(y);
        uint8_t* out = &Frame.Indices[static_cast<size_t>(y) * static_cast<size_t>(Frame.Width)];
        for (int32_t x = 0; x < Frame.Width; ++x) {
            if (Frame.HasAlpha && Bitmap.GetAlpha(x, y) != 255)
                out[x] = static_cast<uint8_t>(Frame.ReservedIndex);
            else if (palette)
                out[x] = static_cast<uint8_t>(lookUp(Source.GetPalette(row[x]), row[x]));
            else
                out[x] = static_cast<uint8_t>(lookUp(reinterpret_cast<const TRGB*>(row)[x],
                                                     quantizer.GetRGBIndex(reinterpret_cast<const TRGB*>(row)[x])));
        }
    }
    auto indexOf = [&](const TRGB& colour) { return lookUp(colour, palette ? -1 : quantizer.GetRGBIndex(colour)); };
    Frame.BackgroundIndex = indexOf(Params.GIF_Background);
    Frame.TransparentIndex = Frame.HasAlpha ? Frame.ReservedIndex : indexOf(Params.GIF_TranspColor);
}

} // namespace

bool PrepareFrame(TCVBitmap& Bitmap, const TIOParamsVals& Params, TOneBitRule Rule, TEncodedFrame& Frame)
{
    TSource source;
    if (!ChooseSource(Bitmap, std::clamp(Params.BitsPerSample, 1, 8), Rule, source))
        return false;
    TCVBitmap& picture = *source.Picture;
    Frame.Width = picture.GetWidth();
    Frame.Height = picture.GetHeight();
    Frame.Bits = source.Bits;
    Frame.FromOneBit = picture.GetPixelFormat() == cv1g;
    // At 1 bit a reserved index would take the place of one of a two-colour picture's colours: it is reserved only
    // when some pixel needs it (a composed animation frame carries an alpha channel however opaque it is).
    Frame.HasAlpha = Bitmap.GetHasAlphaChannel() && !(source.OwnColours && AllOpaque(Bitmap));
    const int32_t colours = 1 << Frame.Bits;
    const int32_t made = Frame.HasAlpha ? colours - 1 : colours;
    Frame.ReservedIndex = Frame.HasAlpha ? made : -1;
    Frame.Palette.assign(static_cast<size_t>(colours), TRGB{0, 0, 0});
    Frame.Indices.assign(static_cast<size_t>(Frame.Width) * static_cast<size_t>(Frame.Height), 0);
    if (Frame.FromOneBit)
        IndicesOfOneBit(picture, source.TwoColours, Params, Frame);
    else
        IndicesOfQuantised(Bitmap, picture, Params, made, Frame);
    return true;
}

namespace {

// Passes everything to the target stream and remembers whether a write moved fewer bytes than asked, so that
// the encoder's writes set the abort flag like every other write of the frame.
class TWriteWatch : public TStream
{
public:
    explicit TWriteWatch(TStream& Target) : FTarget(Target) {}

    int32_t Read(void* Buffer, int32_t Count) override { return FTarget.Read(Buffer, Count); }
    int32_t Write(const void* Buffer, int32_t Count) override
    {
        const int32_t written = FTarget.Write(Buffer, Count);
        FShort = FShort || written < Count;
        return written;
    }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FTarget.Seek(Offset, Origin); }
    void SetSize(int64_t NewSize) override { FTarget.SetSize(NewSize); }
    int64_t GetSize() override { return FTarget.GetSize(); }

    bool WasShort() const { return FShort; }

private:
    TStream& FTarget;
    bool FShort = false;
};

} // namespace

void TGIFWriter::Word(int32_t Value)
{
    std::array<uint8_t, 2> bytes{};
    PutWord(bytes, 0, static_cast<uint32_t>(Value));
    Bytes(bytes.data(), bytes.size());
}

void TGIFWriter::ColourTable(const std::vector<TRGB>& Palette)
{
    std::vector<uint8_t> bytes(Palette.size() * 3);
    for (size_t i = 0; i < Palette.size(); ++i)
        RGBToEntry(Palette[i], &bytes[i * 3]);
    Bytes(bytes.data(), bytes.size());
}

void WriteGraphicControl(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame)
{
    const uint8_t packed = static_cast<uint8_t>((Params.GIF_Transparent ? kTransparentFlag : 0) |
                                                ((Params.GIF_Disposal & kDisposalMask) << kDisposalShift));
    const uint8_t head[4] = {kExtension, kGraphicControl, kGraphicControlSize, packed};
    Out.Bytes(head, sizeof head);
    Out.Word(std::clamp(Params.GIF_DelayTime, 0, 65535));
    Out.Byte(static_cast<uint8_t>(Frame.TransparentIndex));
    Out.Byte(0);
}

void WriteDescriptor(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame, bool Local)
{
    uint8_t packed = Params.GIF_Interlaced ? kInterlaced : 0;
    if (Local)
        packed = static_cast<uint8_t>(packed | kHasColourTable | (Frame.Bits - 1));
    Out.Byte(kImage);
    Out.Word(std::clamp(Params.GIF_XPos, 0, kMaxDimension));
    Out.Word(std::clamp(Params.GIF_YPos, 0, kMaxDimension));
    Out.Word(Frame.Width);
    Out.Word(Frame.Height);
    Out.Byte(packed);
}

bool WriteImageData(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame)
{
    const TGIFLZWCompFunc encoder = Params.GIF_LZWCompFunc != nullptr ? Params.GIF_LZWCompFunc : DefGIF_LZWCOMPFUNC;
    if (encoder == nullptr)
        return false;
    TWriteWatch watch(Out.Stream());
    encoder(&watch, Frame.Height, Frame.Width, Params.GIF_Interlaced, Frame.Indices.data(), Frame.Bits);
    if (watch.WasShort())
        Out.MarkShortWrite();
    return true;
}

} // namespace qm::gif
