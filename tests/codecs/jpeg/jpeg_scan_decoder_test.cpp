// The reader's own scan decoder: every file it takes loads as the library loads it (the same pixels, rows, abort
// flag, size, warnings, progress and markers) over the samplings, sizes that end inside a block and an MCU,
// qualities, optimised tables, restart markers and contents up to the largest coefficients pictures give, and
// beyond; only the settings it decodes take it; data that is not clean loads as the library loads it, however the
// stream hands it over and with the same progress; an abort stops it as it stops the library; and the transform,
// pixel rows and Huffman tables it is made of.
#include "codecs/jpeg/jpeg.h"

#include "codecs/jpeg/jpeg_huffman_reader.h"
#include "codecs/jpeg/jpeg_inverse_dct.h"
#include "codecs/jpeg/jpeg_library.h"
#include "codecs/jpeg/jpeg_pixel_rows.h"
#include "codecs/jpeg/jpeg_scan_decoder.h"
#include "codecs/jpeg/jpeg_vector_kernels.h"
#include "codecs/params/io_params.h"
#include "core/bitmap/bitmap.h"
#include "jpeg_test_support.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qm::test::jpeg;
using qm::jpeg::AllowScanDecoder;
using qm::jpeg::AllowVectorKernels;
using qm::jpeg::TPixelLayout;

// --------------------------------------------------------------------------------------------- fixtures

enum class TKind
{
    YCbCr,
    Grey,
    Rgb,
    Cmyk,
};

// The library compressor's settings for a fixture.
struct TRecipe
{
    int32_t W = 37; // ends inside a block and inside an MCU
    int32_t H = 29;
    TKind Kind = TKind::YCbCr;
    int LumaH = 2; // the first component's sampling factors (the others' are 1)
    int LumaV = 2;
    TContent Content = TContent::Noise;
    int Quality = 75;
    bool Baseline = true; // false lets low qualities have 16-bit quantisation steps
    bool Optimise = false;
    unsigned RestartMcus = 0;
    int RestartRows = 0;
    bool Progressive = false;
    bool Arithmetic = false;
    bool SeparateScans = false; // each component in a sequential scan of its own
    uint32_t Seed = 1;
};

TRecipe Colour(int LumaH, int LumaV)
{
    TRecipe r;
    r.LumaH = LumaH;
    r.LumaV = LumaV;
    return r;
}

TRecipe Grey()
{
    TRecipe r = Colour(1, 1);
    r.Kind = TKind::Grey;
    return r;
}

TRecipe Sized(TRecipe R, int32_t W, int32_t H)
{
    R.W = W;
    R.H = H;
    R.Seed = static_cast<uint32_t>(W * 1000 + H);
    return R;
}

std::string Label(const TRecipe& R)
{
    std::string s = std::to_string(R.W) + "x" + std::to_string(R.H) + " ";
    if (R.Kind == TKind::Grey)
        s += "grey";
    else
        s += std::to_string(R.LumaH) + "x" + std::to_string(R.LumaV);
    s += std::string(" ") + Name(R.Content) + " q" + std::to_string(R.Quality) + (R.Baseline ? "" : " 16-bit");
    if (R.Optimise)
        s += " optimised";
    if (R.RestartMcus != 0)
        s += " restart " + std::to_string(R.RestartMcus);
    if (R.RestartRows != 0)
        s += " restart rows " + std::to_string(R.RestartRows);
    return s;
}

// The file the library's compressor makes of the recipe.
std::string Compress(const TRecipe& R)
{
    static constexpr jpeg_scan_info kSeparateScans[] = {
        {1, {0}, 0, 63, 0, 0}, {1, {1}, 0, 63, 0, 0}, {1, {2}, 0, 63, 0, 0}};
    const int components = R.Kind == TKind::Grey ? 1 : R.Kind == TKind::Cmyk ? 4 : 3;
    const J_COLOR_SPACE in = R.Kind == TKind::Grey ? JCS_GRAYSCALE : R.Kind == TKind::Cmyk ? JCS_CMYK : JCS_RGB;
    std::mt19937 random(R.Seed);
    std::vector<TBgr> pixels;
    for (int32_t y = 0; y < R.H; ++y)
        for (int32_t x = 0; x < R.W; ++x)
            pixels.push_back(Pixel(R.Content, x, y, R.W, R.H, random));
    const auto sample = [&](int32_t X, int32_t Y, int C) {
        const TBgr& p = pixels[static_cast<size_t>(Y) * static_cast<size_t>(R.W) + static_cast<size_t>(X)];
        if (components == 1)
            return JSAMPLE{p.G};
        const JSAMPLE channels[] = {p.R, p.G, p.B, static_cast<JSAMPLE>(p.R ^ p.B)};
        return channels[C];
    };
    const auto setup = [&](jpeg_compress_struct& I) {
        if (R.Kind == TKind::Rgb)
            jpeg_set_colorspace(&I, JCS_RGB);
        if (R.Kind == TKind::YCbCr || R.Kind == TKind::Grey) {
            I.comp_info[0].h_samp_factor = R.LumaH;
            I.comp_info[0].v_samp_factor = R.LumaV;
        }
        jpeg_set_quality(&I, R.Quality, R.Baseline ? TRUE : FALSE);
        I.optimize_coding = R.Optimise ? TRUE : FALSE;
        I.restart_interval = R.RestartMcus;
        I.restart_in_rows = R.RestartRows;
        I.arith_code = R.Arithmetic ? TRUE : FALSE;
        if (R.Progressive)
            jpeg_simple_progression(&I);
        if (R.SeparateScans) {
            I.scan_info = kSeparateScans;
            I.num_scans = 3;
        }
    };
    return LibraryJpeg(static_cast<JDIMENSION>(R.W), static_cast<JDIMENSION>(R.H), components, in, setup, sample);
}

// A file and the picture it holds.
struct TFixture
{
    std::string Bytes;
    int32_t W = 0;
    int32_t H = 0;
    bool Grey = false;
};

TFixture Fixture(const TRecipe& R)
{
    TFixture f{Compress(R), R.W, R.H, R.Kind == TKind::Grey};
    EXPECT_FALSE(f.Bytes.empty()) << Label(R);
    return f;
}

