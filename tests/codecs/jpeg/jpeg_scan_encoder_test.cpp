// The writer's own scan coder: every save it codes is the library's file byte for byte, over sizes that end
// inside a block and inside an MCU, the three chroma samplings, qualities from 1 to 100, contents from flat to
// the largest coefficients and DC jumps, markers and resolutions, and sources of other pixel formats; eligible
// saves really take the coder and the others never do; progress and abort behave as on the library's path; and
// the transform, quantiser, code tables and bit writer it is made of.
#include "codecs/jpeg/jpeg.h"

#include "codecs/jpeg/jpeg_format.h"
#include "codecs/jpeg/jpeg_forward_dct.h"
#include "codecs/jpeg/jpeg_huffman_writer.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/jpeg/jpeg_scan_encoder.h"
#include "codecs/jpeg/jpeg_vector_kernels.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "jpeg_test_support.h"
#include "platform/base/streams.h"
#include "support/limited_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qm::test::jpeg;
using qm::jpeg::AllowScanEncoder;
using qm::jpeg::kAPP12;
using qm::jpeg::kCOM;
using qm::jpeg::kEOI;

// --------------------------------------------------------------------------------------------- fixtures

void Paint(TCVBitmap& B, int32_t W, int32_t H, TContent C, uint32_t Seed = 1)
{
    ASSERT_TRUE(B.Allocate(W, H, cv24RGB));
    std::mt19937 random(Seed);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const TBgr p = Pixel(C, x, y, W, H, random);
            uint8_t* at = B.GetScanLine(y) + x * 3;
            at[0] = p.B;
            at[1] = p.G;
            at[2] = p.R;
        }
}

// One save into memory, with the percentages its progress reported.
struct TSave
{
    TMemoryStream Stream;
    TIOParamsVals Params{nullptr};
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;
    std::vector<int32_t> Percents;

    TSave()
    {
        Progress.AbortFlag = &Aborting;
        Progress.OnProgress = [this](TObject*, int32_t Percent) { Percents.push_back(Percent); };
    }
    void WriteTo(TStream& Into, TCVBitmap& Bitmap, bool Coder)
    {
        const TSwitch allowed(AllowScanEncoder, Coder);
        WriteJPegStream(&Into, Bitmap, Params, Progress);
    }
    std::string Write(TCVBitmap& Bitmap, bool Coder)
    {
        WriteTo(Stream, Bitmap, Coder);
        return Bytes(Stream);
    }
};

struct TSettings
{
    TIOJPEGCromaSubsampling Sampling = ioJPEG_HIGH;
    int32_t Quality = 80;
    bool DpiAndMarkers = false;
    int32_t CommentLength = 0; // a comment of that many bytes when above 0
};

void Apply(const TSettings& S, TIOParamsVals& Params)
{
    Params.JPEG_CromaSubsampling = S.Sampling;
    Params.JPEG_Quality = S.Quality;
    if (S.DpiAndMarkers) {
        Params.SetDpiX(300);
        Params.SetDpiY(150);
        const std::string app = "Quillmere test block";
        Params.JPEG_MarkerList.AddMarker(kAPP12, app.data(), static_cast<uint16_t>(app.size()));
        Params.JPEG_MarkerList.AddMarker(kCOM, "a comment", 9);
    }
    if (S.CommentLength > 0) {
        const std::string comment(static_cast<size_t>(S.CommentLength), 'c');
        Params.JPEG_MarkerList.AddMarker(kCOM, comment.data(), static_cast<uint16_t>(comment.size()));
    }
}

const char* Name(TIOJPEGCromaSubsampling S)
{
    return S == ioJPEG_NONE ? "4:4:4" : S == ioJPEG_MEDIUM ? "4:2:2" : "4:2:0";
}

std::string Label(TCVBitmap& B, const std::string& What, const TSettings& S)
{
    return std::to_string(B.GetWidth()) + "x" + std::to_string(B.GetHeight()) + " " + What + " " + Name(S.Sampling) +
           " q" + std::to_string(S.Quality);
}

