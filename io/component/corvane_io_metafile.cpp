// TCorvaneIO's metafile imports: a metafile rendered into the picture at a chosen size (with an alpha channel
// keyed on a colour no metafile is likely to paint), and a metafile drawn over the picture.
#include "io/component/corvane_io.h"

#include "codecs/common/codec_guard.h"
#include "core/base/view_globals.h"
#include "core/bitmap/dib_bitmap.h"
#include "io/component/io_unit.h"
#include "platform/base/files.h"
#include "platform/gfx/metafile.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// The largest side of a merged drawing, whatever cvgMaxImageEMFSize says.
constexpr int32_t kMaxMergeSize = 16000;
// The background of the second rendering: what is still this colour afterwards was not painted.
constexpr TColor kAlphaKey = 0x010203; // red 3, green 2, blue 1

// The rendered size for the asked Width and Height (below 0: follow the other side, or the metafile's own size);
// empty when a side comes out as 0 or the metafile has no extent to follow.
std::optional<TSize> RenderSize(const TMetafile& Metafile, int32_t Width, int32_t Height)
{
    const int64_t mw = Metafile.GetWidth(), mh = Metafile.GetHeight();
    int64_t w = Width, h = Height;
    if (Width < 0 && Height < 0) {
        w = mw;
        h = mh;
    } else if (Width < 0) {
        if (mh == 0)
            return std::nullopt;
        w = Height * mw / mh;
    } else if (Height < 0) {
        if (mw == 0)
            return std::nullopt;
        h = mh * Width / mw;
    }
    if (w <= 0 || h <= 0)
        return std::nullopt;
    return TSize{static_cast<int32_t>(std::min<int64_t>(w, INT32_MAX)),
                 static_cast<int32_t>(std::min<int64_t>(h, INT32_MAX))};
}

// The larger side brought down to Limit, the other in proportion.
TSize Limited(TSize Size, int32_t Limit)
{
    int64_t w = Size.cx, h = Size.cy;
    if (w <= Limit && h <= Limit)
        return Size;
    if (w >= h) {
        h = h * Limit / w;
        w = Limit;
    } else {
        w = w * Limit / h;
        h = Limit;
    }
    return {static_cast<int32_t>(std::max<int64_t>(w, 1)), static_cast<int32_t>(std::max<int64_t>(h, 1))};
}

// The picture a metafile's own frame asks for, brought down (in proportion) to what its records can stand for, as
// a picture's size is weighed against its file: a few records stating a huge frame draw a smaller picture.
TSize WithinRecords(TSize Size, int64_t RecordBytes)
{
    // The rendering and its alpha channel.
    const auto bytesOf = [](int64_t W, int64_t H) {
        return qm::CodecPictureBytes({.Width = W, .Height = H, .BitsPerPixel = 32});
    };
    const int64_t budget = qm::CodecBlockBudget(RecordBytes, qm::kPackedDataExpansion);
    int64_t w = Size.cx, h = Size.cy;
    const int64_t asked = bytesOf(w, h);
    if (asked <= budget)
        return Size;
    const double scale = std::sqrt(static_cast<double>(budget) / static_cast<double>(asked));
    w = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(w) * scale), 1);
    h = std::max<int64_t>(static_cast<int64_t>(static_cast<double>(h) * scale), 1);
    // Rows padded to 32 bits may still pass by a little.
    while (bytesOf(w, h) > budget && (w > 1 || h > 1)) {
        if (w >= h)
            --w;
        else
            --h;
    }
    return {static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// Fills the DIB with Color and plays the metafile over it, stretched into Dest.
void Render(TCVDibbitmap& Dib, const TMetafile& Metafile, TColor Color, const TRect& Dest)
{
    TCanvas& canvas = *Dib.GetMemoryDC();
    canvas.GetBrush()->SetStyle(bsSolid);
    canvas.GetBrush()->SetColor(Color);
    canvas.FillRect(Rect(0, 0, Dib.GetWidth(), Dib.GetHeight()));
    Metafile.Play(canvas, Dest);
}

} // namespace

void TCorvaneIO::ImportMetaFile(const TMetafile& Metafile, int32_t Width, int32_t Height, bool WithAlpha)
{
    FAborting = false;
    TCVBitmap* picture = FPictures.Picture();
    if (Width == 0 || Height == 0 || picture == nullptr)
        return;
    FParams->ResetInfo();
    const std::optional<TSize> asked = RenderSize(Metafile, Width, Height);
    if (!asked) {
        FAborting = true;
        return;
    }
    TSize size = Limited(*asked, std::max(cvgMaxImageEMFSize, 1));
    const auto recordBytes = static_cast<int64_t>(Metafile.Bytes().size());
    if (Width < 0 || Height < 0)
        size = WithinRecords(size, recordBytes);
    // The playing of the records is the load: it may spend what they stand for and the picture asked for (a size
    // the caller chose is the caller's to pay), and no more.
    const int64_t rendered = qm::CodecPictureBytes({.Width = size.cx, .Height = size.cy, .BitsPerPixel = 32});
    ReadWithinBudget(recordBytes + rendered / qm::kPackedDataExpansion + 1,
                     [&] { PlayMetafileInto(Metafile, size, WithAlpha, *picture); });
}