TFixture WithBytes(const TFixture& F, std::string Bytes)
{
    TFixture f = F;
    f.Bytes = std::move(Bytes);
    return f;
}

// A file of 4:4:4 YCbCr (or grey, for one component) of 8 x 8 blocks whose quantised coefficients (natural order,
// component after component, each's blocks row by row) and quantisation steps are given, as the library's
// transcoding codes them: coefficients a picture's transform would never give, at the limits the codes hold.
std::string CoefficientJpeg(int Components, int Across, int Down, const std::array<unsigned, 64>& Steps,
                            const std::vector<std::array<JCOEF, 64>>& Blocks)
{
    qm::jpeg::TJpegErrorManager err;
    jpeg_compress_struct info{};
    info.err = qm::jpeg::InitJpegErrorManager(err, nullptr);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::array<jvirt_barray_ptr, MAX_COMPONENTS> arrays{};
    const bool made = qm::jpeg::JpegProtected(err, [&] {
        jpeg_CreateCompress(&info, JPEG_LIB_VERSION, sizeof info);
        jpeg_mem_dest(&info, &buffer, &size);
        info.image_width = static_cast<JDIMENSION>(8 * Across);
        info.image_height = static_cast<JDIMENSION>(8 * Down);
        info.input_components = Components;
        info.in_color_space = Components == 1 ? JCS_GRAYSCALE : JCS_YCbCr;
        jpeg_set_defaults(&info);
        jpeg_add_quant_table(&info, 0, Steps.data(), 100, FALSE);
        const auto common = reinterpret_cast<j_common_ptr>(&info);
        for (int c = 0; c < Components; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
            info.comp_info[c].quant_tbl_no = 0;
            arrays[static_cast<size_t>(c)] = info.mem->request_virt_barray(
                common, JPOOL_IMAGE, TRUE, static_cast<JDIMENSION>(Across), static_cast<JDIMENSION>(Down), 1);
        }
        jpeg_write_coefficients(&info, arrays.data());
        for (int c = 0; c < Components; ++c)
            for (int y = 0; y < Down; ++y) {
                JBLOCKARRAY row = info.mem->access_virt_barray(common, arrays[static_cast<size_t>(c)],
                                                               static_cast<JDIMENSION>(y), 1, TRUE);
                for (int x = 0; x < Across; ++x)
                    std::copy_n(Blocks[static_cast<size_t>((c * Down + y) * Across + x)].data(), 64, row[0][x]);
            }
        jpeg_finish_compress(&info);
    });
    jpeg_destroy_compress(&info);
    std::string bytes = made ? std::string(reinterpret_cast<const char*>(buffer), size) : std::string();
    std::free(buffer);
    return bytes;
}

// ----------------------------------------------------------------------------------------------- loads

// A memory stream that hands the source manager at most Piece bytes a read, so that the data's bytes, its
// stuffed zeros and its markers fall across the source's refills anywhere; other reads (the search for the data's
// start) get what they ask. 0 hands over whole buffers.
class TPieceStream : public TMemoryStream
{
public:
    explicit TPieceStream(int32_t Piece) : FPiece(Piece) {}
    int32_t Read(void* Buffer, int32_t Count) override
    {
        if (FPiece > 0 && Count == qm::jpeg::kJpegBufferSize)
            Count = FPiece;
        return TMemoryStream::Read(Buffer, Count);
    }

private:
    int32_t FPiece;
};

struct TWay
{
    bool Decoder = true;
    bool Vectors = true;
    bool Native = false;   // a grey file loaded as cv8g rather than cv24RGB
    int32_t Piece = 0;     // see TPieceStream
    int32_t AbortAt = 101; // the percentage at which the progress listener sets the abort flag
    bool Eighth = false;   // loaded at an eighth of the size, as thumbnails load
};

// The picture's size as a load makes it.
int32_t Loaded(int32_t Size, bool Eighth)
{
    return Eighth ? (Size + 7) / 8 : Size;
}

// Everything a load reports.
struct TOutcome
{
    int32_t Rows = 0;
    bool Aborted = false;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t WarningTot = 0;
    int32_t WarningCode = 0;
    std::vector<int32_t> Percents;
    std::string Markers;
    int32_t RowBytes = 0;
    std::string Pixels;
};

TOutcome LoadWith(const TFixture& F, const TWay& Way)
{
    const TSwitch decoder(AllowScanDecoder, Way.Decoder);
    const TSwitch vectors(AllowVectorKernels, Way.Vectors);
    TOutcome out;
    TLoad load;
    // Every byte filled before the load, so that rows a load leaves unwritten compare as the fill on both
    // ways (the bitmap already has the load's geometry, so the load keeps it).
    const TCVPixelFormat format = F.Grey && Way.Native ? cv8g : cv24RGB;
    const int32_t width = Loaded(F.W, Way.Eighth);
    const int32_t height = Loaded(F.H, Way.Eighth);
    EXPECT_TRUE(load.Bitmap.Allocate(width, height, format));
    out.RowBytes = width * (format == cv8g ? 1 : 3);
    if (Way.Eighth) {
        // As thumbnails load: the fast DCT asked for, which at this size the library does not use.
        load.Params.JPEG_Scale = ioJPEG_EIGHTH;
        load.Params.JPEG_DCTMethod = ioJPEG_IFAST;
    }
    for (int32_t y = 0; y < height; ++y)
        std::memset(load.Bitmap.GetScanLine(y), 0xA5, static_cast<size_t>(out.RowBytes));
    load.Progress.OnProgress = [&](TObject*, int32_t Percent) {
        out.Percents.push_back(Percent);
        if (Percent >= Way.AbortAt)
            load.Aborting = true;
    };
    TPieceStream stream(Way.Piece);
    Put(stream, F.Bytes);
    TReadFlags flags;
    flags.Native = Way.Native;
    out.Aborted = !load.From(stream, flags);
    out.Rows = load.Rows;
    out.Width = load.Params.Width;
    out.Height = load.Params.Height;
    out.WarningTot = load.Params.JPEG_WarningTot;
    out.WarningCode = load.Params.JPEG_WarningCode;
    const TCVMarkerList& markers = load.Params.JPEG_MarkerList;
    for (int32_t i = 0; i < markers.GetCount(); ++i)
        out.Markers += std::to_string(markers.GetMarkerType(i)) + ":" +
                       std::string(reinterpret_cast<const char*>(markers.GetMarkerData(i)),
                                   static_cast<size_t>(markers.GetMarkerLength(i))) +
                       ";";
    if (load.Bitmap.GetWidth() != width || load.Bitmap.GetHeight() != height ||
        load.Bitmap.GetPixelFormat() != format) {
        ADD_FAILURE() << "the load replaced the filled bitmap";
        return out;
    }
    for (int32_t y = 0; y < height; ++y)
        out.Pixels.append(reinterpret_cast<const char*>(load.Bitmap.GetScanLine(y)), static_cast<size_t>(out.RowBytes));
    return out;
}

