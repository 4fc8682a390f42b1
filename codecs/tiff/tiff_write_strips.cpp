// The TIFF writer's image data: rows made from the working bitmap by pixel format, coded strip by strip (none,
// fax, LZW, PackBits, deflate), and the JPEG forms that hold the whole picture in one block.
#include "codecs/tiff/tiff_write_internal.h"

#include "codecs/common/colour_conversion.h"
#include "codecs/common/row_padding.h"
#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/deflate_blocks.h"
#include "codecs/compression/packbits.h"
#include "codecs/compression/tiff_predictor.h"
#include "codecs/compression/zlib_streams.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/colour_profiles.h"
#include "codecs/tiff/tiff_tag_numbers.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace qm::tiff {

namespace {

// Turns a page's working bitmap into TIFF image data, then adds the entries that locate it. For
// the strip codes, WriteStrips picks a strip height, TRowMaker builds each row in the file's
// sample layout, and TStripCoder codes the rows, or WriteRawStrip writes them as they are. The two
// JPEG codes bypass the row maker and hand the bitmap to the JPEG writer whole. Strip entries are
// added only after the data is written, so a stopped page has none, and the caller must check the
// abort flag and the writer's failure state. The constant below is the strip size aimed at,
// counted in bitmap bytes.
constexpr int64_t kStripBytes = 524288;

// Packs values of Bits bits from each byte's most significant bit.
class TBitPacker
{
public:
    TBitPacker(uint8_t* Row, int32_t Bits) : FRow(Row), FBits(Bits) {}
    // Puts the low FBits bits of Value at the running bit position FAt, highest bit first. With 4
    // bits, 0xA then 0x3 make the byte 0xA3. Bits are only ORed in, so the row must be zero
    // beforehand, and higher bits of Value are ignored.
    void Put(uint32_t Value)
    {
        for (int32_t b = FBits - 1; b >= 0; --b) {
            if ((Value >> b) & 1)
                FRow[FAt >> 3] |= static_cast<uint8_t>(0x80 >> (FAt & 7));
            ++FAt;
        }
    }

private:
    uint8_t* FRow;
    int32_t FBits;
    int64_t FAt = 0;
};

// Makes the rows of one page as the file holds them.
class TRowMaker
{
public:
    explicit TRowMaker(TTIFFPageSettings& Page)
        : FPage(Page), FBitmap(*Page.Bitmap), FWidth(Page.Bitmap->GetWidth()), FRowBytes(RowBytes(Page)),
          FRow(static_cast<size_t>(FRowBytes))
    {
    }

    // Bytes of one row in the file before coding, with no padding beyond the last byte. Sub-byte
    // samples round up: 5 pixels of 4 bits are 20 bits, so 3 bytes. It is static and reads only
    // Page, so the constructor can call it while the members are still being set up.
    static int64_t RowBytes(const TTIFFPageSettings& Page)
    {
        const int64_t width = Page.Bitmap->GetWidth();
        switch (Page.Bitmap->GetPixelFormat()) {
        case cv1g:
            return (width + 7) / 8;
        case cvCMYK:
            return width * 4;
        case cv48RGB:
            return width * 6;
        case cv24RGB:
            if (Page.Samples == 1)
                return (width * Page.Bits + 7) / 8;
            return width * Page.Samples;
        default:
            return (width * Page.Bits + 7) / 8;
        }
    }

    int64_t Bytes() const { return FRowBytes; }

    // Row Y in the maker's own buffer.
    const uint8_t* Make(int32_t Y)
    {
        MakeInto(Y, FRow.data());
        return FRow.data();
    }