// "" when the files are equal, else where they first differ.
std::string Difference(const std::string& Ours, const std::string& Library)
{
    const auto at = std::mismatch(Ours.begin(), Ours.end(), Library.begin(), Library.end());
    if (at.first == Ours.end() && at.second == Library.end())
        return "";
    return "sizes " + std::to_string(Ours.size()) + " and " + std::to_string(Library.size()) +
           ", first difference at " + std::to_string(at.first - Ours.begin());
}

// The zero bytes stuffed after 0xFF bytes of coded data from From on.
int StuffedBytes(const std::string& Data, size_t From)
{
    int count = 0;
    for (size_t i = From; i + 1 < Data.size(); ++i)
        count += Data[i] == '\xFF' && Data[i + 1] == '\0';
    return count;
}

// Saves the picture with the coder (with its vector loops and with its plain ones) and with the library alone,
// expects the same file, and decodes it. Returns the file.
std::string ExpectSameFile(TCVBitmap& Bitmap, const TSettings& S, const std::string& What)
{
    const std::string label = Label(Bitmap, What, S);
    TSave ours, plain, library;
    Apply(S, ours.Params);
    Apply(S, plain.Params);
    Apply(S, library.Params);
    const std::string coded = ours.Write(Bitmap, true);
    std::string codedPlainly;
    {
        const TSwitch vectors(qm::jpeg::AllowVectorKernels, false);
        codedPlainly = plain.Write(Bitmap, true);
    }
    const std::string reference = library.Write(Bitmap, false);
    EXPECT_FALSE(ours.Aborting) << label;
    EXPECT_FALSE(library.Aborting) << label;
    EXPECT_EQ(Difference(coded, reference), "") << label;
    EXPECT_EQ(Difference(codedPlainly, reference), "") << label << " (plain loops)";

    TLoad load;
    EXPECT_TRUE(load.FromBytes(coded)) << label;
    EXPECT_EQ(load.Bitmap.GetWidth(), Bitmap.GetWidth()) << label;
    EXPECT_EQ(load.Bitmap.GetHeight(), Bitmap.GetHeight()) << label;
    return coded;
}

struct TSize
{
    int32_t W, H;
};

constexpr TIOJPEGCromaSubsampling kSamplings[] = {ioJPEG_NONE, ioJPEG_MEDIUM, ioJPEG_HIGH};

// ------------------------------------------------------------------------------ the library's bytes

TEST(JpegScanCoder, EverySizeEndsItsBlocksAndMcusAsTheLibraryDoes)
{
    const TSize sizes[] = {{1, 1},   {1, 2},   {2, 1},   {7, 9},   {8, 8},    {9, 7},   {15, 17}, {16, 16},
                           {17, 15}, {31, 33}, {33, 31}, {64, 48}, {100, 75}, {257, 3}, {3, 257}, {1000, 9}};
    for (const auto& [w, h] : sizes) {
        TCVBitmap noise;
        Paint(noise, w, h, TContent::Noise, static_cast<uint32_t>(w * 1000 + h));
        for (const TIOJPEGCromaSubsampling sampling : kSamplings)
            for (const int32_t quality : {50, 95})
                ExpectSameFile(noise, {sampling, quality}, "noise");
    }
}

TEST(JpegScanCoder, EveryQualityGivesTheLibrarysBytes)
{
    for (const TContent content : {TContent::Noise, TContent::Gradient}) {
        TCVBitmap picture;
        Paint(picture, 33, 31, content);
        for (const TIOJPEGCromaSubsampling sampling : kSamplings)
            for (const int32_t quality : {1, 10, 50, 75, 80, 95, 100})
                ExpectSameFile(picture, {sampling, quality}, Name(content));
    }
}