std::string Joined(const std::vector<int32_t>& Values)
{
    std::string s;
    for (const int32_t v : Values)
        s += std::to_string(v) + " ";
    return s;
}

// "" when the two loads reported the same (their progress too unless told not to), else what first differs.
std::string Difference(const TOutcome& A, const TOutcome& B, bool Progress = true)
{
    const auto numbers = [](const char* What, int32_t X, int32_t Y) {
        return X == Y ? std::string() : std::string(What) + " " + std::to_string(X) + " and " + std::to_string(Y);
    };
    for (const std::string& d :
         {numbers("rows", A.Rows, B.Rows), numbers("abort flag", A.Aborted, B.Aborted),
          numbers("width", A.Width, B.Width), numbers("height", A.Height, B.Height),
          numbers("warnings", A.WarningTot, B.WarningTot), numbers("warning code", A.WarningCode, B.WarningCode)})
        if (!d.empty())
            return d;
    if (Progress && A.Percents != B.Percents)
        return "progress " + Joined(A.Percents) + "and " + Joined(B.Percents);
    if (A.Markers != B.Markers)
        return "markers";
    const auto at = std::mismatch(A.Pixels.begin(), A.Pixels.end(), B.Pixels.begin(), B.Pixels.end());
    if (at.first == A.Pixels.end() && at.second == B.Pixels.end())
        return "";
    const auto offset = static_cast<int32_t>(at.first - A.Pixels.begin());
    if (at.first == A.Pixels.end() || at.second == B.Pixels.end())
        return "pixels of different sizes";
    return "pixel byte " + std::to_string(offset % A.RowBytes) + " of row " + std::to_string(offset / A.RowBytes) +
           ": " + std::to_string(static_cast<uint8_t>(*at.first)) + " and " +
           std::to_string(static_cast<uint8_t>(*at.second));
}

// Loads the file with the decoder (its vector loops and its plain ones) and with the library alone, expects
// every load to report the same, and returns the library's. Where the decoder gives up on data that is not clean,
// the library decodes the scan again from its start, and its progress follows what the decoder reported so far:
// with SameProgress false, only the library's progress must end what the loads saw.
TOutcome ExpectSameLoads(const TFixture& F, const std::string& What, TWay Way = {}, bool SameProgress = true)
{
    Way.Decoder = false;
    const TOutcome library = LoadWith(F, Way);
    Way.Decoder = true;
    for (const bool vectors : {true, false}) {
        Way.Vectors = vectors;
        const TOutcome ours = LoadWith(F, Way);
        const std::string what = What + (vectors ? "" : " (plain loops)");
        EXPECT_EQ(Difference(ours, library, SameProgress), "") << what;
        EXPECT_TRUE(ours.Percents.size() >= library.Percents.size() &&
                    std::equal(library.Percents.rbegin(), library.Percents.rend(), ours.Percents.rbegin()))
            << what << ": progress " << Joined(ours.Percents) << "and " << Joined(library.Percents);
    }
    return library;
}

// A decompressor with a file's header read and the output the reader asks for.
class THeader
{
public:
    explicit THeader(std::string Bytes) : FBytes(std::move(Bytes))
    {
        Info.err = qm::jpeg::InitJpegErrorManager(FErr, nullptr);
        Ready = qm::jpeg::JpegProtected(FErr, [this] {
            jpeg_CreateDecompress(&Info, JPEG_LIB_VERSION, sizeof Info);
            jpeg_mem_src(&Info, reinterpret_cast<const unsigned char*>(FBytes.data()),
                         static_cast<unsigned long>(FBytes.size()));
            jpeg_read_header(&Info, TRUE);
        });
        if (Info.jpeg_color_space == JCS_YCbCr || Info.jpeg_color_space == JCS_RGB)
            Info.out_color_space = JCS_EXT_BGR;
    }
    ~THeader() { jpeg_destroy_decompress(&Info); }
    THeader(const THeader&) = delete;
    THeader& operator=(const THeader&) = delete;

    bool TakesDecoder(TPixelLayout Layout) { return qm::jpeg::MakeScanDecoder(&Info, Layout) != nullptr; }

    jpeg_decompress_struct Info{};
    bool Ready = false;

private:
    std::string FBytes;
    qm::jpeg::TJpegErrorManager FErr;
};

// The rows the decoder makes, kept.
class TKeptRows final : public qm::jpeg::TDecodedRows
{
public:
    TKeptRows(int32_t Height, size_t RowBytes) : FRows(static_cast<size_t>(Height), std::string(RowBytes, '\0')) {}
    uint8_t* Row(int32_t Y) override { return reinterpret_cast<uint8_t*>(FRows[static_cast<size_t>(Y)].data()); }
    bool RowsDone(int32_t) override { return true; }

private:
    std::vector<std::string> FRows;
};

// What the decoder itself makes of the file's scan (NotClean when it does not take the file at all).
qm::jpeg::TScanResult DecodeDirectly(const TFixture& F, TPixelLayout Layout, bool Eighth)
{
    THeader header(F.Bytes);
    EXPECT_TRUE(header.Ready);
    if (Eighth) {
        header.Info.scale_denom = 8;
        header.Info.dct_method = JDCT_IFAST;
    }
    const std::unique_ptr<qm::jpeg::TScanDecoder> decoder = qm::jpeg::MakeScanDecoder(&header.Info, Layout);
    if (!decoder)
        return qm::jpeg::TScanResult::NotClean;
    EXPECT_EQ(decoder->Width(), Loaded(F.W, Eighth));
    EXPECT_EQ(decoder->Height(), Loaded(F.H, Eighth));
    TKeptRows rows(decoder->Height(), static_cast<size_t>(decoder->Width()) * (Layout == TPixelLayout::Grey ? 1 : 3));
    return decoder->Decode(rows);
}