    // Row Y into Row, Bytes() long.
    void MakeInto(int32_t Y, uint8_t* Row)
    {
        const uint8_t* source = FBitmap.GetScanLine(Y);
        // Plain colour rows leave before the clearing below, since they write every byte
        // themselves. A new case that leaves gaps in the row must not take this way out.
        if (PlainColour()) {
            ColourSamples(source, Y, Row);
            return;
        }
        // The packers only set bits, and the colour converters' rows are not assumed to fill every byte.
        std::fill(Row, Row + FRowBytes, 0);
        switch (FBitmap.GetPixelFormat()) {
        case cv1g:
            std::memcpy(Row, source, static_cast<size_t>(FRowBytes));
            // A bilevel row of 10 pixels takes 2 bytes, and the last 6 bits belong to no pixel.
            // Whatever the scan line holds there must not reach the file.
            ClearBitsPast(Row, FWidth, FRowBytes);
            break;
        case cv8p:
        case cv8g:
        case cv16g:
            OneSample(source, Row);
            break;
        case cv24RGB:
            Colour(source, Row);
            break;
        case cvCMYK:
            // The file gets the complement of the bitmap's CMYK bytes; the converted CMYK rows in
            // Colour are complemented in the same way.
            for (int64_t i = 0; i < FRowBytes; ++i)
                Row[i] = static_cast<uint8_t>(~source[i]);
            break;
        case cv48RGB:
            std::memcpy(Row, source, static_cast<size_t>(FRowBytes));
            break;
        default:
            break;
        }
    }

private:
    // Colour pixels written as red, green, blue (and alpha) samples, which fill every byte of the row.
    bool PlainColour() const
    {
        // The sample count must match exactly, 4 with alpha and 3 without, because ColourSamples
        // writes that many bytes a pixel and Row is sized from the same count.
        return FBitmap.GetPixelFormat() == cv24RGB && FPage.Photometric != kPhotoCMYK &&
               FPage.Photometric != kPhotoCIELab && !(FPage.Samples == 1 && FPage.Quantizer) &&
               FPage.Samples == (FPage.Alpha ? 4 : 3);
    }

    // Grey samples keep their high bits; palette indices their low bits.
    void OneSample(const uint8_t* Source, uint8_t* Row)
    {
        const int32_t bits = FPage.Bits;
        const TCVPixelFormat format = FBitmap.GetPixelFormat();
        const bool palette = FPage.Photometric == kPhotoPalette;
        TBitPacker packer(Row, bits);
        for (int32_t x = 0; x < FWidth; ++x) {
            uint32_t value = 0;
            if (format == cv8p && palette) {
                // A mask rather than a shift: an index names a palette entry, so scaling it would
                // pick another colour.
                value = Source[x] & ((1u << bits) - 1);
            } else {
                // Every grey source is first widened to 16 bits, so one shift serves all depths.
                // Multiplying by 257 maps 255 to 65535 exactly; grey 200 at 4 bits becomes 51400
                // >> 12 = 12. For a palette bitmap the red part stands for the grey level, as the
                // page is only written as grey when its colours are.
                uint32_t grey16 = 0;
                if (format == cv16g)
                    grey16 = reinterpret_cast<const uint16_t*>(Source)[x];
                else if (format == cv8p)
                    grey16 = FBitmap.GetPalette(Source[x]).r * 257u;
                else
                    grey16 = Source[x] * 257u;
                value = grey16 >> (16 - bits);
            }
            // The packer would store the high byte first. Copying the word keeps the machine's own
            // order, which on a little-endian machine is the one the "II" header declares.
            if (bits == 16) {
                const auto word = static_cast<uint16_t>(value);
                std::memcpy(Row + 2 * x, &word, 2);
            } else {
                packer.Put(value);
            }
        }
    }

    // The colour rows other than plain red, green and blue samples.
    void Colour(const uint8_t* Source, uint8_t* Row)
    {
        // A one-sample page made from colour pixels takes its values from the quantizer, whatever
        // the photometric value, so this test comes before the colour conversions.
        if (FPage.Samples == 1 && FPage.Quantizer) {
            Indices(reinterpret_cast<const TRGB*>(Source), Row);
            return;
        }
        if (FPage.Photometric == kPhotoCMYK) {
            CVConvertColorFunction(Source, cvcmsBGR, Row, cvcmsCMYK, FWidth, CVColourProfilesOf(FPage.Params));
            for (int64_t i = 0; i < FRowBytes; ++i)
                Row[i] = static_cast<uint8_t>(~Row[i]);
            return;
        }
        if (FPage.Photometric == kPhotoCIELab)
            CVConvertColorFunction(Source, cvcmsBGR, Row, cvcmsCIELab, FWidth, CVColourProfilesOf(FPage.Params));
    }

