// The TIFF writer: the parameters normalised into what a page can hold, the page's tags and metadata blocks,
// the file header or the place in an existing chain, and the directory written last.
#include "codecs/tiff/tiff_writer.h"

#include "codecs/common/page_walks.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "codecs/tiff/tiff_write_internal.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"
#include "processing/convert/colour_reduction.h"
#include "processing/tone/tone.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

namespace qm::tiff {

namespace {

// The blocks a save of many pages wrote so far, by tag and by the identity of what holds them, and where: a block
// that several pages hold (the one XMP packet every page of the file they were read from named) is written once,
// with every page pointing at it. Each entry keeps its block alive, so that no other block can take its identity
// while the save runs.
struct TWrittenBlocks
{
    struct TWritten
    {
        uint16_t Type = 0;
        uint32_t Count = 0;
        uint32_t Value = 0;
        std::shared_ptr<const void> Alive;
    };
    std::map<std::tuple<uint16_t, const void*, std::string>, TWritten> Blocks;
};

} // namespace

void AddBlockOnce(TTIFFEntryList& List, uint16_t Tag, uint16_t Type, std::shared_ptr<const void> Holder,
                  const std::function<std::vector<uint8_t>()>& Bytes, const std::string& Variant)
{
    TWrittenBlocks* written = qm::TPageWalkScope::KeptWrite<TWrittenBlocks>(List.Out().Stream(), List.Base());
    auto key = std::make_tuple(Tag, Holder.get(), Variant);
    if (written != nullptr && Holder != nullptr) {
        const auto found = written->Blocks.find(key);
        if (found != written->Blocks.end() && found->second.Type == Type) {
            List.AddEntry({Tag, Type, found->second.Count, found->second.Value});
            return;
        }
    }
    const std::vector<uint8_t> bytes = Bytes();
    const auto count = static_cast<uint32_t>(bytes.size() / static_cast<size_t>(TIFFTagTypeSize(Type)));
    List.AddBlock(Tag, Type, count, bytes);
    if (written != nullptr && Holder != nullptr && bytes.size() > 4)
        written->Blocks[std::move(key)] = {Type, count, List.Entries().back().Value, std::move(Holder)};
}

namespace {

bool IsFax(int32_t Code)
{
    return Code == kCodeHuffman || Code == kCodeFax3 || Code == kCodeFax4;
}

// The working bitmap: the caller's until a step needs another one, which the writer then owns.
class TWorkingBitmap
{
public:
    explicit TWorkingBitmap(TCVBitmap* Caller) : FBitmap(Caller) {}
    TCVBitmap* Get() const { return FBitmap; }
    bool Owned() const { return FOwned != nullptr; }
    void Take(std::unique_ptr<TCVBitmap> Copy)
    {
        FOwned = std::move(Copy);
        FBitmap = FOwned.get();
    }
    // A copy in Format (the alpha channel with it); false, with nothing changed, when it cannot be made. The
    // copy is converted, never the caller's bitmap.
    bool ConvertTo(TCVPixelFormat Format)
    {
        auto copy = std::make_unique<TCVBitmap>();
        copy->Assign(FBitmap);
        if (copy->IsEmpty() || !copy->ConvertToPixelFormat(Format))
            return false;
        Take(std::move(copy));
        return true;
    }
    // A copy of the same format, so that the caller's bitmap is never changed.
    bool MakePrivate()
    {
        if (Owned())
            return true;
        auto copy = std::make_unique<TCVBitmap>();
        copy->Assign(FBitmap);
        if (copy->IsEmpty())
            return false;
        Take(std::move(copy));
        return true;
    }

private:
    TCVBitmap* FBitmap;
    std::unique_ptr<TCVBitmap> FOwned;
};

bool AlphaIsFull(TCVBitmap& Bitmap)
{
    TCVBitmap* alpha = Bitmap.GetAlphaChannel();
    if (alpha == nullptr)
        return true;
    const int32_t width = std::min(alpha->GetWidth(), Bitmap.GetWidth());
    for (int32_t y = 0; y < alpha->GetHeight(); ++y) {
        const uint8_t* row = alpha->GetScanLine(y);
        if (!std::all_of(row, row + width, [](uint8_t a) { return a == 255; }))
            return false;
    }
    return true;
}

// The normalisation rules, in their order; the changed values go back into Params. False when the working
// bitmap cannot be made.
bool NormaliseSampleLayout(TWorkingBitmap& Work, TTIFFPageSettings& Page, TIOParamsVals& Params)
{
    // Formats without rows of their own are written from their colours.
    TCVPixelFormat format = Work.Get()->GetPixelFormat();
    if (format == cv32f || format == cvCIELab || format == cv32RGB || format == cvnull) {
        if (!Work.ConvertTo(cv24RGB))
            return false;
        format = cv24RGB;
    }
    // JPEG data holds 8-bit samples only: a one-sample page (bilevel, grey or palette) goes out as a grey JPEG
    // page when the picture is grey, as a colour one when it has colours, never as 1-bit rows under three JPEG
    // components nor silently uncompressed.
    const bool jpeg = Params.TIFF_Compression == ioTIFF_JPEG || Params.TIFF_Compression == ioTIFF_OLDJPEG;
    if (jpeg && (Params.SamplesPerPixel == 1 || format == cv1g)) {
        const bool grey = Work.Get()->IsGrayScale();
        if (format != cv24RGB && !Work.ConvertTo(cv24RGB))
            return false;
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = grey ? 1 : 3;
        Params.TIFF_PhotometIntepret = grey ? ioTIFF_BLACKISZERO : ioTIFF_RGB;
        if (grey)
            Params.TIFF_JPEGColorSpace = ioJPEG_GRAYLEV;
        else if (Params.TIFF_JPEGColorSpace == ioJPEG_GRAYLEV)
            Params.TIFF_JPEGColorSpace = ioJPEG_YCbCr;
        return true;
    }
    const bool bilevel = Params.BitsPerSample == 1 && Params.SamplesPerPixel == 1;
    if (!bilevel && format == cv1g) {
        if (!Work.ConvertTo(cv24RGB))
            return false;
    } else if (bilevel && format != cv1g) {
        TRGB c0{}, c1{};
        std::unique_ptr<TCVBitmap> twoColours = _ConvertTo1bitEx(*Work.Get(), c0, c1);
        if (twoColours)
            Work.Take(std::move(twoColours));
        else if (!Work.ConvertTo(cv1g))
            return false;
    }
    // A one-byte-a-pixel picture asked for several samples is written from its colours, as the samples say.
    format = Work.Get()->GetPixelFormat();
    if (Params.SamplesPerPixel != 1 && (format == cv8p || format == cv8g || format == cv16g))
        if (!Work.ConvertTo(cv24RGB))
            return false;
    // A one-sample picture asked for a depth its rows cannot have keeps its own.
    format = Work.Get()->GetPixelFormat();
    const int32_t asked = Params.BitsPerSample;
    if ((format == cv8p || format == cv8g || format == cv16g) && !((asked >= 2 && asked <= 8) || asked == 16))
        Params.BitsPerSample = format == cv16g ? 16 : 8;
    TCVBitmap& bitmap = *Work.Get();
    const int32_t bits = Params.BitsPerSample;
    if (Params.SamplesPerPixel == 1 && ((bits >= 2 && bits <= 8) || bits == 16)) {
        Page.PaletteSize = std::min(1 << bits, 256);
        Page.Quantizer = std::make_unique<TCVQuantizer>(bitmap, std::span<TRGB>(Page.Palette), Page.PaletteSize);
        if (Params.TIFF_Compression != ioTIFF_LZW && Params.TIFF_Compression != ioTIFF_PACKBITS &&
            Params.TIFF_Compression != ioTIFF_ZIP)
            Params.TIFF_Compression = ioTIFF_UNCOMPRESSED;
        if (bitmap.IsGrayScale()) {
            Params.TIFF_PhotometIntepret = ioTIFF_BLACKISZERO;
        } else {
            Params.TIFF_PhotometIntepret = ioTIFF_RGBPALETTE;
            if (bits == 16)
                Params.BitsPerSample = 8;
        }
    }
    if (Params.TIFF_PhotometIntepret == ioTIFF_RGBPALETTE && Params.SamplesPerPixel > 1)
        Params.TIFF_PhotometIntepret = ioTIFF_RGB;
    auto rgb = [&](int32_t Bits) {
        Params.SamplesPerPixel = 3;
        Params.BitsPerSample = Bits;
        Params.TIFF_PhotometIntepret = ioTIFF_RGB;
    };
    if (bitmap.GetPixelFormat() == cv48RGB)
        rgb(16);
    else if (Params.BitsPerSample > 8 && Params.SamplesPerPixel != 1)
        rgb(8);
    TIOTIFFPhotometInterpret& photo = Params.TIFF_PhotometIntepret;
    if ((photo == ioTIFF_WHITEISZERO || photo == ioTIFF_BLACKISZERO) && Params.BitsPerSample == 8 &&
        Params.SamplesPerPixel == 3)
        photo = ioTIFF_RGB;
    if (photo == ioTIFF_RGB && Params.SamplesPerPixel == 1 && Params.BitsPerSample == 1)
        photo = ioTIFF_BLACKISZERO;
    if (photo == ioTIFF_YCBCR && Params.TIFF_Compression != ioTIFF_JPEG)
        photo = ioTIFF_RGB;
    if (photo == ioTIFF_RGB && Params.SamplesPerPixel > 3)
        Params.SamplesPerPixel = 3;
    if (bitmap.GetPixelFormat() == cv48RGB) {
        rgb(16);
    } else if (bitmap.GetPixelFormat() == cvCMYK) {
        Params.SamplesPerPixel = 4;
        Params.BitsPerSample = 8;
        photo = ioTIFF_CMYK;
    }
    return true;
}

int32_t PhotometricValue(TIOTIFFPhotometInterpret P)
{
    switch (P) {
    case ioTIFF_WHITEISZERO:
    case ioTIFF_BLACKISZERO:
        return kPhotoBlackIsZero;
    case ioTIFF_RGBPALETTE:
        return kPhotoPalette;
    case ioTIFF_CMYK:
        return kPhotoCMYK;
    case ioTIFF_CIELAB:
        return kPhotoCIELab;
    default:
        return kPhotoRGB;
    }
}

void JpegSettings(TTIFFPageSettings& Page, TIOParamsVals& Params)
{
    Page.JpegQuality = Params.TIFF_JPEGQuality;
    Page.JpegColorSpace = Params.TIFF_JPEGColorSpace;
    switch (Params.TIFF_JPEGColorSpace) {
    case ioJPEG_RGB:
        Page.Photometric = kPhotoRGB;
        break;
    case ioJPEG_GRAYLEV:
        Page.Photometric = kPhotoBlackIsZero;
        break;
    case ioJPEG_YCbCr:
        Page.Photometric = kPhotoYCbCr;
        break;
    case ioJPEG_CMYK:
        Page.Photometric = kPhotoCMYK;
        break;
    default:
        Page.Photometric = kPhotoRGB;
        Page.JpegColorSpace = ioJPEG_RGB;
        break;
    }
}

void ChooseCompression(TTIFFPageSettings& Page, TIOParamsVals& Params)
{
    Page.Photometric = PhotometricValue(Params.TIFF_PhotometIntepret);
    // Grey and palette rows come from the quantiser; a colour picture that has none is written as RGB.
    if (Page.Bitmap->GetPixelFormat() == cv24RGB && !Page.Quantizer &&
        (Page.Photometric == kPhotoBlackIsZero || Page.Photometric == kPhotoPalette))
        Page.Photometric = kPhotoRGB;
    switch (Params.TIFF_Compression) {
    case ioTIFF_CCITT1D:
        Page.Code = kCodeHuffman;
        break;
    case ioTIFF_G3FAX1D:
        Page.Code = kCodeFax3;
        break;
    case ioTIFF_G3FAX2D:
        Page.Code = kCodeFax3;
        Page.TwoDimensional = true;
        break;
    case ioTIFF_G4FAX:
        Page.Code = kCodeFax4;
        break;
    case ioTIFF_LZW:
        Page.LZW = Params.TIFF_LZWCompFunc ? Params.TIFF_LZWCompFunc : DefTIFF_LZWCOMPFUNC;
        Page.Code = Page.LZW ? kCodeLZW : kCodeNone;
        Page.Predictor = Page.LZW != nullptr;
        break;
    case ioTIFF_OLDJPEG:
        Page.Code = kCodeOldJPEG;
        JpegSettings(Page, Params);
        break;
    case ioTIFF_JPEG:
        Page.Code = kCodeJPEG;
        JpegSettings(Page, Params);
        break;
    case ioTIFF_PACKBITS:
        Page.Code = kCodePackBits;
        break;
    case ioTIFF_ZIP:
    case ioTIFF_DEFLATE:
        Page.Code = kCodeZip;
        break;
    default:
        Page.Code = kCodeNone;
        break;
    }
    // The fax codes take bilevel rows only; other pictures go out uncompressed as asked.
    if (IsFax(Page.Code)) {
        if (Page.Bitmap->GetPixelFormat() == cv1g)
            Page.Photometric = kPhotoWhiteIsZero;
        else
            Page.Code = kCodeNone;
    }
    Page.FillOrder = Params.TIFF_FillOrder;
    Page.ZipLevel = Params.TIFF_ZIPCompression;
}

// The predictor differences only 8-bit RGB rows without alpha.
void ChoosePredictor(TTIFFPageSettings& Page, const TIOParamsVals& Params)
{
    TCVBitmap& bitmap = *Page.Bitmap;
    const bool rgbRows = bitmap.GetPixelFormat() == cv24RGB && Page.Photometric == kPhotoRGB;
    Page.Predictor = Page.Predictor && Params.BitsPerSample == 8 &&
                     (Params.SamplesPerPixel == 1 || Params.SamplesPerPixel == 3) && rgbRows &&
                     !bitmap.GetHasAlphaChannel();
}

// Samples per pixel of the rows, and whether the alpha channel is one of them.
void ChooseSamples(TTIFFPageSettings& Page)
{
    TCVBitmap& bitmap = *Page.Bitmap;
    const TCVPixelFormat format = bitmap.GetPixelFormat();
    const bool oneSample = format == cv1g || format == cv8p || format == cv8g || format == cv16g ||
                           Page.Photometric == kPhotoBlackIsZero || Page.Photometric == kPhotoPalette;
    Page.Samples = oneSample ? 1 : (Page.Photometric == kPhotoCMYK ? 4 : 3);
    if (Page.Code == kCodeJPEG || Page.Code == kCodeOldJPEG)
        Page.Samples = Page.Photometric == kPhotoBlackIsZero ? 1 : Page.Photometric == kPhotoCMYK ? 4 : 3;
    const bool alphaCodes =
        Page.Code == kCodeNone || Page.Code == kCodeLZW || Page.Code == kCodePackBits || Page.Code == kCodeZip;
    if (Page.Samples == 3 && alphaCodes && format == cv24RGB && Page.Photometric == kPhotoRGB &&
        bitmap.GetHasAlphaChannel() && !AlphaIsFull(bitmap)) {
        Page.Alpha = true;
        Page.Samples = 4;
    }
}

// Bits of each sample as the rows hold them.
std::vector<uint16_t> BitsPerSampleValues(const TTIFFPageSettings& Page)
{
    if (Page.Code == kCodeJPEG || Page.Code == kCodeOldJPEG)
        return std::vector<uint16_t>(static_cast<size_t>(Page.Samples), 8);
    switch (Page.Bitmap->GetPixelFormat()) {
    case cv1g:
        return {1};
    case cv8p:
    case cv8g:
    case cv16g:
        return {static_cast<uint16_t>(Page.Bits)};
    case cvCMYK:
        return {8, 8, 8, 8};
    case cv48RGB:
        return {16, 16, 16};
    default:
        break;
    }
    if (Page.Samples == 1)
        return {static_cast<uint16_t>(Page.Bits)};
    return std::vector<uint16_t>(static_cast<size_t>(Page.Samples), 8);
}

void AddResolutionAndDescription(TTIFFEntryList& List, const TIOParamsVals& Params)
{
    List.AddString(kImageDescription, Params.TIFF_ImageDescription);
    List.AddRational(kXResolution, Params.GetDpiX());
    List.AddRational(kYResolution, Params.GetDpiY());
    List.AddShort(kResolutionUnit, 2);
}

void AddMetadataBlocks(TTIFFEntryList& List, TIOParamsVals& Params)
{
    if (Params.IPTC_Info.GetCount() > 0)
        AddBlockOnce(List, kIPTC, cvtLong, Params.IPTC_Info.KeepAlive(), [&Params] {
            std::vector<uint8_t> iptc;
            Params.IPTC_Info.SaveToStandardBuffer(iptc, false);
            // Counted in LONGs, so the block is padded to whole LONGs rather than declared past its end.
            iptc.resize((iptc.size() + 3) / 4 * 4, 0);
            return iptc;
        });
    const qm::TSharedText& xmp = Params.XMP_Info;
    if (!xmp.empty())
        AddBlockOnce(List, kXMP, cvtByte, xmp.KeepAlive(),
                     [&xmp] { return std::vector<uint8_t>(xmp.begin(), xmp.end()); });
    const TCVImagingAnnot* annotations = Params.ImagingAnnot.get();
    if (annotations != nullptr && annotations->GetObjectsCount() > 0)
        AddBlockOnce(List, kAnnotations, cvtByte, annotations->KeepAlive(),
                     [annotations] { return annotations->SaveToStandardBuffer(); });
    const TCVICC* icc = Params.InputICC.get();
    if (icc && icc->IsValid() && !icc->GetConverted() && icc->GetProfileSize() > 0)
        AddBlockOnce(List, kICCProfile, cvtUndefined, icc->KeepAlive(), [icc] { return icc->GetProfileBytes(); });
}

void AddPageTags(TTIFFEntryList& List, const TTIFFPageSettings& Page, const TIOParamsVals& Params)
{
    List.AddShort(kSamplesPerPixel, static_cast<uint32_t>(Page.Samples));
    if (Page.Alpha)
        List.AddShort(kExtraSamples, 2); // the alpha channel's values as they are, not premultiplied
    if (Page.Predictor)
        List.AddShort(kPredictor, 2);
    List.AddString(kPageName, Params.TIFF_PageName);
    if (Params.TIFF_XPos != 0 || Params.TIFF_YPos != 0) {
        List.AddRational(kXPosition, Params.TIFF_XPos);
        List.AddRational(kYPosition, Params.TIFF_YPos);
    }
    // Each fax code carries the options tag of its own coding only.
    if (Page.Code == kCodeFax3)
        List.AddLong(kT4Options, Page.TwoDimensional ? 1 : 0);
    if (Page.Code == kCodeFax4)
        List.AddLong(kT6Options, 0);
    List.AddLong(kNewSubfileType, 0);
    if (Params.TIFF_PageNumber >= 0 || Params.TIFF_PageCount >= 0) {
        const std::array<uint16_t, 2> numbers{static_cast<uint16_t>(Params.TIFF_PageNumber),
                                              static_cast<uint16_t>(Params.TIFF_PageCount)};
        List.AddShorts(kPageNumber, numbers);
    }
}

void AddColorMap(TTIFFEntryList& List, const TTIFFPageSettings& Page)
{
    if (Page.Photometric != kPhotoPalette || Page.PaletteSize <= 0)
        return;
    const auto n = static_cast<size_t>(Page.PaletteSize);
    std::vector<uint16_t> map(3 * n);
    for (size_t i = 0; i < n; ++i) {
        map[i] = static_cast<uint16_t>(Page.Palette[i].r * 257);
        map[n + i] = static_cast<uint16_t>(Page.Palette[i].g * 257);
        map[2 * n + i] = static_cast<uint16_t>(Page.Palette[i].b * 257);
    }
    List.AddShorts(kColorMap, map);
}

// Reads 4 bytes at Position; false when the stream does not hold them.
bool ReadLE32(TStream* Stream, int64_t Position, uint32_t& Value)
{
    if (Position < 0 || Position + 4 > Stream->GetSize())
        return false;
    Stream->SetPosition(Position);
    std::array<uint8_t, 4> b{};
    if (Stream->Read(b.data(), 4) != 4)
        return false;
    Value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// Where an inserted page is linked in: the pointer field that will point at it and the value it held.
struct TInsertPoint
{
    int64_t Field = -1;
    uint32_t OldValue = 0;
    int32_t Pages = 0;
};

// Walks the chain of an "II" file at Start (its offsets count from there). False for another byte order, a
// directory outside the stream or a chain that returns to a directory already walked.
bool FindInsertPoint(TStream* Stream, int64_t Start, int32_t Index, TInsertPoint& Point)
{
    std::array<uint8_t, 4> mark{};
    Stream->SetPosition(Start);
    if (Stream->Read(mark.data(), 4) != 4 || mark[0] != 'I' || mark[1] != 'I')
        return false;
    std::set<uint32_t> seen;
    int64_t field = Start + 4;
    for (int32_t i = 0;; ++i) {
        uint32_t pointer = 0;
        if (!ReadLE32(Stream, field, pointer))
            return false;
        if (i == Index || (pointer == 0 && i < Index)) {
            Point.Field = field;
            Point.OldValue = pointer;
        }
        if (pointer == 0) {
            Point.Pages = i + 1;
            return Point.Field >= 0;
        }
        if (!seen.insert(pointer).second)
            return false;
        std::array<uint8_t, 2> count{};
        const int64_t directory = Start + pointer;
        Stream->SetPosition(directory);
        if (directory + 2 > Stream->GetSize() || Stream->Read(count.data(), 2) != 2)
            return false;
        field = directory + 2 + 12 * int64_t{static_cast<uint16_t>(count[0] | count[1] << 8)};
    }
}

void WritePointer(TCodecWriter& Out, int64_t Field, uint32_t Value, int64_t ResumeAt)
{
    std::vector<uint8_t> bytes;
    PutLE32(bytes, Value);
    Out.Stream()->SetPosition(Field);
    Out.Write(bytes.data(), 4);
    Out.Stream()->SetPosition(ResumeAt);
}

} // namespace

} // namespace qm::tiff

int32_t TIFFWriteStream(TStream* Stream, bool InsertPage, TCVBitmap* Bitmap, TIOParamsVals& IOParams,
                        TProgressRec& Progress)
{
    using namespace qm::tiff;
    qm::TCodecWriter out(Stream, Progress);
    TWorkingBitmap work(Bitmap);
    TTIFFPageSettings page;
    page.Params = &IOParams;
    if (Bitmap != nullptr) {
        if (Bitmap->IsEmpty() || !NormaliseSampleLayout(work, page, IOParams)) {
            qm::SetAborted(Progress);
            return 0;
        }
        page.Bitmap = work.Get();
        ChooseCompression(page, IOParams);
        ChoosePredictor(page, IOParams);
        ChooseSamples(page);
        page.Bits = IOParams.BitsPerSample;
        if (IsFax(page.Code)) {
            // The fax coders read 1 as black; the file's white-is-zero bits are the picture's inverted.
            if (!work.MakePrivate()) {
                qm::SetAborted(Progress);
                return 0;
            }
            page.Bitmap = work.Get();
            _Negative1BitEx(*page.Bitmap);
        }
    }

    // The start: a header placeholder, or the place in the existing chain.
    const int64_t start = Stream->GetPosition();
    TInsertPoint point;
    int32_t pages = 1;
    if (InsertPage) {
        if (!FindInsertPoint(Stream, start, IOParams.TIFF_ImageIndex, point)) {
            qm::SetAborted(Progress);
            return 0;
        }
        pages = point.Pages;
        Stream->Seek(0, soEnd);
    } else {
        const std::array<uint8_t, 8> placeholder{};
        if (!out.Write(placeholder.data(), 8))
            return 0;
    }

    TTIFFEntryList list(out, start);
    if (IOParams.EXIF_HasEXIF)
        TIFFAddEXIF(list, IOParams);
    else
        AddResolutionAndDescription(list, IOParams);

    if (page.Bitmap != nullptr) {
        TCVBitmap& bitmap = *page.Bitmap;
        list.AddLong(kImageWidth, static_cast<uint32_t>(bitmap.GetWidth()));
        list.AddLong(kImageLength, static_cast<uint32_t>(bitmap.GetHeight()));
        list.AddShorts(kBitsPerSample, BitsPerSampleValues(page));
        list.AddShort(kCompression, static_cast<uint32_t>(page.Code));
        if (bitmap.GetPixelFormat() == cv1g)
            list.AddShort(kPhotometric, page.Photometric == kPhotoWhiteIsZero ? 0 : 1);
        else
            list.AddShort(kPhotometric, static_cast<uint32_t>(page.Photometric));
        list.AddString(kDocumentName, IOParams.TIFF_DocumentName);
        if (IsFax(page.Code)) {
            list.AddShort(kFillOrder, static_cast<uint32_t>(page.FillOrder));
            list.AddShort(kPlanarConfig, 1);
            list.AddShort(kCleanFaxData, 0);
        }
        {
            qm::TAccessScope access(bitmap, TCVDataAccess{cvdRead});
            TIFFWriteImageData(list, page, Progress);
        }
        if (qm::IsAborted(Progress) || out.Failed())
            return 0;
        AddPageTags(list, page, IOParams);
        AddMetadataBlocks(list, IOParams);
        AddColorMap(list, page);
    }
    if (out.Failed())
        return 0;

    const uint32_t directory = list.AlignedPosition();
    const int64_t end = Stream->GetPosition();
    if (InsertPage) {
        WritePointer(out, point.Field, directory, end);
        list.WriteDirectory(point.OldValue);
    } else {
        std::vector<uint8_t> header{'I', 'I'};
        PutLE16(header, 42);
        PutLE32(header, directory);
        Stream->SetPosition(start);
        out.Write(header.data(), 8);
        Stream->SetPosition(end);
        list.WriteDirectory(0);
    }
    if (out.Failed())
        return 0;
    return pages;
}