TEST(JpegScanCoder, EveryContentGivesTheLibrarysBytesAndExtremesStuffTheirFFBytes)
{
    for (const TContent content : {TContent::Noise, TContent::Gradient, TContent::Flat, TContent::Checker,
                                   TContent::Blocks, TContent::Stripes}) {
        // At the largest size, noise at quality 100 codes more than one of the destination's 64 KB buffers.
        for (const auto& [w, h] : {TSize{17, 15}, {100, 75}, {300, 200}}) {
            TCVBitmap picture;
            Paint(picture, w, h, content);
            for (const TIOJPEGCromaSubsampling sampling : kSamplings)
                for (const int32_t quality : {1, 75, 100}) {
                    const std::string file = ExpectSameFile(picture, {sampling, quality}, Name(content));
                    // The fixtures must reach the byte stuffing, where the largest codes and magnitudes are.
                    if (quality == 100 && w == 300 &&
                        (content == TContent::Noise || content == TContent::Checker || content == TContent::Stripes)) {
                        EXPECT_GT(StuffedBytes(file, ScanDataStart(file)), 0) << Name(content) << " " << Name(sampling);
                    }
                }
        }
    }
}

TEST(JpegScanCoder, MarkersResolutionsAndOtherPixelFormatsGiveTheLibrarysBytes)
{
    for (const auto& [w, h] : {TSize{1, 1}, {33, 31}, {100, 75}}) {
        TCVBitmap picture;
        Paint(picture, w, h, TContent::Noise);
        for (const TIOJPEGCromaSubsampling sampling : kSamplings)
            ExpectSameFile(picture, {sampling, 75, true}, "noise with markers");
    }

    // The writer converts any other format to blue-green-red first.
    TCVBitmap grey(37, 21, cv8g), bits(37, 21, cv1g), palette(37, 21, cv8p);
    for (int32_t i = 0; i < 256; ++i)
        palette.SetPalette(i,
                           TRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)});
    std::mt19937 random(7);
    for (TCVBitmap* b : {&grey, &bits, &palette}) {
        const int32_t rowBytes = (b->GetWidth() * CVPixelFormatBitCount[b->GetPixelFormat()] + 7) / 8;
        for (int32_t y = 0; y < b->GetHeight(); ++y)
            std::generate_n(b->GetScanLine(y), rowBytes, [&] { return static_cast<uint8_t>(random()); });
    }
    ExpectSameFile(grey, {}, "grey");
    ExpectSameFile(bits, {}, "1-bit");
    ExpectSameFile(palette, {}, "paletted");
}

TEST(JpegScanCoder, CodedDataStartingAtEachPlaceBeforeABufferBoundaryGivesTheLibrarysBytes)
{
    // The headers are the library's: a comment sized so that the coded data starts just before the end of the
    // destination's first 64 KB buffer, at each of the offsets where a 4-byte word would straddle it.
    TCVBitmap picture;
    Paint(picture, 40, 24, TContent::Noise);
    TSave plain;
    plain.Params.JPEG_Quality = 90;
    const auto headers = static_cast<int32_t>(ScanDataStart(plain.Write(picture, false)));
    for (int32_t before = 0; before <= 8; ++before) {
        TSettings s{ioJPEG_HIGH, 90};
        s.CommentLength = qm::jpeg::kJpegBufferSize - headers - 4 - before;
        const std::string file = ExpectSameFile(picture, s, "noise, coded data " + std::to_string(before) + " before");
        EXPECT_EQ(ScanDataStart(file), static_cast<size_t>(qm::jpeg::kJpegBufferSize - before));
    }
}

// ------------------------------------------------------------------------------------- which path

