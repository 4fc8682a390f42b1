// Metafiles through the I/O component: the import's sizing, alpha and limits, the merge over a picture, the file
// loads by extension against independent renderings of the kept fixtures, and the asynchronous import.
#include "io/io_test_support.h"

#include "codecs/common/codec_guard.h"
#include "io/component/corvane_io.h"
#include "io/component/io_unit.h"
#include "platform/gfx/metafile.h"
#include "processing/component/corvane_proc.h"
#include "support/metafile_records.h"
#include "support/test_paths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace qm::test {
namespace {

// Record numbers of the drawings built here.
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_RECTANGLE = 0x041B;

// A placeable metafile of Width x Height pixels (96 units an inch) holding one rectangle without outline filled
// in Color over the box (Left, Top)-(Right, Bottom).
std::vector<uint8_t> RectangleMetafile(int16_t Width, int16_t Height, int16_t Left, int16_t Top, int16_t Right,
                                       int16_t Bottom, TColor Color = 0x0000FF)
{
    TWmfBuilder wmf(0, 0, Width, Height, 96);
    wmf.Record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0})
        .Record(META_SELECTOBJECT, {0})
        .Record(META_CREATEBRUSHINDIRECT,
                {0, static_cast<uint16_t>(Color & 0xFFFF), static_cast<uint16_t>(Color >> 16), 0})
        .Record(META_SELECTOBJECT, {1})
        .Record(META_RECTANGLE, {static_cast<uint16_t>(Bottom), static_cast<uint16_t>(Right),
                                 static_cast<uint16_t>(Top), static_cast<uint16_t>(Left)});
    return wmf.Bytes();
}

TMetafile Loaded(const std::vector<uint8_t>& Bytes)
{
    TMetafile m;
    EXPECT_TRUE(m.LoadFromBytes(Bytes));
    return m;
}

void White(TCVBitmap& b)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{255, 255, 255});
}

bool IsColour(TCVBitmap& b, int32_t x, int32_t y, TColor c)
{
    const TRGB p = b.GetPixels_cv24RGB(x, y);
    return p.r == (c & 0xFF) && p.g == ((c >> 8) & 0xFF) && p.b == ((c >> 16) & 0xFF);
}

class MetafileImport : public ::testing::Test
{
protected:
    void TearDown() override { cvgMaxImageEMFSize = 8000; }
    TComponentPtr<TCorvaneIO> IO = MakeComponent<TCorvaneIO>(nullptr);
    TTempFolder Folder;
};

TEST_F(MetafileImport, SizesFollowTheAskedSidesAndTheMetafilesAspect)
{
    // 400 x 200, the rectangle over the left half.
    const TMetafile m = Loaded(RectangleMetafile(400, 200, 0, 0, 200, 200));
    ASSERT_EQ(m.GetWidth(), 400);
    struct Case
    {
        int32_t Width, Height, ExpectW, ExpectH;
    };
    for (const Case c :
         {Case{-1, 300, 600, 300}, Case{100, -1, 100, 50}, Case{-1, -1, 400, 200}, Case{30, 70, 30, 70}}) {
        IO->ImportMetaFile(m, c.Width, c.Height, false);
        EXPECT_FALSE(IO->GetAborting());
        EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), c.ExpectW) << c.Width << " x " << c.Height;
        EXPECT_EQ(IO->GetCVBitmap()->GetHeight(), c.ExpectH) << c.Width << " x " << c.Height;
        EXPECT_EQ(IO->Params().Width, c.ExpectW);
    }
    EXPECT_EQ(IO->Params().FileType, ioWMF);
    EXPECT_EQ(IO->GetCVBitmap()->GetPixelFormat(), cv24RGB);
}

TEST_F(MetafileImport, WithAlphaLeavesWhatTheMetafileDoesNotPaintTransparent)
{
    IO->SetReBackground(0x00FF00);
    IO->ImportMetaFile(Loaded(RectangleMetafile(400, 200, 0, 0, 200, 200)), -1, 300, true);
    TCVBitmap& b = *IO->GetCVBitmap();
    ASSERT_EQ(b.GetWidth(), 600);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlpha(100, 150), 255);
    EXPECT_EQ(b.GetAlpha(500, 150), 0);
    EXPECT_FALSE(b.GetAlphaChannel()->GetFull());
    // The colours are those of the first rendering, over the background.
    EXPECT_TRUE(IsColour(b, 100, 150, 0x0000FF));
    EXPECT_TRUE(IsColour(b, 500, 150, 0x00FF00));

    // Painting in the key colour itself counts as not painting: the key is chosen to be unlikely, not impossible.
    IO->ImportMetaFile(Loaded(RectangleMetafile(400, 200, 0, 0, 200, 200, 0x010203)), -1, -1, true);
    EXPECT_EQ(IO->GetCVBitmap()->GetAlpha(100, 100), 0);
}