    void ColourSamples(const uint8_t* Source, int32_t Y, uint8_t* Row)
    {
        const auto* pixels = reinterpret_cast<const TRGB*>(Source);
        if (FPage.Alpha) {
            // Alpha is read at the same row and columns as the colours, so the channel must cover
            // the whole bitmap.
            const uint8_t* alpha = FBitmap.GetAlphaChannel()->GetScanLine(Y);
            for (int32_t x = 0; x < FWidth; ++x) {
                uint8_t* out = Row + 4 * static_cast<size_t>(x);
                out[0] = pixels[x].r;
                out[1] = pixels[x].g;
                out[2] = pixels[x].b;
                out[3] = alpha[x];
            }
        } else {
            _CopyBGR_RGB(reinterpret_cast<TRGB*>(Row), pixels, FWidth);
        }
        // Differencing is the last step on the finished row, just before coding. It must be done
        // exactly when AddPageTags writes the predictor tag, and both go by Page.Predictor;
        // otherwise a reader would sum samples that were never differenced.
        if (FPage.Predictor)
            DifferenceRow8(Row, FWidth, FPage.Alpha ? 4 : 3);
    }

    void Indices(const TRGB* Pixels, uint8_t* Row)
    {
        const int32_t bits = FPage.Bits;
        TBitPacker packer(Row, bits);
        for (int32_t x = 0; x < FWidth; ++x) {
            // A negative index from the quantizer becomes entry 0; cast straight to unsigned it
            // would turn into a huge value.
            const auto index = static_cast<uint32_t>(std::max(0, FPage.Quantizer->GetRGBIndex(Pixels[x])));
            if (bits == 16) {
                // Spreads an 8-bit level over the 16-bit range: 0 stays 0 and 255 becomes 65535.
                // Palette pages never get here, as normalisation lowers their 16 bits to 8.
                const auto word = static_cast<uint16_t>(index * 257);
                std::memcpy(Row + 2 * x, &word, 2);
            } else if (bits == 8) {
                Row[x] = static_cast<uint8_t>(index);
            } else {
                packer.Put(index & ((1u << bits) - 1));
            }
        }
    }

    TTIFFPageSettings& FPage;
    TCVBitmap& FBitmap;
    int32_t FWidth;
    // Must stay declared before FRow: members are initialised in declaration order, and FRow takes
    // its size from this one.
    int64_t FRowBytes;
    std::vector<uint8_t> FRow;
};

} // namespace

namespace {

// Deflate codes a strip whole: its rows are gathered, and coded when the strip is finished. Kept from strip to
// strip with the coder's tables.
struct TDeflateStrips
{
    qm::TZlibBlockCompressor Compressor;
    std::vector<uint8_t> Rows;
};

// One strip's coder: takes rows, and is finished after the strip's last row. Deflate: nil unless the page is
// deflated.
class TStripCoder
{
public:
    TStripCoder(TTIFFPageSettings& Page, TCodecWriter& Out, TDeflateStrips* Deflate)
        : FPage(Page), FOut(Out), FDeflate(Deflate)
    {
    }

    // Codes one row, or for deflate only stores it until Finish. Fax and LZW state lives in this
    // object, and WriteCodedStrip makes a new one for each strip, so a strip can be decoded
    // without the ones before it.
    void Row(const uint8_t* Row, int64_t Bytes)
    {
        TStream* stream = FOut.Stream();
        std::atomic<bool>& abort = FOut.AbortFlag();
        const int32_t width = FPage.Bitmap->GetWidth();
        switch (FPage.Code) {
        case kCodeHuffman:
            CCITTHuffmanPutLine(Row, width, stream, abort, FPage.FillOrder);
            break;
        case kCodeFax3:
            if (FPage.TwoDimensional)
                CCITTHuffmanPutLineG32D(Row, width, stream, FFax, abort, FPage.FillOrder);
            else
                PutG3Row(Row, width, stream, abort);
            break;
        case kCodeFax4:
            CCITTHuffmanPutLineG4(Row, width, stream, FFax, abort, FPage.FillOrder);
            break;
        case kCodeLZW:
            // The LZW function keeps its state between rows through FLZW, which starts null and is
            // set by nothing else in this class.
            FPage.LZW(const_cast<uint8_t*>(Row), static_cast<int32_t>(Bytes), stream, FLZW, abort);
            break;
        case kCodePackBits:
            // Each row is packed by itself, as TIFF requires: a run may not cross from one row
            // into the next.
            PackBits({Row, static_cast<size_t>(Bytes)}, FPacked);
            FOut.Write(FPacked.data(), static_cast<int64_t>(FPacked.size()));
            break;
        case kCodeZip:
        case kCodeDeflate:
            FDeflate->Rows.insert(FDeflate->Rows.end(), Row, Row + Bytes);
            break;
        default:
            FOut.Write(Row, Bytes);
            break;
        }
    }

