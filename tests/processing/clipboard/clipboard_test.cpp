// Clipboard and selection editing under the offscreen platform: copies, pastes, cut, clear and crop.
#include "processing/clipboard/clipboard_editing.h"

#include "core/base/component_hooks.h"
#include "core/bitmap/dib_exchange.h"
#include "core/bitmap_test_util.h"
#include "platform/base/clipboard_formats.h"
#include "platform/gfx/clipboard.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <vector>

namespace {

using qm::test::PixelBytesOf;
using qm::test::TReportLog;
using qm::test::TViewDouble;
using qm::test::TViewKind;

// Drives the clipboard and selection commands of TCorvaneProc against Qt's clipboard and checks
// pixels, undo captions and finish reports. The fixture attaches a component to a view double
// holding a gradient picture. Tests copy or cut from it, then paste into a second component or
// read the DIB back as a picture. The clipboard belongs to the whole application, so the fixture
// empties it after each test. Where a selection is needed, it is made after the picture has its
// final size, because the mask takes its size from the picture.
constexpr TColor kBackground = 0x102030; // the view double's: red 0x30, green 0x20, blue 0x10
// The same colour as kBackground, listed in the order TRGB is initialised: blue, green, red.
constexpr TRGB kBackgroundRGB{0x10, 0x20, 0x30};

bool SameRGB(TRGB a, TRGB b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A picture whose every pixel differs from its neighbours and from the background.
void Gradient(TCVBitmap& b, int32_t w, int32_t h)
{
    // Blue holds x and green holds y, so a pixel tells where it came from after a crop or paste.
    // Both are cut to a byte, so coordinates repeat from 256 on. Red is 200 throughout and cannot
    // match the background's 0x30.
    ASSERT_TRUE(b.Allocate(w, h, cv24RGB));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b.SetPixels_cv24RGB(x, y, TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 200});
}

// The DIB on the clipboard now, read back as a picture.
bool ClipboardDIB(TCVBitmap& out)
{
    // The session is opened before the read and stays open until the picture has been built from
    // the block.
    const qm::TClipboardSession session;
    const auto dib = GetClipboardData(CF_DIB);
    return dib && _CopyDIB2BitmapEx(*dib, out) != 0;
}

class ClipboardEditing : public testing::Test
{
protected:
    ClipboardEditing()
    {
        Gradient(view->Picture(), 40, 30);
        proc->SetAttachedCorvane(view.get());
        // Without undo entries the tests could not read which command ran last from
        // GetUndoCaptions(0), the newest entry.
        proc->SetAutoUndo(true);
    }
    ~ClipboardEditing() override
    {
        // The busy state is global and a test may end with it set, so it is lifted before the
        // clipboard is emptied for the next test.
        qm::SetClipboardHeldElsewhere(false);
        QGuiApplication::clipboard()->clear();
    }
    // A 1-bit selection of the inclusive rectangle, or of the ellipse inside it.
    void Select(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool Ellipse = false)
    {
        TCVBitmap& p = view->Picture();
        view->SelectMask(p.GetWidth(), p.GetHeight(), 1);
        // The half axes count whole pixels of the inclusive box. For 10,5 to 29,20 the centre is
        // (19.5, 12.5) and the half axes are 10 and 8. Corner (10, 5) gives 0.9025 + 0.8789, above
        // 1, and stays out, while (20, 12) is well inside.
        const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0, rx = (x2 - x1 + 1) / 2.0, ry = (y2 - y1 + 1) / 2.0;
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x) {
                const double dx = (x - cx) / rx, dy = (y - cy) / ry;
                if (!Ellipse || dx * dx + dy * dy <= 1.0)
                    view->Mask.SetPixel(x, y, 1);
            }
        view->Mask.SyncRect();
    }
    // A white 5 x 5 picture on the clipboard.
    static void CopyWhite(bool Raw)
    {
        // Picture and copier both end with this function, so later pastes depend on the clipboard
        // keeping its own data. The copier is declared second and therefore goes first, before the
        // picture it is attached to.
        TCVBitmap white(5, 5, cv24RGB);
        white.Fill(0xFFFFFF);
        auto copier = MakeComponent<TCorvaneProc>(nullptr);
        copier->SetAttachedCVBitmap(&white);
        ASSERT_TRUE(copier->CopyToClipboard(Raw));
    }
    // Another component with a picture of its own to paste into.
    TComponentPtr<TCorvaneProc> Receiver(TCVBitmap& picture, int32_t w, int32_t h)
    {
        // ASSERT_TRUE cannot be used in a function that returns a value. The caller owns the
        // picture and declares it before the returned component, so that it outlives the
        // component.
        EXPECT_TRUE(picture.Allocate(w, h, cv24RGB));
        picture.Fill(0);
        auto other = MakeComponent<TCorvaneProc>(nullptr);
        other->SetAttachedCVBitmap(&picture);
        other->SetAutoUndo(true);
        return other;
    }