// The ways a load may take the file's rows: a grey file's natively and as blue-green-red, a colour file's only
// as blue-green-red.
std::vector<bool> NativeWays(const TFixture& F)
{
    return F.Grey ? std::vector<bool>{true, false} : std::vector<bool>{false};
}

// A file the decoder decodes whole, and the library without a warning: the same loads.
void ExpectCleanLoads(const TFixture& F, const std::string& What, bool Eighth = false)
{
    for (const bool native : NativeWays(F)) {
        const TPixelLayout layout = !F.Grey ? TPixelLayout::Bgr : native ? TPixelLayout::Grey : TPixelLayout::GreyAsBgr;
        const std::string what = What + (native ? " native" : "") + (Eighth ? " at an eighth" : "");
        // Were it to give up, the library would make the same picture: only its own decoding shows it took it.
        EXPECT_EQ(DecodeDirectly(F, layout, Eighth), qm::jpeg::TScanResult::Done) << what;
        TWay way;
        way.Native = native;
        way.Eighth = Eighth;
        const TOutcome library = ExpectSameLoads(F, what, way);
        EXPECT_FALSE(library.Aborted) << what;
        EXPECT_EQ(library.Rows, Loaded(F.H, Eighth)) << what;
        EXPECT_EQ(library.WarningTot, 0) << what;
    }
}

// ------------------------------------------------------------------------------ the library's pictures

TEST(JpegScanDecoder, CleanFilesLoadAsTheLibraryLoadsThem)
{
    std::vector<TRecipe> recipes;
    for (const TRecipe& base : {Colour(1, 1), Colour(2, 1), Colour(2, 2), Grey()}) {
        for (const TContent content : {TContent::Noise, TContent::Gradient, TContent::Flat, TContent::Checker,
                                       TContent::Blocks, TContent::Stripes})
            for (const int quality : {1, 50, 90, 100}) {
                TRecipe r = base;
                r.Content = content;
                r.Quality = quality;
                r.Baseline = quality != 1; // quality 1 then has 16-bit steps
                recipes.push_back(r);
            }
        TRecipe r = base;
        r.Optimise = true;
        recipes.push_back(r);
        // More coded data than the source's buffer holds, so that the data runs across its refill.
        r = Sized(base, 200, 150);
        r.Quality = 100;
        recipes.push_back(r);
    }
    // A lone component codes its blocks one by one, whatever sampling factors it names.
    TRecipe sampledGrey = Grey();
    sampledGrey.LumaH = sampledGrey.LumaV = 2;
    recipes.push_back(sampledGrey);
    for (const TRecipe& r : recipes)
        ExpectCleanLoads(Fixture(r), Label(r));
}

TEST(JpegScanDecoder, EverySizeEndsItsBlocksAndMcusAsTheLibraryDoes)
{
    std::vector<TRecipe> recipes;
    // Widths 1 to 4 give chroma rows of one or two samples, which the library repeats rather than filters.
    for (const auto& [h, v] : {std::pair{2, 1}, std::pair{2, 2}}) {
        for (int32_t w = 1; w <= 40; ++w)
            for (const int32_t height : {1, 2, 17})
                recipes.push_back(Sized(Colour(h, v), w, height));
        for (int32_t height = 1; height <= 40; ++height)
            for (const int32_t w : {1, 3, 33})
                recipes.push_back(Sized(Colour(h, v), w, height));
    }
    for (const TRecipe& base : {Colour(1, 1), Grey()})
        for (const int32_t w : {1, 2, 7, 8, 9, 15, 17})
            for (const int32_t height : {1, 2, 7, 8, 9, 15, 17})
                recipes.push_back(Sized(base, w, height));
    for (const TRecipe& base : {Colour(1, 1), Colour(2, 1), Colour(2, 2), Grey()}) {
        recipes.push_back(Sized(base, 1000, 9));
        recipes.push_back(Sized(base, 9, 1000));
    }
    for (const TRecipe& r : recipes)
        ExpectCleanLoads(Fixture(r), Label(r));
}

// Files with restart markers: the decoder decodes these whole too, each interval's data ending at the marker that
// follows it (the bytes after a marker are never taken for data).
TEST(JpegScanDecoder, CleanFilesWithRestartMarkersAreDecodedWhole)
{
    for (const TRecipe& base : {Colour(1, 1), Colour(2, 1), Colour(2, 2), Grey()}) {
        TRecipe r = base;
        for (const unsigned mcus : {1U, 3U}) {
            r.RestartMcus = mcus;
            ExpectCleanLoads(Fixture(r), Label(r));
        }
        r.RestartMcus = 0;
        r.RestartRows = 1;
        r.Optimise = true;
        ExpectCleanLoads(Fixture(r), Label(r));
    }
}

// Thumbnails load at an eighth of the size: a sample a block, or 2 x 2 for chroma halved both ways, and chroma
// halved across only repeated rather than filtered.
TEST(JpegScanDecoder, EighthSizeLoadsAsTheLibraryLoadsThem)
{
    for (const TRecipe& base : {Colour(1, 1), Colour(2, 1), Colour(2, 2), Grey()}) {
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{7, 9}, std::pair{8, 8}, std::pair{9, 17},
                                   std::pair{37, 29}, std::pair{40, 33}, std::pair{1000, 9}})
            for (const TContent content : {TContent::Noise, TContent::Gradient, TContent::Checker}) {
                TRecipe r = Sized(base, w, h);
                r.Content = content;
                ExpectCleanLoads(Fixture(r), Label(r), true);
            }
        for (const int quality : {1, 90, 100}) {
            TRecipe r = Sized(base, 200, 150);
            r.Quality = quality;
            r.Baseline = quality != 1;
            ExpectCleanLoads(Fixture(r), Label(r), true);
        }
        TRecipe r = base;
        r.RestartMcus = 3;
        ExpectCleanLoads(Fixture(r), Label(r), true);
    }
}