    // Ends the strip's data: the fax and LZW coders take a null row as the end. Huffman, PackBits
    // and plain rows carry nothing over from row to row, so they need no closing call.
    void Finish()
    {
        TStream* stream = FOut.Stream();
        std::atomic<bool>& abort = FOut.AbortFlag();
        const int32_t width = FPage.Bitmap->GetWidth();
        switch (FPage.Code) {
        case kCodeFax3:
            if (FPage.TwoDimensional)
                CCITTHuffmanPutLineG32D(nullptr, width, stream, FFax, abort, FPage.FillOrder);
            else
                CCITTHuffmanPutLineG3(nullptr, width, stream, FFax, abort, FPage.FillOrder);
            break;
        case kCodeFax4:
            CCITTHuffmanPutLineG4(nullptr, width, stream, FFax, abort, FPage.FillOrder);
            break;
        case kCodeLZW:
            // No state means that no row was coded, so there is nothing to flush.
            if (FLZW != nullptr)
                FPage.LZW(nullptr, 0, stream, FLZW, abort);
            break;
        case kCodeZip:
        case kCodeDeflate: {
            const qm::TDeflatedBlock coded = FDeflate->Compressor.Compress(FDeflate->Rows);
            // Emptied for the next strip, which appends to the same vector; without this each
            // strip would contain the earlier ones again.
            FDeflate->Rows.clear();
            FOut.Write(coded.Bytes.get(), static_cast<int64_t>(coded.Size));
            break;
        }
        default:
            break;
        }
        FFax = {};
    }

    ~TStripCoder()
    {
        // A strip cut short by the abort flag still releases the LZW state.
        if (FLZW != nullptr) {
            // The closing call still produces output, so it goes to a throwaway stream and not
            // behind the unfinished strip in the file.
            std::atomic<bool> ignored{true};
            TMemoryStream sink;
            FPage.LZW(nullptr, 0, &sink, FLZW, ignored);
        }
    }

    TStripCoder(const TStripCoder&) = delete;
    TStripCoder& operator=(const TStripCoder&) = delete;

private:
    // A one-dimensional Group 3 row behind its end-of-line code: readers of compression 3 find each row by it.
    void PutG3Row(const uint8_t* Row, int32_t Width, TStream* Stream, std::atomic<bool>& Abort)
    {
        // FFax goes into the bit writer and again into the call that writes the bytes, so one
        // state runs through all rows of the strip.
        TFaxBitWriter bits(FFax);
        bits.Put(1, 12);
        CCITTHuffmanPutRuns(Row, Width, bits);
        bits.WriteWholeBytes(Stream, FFax, Abort, FPage.FillOrder);
    }