// The coder reports progress per band of rows, the library per row: on a picture of 100 rows the first report is
// 1% only on the library's path.
TEST(JpegScanCoder, EligibleSavesTakeTheCoderAndNoOtherDoes)
{
    struct
    {
        const char* What;
        bool Coder;
        void (*Set)(TIOParamsVals&);
    } const cases[] = {
        {"4:4:4", true, [](TIOParamsVals& P) { P.JPEG_CromaSubsampling = ioJPEG_NONE; }},
        {"4:2:2", true, [](TIOParamsVals& P) { P.JPEG_CromaSubsampling = ioJPEG_MEDIUM; }},
        {"4:2:0", true, [](TIOParamsVals& P) { P.JPEG_CromaSubsampling = ioJPEG_HIGH; }},
        {"progressive", false, [](TIOParamsVals& P) { P.JPEG_Progressive = true; }},
        {"optimal Huffman", false, [](TIOParamsVals& P) { P.JPEG_OptimalHuffman = true; }},
        {"smoothing", false, [](TIOParamsVals& P) { P.JPEG_Smooth = 10; }},
        {"fast DCT", false, [](TIOParamsVals& P) { P.JPEG_DCTMethod = ioJPEG_IFAST; }},
        {"float DCT", false, [](TIOParamsVals& P) { P.JPEG_DCTMethod = ioJPEG_FLOAT; }},
        {"grey", false, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_GRAYLEV; }},
        {"RGB", false, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_RGB; }},
        {"CMYK", false, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_CMYK; }},
        {"YCbCrK", false, [](TIOParamsVals& P) { P.JPEG_ColorSpace = ioJPEG_YCbCrK; }},
    };
    TCVBitmap picture;
    Paint(picture, 24, 100, TContent::Gradient);
    for (const auto& c : cases)
        for (const bool allowed : {true, false}) {
            TSave save;
            save.Params.JPEG_ColorSpace = ioJPEG_YCbCr;
            c.Set(save.Params);
            save.Write(picture, allowed);
            ASSERT_FALSE(save.Aborting) << c.What;
            ASSERT_FALSE(save.Percents.empty()) << c.What;
            EXPECT_EQ(save.Percents.front() > 1, c.Coder && allowed) << c.What << (allowed ? "" : ", switched off");
        }
}

// ------------------------------------------------------------------------------------ progress and abort

TEST(JpegScanCoder, ProgressRisesTo100OnBothPaths)
{
    TCVBitmap picture;
    Paint(picture, 40, 100, TContent::Noise);
    for (const bool coder : {true, false}) {
        TSave save;
        save.Write(picture, coder);
        ASSERT_FALSE(save.Percents.empty());
        EXPECT_TRUE(std::is_sorted(save.Percents.begin(), save.Percents.end())) << coder;
        EXPECT_EQ(std::adjacent_find(save.Percents.begin(), save.Percents.end()), save.Percents.end()) << coder;
        EXPECT_EQ(save.Percents.back(), 100) << coder;
    }
}

// Stopped by the listener halfway, or by a stream that takes no more: on both paths the save returns quietly
// with the abort flag set and the stream holding the start of the complete file, and the coding stops there.
TEST(JpegScanCoder, AnAbortStopsTheSaveQuietlyOnBothPaths)
{
    TCVBitmap picture;
    Paint(picture, 400, 100, TContent::Noise);
    TSave whole;
    whole.Params.JPEG_Quality = 100;
    whole.Params.JPEG_CromaSubsampling = ioJPEG_NONE;
    const std::string complete = whole.Write(picture, false);
    ASSERT_GT(complete.size(), 2u * qm::jpeg::kJpegBufferSize); // stopping halfway leaves full buffers written

    for (const bool coder : {true, false}) {
        TSave listener;
        listener.Params.JPEG_Quality = 100;
        listener.Params.JPEG_CromaSubsampling = ioJPEG_NONE;
        listener.Progress.OnProgress = [&](TObject*, int32_t Percent) {
            listener.Percents.push_back(Percent);
            if (Percent >= 50)
                listener.Aborting = true;
        };
        std::string written;
        EXPECT_NO_THROW(written = listener.Write(picture, coder)) << coder;
        EXPECT_TRUE(listener.Aborting) << coder;
        EXPECT_GT(written.size(), 0u) << coder;
        EXPECT_LT(written.size(), complete.size()) << coder;
        EXPECT_EQ(complete.compare(0, written.size(), written), 0) << coder;
        EXPECT_LT(listener.Percents.back(), 75) << coder; // stopped at the band or row that saw 50%

        TSave limited;
        limited.Params.JPEG_Quality = 100;
        limited.Params.JPEG_CromaSubsampling = ioJPEG_NONE;
        qm::test::TLimitedStream stream(100000);
        EXPECT_NO_THROW(limited.WriteTo(stream, picture, coder)) << coder;
        EXPECT_TRUE(limited.Aborting) << coder;
        EXPECT_EQ(stream.GetSize(), 100000) << coder;
        EXPECT_LT(limited.Percents.back(), 100) << coder;
    }
}

// ------------------------------------------------------------------------------------------ the kernels

// A compressor with the library's defaults, for its standard tables.
struct TCompressor
{
    jpeg_compress_struct Info{};
    qm::jpeg::TJpegErrorManager Err;
    bool Ready = false;