// The file of the given blocks (see CoefficientJpeg): the same loads, the decoder decoding it whole at full size.
void ExpectSameBlockLoads(const std::vector<std::array<JCOEF, 64>>& Blocks, const std::array<unsigned, 64>& Steps,
                          int Components, int Across, int Down, const std::string& What)
{
    const std::string bytes = CoefficientJpeg(Components, Across, Down, Steps, Blocks);
    ASSERT_FALSE(bytes.empty()) << What;
    const TFixture fixture{bytes, 8 * Across, 8 * Down, Components == 1};
    ExpectCleanLoads(fixture, What);
    // At an eighth of the size a block is its DC term's mean, through the library's range table.
    TWay eighth;
    eighth.Eighth = true;
    ExpectSameLoads(fixture, What + " at an eighth", eighth);
}

// Coefficients anywhere in the range an 8-bit picture's transform gives (their products with the steps within
// +-1024), with 8-bit and 16-bit steps: blocks of DC only and blocks with AC terms side by side (the decoder
// transforms them in pairs), DC terms and single AC terms at the range's ends, samples overshooting 0..255 before
// the clamp.
TEST(JpegScanDecoder, CoefficientsOfEveryPictureLoadAsTheLibraryLoadsThem)
{
    constexpr int kAcross = 6;
    constexpr int kDown = 5;
    constexpr int kLimit = 1024;
    std::mt19937 random(17);
    const auto uniform = [&](int Low, int High) { return std::uniform_int_distribution<int>(Low, High)(random); };
    for (const auto& [low, high] : {std::pair{1, 1}, std::pair{1, 255}, std::pair{256, 1024}})
        for (const int components : {1, 3}) {
            std::array<unsigned, 64> steps{};
            for (unsigned& step : steps)
                step = static_cast<unsigned>(uniform(low, high));
            std::vector<std::array<JCOEF, 64>> blocks(static_cast<size_t>(components * kAcross * kDown));
            int lastDc = 0;
            for (size_t i = 0; i < blocks.size(); ++i) {
                std::array<JCOEF, 64>& b = blocks[i];
                b.fill(0);
                // An AC term has at most 10 bits, a DC term 11.
                const auto largest = [&](size_t K) {
                    return std::min(kLimit / static_cast<int>(steps[K]), K == 0 ? 2047 : 1023);
                };
                switch (uniform(0, 2)) {
                case 0: // DC only
                    break;
                case 1: // a few terms anywhere
                    for (int n = 0; n < 4; ++n) {
                        const auto k = static_cast<size_t>(uniform(1, 63));
                        b[k] = static_cast<JCOEF>(uniform(-largest(k), largest(k)));
                    }
                    break;
                default: { // one term at an end of its range
                    const auto k = static_cast<size_t>(uniform(1, 63));
                    b[k] = static_cast<JCOEF>(i % 2 ? largest(k) : -largest(k));
                    break;
                }
                }
                // The DC at the range's ends often, within the 11 bits of difference a DC code holds.
                const int dc =
                    uniform(0, 2) == 0 ? uniform(-largest(0), largest(0)) : (i % 2 ? largest(0) : -largest(0));
                b[0] = static_cast<JCOEF>(
                    i % static_cast<size_t>(kAcross * kDown) == 0 ? dc : std::clamp(dc, lastDc - 2047, lastDc + 2047));
                lastDc = b[0];
            }
            ExpectSameBlockLoads(blocks, steps, components, kAcross, kDown,
                                 "steps " + std::to_string(low) + " to " + std::to_string(high) + ", " +
                                     std::to_string(components) + " components");
        }
}

// Coefficients no 8-bit picture gives, but which the codes hold: the library's transform wraps some values in 16
// bits and saturates others, and the decoder must do the same. Each file is one grey block.
TEST(JpegScanDecoder, CoefficientsBeyondEveryPictureLoadAsTheLibraryLoadsThem)
{
    struct TCase
    {
        const char* What;
        unsigned Step;
        std::function<void(std::array<JCOEF, 64>&)> Set;
    } const cases[] = {
        // A first pass by the short way (only a first row), wrapping: 127 throughout.
        {"DC 2047 times 8 alone", 8, [](std::array<JCOEF, 64>& B) { B[0] = 2047; }},
        // The same for an AC term of the first row: a gentle ramp from 122 to 134 along each row.
        {"the first AC term 1023 times 32 alone", 32, [](std::array<JCOEF, 64>& B) { B[1] = 1023; }},
        // Sums of two inputs wrapping in 16 bits before their products: first row 255 0 0 0 0 255 255 255.
        {"every AC term 1023 times 1", 1,
         [](std::array<JCOEF, 64>& B) { std::fill(B.begin() + 1, B.end(), JCOEF{1023}); }},
    };
    for (const TCase& c : cases) {
        std::array<unsigned, 64> steps{};
        steps.fill(c.Step);
        std::vector<std::array<JCOEF, 64>> block(1);
        block[0].fill(0);
        c.Set(block[0]);
        ExpectSameBlockLoads(block, steps, 1, 1, 1, c.What);
    }
}

// ------------------------------------------------------------------------------------- which loads