    // Both members exist before the constructor body attaches one to the other. They are destroyed
    // in reverse order, the view first.
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

TEST_F(ClipboardEditing, RawRoundTripKeepsFormatPaletteAndAlpha)
{
    for (const TCVPixelFormat format : {cv48RGB, cv8p, cv1g}) {
        TCVBitmap& source = view->Picture();
        // At 13 pixels a cv1g row ends in the middle of a byte, so the round trip also covers a
        // partly used last byte.
        ASSERT_TRUE(source.Allocate(13, 7, format));
        qm::test::WritePattern(source, 5);
        if (format == cv8p)
            source.SetPalette(3, TRGB{1, 2, 3});
        auto alpha = std::make_unique<TCVBitmap>(13, 7, cv8g);
        qm::test::WritePattern(*alpha, 8);
        source.SetAlphaChannel(std::move(alpha));
        ASSERT_TRUE(proc->CopyToClipboard(true));

        TCVBitmap target;
        // The receiver starts as a 2 x 2 cv24RGB picture, so size and format must both be replaced
        // by the paste for the checks to hold.
        auto other = Receiver(target, 2, 2);
        other->PasteFromClipboard();
        EXPECT_EQ(other->GetUndoCaptions(0), "PasteFromClipboard");
        ASSERT_EQ(target.GetPixelFormat(), format) << qm::test::FormatName(format);
        EXPECT_EQ(PixelBytesOf(target), PixelBytesOf(source));
        ASSERT_TRUE(target.GetHasAlphaChannel());
        EXPECT_EQ(PixelBytesOf(*target.GetAlphaChannel()), PixelBytesOf(*source.GetAlphaChannel()));
        if (format == cv8p) {
            EXPECT_TRUE(SameRGB(target.GetPalette(3), TRGB{1, 2, 3}));
        }
    }
}

TEST_F(ClipboardEditing, WithoutRawOnlyADIBTravelsAndDeepPicturesComeBackAs24Bits)
{
    TCVBitmap& source = view->Picture();
    ASSERT_TRUE(source.Allocate(5, 3, cv48RGB));
    source.Fill(0);
    ASSERT_TRUE(proc->CopyToClipboard(false));
    {
        const qm::TClipboardSession session;
        EXPECT_FALSE(IsClipboardFormatAvailable(CVRAWCLIPFORMAT));
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    }
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/bmp")));
    TCVBitmap target;
    auto other = Receiver(target, 2, 2);
    other->PasteFromClipboard();
    EXPECT_EQ(target.GetPixelFormat(), cv24RGB);
    EXPECT_EQ(target.GetWidth(), 5);
}

TEST_F(ClipboardEditing, BusyClipboardFailsQuietly)
{
    qm::SetClipboardHeldElsewhere(true);
    EXPECT_FALSE(proc->CopyToClipboard(true));
    Select(2, 2, 5, 5);
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    // The cut has to copy first and clear the selection only after the copy succeeded. Clearing
    // first would lose the pixels here.
    EXPECT_FALSE(proc->SelCutToClip(false));
    EXPECT_EQ(PixelBytesOf(view->Picture()), before) << "nothing is cut when nothing could be copied";
}

TEST_F(ClipboardEditing, RefusedDIBChangesNothingButTheUndoEntry)
{
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    TCVBitmap small(4, 4, cv24RGB);
    qm::TDIBBlock good = _CopyBitmaptoDIBEx(small, 0, 0, 0, 0, 72, 72);
    // A copy of the block is taken so that its header can be altered. In a DIB header the height
    // follows the 4-byte header size and the 4-byte width, so offset 8 is its lowest byte.
    std::vector<uint8_t> dib(good.Bytes().begin(), good.Bytes().end());
    dib[8] = 0x40; // a height of 64 rows that the block does not hold
    {
        const qm::TClipboardSession session;
        ASSERT_TRUE(EmptyClipboard());
        ASSERT_TRUE(SetClipboardData(CF_DIB, dib));
    }
    proc->PasteFromClipboard();
    proc->PointPasteFromClip(0, 0, false);
    proc->SelPasteFromClipStretch(false);
    EXPECT_EQ(PixelBytesOf(view->Picture()), before);
    EXPECT_EQ(view->Picture().GetWidth(), 40);
    // Entry 0 is the newest, so this also shows that the refused point paste and stretched paste
    // added no entry after the first paste.
    EXPECT_EQ(proc->GetUndoCaptions(0), "PasteFromClipboard");
}

TEST_F(ClipboardEditing, AnnouncedFormatWithoutDataEndsThePaste)
{
    // A raw block announced but empty comes before a good DIB: the DIB is not tried.
    TCVBitmap other(3, 3, cv24RGB);
    other.Fill(255);
    qm::TDIBBlock dib = _CopyBitmaptoDIBEx(other, 0, 0, 0, 0, 72, 72);
    // A BMP file is a 14-byte file header followed by the DIB. The field at offset 10 gives the
    // start of the rows, 54 here, which fits its lowest byte; the other bytes can stay zero for
    // this test.
    QByteArray bmp(14, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[10] = 14 + 40; // the rows follow the header of a 24-bit DIB
    bmp.append(reinterpret_cast<const char*>(dib.Data()), static_cast<qsizetype>(dib.Size()));
    // The clipboard takes ownership of the object in setMimeData, so it is not deleted here and
    // the second half needs a new one.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/x-quillmere-raw-bitmap"), QByteArray());
    data->setData(QStringLiteral("image/bmp"), bmp);
    QGuiApplication::clipboard()->setMimeData(data);
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    proc->PasteFromClipboard();
    EXPECT_EQ(PixelBytesOf(view->Picture()), before);
    // The paste ends before an undo entry is made, unlike a DIB that is present but refused, which
    // leaves one.
    EXPECT_EQ(proc->GetUndoCount(), 0);

    data = new QMimeData;
    data->setData(QStringLiteral("image/bmp"), bmp);
    QGuiApplication::clipboard()->setMimeData(data);
    // The same BMP bytes now paste on their own, which shows that the empty raw block stopped the
    // first attempt and not a bad DIB.
    proc->PasteFromClipboard();
    EXPECT_EQ(view->Picture().GetWidth(), 3);
}

TEST_F(ClipboardEditing, PNGWithoutAnImportIsAFailure)
{
    // The hook is global to the program, so it is put back at the end. Only EXPECT checks stand in
    // between, so a failed one still reaches the restore.
    const TCVPictureImport saved = qm::ComponentHooks().ClipboardPNG;
    qm::SetComponentHook(&qm::TComponentHooks::ClipboardPNG, nullptr);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray("\x89PNG not really", 15));
    QGuiApplication::clipboard()->setMimeData(data);
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    proc->PasteFromClipboard();
    EXPECT_EQ(PixelBytesOf(view->Picture()), before);
    qm::SetComponentHook(&qm::TComponentHooks::ClipboardPNG, saved);
}

TEST_F(ClipboardEditing, SelectionCopyOfAnEllipseHasTheBackgroundOutside)
{
    Select(10, 5, 29, 20, true);
    ASSERT_TRUE(proc->SelCopyToClip(false));
    TCVBitmap copied;
    ASSERT_TRUE(ClipboardDIB(copied));
    // The box is inclusive: 29 - 10 + 1 = 20 columns and 20 - 5 + 1 = 16 rows. Pixel (10, 8) of
    // the copy is therefore (20, 13) of the picture.
    ASSERT_EQ(copied.GetWidth(), 20);
    ASSERT_EQ(copied.GetHeight(), 16);
    EXPECT_TRUE(SameRGB(copied.GetPixels_cv24RGB(0, 0), kBackgroundRGB));
    EXPECT_TRUE(SameRGB(copied.GetPixels_cv24RGB(19, 15), kBackgroundRGB));
    EXPECT_TRUE(SameRGB(copied.GetPixels_cv24RGB(10, 8), view->Picture().GetPixels_cv24RGB(20, 13)));
}

TEST_F(ClipboardEditing, CutNeedsASelectionWhileCopyTakesTheWholePicture)
{
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    EXPECT_FALSE(proc->SelCutToClip(false));
    EXPECT_EQ(PixelBytesOf(view->Picture()), before);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    ASSERT_TRUE(proc->SelCopyToClip(false));
    TCVBitmap copied;
    ASSERT_TRUE(ClipboardDIB(copied));
    EXPECT_EQ(PixelBytesOf(copied), before);

    Select(3, 4, 6, 8);
    ASSERT_TRUE(proc->SelCutToClip(true));
    EXPECT_EQ(proc->GetUndoCaptions(0), "SelCutToClip");
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(3, 4), kBackgroundRGB));
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(6, 8), kBackgroundRGB));
    EXPECT_FALSE(SameRGB(view->Picture().GetPixels_cv24RGB(7, 8), kBackgroundRGB));
    TCVBitmap target;
    auto other = Receiver(target, 2, 2);
    other->PasteFromClipboard(); // the raw block of the box
    EXPECT_EQ(target.GetWidth(), 4);
    EXPECT_EQ(target.GetHeight(), 5);
    // The copy holds the pixel that was at (3, 4) before the cut, not the background that the cut
    // left there.
    EXPECT_TRUE(SameRGB(target.GetPixels_cv24RGB(0, 0), TRGB{3, 4, 200}));
}