TEST_F(MetafileImport, ZeroSizes)
{
    ASSERT_TRUE(IO->GetCVBitmap()->Allocate(3, 3, cv24RGB));
    const TMetafile m = Loaded(RectangleMetafile(40, 20, 0, 0, 20, 20));
    // A zero side asked: nothing happens, and nothing failed.
    IO->SetAborting(true);
    IO->ImportMetaFile(m, 0, 10, false);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 3);
    // A zero side found, and a side to follow that is zero: both fail rather than divide by it.
    IO->ImportMetaFile(m, 1, -1, false); // 20 x 1 / 40 truncates to 0
    EXPECT_TRUE(IO->GetAborting());
    const TMetafile flat = Loaded(RectangleMetafile(40, 0, 0, 0, 20, 20));
    ASSERT_EQ(flat.GetHeight(), 0);
    IO->ImportMetaFile(flat, -1, 10, false);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 3);
}

TEST_F(MetafileImport, TheLargerSideIsLimitedOnImportButNotOnMerge)
{
    // 20000 x 10000 with the rectangle over its right half.
    const std::vector<uint8_t> bytes = RectangleMetafile(20000, 10000, 10000, 0, 20000, 10000);
    cvgMaxImageEMFSize = 80; // stands for 8000, at a size a test can afford
    IO->ImportMetaFile(Loaded(bytes), -1, -1, false);
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 80);
    EXPECT_EQ(IO->GetCVBitmap()->GetHeight(), 40);

    // Merged, it is 16000 wide: its right half starts at x = 8000, which at X = -7950 is column 50 of a picture
    // 100 wide (at 8000 wide it would start at column 4000 of the drawing, left of the picture).
    const std::string file = Folder.Write("wide.wmf", bytes);
    ASSERT_TRUE(IO->GetCVBitmap()->Allocate(100, 4, cv24RGB));
    White(*IO->GetCVBitmap());
    IO->MergeMetafile(file, -7950, 0, -1, -1);
    EXPECT_FALSE(IO->GetAborting());
    EXPECT_TRUE(IsColour(*IO->GetCVBitmap(), 49, 1, 0xFFFFFF));
    EXPECT_TRUE(IsColour(*IO->GetCVBitmap(), 50, 1, 0x0000FF));
}

// A metafile's own frame is weighed against its records: a frame its records can stand for renders at its size,
// a few records stating 8000 x 8000 render a picture no larger than they stand for, in proportion and painted.
TEST_F(MetafileImport, AFrameLargerThanItsRecordsStandForIsBroughtDownToThem)
{
    constexpr int32_t kEmfUnitsPerPixel = 2540; // the frame in hundredths of a millimetre, at 96 pixels an inch
    const struct
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        int32_t Side; // what the frame states
        bool Reduced;
    } cases[] = {
        {"within.wmf", RectangleMetafile(500, 500, 0, 0, 500, 500), 500, false},
        {"stated.wmf", RectangleMetafile(8000, 8000, 0, 0, 8000, 8000), 8000, true},
        {"within.emf", TEmfBuilder(500 * kEmfUnitsPerPixel / 96, 500 * kEmfUnitsPerPixel / 96).Bytes(), 500, false},
        {"stated.emf", TEmfBuilder(8000 * kEmfUnitsPerPixel / 96, 8000 * kEmfUnitsPerPixel / 96).Bytes(), 8000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = Folder.Write(c.Name, c.Bytes);
        IO->ImportMetafile(file, -1, -1, true);
        ASSERT_FALSE(IO->GetAborting());
        TCVBitmap& picture = *IO->GetCVBitmap();
        const int64_t budget = CodecBlockBudget(static_cast<int64_t>(c.Bytes.size()), kPackedDataExpansion);
        EXPECT_LE(CodecPictureBytes({.Width = picture.GetWidth(), .Height = picture.GetHeight(), .BitsPerPixel = 32}),
                  budget);
        if (c.Reduced) {
            EXPECT_LT(picture.GetWidth(), c.Side);
            EXPECT_GT(picture.GetWidth(), 300) << "no smaller than it need be";
        } else {
            EXPECT_NEAR(picture.GetWidth(), c.Side, 1);
        }
        EXPECT_NEAR(picture.GetHeight(), picture.GetWidth(), 1);
    }
    // The rectangle still covers the reduced drawing.
    IO->ImportMetafile(Folder.Write("painted.wmf", RectangleMetafile(8000, 8000, 0, 0, 8000, 8000)), -1, -1, false);
    EXPECT_TRUE(IsColour(*IO->GetCVBitmap(), IO->GetCVBitmap()->GetWidth() / 2, 1, 0x0000FF));
}