TEST(JpegScanDecoder, OnlyTheSettingsItDecodesTakeTheDecoder)
{
    const auto none = [](jpeg_decompress_struct&) {};
    struct TCase
    {
        const char* What;
        TRecipe Recipe;
        std::function<void(jpeg_decompress_struct&)> Set; // the load's settings after the header
        TPixelLayout Layout;
        bool Takes;
    };
    const auto with = [](TRecipe R, auto Change) {
        Change(R);
        return R;
    };
    const TCase cases[] = {
        {"4:4:4", Colour(1, 1), none, TPixelLayout::Bgr, true},
        {"4:2:2", Colour(2, 1), none, TPixelLayout::Bgr, true},
        {"4:2:0", Colour(2, 2), none, TPixelLayout::Bgr, true},
        {"grey", Grey(), none, TPixelLayout::Grey, true},
        {"grey as colour", Grey(), none, TPixelLayout::GreyAsBgr, true},
        {"restarts", with(Colour(2, 2), [](TRecipe& R) { R.RestartMcus = 1; }), none, TPixelLayout::Bgr, true},
        {"optimised", with(Colour(2, 2), [](TRecipe& R) { R.Optimise = true; }), none, TPixelLayout::Bgr, true},
        {"16-bit steps",
         with(Colour(2, 2),
              [](TRecipe& R) {
                  R.Quality = 1;
                  R.Baseline = false;
              }),
         none, TPixelLayout::Bgr, true},
        {"progressive", with(Colour(2, 2), [](TRecipe& R) { R.Progressive = true; }), none, TPixelLayout::Bgr, false},
        {"arithmetic", with(Colour(2, 2), [](TRecipe& R) { R.Arithmetic = true; }), none, TPixelLayout::Bgr, false},
        {"4:4:0", Colour(1, 2), none, TPixelLayout::Bgr, false},
        {"4:1:1", Colour(4, 1), none, TPixelLayout::Bgr, false},
        {"RGB", with(Colour(1, 1), [](TRecipe& R) { R.Kind = TKind::Rgb; }), none, TPixelLayout::Bgr, false},
        {"CMYK", with(Colour(1, 1), [](TRecipe& R) { R.Kind = TKind::Cmyk; }),
         [](jpeg_decompress_struct& I) { I.out_color_space = JCS_CMYK; }, TPixelLayout::Bgr, false},
        {"separate scans", with(Colour(1, 1), [](TRecipe& R) { R.SeparateScans = true; }), none, TPixelLayout::Bgr,
         false},
        {"fast DCT", Colour(2, 2), [](jpeg_decompress_struct& I) { I.dct_method = JDCT_IFAST; }, TPixelLayout::Bgr,
         false},
        {"float DCT", Colour(2, 2), [](jpeg_decompress_struct& I) { I.dct_method = JDCT_FLOAT; }, TPixelLayout::Bgr,
         false},
        {"half size", Colour(2, 2), [](jpeg_decompress_struct& I) { I.scale_denom = 2; }, TPixelLayout::Bgr, false},
        {"half size grey", Grey(), [](jpeg_decompress_struct& I) { I.scale_denom = 2; }, TPixelLayout::Grey, false},
        {"colour as grey", Colour(2, 2), none, TPixelLayout::Grey, false},
        {"grey as blue-green-red", Grey(), none, TPixelLayout::Bgr, false},
    };
    for (const TCase& c : cases) {
        THeader header(Compress(c.Recipe));
        ASSERT_TRUE(header.Ready) << c.What;
        c.Set(header.Info);
        EXPECT_EQ(header.TakesDecoder(c.Layout), c.Takes) << c.What;
        if (c.Takes) {
            const TSwitch off(AllowScanDecoder, false);
            EXPECT_FALSE(header.TakesDecoder(c.Layout)) << c.What << ", switched off";
        }
    }
}

// ------------------------------------------------------------------------------- data that is not clean

// The position of the data's final end-of-image marker (the library ends every file with it).
size_t EndOfData(const std::string& File)
{
    EXPECT_EQ(File.substr(File.size() - 2), "\xFF\xD9");
    return File.size() - 2;
}

// A position the fraction F of the way through the coded data.
size_t Within(const std::string& File, double F)
{
    const size_t start = ScanDataStart(File);
    return start + static_cast<size_t>(F * static_cast<double>(EndOfData(File) - 1 - start));
}

// The position of the first restart marker in the coded data (npos when there is none): stuffed bytes make
// every 0xFF before a code from D0 to D7 a marker.
size_t FirstRestart(const std::string& File)
{
    for (size_t i = ScanDataStart(File); i + 1 < File.size(); ++i)
        if (File[i] == '\xFF' && (static_cast<uint8_t>(File[i + 1]) & 0xF8) == 0xD0)
            return i;
    return std::string::npos;
}

std::string Inserted(std::string File, size_t At, const std::string& Bytes)
{
    return File.insert(At, Bytes);
}

using TDamage = std::function<std::string(const std::string&)>;

struct TDamageCase
{
    std::string What;
    TDamage Damage;
    bool Restarts = false; // needs a file with restart markers
    bool Valid = false;    // still clean: the picture is the undamaged file's
    bool InPieces = false; // also read in small pieces
};

std::vector<TDamageCase> DamageCases()
{
    std::vector<TDamageCase> cases;
    for (const double f : {0.0, 0.05, 0.3, 0.5, 0.77, 0.98})
        cases.push_back({"cut " + std::to_string(f) + " into the data",
                         [f](const std::string& F) { return F.substr(0, Within(F, f)); }, false, false, f == 0.5});
    cases.push_back({"cut after the last MCU", [](const std::string& F) { return F.substr(0, EndOfData(F)); }});
    cases.push_back({"cut inside the EOI", [](const std::string& F) { return F.substr(0, EndOfData(F) + 1); }});
    for (const double f : {0.02, 0.25, 0.5, 0.75, 1.0})
        for (const uint8_t mask : {0x01, 0x10, 0xFF}) {
            const auto flip = [f, mask](std::string F) {
                const size_t at = Within(F, f);
                F[at] = static_cast<char>(static_cast<uint8_t>(F[at]) ^ mask);
                return F;
            };
            cases.push_back({"byte " + std::to_string(f) + " into the data xor " + std::to_string(mask), flip, false,
                             false, f == 0.5 && mask == 0x10});
        }
    const auto wrongNumber = [](std::string F) {
        const size_t at = FirstRestart(F) + 1;
        F[at] = static_cast<char>(0xD0 | ((static_cast<uint8_t>(F[at]) + 1) & 7));
        return F;
    };
    cases.push_back({"restart marker of the wrong number", wrongNumber, true, false, true});
    cases.push_back({"restart marker missing", [](std::string F) { return F.erase(FirstRestart(F), 2); }, true});
    cases.push_back({"restart marker after the last MCU",
                     [](const std::string& F) { return Inserted(F, EndOfData(F), "\xFF\xD7"); }});
    cases.push_back({"bytes between the data and the EOI",
                     [](const std::string& F) { return Inserted(F, EndOfData(F), "\x12\x34\x56"); }});
    cases.push_back({"a comment between the data and the EOI", [](const std::string& F) {
                         return Inserted(F, EndOfData(F), std::string("\xFF\xFE\x00\x04hi", 6));
                     }});
    cases.push_back({"fill bytes before a restart marker",
                     [](const std::string& F) { return Inserted(F, FirstRestart(F), "\xFF\xFF\xFF"); }, true, true,
                     true});
    cases.push_back({"fill bytes before the EOI",
                     [](const std::string& F) { return Inserted(F, EndOfData(F), "\xFF\xFF"); }, false, true});
    cases.push_back(
        {"bytes after the EOI", [](const std::string& F) { return F + std::string("\x00\xFF\x12", 3); }, false, true});
    return cases;
}