    TCompressor()
    {
        Info.err = qm::jpeg::InitJpegErrorManager(Err, nullptr);
        Ready = qm::jpeg::JpegProtected(Err, [this] {
            jpeg_CreateCompress(&Info, JPEG_LIB_VERSION, sizeof Info);
            Info.in_color_space = JCS_RGB;
            Info.input_components = 3;
            jpeg_set_defaults(&Info);
        });
    }
    ~TCompressor() { jpeg_destroy_compress(&Info); }
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;

    // The luminance and chrominance tables at Quality.
    std::array<JQUANT_TBL, 2> Tables(int Quality)
    {
        EXPECT_TRUE(qm::jpeg::JpegProtected(Err, [&] { jpeg_set_quality(&Info, Quality, TRUE); }));
        return {*Info.quant_tbl_ptrs[0], *Info.quant_tbl_ptrs[1]};
    }
};

qm::jpeg::TQuantiser Quantiser(const JQUANT_TBL& Table)
{
    qm::jpeg::TQuantiser q;
    EXPECT_TRUE(qm::jpeg::MakeQuantiser(Table, q));
    return q;
}

qm::jpeg::THuffmanCodes Codes(const JHUFF_TBL& Table, qm::jpeg::THuffmanClass Class)
{
    qm::jpeg::THuffmanCodes codes;
    EXPECT_TRUE(qm::jpeg::MakeHuffmanCodes(Table, Class, codes));
    return codes;
}

constexpr auto kDc = qm::jpeg::THuffmanClass::Dc;
constexpr auto kAc = qm::jpeg::THuffmanClass::Ac;

// A symbol's code and length as a table entry holds them, with the value bits the symbol announces taken off.
struct TCode
{
    uint32_t Code;
    uint32_t Length;
    bool operator==(const TCode&) const = default;
};

TCode CodeOf(const qm::jpeg::THuffmanCodes& Codes, qm::jpeg::THuffmanClass Class, unsigned Symbol)
{
    const uint32_t entry = Codes.Entry[Symbol];
    if (entry == 0)
        return {0, 0};
    const unsigned valueBits = Class == kDc ? Symbol : Symbol & 15U;
    return {(entry >> 5) >> valueBits, (entry & 31U) - valueBits};
}

// Every field of two prepared blocks alike.
std::string BlockDifference(const qm::jpeg::TBlockCoefficients& A, const qm::jpeg::TBlockCoefficients& B)
{
    if (A.Values != B.Values)
        return "values";
    if (A.Size != B.Size)
        return "sizes";
    if (A.Bits != B.Bits)
        return "bits";
    if (A.NonZero != B.NonZero)
        return "mask";
    return "";
}