TEST_F(MetafileImport, AMergeChangesOnlyTheAreaOnePixelSmallerAndInsideThePicture)
{
    const std::string file = Folder.Write("all.wmf", RectangleMetafile(10, 10, 0, 0, 10, 10)); // paints all of it
    int finishes = 0;
    IO->OnFinishWork = [&](TObject*) { ++finishes; };
    struct Case
    {
        int32_t X, Y;
        TRect Changed; // the pixels expected painted
    };
    for (const Case c : {Case{10, 20, Rect(10, 20, 109, 69)}, Case{-30, -10, Rect(0, 0, 69, 39)},
                         Case{150, 90, Rect(150, 90, 160, 100)}}) {
        TCVBitmap& b = *IO->GetCVBitmap();
        ASSERT_TRUE(b.Allocate(160, 100, cv24RGB));
        White(b);
        IO->MergeMetafile(file, c.X, c.Y, 100, 50);
        EXPECT_FALSE(IO->GetAborting());
        int64_t painted = 0, outside = 0;
        for (int32_t y = 0; y < b.GetHeight(); ++y)
            for (int32_t x = 0; x < b.GetWidth(); ++x)
                if (!IsColour(b, x, y, 0xFFFFFF)) {
                    ++painted;
                    outside +=
                        !(x >= c.Changed.Left && x < c.Changed.Right && y >= c.Changed.Top && y < c.Changed.Bottom);
                }
        EXPECT_EQ(painted, int64_t{c.Changed.Right - c.Changed.Left} * (c.Changed.Bottom - c.Changed.Top))
            << c.X << ", " << c.Y;
        EXPECT_EQ(outside, 0) << c.X << ", " << c.Y;
    }
    EXPECT_EQ(finishes, 3);
}

TEST_F(MetafileImport, AFileThatIsNoMetafileFailsWithOneFinishStep)
{
    int finishes = 0;
    IO->OnFinishWork = [&](TObject*) { ++finishes; };
    std::vector<uint8_t> damaged = RectangleMetafile(40, 20, 0, 0, 20, 20);
    damaged[22 + 2] = 7; // the header's length in words
    const std::string name = Folder.Write("damaged.wmf", damaged);
    for (const std::string& file : {name, Folder.File("missing.emf")}) {
        IO->ImportMetafile(file, -1, -1, true);
        EXPECT_TRUE(IO->GetAborting()) << file;
    }
    IO->LoadFromFile(name);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(finishes, 3);
}

TEST_F(MetafileImport, AStreamLoadOfAMetafileStaysRefused)
{
    const std::vector<uint8_t> bytes = RectangleMetafile(40, 20, 0, 0, 20, 20);
    ASSERT_TRUE(IO->GetCVBitmap()->Allocate(3, 3, cv24RGB));
    IO->LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioWMF);
    EXPECT_TRUE(IO->GetAborting());
    EXPECT_EQ(IO->GetCVBitmap()->GetWidth(), 3);
}

TEST_F(MetafileImport, AnAsynchronousImportFinishesThroughTheViewOnce)
{
    const std::string file = Folder.Write("async.wmf", RectangleMetafile(40, 20, 0, 0, 20, 20));
    auto view = MakeComponent<TIOViewDouble>(nullptr);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    int finishes = 0;
    view->OnFinishWork = [&](TObject*) { ++finishes; };
    io->OnFinishWork = [](TObject*) {};
    io->SetAttachedCorvane(view.get());
    io->SetAsyncMode(true);
    io->ImportMetafile(file, 80, -1, true);
    io->WaitThreads(false);
    view->DeliverPosted();
    EXPECT_EQ(finishes, 1);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileName, file);
    EXPECT_EQ(view->Picture->GetWidth(), 80);
    EXPECT_EQ(view->Picture->GetHeight(), 40);
}

// The kept fixtures, loaded by extension, against the independent renderings kept beside them (MAKE.txt): pixels
// well inside and outside each shape, none on an edge.
struct TProbe
{
    int32_t X, Y;
};

// The reference picture and where the drawing's top-left corner lies in it: a rendering of a whole page puts the
// drawing somewhere on it, and the drawing's frame is its first dark pixel.
struct TReference
{
    std::unique_ptr<TCVBitmap> Picture;
    int32_t X = 0, Y = 0;
};