void TCorvaneIO::PlayMetafileInto(const TMetafile& Metafile, TSize Size, bool WithAlpha, TCVBitmap& Picture)
{
    TCVDibbitmap dib;
    if (!dib.AllocateBits(static_cast<uint32_t>(Size.cx), static_cast<uint32_t>(Size.cy), 24)) {
        FAborting = true;
        return;
    }
    FParams->FileName.clear();
    FParams->FileType = Metafile.GetEnhanced() ? ioEMF : ioWMF;
    FParams->BitsPerSample = 8;
    FParams->SamplesPerPixel = 3;
    FParams->Width = Size.cx;
    FParams->Height = Size.cy;
    FParams->SetDpiX(gDefaultDPIX);
    FParams->SetDpiY(gDefaultDPIY);
    FParams->ColorMap.clear();
    SetViewerDPI(FParams->GetDpiX(), FParams->GetDpiY());

    const TRect dest = Rect(0, 0, Size.cx, Size.cy);
    Render(dib, Metafile, GetReBackground(), dest);
    Picture.CopyFromTDibBitmap(&dib);
    Picture.RemoveAlphaChannel(false, clWhite);
    if (WithAlpha && Picture.GetWidth() == Size.cx && Picture.GetHeight() == Size.cy) {
        Render(dib, Metafile, kAlphaKey, dest);
        TCVBitmap* alpha = Picture.GetAlphaChannel();
        for (int32_t y = 0; y < Size.cy; ++y) {
            const uint8_t* row = dib.GetScanLine(y);
            uint8_t* out = alpha->GetScanLine(y);
            for (int32_t x = 0; x < Size.cx; ++x) {
                const uint8_t* p = row + 3 * static_cast<size_t>(x);
                out[x] = p[0] == 1 && p[1] == 2 && p[2] == 3 ? 0 : 255;
            }
        }
        alpha->SyncFull();
    }
    Update();
}

void TCorvaneIO::ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha)
{
    if (StartAsync(TCVIOCall::ForMetaFile(&TCorvaneIO::ImportMetafile, FileName, Width, Height, WithAlpha)))
        return;
    TMetafile metafile;
    try {
        // Its records may cost what the file's bytes stand for.
        if (ReadWithinBudget(FileSizeOf(FileName), [&] { metafile.LoadFromFile(FileName); })) {
            FailAndFinish();
            return;
        }
    } catch (const std::exception&) {
        // Not a metafile, or no file: nothing is drawn, and the caller learns it from Aborting.
        FailAndFinish();
        return;
    }
    ImportMetaFile(metafile, Width, Height, WithAlpha);
    FParams->FileName = FileName;
    DoFinishWork();
}

void TCorvaneIO::MergeMetafile(const std::string& FileName, int32_t X, int32_t Y, int32_t Width, int32_t Height)
{
    FAborting = false;
    TCVBitmap* picture = FPictures.Picture();
    if (Width == 0 || Height == 0 || picture == nullptr) {
        DoFinishWork();
        return;
    }
    TMetafile metafile;
    try {
        metafile.LoadFromFile(FileName);
    } catch (const std::exception&) {
        FailAndFinish();
        return;
    }
    const std::optional<TSize> asked = RenderSize(metafile, Width, Height);
    if (!asked) {
        FailAndFinish();
        return;
    }
    const TSize size = Limited(*asked, kMaxMergeSize);
    metafile.SetTransparent(true);
    // The drawing covers (size - 1) pixels from (X, Y); only its part inside the picture is read, drawn and
    // merged back, so a drawing reaching past the picture's edges changes nothing outside it.
    const int64_t left = std::max<int64_t>(X, 0), top = std::max<int64_t>(Y, 0);
    const int64_t right = std::min<int64_t>(int64_t{X} + size.cx - 1, picture->GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t{Y} + size.cy - 1, picture->GetHeight());
    if (right > left && bottom > top) {
        const auto w = static_cast<int32_t>(right - left), h = static_cast<int32_t>(bottom - top);
        TCVDibbitmap dib;
        if (dib.AllocateBits(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 24)) {
            picture->CopyToTDibBitmap(&dib, static_cast<int32_t>(left), static_cast<int32_t>(top), w, h);
            const int64_t dx = X - left, dy = Y - top;
            metafile.Play(*dib.GetMemoryDC(),
                          Rect(static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + size.cx),
                               static_cast<int32_t>(dy + size.cy)));
            picture->MergeFromTDibBitmap(&dib, static_cast<int32_t>(left), static_cast<int32_t>(top));
        } else {
            FAborting = true;
        }
    }
    Update();
    DoFinishWork();
}