// The parameter goes to CopyToClipboard, so the same paste is checked with the raw block and with
// a DIB alone.
class PointPaste : public ClipboardEditing, public testing::WithParamInterface<bool>
{
};

TEST_P(PointPaste, AboveTheCornerWritesOnlyTheLowerRightPart)
{
    TCVBitmap& source = view->Picture();
    Gradient(source, 100, 100);
    ASSERT_TRUE(proc->CopyToClipboard(GetParam()));
    TCVBitmap target;
    auto other = Receiver(target, 120, 120);
    other->PointPasteFromClip(-10, -10, true);
    EXPECT_EQ(other->GetUndoCaptions(0), "PointPasteFromClip -10,-10");
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 120; ++x) {
            // Starting at -10, source pixel (10, 10) lands on (0, 0) and 100 - 10 = 90 columns and
            // rows remain. Target (89, 89) comes from (99, 99), and (90, 89) keeps the receiver's
            // black.
            const TRGB expected = x < 90 && y < 90 ? source.GetPixels_cv24RGB(x + 10, y + 10) : TRGB{0, 0, 0};
            ASSERT_TRUE(SameRGB(target.GetPixels_cv24RGB(x, y), expected)) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(RawAndDIB, PointPaste, testing::Bool());

TEST_F(ClipboardEditing, PointPasteTakesClientCoordinatesAndMergesAlpha)
{
    TCVBitmap pasted;
    Gradient(pasted, 4, 4);
    auto alpha = std::make_unique<TCVBitmap>(4, 4, cv8g);
    alpha->Fill(255);
    alpha->GetScanLine(0)[0] = 0; // the top-left pixel stays out
    pasted.SetAlphaChannel(std::move(alpha));
    auto copier = MakeComponent<TCorvaneProc>(nullptr);
    copier->SetAttachedCVBitmap(&pasted);
    ASSERT_TRUE(copier->CopyToClipboard(true));

    view->ClientAreaSelection = true;
    view->ScrollX = 6;
    const TRGB before = view->Picture().GetPixels_cv24RGB(5, 2);
    // The expected position matches a view at double size: (4 + 6) / 2 = 5 across with the scroll
    // offset, and 4 / 2 = 2 down. The undo caption carries the bitmap position, not the client
    // one.
    proc->PointPasteFromClip(4, 4, true); // client (4, 4) is bitmap (5, 2)
    EXPECT_EQ(proc->GetUndoCaptions(0), "PointPasteFromClip 5,2");
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(5, 2), before));
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(6, 2), TRGB{1, 0, 200}));
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(8, 5), TRGB{3, 3, 200}));
}