// Files with and without restart markers, of several MCU rows, whose damage the decoder meets after it has
// made rows.
std::vector<std::pair<TRecipe, bool>> DamageRecipes()
{
    TRecipe colour = Sized(Colour(2, 2), 61, 45);
    colour.Quality = 90;
    colour.RestartMcus = 3;
    TRecipe grey = Sized(Grey(), 61, 45);
    grey.Content = TContent::Gradient;
    grey.RestartRows = 1;
    TRecipe across = Sized(Colour(2, 1), 61, 45);
    across.Content = TContent::Checker;
    return {{colour, true}, {grey, true}, {across, false}};
}

TEST(JpegScanDecoder, DataThatIsNotCleanLoadsAsTheLibraryLoadsIt)
{
    for (const auto& [recipe, restarts] : DamageRecipes()) {
        const TFixture clean = Fixture(recipe);
        TWay library;
        library.Decoder = false;
        const TOutcome whole = LoadWith(clean, library);
        for (const TDamageCase& c : DamageCases()) {
            if (c.Restarts && !restarts)
                continue;
            const std::string what = Label(recipe) + ", " + c.What;
            const TFixture damaged = WithBytes(clean, c.Damage(clean.Bytes));
            ASSERT_NE(damaged.Bytes, clean.Bytes) << what;
            for (const bool native : NativeWays(clean)) {
                TWay way;
                way.Native = native;
                const TOutcome library = ExpectSameLoads(damaged, what, way, false);
                if (c.Valid && !native) {
                    EXPECT_EQ(library.WarningTot, 0) << what;
                    EXPECT_EQ(Difference(library, whole), "") << what;
                }
            }
        }
    }
}

// Where the decoder has made rows before it meets data that is not clean, the library decodes the rows again, and
// the listener hears of each value once, as with the library alone.
TEST(JpegScanDecoder, DataThatIsNotCleanReportsTheLibrarysProgress)
{
    TRecipe r = Sized(Colour(2, 2), 61, 45);
    r.Quality = 90;
    const TFixture clean = Fixture(r);
    const TFixture cut = WithBytes(clean, clean.Bytes.substr(0, Within(clean.Bytes, 0.77)));
    ExpectSameLoads(cut, "cut 0.77 into the data");
}

// The source's refills fall between any two bytes: inside a stuffed 0xFF 00, between a marker's 0xFF and its
// code, among fill bytes.
TEST(JpegScanDecoder, DataHandedOverInPiecesLoadsAsTheLibraryLoadsIt)
{
    TRecipe r = Sized(Colour(2, 2), 61, 45);
    r.Quality = 90;
    const TFixture clean = Fixture(r);
    const TOutcome whole = LoadWith(clean, {});
    const TFixture damaged = Fixture(DamageRecipes()[0].first); // with restart markers
    const std::vector<TDamageCase> damages = DamageCases();
    for (const int32_t piece : {1, 2, 3, 5, 8, 13, 100}) {
        TWay way;
        way.Piece = piece;
        const std::string what = "pieces of " + std::to_string(piece);
        EXPECT_EQ(Difference(ExpectSameLoads(clean, what, way), whole), "") << what;
        for (const TDamageCase& c : damages)
            if (c.InPieces)
                ExpectSameLoads(WithBytes(damaged, c.Damage(damaged.Bytes)), what + ", " + c.What, way, false);
    }
}

// ------------------------------------------------------------------------------------ abort and progress

// Told to stop halfway, the decoder stops at the row the library stops at: the same rows written, the same
// progress seen, the same return value and abort flag.
TEST(JpegScanDecoder, AnAbortHalfwayStopsAtTheLibrarysRow)
{
    for (const TRecipe& base : {Colour(2, 2), Colour(2, 1), Colour(1, 1), Grey()}) {
        const TRecipe r = Sized(base, 48, 100);
        const TFixture f = Fixture(r);
        for (const bool native : NativeWays(f)) {
            TWay way;
            way.Native = native;
            way.AbortAt = 50;
            const TOutcome library = ExpectSameLoads(f, Label(r), way);
            EXPECT_TRUE(library.Aborted) << Label(r);
            EXPECT_EQ(library.Rows, 0) << Label(r);
            ASSERT_FALSE(library.Percents.empty()) << Label(r);
            EXPECT_EQ(library.Percents.back(), 50) << Label(r);
        }
    }
}

// ------------------------------------------------------------------------------------------ the kernels

using TBlock = std::array<int16_t, 64>;

// Blocks of every kind the transform must take: random terms over the whole 16-bit range, small terms, DC
// only, and every term at one extreme or the other (saturating the first pass and the second).
std::vector<TBlock> TransformBlocks()
{
    std::mt19937 random(23);
    const auto value = [&](int Low, int High) {
        return static_cast<int16_t>(std::uniform_int_distribution<int>(Low, High)(random));
    };
    std::vector<TBlock> blocks;
    for (int i = 0; i < 48; ++i) {
        TBlock b{};
        switch (i % 6) {
        case 0:
            for (int16_t& v : b)
                v = value(-32768, 32767);
            break;
        case 1:
            for (int16_t& v : b)
                v = value(-300, 300);
            break;
        case 2:
            b[0] = value(-32768, 32767);
            break;
        case 3:
            b.fill(i % 12 < 6 ? 32767 : -32768);
            break;
        case 4:
            for (size_t k = 0; k < 64; ++k)
                b[k] = static_cast<int16_t>((k / 8 + k + static_cast<size_t>(i)) % 2 ? 32767 : -32768);
            break;
        default:
            b[static_cast<size_t>(value(0, 63))] = value(-32768, 32767);
            break;
        }
        blocks.push_back(b);
    }
    return blocks;
}