TEST(JpegScanKernels, ATransformedPairEqualsEachBlockTransformedAlone)
{
    TCompressor c;
    ASSERT_TRUE(c.Ready);
    const auto coarse = c.Tables(1);
    const auto fine = c.Tables(100);
    JQUANT_TBL mixed{};
    std::mt19937 random(11);
    for (auto& v : mixed.quantval)
        v = static_cast<UINT16>(1 + random() % 255);
    const qm::jpeg::TQuantiser quantisers[] = {Quantiser(coarse[0]), Quantiser(coarse[1]), Quantiser(fine[0]),
                                               Quantiser(mixed)};

    // Blocks of every kind side by side in one plane, rows 77 bytes apart (odd, so rows start unaligned).
    constexpr ptrdiff_t kStride = 77;
    constexpr int kKinds = 5; // random, 0, 255, checkerboard, the checkerboard's inverse
    std::vector<uint8_t> plane(kStride * 8 + 8);
    for (int kind = 0; kind < kKinds; ++kind)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int checker = (x + y) % 2 ? 255 : 0;
                const int values[kKinds] = {static_cast<int>(random() & 255), 0, 255, checker, 255 - checker};
                plane[static_cast<size_t>(y * kStride + 1 + kind * 9 + x)] = static_cast<uint8_t>(values[kind]);
            }
    // Random blocks at strides of 8 and wider.
    std::vector<uint8_t> noise(64 * 40);
    for (auto& v : noise)
        v = static_cast<uint8_t>(random());

    struct TBlock
    {
        const uint8_t* Samples;
        ptrdiff_t Stride;
    };
    std::vector<TBlock> blocks;
    for (int kind = 0; kind < kKinds; ++kind)
        blocks.push_back({plane.data() + 1 + kind * 9, kStride});
    for (const ptrdiff_t stride : {8, 9, 16, 40})
        for (int i = 0; i < 3; ++i)
            blocks.push_back({noise.data() + i * 13, stride});

    for (size_t a = 0; a < blocks.size(); ++a)
        for (size_t b = 0; b < blocks.size(); b += 3)
            for (size_t qa = 0; qa < std::size(quantisers); ++qa) {
                const size_t qb = (qa + a + b) % std::size(quantisers);
                qm::jpeg::TBlockCoefficients pairA, pairB, aloneA, aloneB;
                qm::jpeg::TransformBlockPair(blocks[a].Samples, blocks[a].Stride, quantisers[qa], pairA,
                                             blocks[b].Samples, blocks[b].Stride, quantisers[qb], pairB);
                qm::jpeg::TransformBlock(blocks[a].Samples, blocks[a].Stride, quantisers[qa], aloneA);
                qm::jpeg::TransformBlock(blocks[b].Samples, blocks[b].Stride, quantisers[qb], aloneB);
                ASSERT_EQ(BlockDifference(pairA, aloneA), "") << a << " " << b << " table " << qa;
                ASSERT_EQ(BlockDifference(pairB, aloneB), "") << a << " " << b << " table " << qb;
            }
}

// A flat block has only its DC, 8 times the samples' offset from 128, divided by the table's value rounding
// halves away from zero: over every sample value and every baseline table value.
TEST(JpegScanKernels, AFlatBlockQuantisesItsDcRoundingAsTheLibraryDivides)
{
    for (int step = 1; step <= 255; ++step) {
        JQUANT_TBL table{};
        std::fill(std::begin(table.quantval), std::end(table.quantval), static_cast<UINT16>(step));
        const qm::jpeg::TQuantiser q = Quantiser(table);
        for (int sample = 0; sample <= 255; ++sample) {
            uint8_t block[64];
            std::fill(std::begin(block), std::end(block), static_cast<uint8_t>(sample));
            qm::jpeg::TBlockCoefficients out;
            qm::jpeg::TransformBlock(block, 8, q, out);
            const int offset = 8 * (sample - 128);
            const int expected = (offset < 0 ? -1 : 1) * ((std::abs(offset) + step / 2) / step);
            ASSERT_EQ(out.Values[0], expected) << "sample " << sample << " step " << step;
            ASSERT_TRUE(std::all_of(out.Values.begin() + 1, out.Values.end(), [](int16_t v) { return v == 0; }));
            ASSERT_EQ(out.NonZero, expected != 0 ? 1U : 0U);
        }
    }
}

TEST(JpegScanKernels, QuantisersTakeOnlyBaselineTableValues)
{
    JQUANT_TBL table{};
    std::fill(std::begin(table.quantval), std::end(table.quantval), static_cast<UINT16>(1));
    qm::jpeg::TQuantiser q;
    EXPECT_TRUE(qm::jpeg::MakeQuantiser(table, q));
    table.quantval[63] = 255;
    EXPECT_TRUE(qm::jpeg::MakeQuantiser(table, q));
    for (const UINT16 bad : {0, 256, 1000}) {
        table.quantval[63] = bad;
        EXPECT_FALSE(qm::jpeg::MakeQuantiser(table, q)) << bad;
    }
}