TEST_F(ClipboardEditing, SelectionPastesStretchToTheBoxAndKeepOrFillTheShape)
{
    CopyWhite(false);

    Select(10, 5, 29, 20, true);
    const TRGB corner = view->Picture().GetPixels_cv24RGB(10, 5);
    proc->SelPasteFromClip(false);
    EXPECT_EQ(proc->GetUndoCaptions(0), "SelPasteFromClip");
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(10, 5), corner)) << "outside the ellipse";
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(20, 12), TRGB{255, 255, 255}));
    EXPECT_FALSE(SameRGB(view->Picture().GetPixels_cv24RGB(30, 12), TRGB{255, 255, 255}));

    // The selection is still in place and the ellipse is already white. The corner that the first
    // paste spared now turns white too, since this command fills the whole box from a DIB.
    proc->SelPasteFromClipStretch(false);
    EXPECT_EQ(proc->GetUndoCaptions(0), "SelPasteFromClipStretch");
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(10, 5), TRGB{255, 255, 255})) << "the whole box";
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(29, 20), TRGB{255, 255, 255}));
    EXPECT_FALSE(SameRGB(view->Picture().GetPixels_cv24RGB(30, 20), TRGB{255, 255, 255}));
}

TEST_F(ClipboardEditing, RawSelectionPasteGoesThroughTheMask)
{
    CopyWhite(true);
    Select(10, 5, 29, 20, true);
    const TRGB corner = view->Picture().GetPixels_cv24RGB(10, 5);
    // With raw data the stretched paste keeps to the ellipse, so the corner that a DIB would
    // overwrite is left alone.
    proc->SelPasteFromClipStretch(true);
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(10, 5), corner));
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(20, 12), TRGB{255, 255, 255}));
}