TEST(JpegScanDecoderKernels, ATransformedPairEqualsEachBlockTransformedAlone)
{
    if (!qm::jpeg::UseVectorKernels())
        GTEST_SKIP() << "the pair has no vector loop on this processor";
    const std::vector<TBlock> blocks = TransformBlocks();
    // Rows of unaligned outputs at two strides, as the decoder's bands and a block's own rows have them.
    constexpr ptrdiff_t kStrideA = 8, kStrideB = 83;
    for (size_t a = 0; a < blocks.size(); ++a)
        for (size_t b = 0; b < blocks.size(); b += 5) {
            std::vector<uint8_t> pairA(8 * kStrideA + 1), pairB(8 * kStrideB + 3), aloneA(pairA), aloneB(pairB);
            qm::jpeg::InverseTransformBlockPair(blocks[a].data(), pairA.data() + 1, kStrideA, blocks[b].data(),
                                                pairB.data() + 3, kStrideB);
            qm::jpeg::InverseTransformBlock(blocks[a].data(), aloneA.data() + 1, kStrideA);
            qm::jpeg::InverseTransformBlock(blocks[b].data(), aloneB.data() + 3, kStrideB);
            ASSERT_EQ(pairA, aloneA) << a << " with " << b;
            ASSERT_EQ(pairB, aloneB) << a << " with " << b;
        }
}

TEST(JpegScanDecoderKernels, ADcOnlyBlockIsTheSampleTheWholeTransformGives)
{
    for (int dc = -32768; dc <= 32767; ++dc) {
        TBlock block{};
        block[0] = static_cast<int16_t>(dc);
        std::array<uint8_t, 64> samples{};
        qm::jpeg::InverseTransformBlock(block.data(), samples.data(), 8);
        const uint8_t sample = qm::jpeg::DcOnlySample(static_cast<int16_t>(dc));
        ASSERT_TRUE(std::all_of(samples.begin(), samples.end(), [&](uint8_t s) { return s == sample; })) << dc;
    }
}

// A chroma row of Count samples as the pixel rows read it: room before and after, the samples -1 and Count
// copies of their neighbours, and random bytes beyond for the vector loops' reads.
class TChromaLine
{
public:
    TChromaLine(int Count, std::mt19937& Random) : FBytes(static_cast<size_t>(Count) + 2 * kMargin)
    {
        for (uint8_t& b : FBytes)
            b = static_cast<uint8_t>(Random());
        uint8_t* s = Samples();
        s[-1] = s[0];
        s[Count] = s[Count - 1];
    }
    uint8_t* Samples() { return FBytes.data() + kMargin; }

private:
    static constexpr size_t kMargin = 40;
    std::vector<uint8_t> FBytes;
};

TEST(JpegScanDecoderKernels, VectorPixelRowsEqualThePlainOnes)
{
    using qm::jpeg::TChromaSampling;
    if (!qm::jpeg::UseVectorKernels())
        GTEST_SKIP() << "no vector loops on this processor";
    std::mt19937 random(29);
    for (const TChromaSampling sampling :
         {TChromaSampling::Full, TChromaSampling::Repeated, TChromaSampling::HalfAcross, TChromaSampling::HalfBoth})
        for (int width = 1; width <= 100; ++width) {
            const int count = sampling == TChromaSampling::Full ? width : (width + 1) / 2;
            TChromaLine luma(width, random), cbNear(count, random), cbFar(count, random), crNear(count, random),
                crFar(count, random);
            const qm::jpeg::TChromaRow cb{cbNear.Samples(), cbFar.Samples()}, cr{crNear.Samples(), crFar.Samples()};
            // A guard after each row: neither loop writes past the width's pixels.
            std::vector<uint8_t> vector(3 * static_cast<size_t>(width) + 32, 0x5A), plain(vector);
            qm::jpeg::MakePixelRow(sampling, luma.Samples(), cb, cr, width, vector.data());
            {
                const TSwitch off(AllowVectorKernels, false);
                qm::jpeg::MakePixelRow(sampling, luma.Samples(), cb, cr, width, plain.data());
            }
            ASSERT_EQ(vector, plain) << "sampling " << static_cast<int>(sampling) << " width " << width;
            ASSERT_TRUE(std::all_of(plain.end() - 32, plain.end(), [](uint8_t b) { return b == 0x5A; }))
                << "sampling " << static_cast<int>(sampling) << " width " << width;
        }
}

TEST(JpegScanDecoderKernels, HuffmanTablesTheLibraryRefusesAreRefused)
{
    struct TCase
    {
        const char* What;
        JHUFF_TBL Table;
        bool Dc;
        bool Built;
    };
    JHUFF_TBL dcSymbol16 = HuffmanTable({{4, 3}});
    dcSymbol16.huffval[2] = 16;
    const TCase cases[] = {
        {"one code of each of two lengths", HuffmanTable({{1, 1}, {2, 1}}), false, true},
        {"two 1-bit codes (one all ones)", HuffmanTable({{1, 2}}), false, false},
        {"three 1-bit codes", HuffmanTable({{1, 3}}), false, false},
        {"four 2-bit codes", HuffmanTable({{2, 4}}), false, false},
        {"256 codes", HuffmanTable({{9, 255}, {10, 1}}), false, true},
        {"257 codes", HuffmanTable({{9, 255}, {10, 2}}), false, false},
        {"DC symbols 0 to 15", HuffmanTable({{5, 16}}), true, true},
        {"a DC symbol 16", dcSymbol16, true, false},
        {"an AC symbol 16", dcSymbol16, false, true},
    };
    for (const TCase& c : cases) {
        qm::jpeg::THuffmanDecoder decoder;
        EXPECT_EQ(decoder.Build(c.Table, c.Dc), c.Built) << c.What;
    }
    // The tables the library's compressor writes, standard and optimised, as a file's header gives them.
    for (const bool optimise : {false, true}) {
        TRecipe r = Colour(2, 2);
        r.Optimise = optimise;
        THeader header(Compress(r));
        ASSERT_TRUE(header.Ready);
        for (int i = 0; i < 2; ++i) {
            qm::jpeg::THuffmanDecoder dc, ac;
            EXPECT_TRUE(dc.Build(*header.Info.dc_huff_tbl_ptrs[i], true)) << optimise << " " << i;
            EXPECT_TRUE(ac.Build(*header.Info.ac_huff_tbl_ptrs[i], false)) << optimise << " " << i;
        }
    }
}

} // namespace