TEST(JpegScanKernels, HuffmanCodesComeFromTheStandardTablesAndOverrunsAreRejected)
{
    TCompressor c;
    ASSERT_TRUE(c.Ready);
    const qm::jpeg::THuffmanCodes dc = Codes(*c.Info.dc_huff_tbl_ptrs[0], kDc);
    const qm::jpeg::THuffmanCodes ac = Codes(*c.Info.ac_huff_tbl_ptrs[0], kAc);
    const qm::jpeg::THuffmanCodes chromaDc = Codes(*c.Info.dc_huff_tbl_ptrs[1], kDc);
    const qm::jpeg::THuffmanCodes chromaAc = Codes(*c.Info.ac_huff_tbl_ptrs[1], kAc);
    EXPECT_TRUE(qm::jpeg::CodesEverySymbol(dc, ac));
    EXPECT_TRUE(qm::jpeg::CodesEverySymbol(chromaDc, chromaAc));
    // The standard luminance tables: DC category 0 is 00 and 11 is 111111110; the end of block 1010, sixteen
    // zeros 11111111001, 10 value bits after no zeros 1111111110000011, and a symbol outside the table has no code.
    EXPECT_EQ(CodeOf(dc, kDc, 0), (TCode{0b00, 2}));
    EXPECT_EQ(CodeOf(dc, kDc, 11), (TCode{0b111111110, 9}));
    EXPECT_EQ(CodeOf(dc, kDc, 12), (TCode{0, 0}));
    EXPECT_EQ(CodeOf(ac, kAc, 0x00), (TCode{0b1010, 4}));
    EXPECT_EQ(CodeOf(ac, kAc, 0xF0), (TCode{0b11111111001, 11}));
    EXPECT_EQ(CodeOf(ac, kAc, 0x0A), (TCode{0b1111111110000011, 16}));
    EXPECT_EQ(CodeOf(ac, kAc, 0x0B), (TCode{0, 0}));

    qm::jpeg::THuffmanCodes codes;
    EXPECT_TRUE(qm::jpeg::MakeHuffmanCodes(HuffmanTable({{1, 1}, {2, 1}}), kAc, codes));
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(HuffmanTable({{1, 2}}), kAc, codes)); // both 1-bit codes: one is all ones
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(HuffmanTable({{2, 4}}), kAc, codes)); // four 2-bit codes, likewise
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(HuffmanTable({{16, 255}, {15, 2}}), kAc, codes)); // 257 codes
    JHUFF_TBL repeated = HuffmanTable({{3, 3}});
    repeated.huffval[2] = repeated.huffval[0];
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(repeated, kAc, codes));
    // Symbols announcing more value bits than an 8-bit baseline scan has: DC category 12, AC category 11.
    JHUFF_TBL wide = HuffmanTable({{4, 3}});
    wide.huffval[2] = 12;
    EXPECT_TRUE(qm::jpeg::MakeHuffmanCodes(HuffmanTable({{4, 3}}), kDc, codes));
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(wide, kDc, codes));
    wide.huffval[2] = 0x1B;
    EXPECT_FALSE(qm::jpeg::MakeHuffmanCodes(wide, kAc, codes));
}

// A destination whose buffer holds Size bytes, gathering them each time it is full.
class TGatherDestination
{
public:
    explicit TGatherDestination(size_t Size) : FBuffer(Size)
    {
        FPub.next_output_byte = FBuffer.data();
        FPub.free_in_buffer = Size;
        FPub.empty_output_buffer = [](j_compress_ptr Info) -> boolean {
            auto* self = static_cast<TGatherDestination*>(Info->client_data);
            self->FBytes.insert(self->FBytes.end(), self->FBuffer.begin(), self->FBuffer.end());
            self->FPub.next_output_byte = self->FBuffer.data();
            self->FPub.free_in_buffer = self->FBuffer.size();
            return TRUE;
        };
        FInfo.dest = &FPub;
        FInfo.client_data = this;
    }
    TGatherDestination(const TGatherDestination&) = delete;
    TGatherDestination& operator=(const TGatherDestination&) = delete;

    j_compress_ptr Info() { return &FInfo; }
    std::string Bytes() const
    {
        std::string all(FBytes.begin(), FBytes.end());
        all.append(FBuffer.begin(), FBuffer.end() - static_cast<ptrdiff_t>(FPub.free_in_buffer));
        return all;
    }

private:
    jpeg_destination_mgr FPub{};
    jpeg_compress_struct FInfo{};
    std::vector<JOCTET> FBuffer;
    std::vector<JOCTET> FBytes;
};