    TTIFFPageSettings& FPage;
    TCodecWriter& FOut;
    TDeflateStrips* FDeflate;
    TCCITTEncoderState FFax;
    void* FLZW = nullptr;
    std::vector<uint8_t> FPacked;
};

// Reports the row about to be made; true when the work must stop.
bool BeforeRow(TProgressRec& Progress, int32_t Row)
{
    return ReportProgress(Progress, Row);
}

// Offsets and Counts run in parallel, one pair a strip. A lone strip gets single LONG entries
// instead of arrays.
void AddStripEntries(TTIFFEntryList& List, uint32_t RowsPerStrip, const std::vector<uint32_t>& Offsets,
                     const std::vector<uint32_t>& Counts)
{
    List.AddLong(kRowsPerStrip, RowsPerStrip);
    if (Offsets.size() == 1) {
        List.AddLong(kStripOffsets, Offsets[0]);
        List.AddLong(kStripByteCounts, Counts[0]);
    } else {
        List.AddLongs(kStripOffsets, Offsets);
        List.AddLongs(kStripByteCounts, Counts);
    }
}

TZCompressionLevel ZipLevel(int32_t Setting)
{
    switch (Setting) {
    case 0:
        return zcFastest;
    case 2:
        return zcMax;
    default:
        return zcDefault; // 1, and any value outside the three
    }
}

// One strip's rows through its coder, each written as it is coded; false when the work must stop.
bool WriteCodedStrip(TTIFFPageSettings& Page, TCodecWriter& Out, TDeflateStrips* Deflate, TRowMaker& Rows,
                     TProgressRec& Progress, int32_t First, int32_t Last)
{
    TStripCoder coder(Page, Out, Deflate);
    for (int32_t y = First; y < Last; ++y) {
        // Checked before each row, so a stop or a failed write ends the work within one row.
        // Returning here skips Finish, and the coder's destructor then frees any LZW state.
        if (BeforeRow(Progress, y) || Out.Failed())
            return false;
        coder.Row(Rows.Make(y), Rows.Bytes());
    }
    coder.Finish();
    return !Out.Failed();
}

// One uncompressed strip: its rows made side by side in Strip and written at once; false when the work must stop
// (a stopped page is left unfinished either way).
bool WriteRawStrip(TCodecWriter& Out, TRowMaker& Rows, TProgressRec& Progress, int32_t First, int32_t Last,
                   std::vector<uint8_t>& Strip)
{
    const int64_t rowBytes = Rows.Bytes();
    for (int32_t y = First; y < Last; ++y) {
        if (BeforeRow(Progress, y))
            return false;
        Rows.MakeInto(y, Strip.data() + (y - First) * rowBytes);
    }
    return Out.Write(Strip.data(), (Last - First) * rowBytes);
}

// Writes the strips one after another, noting where each starts and how long it came out. The
// bitmap must not be empty, since the height is a divisor below; TIFFWriteStream turns empty ones
// away.
void WriteStrips(TTIFFEntryList& List, TTIFFPageSettings& Page, TProgressRec& Progress)
{
    TCodecWriter& out = List.Out();
    TRowMaker rows(Page);
    const int32_t height = Page.Bitmap->GetHeight();
    // 3000 rows of 6000 bytes give 18000000 / 524288 = 34 strips, so 3000 / 34 = 88 rows each. As
    // 34 times 88 is 2992, a 35th strip holds the last 8 rows. Both divisions round down, so a
    // strip may slightly exceed the target; the lower bounds of 1 cover small pictures and very
    // long rows.
    const int64_t strips = std::max<int64_t>(int64_t{height} * Page.Bitmap->GetRowLen() / kStripBytes, 1);
    const auto rowsPerStrip = static_cast<int32_t>(std::max<int64_t>(height / strips, 1));
    std::unique_ptr<TDeflateStrips> deflate;
    if (Page.Code == kCodeZip || Page.Code == kCodeDeflate) {
        try {
            deflate.reset(new TDeflateStrips{qm::TZlibBlockCompressor(ZipLevel(Page.ZipLevel)), {}});
        } catch (const Exception&) {
            // A coder that cannot be set up counts as an abort, so the caller gives up the page
            // instead of writing a directory without image data.
            SetAborted(Progress);
            return;
        }
        deflate->Rows.reserve(static_cast<size_t>(rows.Bytes() * rowsPerStrip));
    }
    Progress.PercentFactor = 100.0 / height;
    std::vector<uint8_t> strip;
    // Sized for a full strip and reused; a shorter last strip fills and writes only its front
    // part.
    if (Page.Code == kCodeNone)
        strip.resize(static_cast<size_t>(rowsPerStrip * rows.Bytes()));
    std::vector<uint32_t> offsets, counts;
    for (int32_t first = 0; first < height; first += rowsPerStrip) {
        const uint32_t start = List.Position();
        const int32_t last = std::min(height, first + rowsPerStrip);
        const bool written = Page.Code == kCodeNone
                                 ? WriteRawStrip(out, rows, Progress, first, last, strip)
                                 : WriteCodedStrip(Page, out, deflate.get(), rows, Progress, first, last);
        if (!written)
            return;
        offsets.push_back(start);
        counts.push_back(List.Position() - start);
    }
    AddStripEntries(List, static_cast<uint32_t>(rowsPerStrip), offsets, counts);
}

// The whole picture as one JPEG in Target, with the page's quality and colour space.
bool WriteJpegBlock(TStream* Target, TTIFFPageSettings& Page, TProgressRec& Progress)
{
    // A fresh parameter set with just these two values filled in, so the page's other settings and
    // metadata do not go into the embedded JPEG.
    TIOParamsVals jpegParams(nullptr);
    jpegParams.JPEG_Quality = Page.JpegQuality;
    jpegParams.JPEG_ColorSpace = Page.JpegColorSpace;
    try {
        WriteJPegStream(Target, *Page.Bitmap, jpegParams, Progress);
    } catch (const Exception&) {
        // An exception becomes the abort flag, so the return value covers a failure and a user's
        // stop alike.
        SetAborted(Progress);
    }
    return !IsAborted(Progress);
}

void WriteJpegStrip(TTIFFEntryList& List, TTIFFPageSettings& Page, TProgressRec& Progress)
{
    const uint32_t start = List.Position();
    if (!WriteJpegBlock(List.Out().Stream(), Page, Progress))
        return;
    // The JPEG is a single strip that spans the full height, its length measured by how far the
    // position moved.
    AddStripEntries(List, static_cast<uint32_t>(Page.Bitmap->GetHeight()), {start}, {List.Position() - start});
}

// The JPEG interchange block of old-style JPEG, its scan data also given as the strip.
void WriteOldJpeg(TTIFFEntryList& List, TTIFFPageSettings& Page, TProgressRec& Progress)
{
    // Coded in memory first, because the start of the scan has to be found in the bytes before the
    // entries can be made.
    TMemoryStream jpeg;
    if (!WriteJpegBlock(&jpeg, Page, Progress))
        return;
    const auto* bytes = jpeg.GetMemory();
    const int64_t size = jpeg.GetSize();
    int64_t scan = 0;
    // Looks for the first start-of-scan marker, FF DA. If there is none, scan stays 0 and the
    // strip covers the whole block.
    for (int64_t i = 0; i + 1 < size; ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            scan = i;
            break;
        }
    const uint32_t at = List.AlignedPosition();
    if (!List.Out().Write(bytes, size))
        return;
    List.AddLong(kJPEGInterchangeFormat, at);
    List.AddLong(kJPEGInterchangeFormatLength, static_cast<uint32_t>(size));
    // The strip lies inside the block just written. For a block of 5000 bytes at 1000 with the
    // marker at 600, the strip starts at 1600 and has 4400 bytes.
    AddStripEntries(List, static_cast<uint32_t>(Page.Bitmap->GetHeight()), {at + static_cast<uint32_t>(scan)},
                    {static_cast<uint32_t>(size - scan)});
    List.AddShort(kJPEGProc, 1);
    const std::array<uint16_t, 2> subsampling{2, 2};
    List.AddShorts(kYCbCrSubSampling, subsampling);
}

} // namespace

// Page must be fully settled by now, with its bit depth set and a fax page's bitmap already
// inverted. The caller holds read access to the bitmap during the call.
void TIFFWriteImageData(TTIFFEntryList& List, TTIFFPageSettings& Page, TProgressRec& Progress)
{
    switch (Page.Code) {
    case kCodeOldJPEG:
        WriteOldJpeg(List, Page, Progress);
        break;
    case kCodeJPEG:
        WriteJpegStrip(List, Page, Progress);
        break;
    default:
        WriteStrips(List, Page, Progress);
        break;
    }
}

} // namespace qm::tiff