TReference LoadReference(const std::string& Name, bool FindFrame)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->LoadFromFile(TestDataDir() + "/metafile/" + Name);
    EXPECT_FALSE(io->GetAborting()) << Name;
    TReference ref;
    ref.Picture = std::make_unique<TCVBitmap>();
    ref.Picture->Assign(io->GetCVBitmap());
    if (ref.Picture->GetPixelFormat() != cv24RGB)
        ref.Picture->ConvertToPixelFormat(cv24RGB);
    for (int32_t y = 0; FindFrame && y < ref.Picture->GetHeight(); ++y)
        for (int32_t x = 0; x < ref.Picture->GetWidth(); ++x) {
            const TRGB p = ref.Picture->GetPixels_cv24RGB(x, y);
            if (p.r + p.g + p.b < 150) {
                ref.X = x;
                ref.Y = y;
                return ref;
            }
        }
    return ref;
}

void ExpectMatches(const std::string& Fixture, const std::string& Reference, bool FindFrame, int32_t Width,
                   int32_t Height, std::initializer_list<TProbe> Probes)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetReBackground(0xFFFFFF);
    io->LoadFromFile(TestDataDir() + "/metafile/" + Fixture);
    ASSERT_FALSE(io->GetAborting()) << Fixture;
    TCVBitmap& ours = *io->GetCVBitmap();
    ASSERT_EQ(ours.GetWidth(), Width) << Fixture;
    ASSERT_EQ(ours.GetHeight(), Height) << Fixture;
    const TReference ref = LoadReference(Reference, FindFrame);
    for (const TProbe& p : Probes) {
        const TRGB a = ours.GetPixels_cv24RGB(p.X, p.Y);
        const TRGB b = ref.Picture->GetPixels_cv24RGB(ref.X + p.X, ref.Y + p.Y);
        const auto near = [](uint8_t u, uint8_t v) { return std::abs(u - v) <= 24; };
        EXPECT_TRUE(near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b))
            << Fixture << " at " << p.X << ", " << p.Y << ": ours " << int(a.r) << "," << int(a.g) << "," << int(a.b)
            << " reference " << int(b.r) << "," << int(b.g) << "," << int(b.b);
    }
}

// Inside the line, the rectangle, the ellipse and the triangle, in the text's counters and around the shapes.
constexpr std::initializer_list<TProbe> kShapeProbes = {{100, 10},  {50, 50}, {140, 55}, {130, 128}, {90, 50},
                                                        {170, 130}, {5, 75},  {100, 85}, {60, 140}};
// The four blocks of the embedded bitmap and either side of it.
constexpr std::initializer_list<TProbe> kBitmapProbes = {{60, 40}, {100, 40}, {60, 80}, {100, 80},
                                                         {20, 60}, {140, 60}, {80, 10}, {80, 110}};

TEST(MetafileFixtures, WindowsMetafilesLoadAtTheirOwnSizeAsAnotherPlayerDrawsThem)
{
    ExpectMatches("shapes.wmf", "shapes_wmf_ref.png", false, 200, 150, kShapeProbes);
    ExpectMatches("bitmap.wmf", "bitmap_wmf_ref.png", false, 160, 120, kBitmapProbes);
}

TEST(MetafileFixtures, EnhancedMetafilesLoadAtTheirOwnSizeAsAnotherPlayerDrawsThem)
{
    // The size comes from the picture frame, which Inkscape writes a little larger than the page (5299 x 3999
    // and 4299 x 3199 hundredths of a millimetre).
    ExpectMatches("shapes.emf", "shapes_emf_ref.png", true, 200, 151, kShapeProbes);
    ExpectMatches("bitmap.emf", "bitmap_emf_ref.png", true, 162, 121, kBitmapProbes);
}

TEST(MetafilePaste, AnEnhancedMetafileOnTheClipboardPastesAsTheImportRendersIt)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(TestDataDir() + "/metafile/shapes.emf");
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/emf"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data);

    TCVBitmap picture(2, 2, cv8g);
    const TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&picture);
    proc->PasteFromClipboard();
    QGuiApplication::clipboard()->clear();

    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->ImportMetaFile(Loaded(bytes), -1, -1, true);
    TCVBitmap& expected = *io->GetCVBitmap();
    ASSERT_EQ(picture.GetWidth(), expected.GetWidth());
    ASSERT_EQ(picture.GetHeight(), expected.GetHeight());
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    int64_t differing = 0, transparent = 0;
    for (int32_t y = 0; y < picture.GetHeight(); ++y)
        for (int32_t x = 0; x < picture.GetWidth(); ++x) {
            const TRGB a = picture.GetPixels(x, y), b = expected.GetPixels(x, y);
            differing += a.r != b.r || a.g != b.g || a.b != b.b || picture.GetAlpha(x, y) != expected.GetAlpha(x, y);
            transparent += picture.GetAlpha(x, y) == 0;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(transparent, 0); // the paper between the shapes
}

} // namespace
} // namespace qm::test