TEST_F(ClipboardEditing, CropSelKeepsTheBox)
{
    Gradient(view->Picture(), 200, 100);
    Select(10, 10, 59, 39);
    TReportLog log;
    log.Listen(*proc);
    proc->CropSel(false);
    EXPECT_EQ(proc->GetUndoCaptions(0), "CropSel");
    EXPECT_EQ(log.Finished, 1);
    // 59 - 10 + 1 = 50 columns and 39 - 10 + 1 = 30 rows. The new origin shows the gradient value
    // of the old (10, 10).
    EXPECT_EQ(view->Picture().GetWidth(), 50);
    EXPECT_EQ(view->Picture().GetHeight(), 30);
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(0, 0), TRGB{10, 10, 200}));
    EXPECT_FALSE(view->Picture().GetHasAlphaChannel()) << "a fully opaque alpha channel is dropped";
}

TEST_F(ClipboardEditing, CropSelToAlphaKeepsTheSizeAndMakesTheMaskTheAlpha)
{
    Select(10, 5, 29, 20, true);
    proc->CropSel(true);
    TCVBitmap& p = view->Picture();
    EXPECT_EQ(p.GetWidth(), 40);
    // Checked with ASSERT because the alpha reads below need the channel to be there.
    ASSERT_TRUE(p.GetHasAlphaChannel());
    EXPECT_EQ(p.GetAlpha(20, 12), 255);
    EXPECT_EQ(p.GetAlpha(10, 5), 0);
    EXPECT_EQ(p.GetAlpha(0, 0), 0);
}

TEST_F(ClipboardEditing, ClearAndClearSel)
{
    TReportLog log;
    log.Listen(*proc);
    const std::vector<uint8_t> before = PixelBytesOf(view->Picture());
    // With nothing selected the picture stays as it was, yet the command still adds an undo entry
    // and reports a finish.
    proc->ClearSel();
    EXPECT_EQ(PixelBytesOf(view->Picture()), before);
    EXPECT_EQ(proc->GetUndoCaptions(0), "ClearSel");
    EXPECT_EQ(log.Finished, 1);

    Select(1, 1, 2, 2);
    proc->ClearSel();
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(2, 2), kBackgroundRGB));
    EXPECT_FALSE(SameRGB(view->Picture().GetPixels_cv24RGB(3, 3), kBackgroundRGB));

    // Clear does not keep to the selection: the mask still covers only (1, 1) to (2, 2), but the
    // far corner is filled too. This is the third finish after two calls of ClearSel.
    proc->Clear();
    EXPECT_EQ(proc->GetUndoCaptions(0), "Clear");
    EXPECT_TRUE(SameRGB(view->Picture().GetPixels_cv24RGB(39, 29), kBackgroundRGB));
    EXPECT_EQ(log.Finished, 3);
}

TEST(ClearSelMask, EightBitMaskBlendsByStrength)
{
    TCVBitmap b(4, 1, cv24RGB);
    b.Fill(0);
    TCVMask mask;
    ASSERT_TRUE(mask.AllocateBits(4, 1, 8));
    mask.SetPixel(1, 0, 255);
    mask.SetPixel(2, 0, 128);
    mask.SyncRect();
    _ClearSelMaskEx(b, mask, kBackground);
    EXPECT_TRUE(SameRGB(b.GetPixels_cv24RGB(0, 0), TRGB{0, 0, 0}));
    EXPECT_TRUE(SameRGB(b.GetPixels_cv24RGB(1, 0), kBackgroundRGB));
    const TRGB half = b.GetPixels_cv24RGB(2, 0);
    // Strength 128 of 255 over black puts red near 0x30 x 128 / 255, about 24. The open range from
    // 16 to 48 leaves room for rounding but rules out no blending and full replacement.
    EXPECT_GT(half.r, 0x10);
    EXPECT_LT(half.r, 0x30);
}

} // namespace