// Blocks coded through a destination buffer of any size, across which words, stuffed bytes and the final marker
// fall anywhere, give the same bytes.
TEST(JpegScanKernels, TheBitWriterGivesTheSameBytesWhateverTheDestinationsBufferSize)
{
    TCompressor c;
    ASSERT_TRUE(c.Ready);
    const qm::jpeg::THuffmanCodes dc = Codes(*c.Info.dc_huff_tbl_ptrs[0], kDc);
    const qm::jpeg::THuffmanCodes ac = Codes(*c.Info.ac_huff_tbl_ptrs[0], kAc);
    const qm::jpeg::TQuantiser q = Quantiser(c.Tables(100)[0]);
    // Noise and checkerboards at the finest table: the largest magnitudes and runs of sixteen zeros.
    std::mt19937 random(5);
    std::vector<qm::jpeg::TBlockCoefficients> blocks(24);
    for (size_t i = 0; i < blocks.size(); ++i) {
        uint8_t samples[64];
        for (int k = 0; k < 64; ++k)
            samples[k] = i % 3 == 0 ? static_cast<uint8_t>(random()) : ((k / 8 + k + i) % 2 ? 255 : 0);
        qm::jpeg::TransformBlock(samples, 8, q, blocks[i]);
    }
    const auto code = [&](size_t BufferSize) {
        TGatherDestination destination(BufferSize);
        {
            qm::jpeg::TScanBitWriter out(destination.Info());
            qm::jpeg::TScanBitWriter::TBits bits;
            int32_t lastDc = 0;
            for (const auto& block : blocks)
                qm::jpeg::EncodeBlock(out, bits, block, lastDc, dc, ac);
            out.FinishScan(bits);
            out.WriteMarker(kEOI);
        }
        return destination.Bytes();
    };
    const std::string reference = code(1 << 16);
    ASSERT_GT(StuffedBytes(reference, 0), 0);
    EXPECT_EQ(reference.substr(reference.size() - 2), "\xFF\xD9");
    for (const size_t size : {1, 2, 3, 4, 5, 6, 7, 9, 64})
        EXPECT_EQ(Difference(code(size), reference), "") << size;
}

// The table without one of its symbols (its code length's count one less).
JHUFF_TBL Without(const JHUFF_TBL& Table, unsigned Symbol)
{
    JHUFF_TBL t = Table;
    size_t first = 0; // the first value of the current length
    for (int length = 1; length <= 16; ++length) {
        const size_t count = Table.bits[length];
        for (size_t i = first; i < first + count; ++i)
            if (Table.huffval[i] == Symbol) {
                --t.bits[length];
                std::copy(std::begin(Table.huffval) + static_cast<ptrdiff_t>(i) + 1, std::end(Table.huffval),
                          std::begin(t.huffval) + static_cast<ptrdiff_t>(i));
                return t;
            }
        first += count;
    }
    ADD_FAILURE() << "no symbol " << Symbol;
    return t;
}

// The coder takes only tables with a code for every symbol an 8-bit baseline scan can need, so that no value of
// a block is ever without one.
TEST(JpegScanKernels, OnlyTablesCodingEverySymbolAreTaken)
{
    TCompressor c;
    ASSERT_TRUE(c.Ready);
    const JHUFF_TBL& dcTable = *c.Info.dc_huff_tbl_ptrs[0];
    const JHUFF_TBL& acTable = *c.Info.ac_huff_tbl_ptrs[0];
    const qm::jpeg::THuffmanCodes dc = Codes(dcTable, kDc);
    const qm::jpeg::THuffmanCodes ac = Codes(acTable, kAc);
    ASSERT_TRUE(qm::jpeg::CodesEverySymbol(dc, ac));
    for (const unsigned missing : {0U, 11U})
        EXPECT_FALSE(qm::jpeg::CodesEverySymbol(Codes(Without(dcTable, missing), kDc), ac)) << missing;
    // The end of block, sixteen zeros, and the first and last run-and-size symbols.
    for (const unsigned missing : {0x00U, 0xF0U, 0x01U, 0xFAU})
        EXPECT_FALSE(qm::jpeg::CodesEverySymbol(dc, Codes(Without(acTable, missing), kAc))) << missing;
}

} // namespace
