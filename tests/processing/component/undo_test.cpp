// Undo and redo: byte-identical picture restores in every format and snapshot place, limits, captions and
// positional indices, events, and the view kinds (selection, layers by GUID, vector objects).
#include "processing/component/corvane_proc.h"

#include "core/bitmap_test_util.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

namespace {

using qm::test::TViewDouble;
using qm::test::TViewKind;

// Everything a restore must bring back, byte for byte: size, format, every row with its padding, palette, alpha.
struct TPictureBytes
{
    int32_t Width = 0;
    int32_t Height = 0;
    TCVPixelFormat Format = cvnull;
    std::vector<uint8_t> Rows;
    std::vector<uint8_t> Palette;
    std::vector<uint8_t> Alpha;
    // The defaulted comparison takes in every member, so one EXPECT_EQ on two snapshots checks
    // size, format, rows, palette and alpha together.
    bool operator==(const TPictureBytes&) const = default;
};

// Copies GetRowLen() bytes from each row in order of y. Both GetScanLine calls for one y must give
// the same address, because together they mark the start and end of a single range.
std::vector<uint8_t> RowBytes(TCVBitmap& b)
{
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        bytes.insert(bytes.end(), b.GetScanLine(y), b.GetScanLine(y) + b.GetRowLen());
    return bytes;
}

// Takes a copy that no longer depends on the bitmap, so a test can go on to change or restore the
// picture and compare later. The palette becomes r, g, b triples and stays empty when the format
// has none.
TPictureBytes BytesOf(TCVBitmap& b)
{
    TPictureBytes p{b.GetWidth(), b.GetHeight(), b.GetPixelFormat(), RowBytes(b), {}, {}};
    for (int32_t i = 0; i < b.GetPaletteLen(); ++i) {
        const TRGB c = b.GetPalette(i);
        p.Palette.insert(p.Palette.end(), {c.r, c.g, c.b});
    }
    // MakePicture gets a channel from GetAlphaChannel without asking for one first, so calling it
    // blindly here could add alpha to a picture that has none. Without alpha the vector stays
    // empty, which makes a lost or gained channel show up as a difference.
    if (b.GetHasAlphaChannel())
        p.Alpha = RowBytes(*b.GetAlphaChannel());
    return p;
}

// A picture of the given format with every byte patterned, a palette when indexed, and an alpha channel.
void MakePicture(TCVBitmap& b, TCVPixelFormat format, uint8_t seed, int32_t width = 13, int32_t height = 7)
{
    // A fatal assertion leaves only this helper, not the calling test, and it needs the helper to
    // return void.
    ASSERT_TRUE(b.Allocate(width, height, format));
    qm::test::WritePattern(b, seed);
    // The casts let values wrap. With seed 3, entry 100 becomes r = 103, g = 300 - 256 = 44, b =
    // 3. The seed goes into both red and blue, so palettes made from different seeds differ.
    for (int32_t i = 0; i < b.GetPaletteLen(); ++i)
        b.SetPalette(i, TRGB{static_cast<uint8_t>(i + seed), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(seed)});
    // The alpha pattern uses the next seed, so a restore that mixed up picture and alpha rows
    // would not compare equal.
    qm::test::WritePattern(*b.GetAlphaChannel(), static_cast<uint8_t>(seed + 1));
}

// Shared by all undo tests: a processor without a picture, and a log of every OnSaveUndo call.
// Each test attaches its own picture or view, and compares Events to tell saves that fire the
// event from saves that stay silent.
class UndoTest : public qm::test::BitmapTest
{
protected:
    UndoTest()
    {
        // The processor is a member and therefore already built when this body runs, although it
        // is declared further down. The sender check runs on every event in every test of the
        // fixture.
        proc->OnSaveUndo = [this](TObject* sender, TCVUndoSource source) {
            EXPECT_EQ(sender, proc.get());
            Events.push_back(source);
        };
    }

    void AttachPicture(TCVBitmap& picture) { proc->SetAttachedCVBitmap(&picture); }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    std::vector<TCVUndoSource> Events;
};

// Pictures ---------------------------------------------------------------------------------------------------------

class PictureRestoreTest : public UndoTest, public testing::WithParamInterface<std::tuple<TCVPixelFormat, TCVLocation>>
{
};

// Walks one entry through undo, redo and undo again for each pairing of format and snapshot place.
// The change between save and undo touches size, bytes and alpha, so each of them has to be
// restored.
TEST_P(PictureRestoreTest, UndoAndRedoBringPicturesBackByteForByte)
{
    const auto [format, location] = GetParam();
    // Has to be set before the save, since the snapshot is made there. The picture itself is put
    // in memory below, so the parameter varies only where the snapshot goes.
    proc->SetUndoLocation(location);
    TCVBitmap picture;
    picture.SetLocation(cvMemory);
    MakePicture(picture, format, 3);
    const TPictureBytes original = BytesOf(picture);
    AttachPicture(picture);
    proc->SaveUndo(cvuImage);
    ASSERT_EQ(proc->GetUndoCount(), 1);

    // A different picture: other size, other bytes, no alpha channel.
    MakePicture(picture, format, 90, 5, 9);
    // With the alpha gone, undo has to create the channel again and redo has to take it away
    // again.
    picture.RemoveAlphaChannel(false, 0);
    const TPictureBytes changed = BytesOf(picture);

    // Passing true files the current state in the redo history before restoring. The calls with
    // false further down add nothing there.
    proc->UndoAt(0, true);
    EXPECT_EQ(BytesOf(picture), original);
    ASSERT_EQ(proc->GetRedoCount(), 1);
    EXPECT_EQ(proc->RedoPeekAt(0), cvuImage);

    // Brings back the state that UndoAt put aside: 5 x 9 and without alpha.
    proc->Redo();
    EXPECT_EQ(BytesOf(picture), changed);
    // Entries stay: undoing again gives the same picture again.
    proc->Undo(false);
    // The second undo in a row must find the same entry, which shows that restoring does not
    // consume it.
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), original);
    EXPECT_EQ(proc->GetUndoCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryFormatAndPlace, PictureRestoreTest,
                         testing::Combine(testing::ValuesIn(qm::test::kAllFormats), testing::Values(cvFile, cvMemory)),
                         [](const testing::TestParamInfo<std::tuple<TCVPixelFormat, TCVLocation>>& info) {
                             // The suffix keeps the names unique, as each format appears twice,
                             // once for each place.
                             return qm::test::FormatName(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) == cvFile ? "_File" : "_Memory");
                         });

// No limit is set here, so the default applies. The second save pushes out the first, and both
// undos return to the state of seed 2.
TEST_F(UndoTest, TheDefaultLimitKeepsOnlyTheNewestEntry)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB, 1);
    AttachPicture(picture);
    proc->SaveUndo(cvuImage);
    MakePicture(picture, cv24RGB, 2);
    const TPictureBytes second = BytesOf(picture);
    proc->SaveUndo(cvuImage);
    EXPECT_EQ(proc->GetUndoCount(), 1);

    MakePicture(picture, cv24RGB, 3);
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), second);
    MakePicture(picture, cv24RGB, 4);
    // Repainting with seed 4 before this call makes sure the match comes from a second restore and
    // not from what the first one left behind.
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), second);
    EXPECT_EQ(proc->GetUndoCount(), 1);
}

// A picture the caller kept becomes the entry itself, within the same rules as a copied one.
TEST_F(UndoTest, AKeptPictureIsTheEntryWithoutACopy)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB, 1);
    AttachPicture(picture);
    auto kept = std::make_unique<TCVBitmap>();
    MakePicture(*kept, cv24RGB, 2);
    // Read before the move below, because kept is null once the picture has been handed over.
    const TPictureBytes keptBytes = BytesOf(*kept);
    proc->SaveUndoPicture(std::move(kept));
    ASSERT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->UndoPeekAt(0), cvuImage);
    EXPECT_EQ(Events, (std::vector<TCVUndoSource>{cvuImage}));
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), keptBytes);

    // None, a tiny one and no limit make no entry; the event fires except without a limit.
    proc->ClearAllUndo();
    // Drops the event of the first save, so the final check counts only the three calls that
    // follow.
    Events.clear();
    proc->SaveUndoPicture(nullptr);
    // One pixel wide, so it falls under the two by two minimum although it is 100 high.
    proc->SaveUndoPicture(std::make_unique<TCVBitmap>(1, 100, cv24RGB));
    // From here on even the event stays away. The two events expected at the end come from the
    // null picture and the thin one.
    proc->SetUndoLimit(0);
    proc->SaveUndoPicture(std::make_unique<TCVBitmap>(4, 4, cv24RGB));
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Events, (std::vector<TCVUndoSource>{cvuImage, cvuImage}));
}

TEST_F(UndoTest, PicturesUnderTwoByTwoGetNoEntryButTheEventFires)
{
    TCVBitmap thin(1, 100, cv24RGB);
    AttachPicture(thin);
    // The plain save fires the event although it stores nothing. The captioned saves below must
    // leave the event count at this single one.
    proc->SaveUndo(cvuImage);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Events, (std::vector<TCVUndoSource>{cvuImage}));

    // The captioned save checks the size first and does nothing at all, whatever the kind.
    proc->SaveUndoCaptioned("Thin", cvuImage);
    proc->SaveUndoCaptioned("Thin", cvuUnknown);
    EXPECT_EQ(Events.size(), 1u);
}

// A snapshot that cannot be stored anywhere makes no entry: an empty one would wipe the picture when restored.
TEST_F(UndoTest, ASnapshotWithoutRoomMakesNoEntry)
{
    TCVBitmap picture;
    picture.SetLocation(cvMemory);
    MakePicture(picture, cv24RGB, 8);
    const TPictureBytes original = BytesOf(picture);
    AttachPicture(picture);
    // Room for two matters: with a limit of one, the count would be 1 whether or not the failed
    // save had made an entry, and the caption alone would tell them apart.
    proc->SetUndoLimit(2);
    proc->SaveUndoCaptioned("Kept", cvuImage);

    {
        // Lives only inside this block, so the undo at the end runs without it.
        qm::test::TNoRoomForPictures noRoom;
        proc->SaveUndoCaptioned("Lost", cvuImage);
    }

    // The save failed, and says so: no entry, no event for it, and the abort flag.
    EXPECT_TRUE(proc->GetAborting());
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Kept");
    EXPECT_EQ(Events.size(), 1u);
    // The earlier entry must still be whole after the failed save and restore the picture
    // unchanged.
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), original);
}

TEST_F(UndoTest, NoLimitNoTargetAndUnknownKinds)
{
    TCVBitmap picture(4, 4, cv24RGB);
    AttachPicture(picture);
    proc->SetUndoLimit(0);
    proc->SaveUndo(cvuImage);
    proc->SaveUndoCaptioned("None", cvuImage);
    // The redo history obeys the same limit, so with a limit of 0 it stays empty too.
    proc->SaveRedo(cvuImage);
    EXPECT_EQ(proc->GetUndoCount() + proc->GetRedoCount(), 0);
    EXPECT_TRUE(Events.empty());

    // A negative limit counts as none.
    proc->SetUndoLimit(-3);
    // The getter already reports 0, so the negative value is corrected when it is set and not only
    // when it is used.
    EXPECT_EQ(proc->GetUndoLimit(), 0);
    proc->SaveUndo(cvuImage);
    EXPECT_EQ(proc->GetUndoCount(), 0);

    proc->SetUndoLimit(2);
    proc->SaveUndo(cvuUnknown);   // no entry, but the event
    // The limit is now 2, so the missing entries here are due to the kind or the missing view and
    // not to the limit.
    proc->SaveUndo(cvuSelection); // no picture view attached
    proc->SaveUndo(cvuObject);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Events, (std::vector<TCVUndoSource>{cvuUnknown, cvuSelection, cvuObject}));

    // Without a target a picture save returns before the event.
    Events.clear();
    proc->SetAttachedCVBitmap(nullptr);
    proc->SaveUndo(cvuImage);
    EXPECT_TRUE(Events.empty());
    // No check follows: with no entry and no target, undo simply has to return.
    proc->Undo(false);
}

// Covers the two ways of counting entries. Peeking uses list positions from the oldest, while
// captions and ClearUndoAt count from the newest, so the same number usually means different
// entries.
TEST_F(UndoTest, LimitsCaptionsAndPositionalIndices)
{
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    MakePicture(view->Picture(), cv24RGB, 1);
    proc->SetAttachedCorvane(view.get());
    proc->SetUndoLimit(3);
    // Five saves against a limit of 3 push out A and B. What stays is C, D, E at positions 0, 1,
    // 2, which the caption calls address as 2, 1, 0.
    const std::pair<const char*, TCVUndoSource> saves[] = {
        {"A", cvuImage}, {"B", cvuSelection}, {"C", cvuLayer}, {"D", cvuImage}, {"E", cvuSelection}};
    for (const auto& [caption, source] : saves)
        proc->SaveUndoCaptioned(caption, source);

    ASSERT_EQ(proc->GetUndoCount(), 3);
    // Peeking takes list positions, 0 the oldest; captions count from the newest.
    EXPECT_EQ(proc->UndoPeekAt(0), cvuLayer);
    EXPECT_EQ(proc->UndoPeekAt(1), cvuImage);
    EXPECT_EQ(proc->UndoPeekAt(2), cvuSelection);
    // One past the end and one below zero both answer with the unknown kind or an empty caption
    // instead of failing.
    EXPECT_EQ(proc->UndoPeekAt(3), cvuUnknown);
    EXPECT_EQ(proc->UndoPeekAt(-1), cvuUnknown);
    EXPECT_EQ(proc->GetUndoCaptions(0), "E");
    EXPECT_EQ(proc->GetUndoCaptions(2), "C");
    EXPECT_EQ(proc->GetUndoCaptions(3), "");
    EXPECT_EQ(proc->GetUndoCaptions(-1), "");

    proc->SetUndoCaptions(1, "d");
    proc->SetUndoCaptions(3, "ignored");
    // This is the smallest 32-bit integer, written as a difference because its positive
    // counterpart does not fit an int. Index arithmetic that negated or subtracted it unchecked
    // would overflow.
    proc->SetUndoCaptions(-2147483647 - 1, "ignored");
    EXPECT_EQ(proc->GetUndoCaptions(1), "d");

    proc->ClearUndoAt(0); // E
    // Only two entries are left, so this index is out of range and must remove nothing.
    proc->ClearUndoAt(5);
    EXPECT_EQ(proc->GetUndoCount(), 2);
    EXPECT_EQ(proc->GetUndoCaptions(0), "d");
    // Without an index the newest entry goes, which is now the one captioned "d".
    proc->ClearUndo(); // D
    EXPECT_EQ(proc->GetUndoCaptions(0), "C");

    // A smaller limit trims at the next save, down to limit - 1 before the new entry.
    proc->SaveUndo(cvuImage);
    // Lowering the limit removes nothing by itself. C and the image entry just saved are both
    // still there, so the count stays 2 until F is saved.
    proc->SetUndoLimit(1);
    EXPECT_EQ(proc->GetUndoCount(), 2);
    proc->SaveUndoCaptioned("F", cvuSelection);
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "F");

    // R1 is an image save too, but it goes to the redo history. The count of 3 image events at the
    // end comes from A, D and the save without a caption; a fourth would mean that redo saves fire
    // the event. R2 then replaces R1, because the redo history shares the limit of 1.
    proc->SaveRedoCaptioned("R1", cvuImage);
    proc->SaveRedoCaptioned("R2", cvuSelection);
    EXPECT_EQ(proc->GetRedoCount(), 1);
    EXPECT_EQ(proc->GetRedoCaptions(0), "R2");
    EXPECT_EQ(proc->RedoPeekAt(0), cvuSelection);
    proc->ClearRedo();
    EXPECT_FALSE(proc->GetCanRedo());
    proc->ClearAllUndo();
    EXPECT_FALSE(proc->GetCanUndo());
    // The redo history's saves fire no event.
    EXPECT_EQ(std::count(Events.begin(), Events.end(), cvuImage), 3);
}

// Three states made from seeds 10, 11 and 12 are saved oldest first. Index 2 therefore gives
// states[0] and index 0 gives states[2].
TEST_F(UndoTest, RedoEntriesAreRestoredByNewestFirstIndex)
{
    TCVBitmap picture;
    // Attached while still empty. Each MakePicture call below fills the same object, so it need
    // not be attached again.
    AttachPicture(picture);
    proc->SetUndoLimit(3);
    std::vector<TPictureBytes> states;
    for (uint8_t seed = 10; seed < 13; ++seed) {
        MakePicture(picture, cv8g, seed);
        states.push_back(BytesOf(picture));
        proc->SaveRedo(cvuImage);
    }
    proc->RedoAt(2);
    EXPECT_EQ(BytesOf(picture), states[0]);
    proc->RedoAt(0);
    EXPECT_EQ(BytesOf(picture), states[2]);
    // With three entries the valid indices are 0 to 2, so the picture must stay as the call before
    // left it.
    proc->RedoAt(3); // out of range
    EXPECT_EQ(BytesOf(picture), states[2]);
    proc->ClearAllRedo();
    EXPECT_EQ(proc->GetRedoCount(), 0);
}

// Uses the class library's own bitmap in place of a TCVBitmap. Nine pixels of three bytes make the
// 27 bytes handled per row, and the largest value, 4 x 27 + 26 = 134, fits a byte, so every byte
// in the picture is different.
TEST_F(UndoTest, AWrappedClassLibraryBitmapGetsItsPixelsBack)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(9, 5);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t i = 0; i < 27; ++i)
            bitmap.ScanLine(y)[i] = static_cast<uint8_t>(y * 27 + i);
    proc->SetAttachedBitmap(&bitmap);
    proc->SaveUndo(cvuImage);
    for (int32_t y = 0; y < 5; ++y)
        std::fill_n(bitmap.ScanLine(y), 27, uint8_t{0});
    // Cleared here so that the last check can only pass if the undo marks the bitmap as modified.
    bitmap.SetModified(false);

    proc->Undo(false);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t i = 0; i < 27; ++i)
            ASSERT_EQ(bitmap.ScanLine(y)[i], y * 27 + i) << y << "," << i;
    EXPECT_TRUE(bitmap.GetModified());
}

// The frame converts the cv8g picture to cv24RGB and then runs an empty body, so the conversion is
// the only change the undo has to reverse.
TEST_F(UndoTest, TheFramesEntryBringsBackTheFormatFromBeforeTheConversion)
{
    TCVBitmap picture;
    MakePicture(picture, cv8g, 7);
    // The original has no alpha, so a channel left over from the conversion or the restore would
    // fail the comparison.
    picture.RemoveAlphaChannel(false, 0);
    const TPictureBytes original = BytesOf(picture);
    AttachPicture(picture);
    // No save is called by hand in this test; the entry comes from RunInFrame with auto undo
    // switched on.
    proc->SetAutoUndo(true);
    ASSERT_TRUE(proc->RunInFrame({cv24RGB}, "Convert", [](TCVFrameArea&) {}));
    ASSERT_EQ(picture.GetPixelFormat(), cv24RGB);
    proc->Undo(false);
    EXPECT_EQ(BytesOf(picture), original);
}

// Restores only a block of the newest picture entry. Pixels inside must match the saved picture,
// pixels outside must keep the later change.
TEST_F(UndoTest, UndoRectCopiesTheOrderedBlockWithItsAlpha)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB, 5, 64, 64);
    AttachPicture(picture);
    proc->SaveUndo(cvuImage);
    MakePicture(picture, cv24RGB, 77, 64, 64);
    picture.RemoveAlphaChannel(false, 0);
    TCVBitmap changed;
    // A copy of the state just before UndoRect, needed as the expected value outside the block.
    changed.Assign(&picture);

    // The corners are passed bottom right first. Put in order they span x 10 to 30 and y 20 to 40
    // with both ends included, which is 21 x 21 pixels.
    proc->UndoRect(30, 40, 10, 20);
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    TCVBitmap before;
    before.SetLocation(cvMemory);
    // The same seed and size rebuild the saved picture, so the test has its pixels without reading
    // the undo entry.
    MakePicture(before, cv24RGB, 5, 64, 64);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
            TCVBitmap& expected = inside ? before : changed;
            const TRGB got = picture.GetPixels_cv24RGB(x, y);
            const TRGB want = expected.GetPixels_cv24RGB(x, y);
            ASSERT_EQ(std::tie(got.r, got.g, got.b), std::tie(want.r, want.g, want.b)) << x << "," << y;
            // The current picture had no alpha, so the channel is new: the block gets the saved
            // alpha and everything else is opaque at 255.
            ASSERT_EQ(picture.GetAlpha(x, y), inside ? before.GetAlpha(x, y) : 255) << x << "," << y;
        }

    // Nothing happens when the newest entry is not a picture.
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    proc->SetAttachedCorvane(view.get());
    MakePicture(view->Picture(), cv24RGB, 1);
    // The selection entry is now the newest, so UndoRect has no picture to copy from.
    proc->SaveUndo(cvuSelection);
    const TPictureBytes viewPicture = BytesOf(view->Picture());
    proc->UndoRect(0, 0, 5, 5);
    EXPECT_EQ(BytesOf(view->Picture()), viewPicture);
}

// Views ------------------------------------------------------------------------------------------------------------

TEST_F(UndoTest, APictureGoesBackIntoItsLayerOrTheLastOneLeft)
{
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    // The view starts with one layer, so these two calls bring it to three, at indices 0 to 2.
    view->AddLayer(qm::test::MakeGuid(2));
    view->AddLayer(qm::test::MakeGuid(3));
    for (uint8_t i = 0; i < 3; ++i)
        MakePicture(*view->Layers[i].Bitmap, cv24RGB, static_cast<uint8_t>(10 * i));
    // The save below takes the current layer's picture and remembers that it belongs to layer 2.
    view->SetCurrentLayer(2);
    proc->SetAttachedCorvane(view.get());
    const TPictureBytes layer2 = BytesOf(view->Picture());
    proc->SaveUndo(cvuImage);

    // The current layer moved on; the entry still goes to layer 2.
    view->SetCurrentLayer(0);
    MakePicture(*view->Layers[2].Bitmap, cv24RGB, 99);
    const TPictureBytes layer0 = BytesOf(*view->Layers[0].Bitmap);
    proc->Undo(false);
    EXPECT_EQ(BytesOf(*view->Layers[2].Bitmap), layer2);
    EXPECT_EQ(BytesOf(*view->Layers[0].Bitmap), layer0);

    // Index 2 no longer exists. The entry then goes to index 1, the last layer left, and layer 0
    // must not be touched.
    view->DeleteLayer(2);
    proc->Undo(false);
    EXPECT_EQ(BytesOf(*view->Layers[1].Bitmap), layer2);
    EXPECT_EQ(BytesOf(*view->Layers[0].Bitmap), layer0);
}

TEST_F(UndoTest, TheSelectionComesBackMovedToFit)
{
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
    MakePicture(view->Picture(), cv24RGB, 1);
    proc->SetAttachedCorvane(view.get());
    // The mask has the picture's default size of 13 x 7. Two separate pixels are set so that a
    // restore of the wrong place or shape is noticed.
    view->SelectMask(13, 7, 1);
    view->Mask.SetPixel(2, 3, 1);
    view->Mask.SetPixel(9, 5, 1);
    proc->SaveUndo(cvuSelection);

    // Selecting again empties the mask, and the selection is switched off as well, so the undo has
    // to bring back both.
    view->SelectMask(13, 7, 1);
    view->Selected = false;
    proc->Undo(false);
    EXPECT_TRUE(view->Selected);
    EXPECT_EQ(view->LastSelectionOptions, cvrsMoveToAdapt);
    EXPECT_EQ(view->Mask.GetPixel(2, 3), 1);
    EXPECT_EQ(view->Mask.GetPixel(9, 5), 1);
    // A neighbour of a set pixel has to stay clear, so a mask that came back filled would fail.
    EXPECT_EQ(view->Mask.GetPixel(3, 3), 0);

    // Once the view is no longer attached, the entry restores nothing.
    TCVBitmap other(4, 4, cv24RGB);
    proc->SetAttachedCVBitmap(&other);
    view->SelectMask(13, 7, 1);
    proc->Undo(false);
    EXPECT_TRUE(view->Mask.IsEmpty());
}

// Adds a view with three layers, whose GUIDs are 1, 2 and 3 and whose opacities are 10, 20 and 30.
// Layer 1 is current, and the different values let a test see which record reached which layer.
class LayerUndoTest : public UndoTest
{
protected:
    LayerUndoTest()
    {
        view->AddLayer(qm::test::MakeGuid(2));
        view->AddLayer(qm::test::MakeGuid(3));
        for (uint8_t i = 0; i < 3; ++i) {
            MakePicture(*view->Layers[i].Bitmap, cv24RGB, static_cast<uint8_t>(10 * i), 6, 4);
            view->Layers[i].Opacity = 10 * (i + 1);
        }
        view->SetCurrentLayer(1);
        proc->SetAttachedCorvane(view.get());
    }

    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

TEST_F(LayerUndoTest, LayersAreMatchedByGuidAndOnlyTheCurrentOnesPixelsComeBackFromAFullEntry)
{
    // Both kinds run through the same steps. The only expected difference is whether the current
    // layer's pixels return.
    for (const TCVUndoSource kind : {cvuLayer, cvuFullLayer}) {
        SCOPED_TRACE(kind);
        std::vector<TPictureBytes> pixels;
        for (auto& layer : view->Layers)
            pixels.push_back(BytesOf(*layer.Bitmap));
        proc->SaveUndo(kind);

        // Layers change, move and are added after the entry.
        for (auto& layer : view->Layers) {
            layer.Opacity = 0;
            qm::test::WritePattern(*layer.Bitmap, 200);
        }
        // After the swap GUID 3 is first and GUID 1 is third. A restore by position would give the
        // first layer an opacity of 10 instead of 30.
        std::swap(view->Layers[0], view->Layers[2]);
        view->Layers.push_back({qm::test::MakeGuid(9), 99, std::make_unique<TCVBitmap>()});
        const int32_t updates = view->UpdateCount;

        proc->Undo(false);
        EXPECT_EQ(view->Layers[0].Opacity, 30); // GUID 3
        EXPECT_EQ(view->Layers[1].Opacity, 20);
        EXPECT_EQ(view->Layers[2].Opacity, 10); // GUID 1
        EXPECT_EQ(view->Layers[3].Opacity, 99); // added since: left as it is
        // Compares two truths: the pixels must match for the full kind and must not match for the
        // plain one.
        EXPECT_EQ(BytesOf(*view->Layers[1].Bitmap) == pixels[1], kind == cvuFullLayer);
        // This layer was at index 2 when saved, hence pixels[2]. It was not current, so even the
        // full entry leaves its pixels changed.
        EXPECT_NE(BytesOf(*view->Layers[0].Bitmap), pixels[2]);
        // However many layers are restored, the view is updated once.
        EXPECT_EQ(view->UpdateCount, updates + 1);

        // Back to the starting state for the next kind.
        std::swap(view->Layers[0], view->Layers[2]);
        // Removes the layer with GUID 9. The opacities are already back through the undo, so only
        // the pixels have to be made again.
        view->Layers.pop_back();
        for (size_t i = 0; i < 3; ++i)
            MakePicture(*view->Layers[i].Bitmap, cv24RGB, static_cast<uint8_t>(10 * i), 6, 4);
    }
}

// A damaged length never stalls or overruns the walk: a length of 0 or one shorter than the record's head would
// never move on, one past the end reads nothing that was saved. The walk stops there; the records before it are
// restored.
TEST_F(LayerUndoTest, EveryStoredLengthIsCheckedBeforeTheWalkMovesOn)
{
    struct LengthCase
    {
        // Layer names the record whose length is replaced, Length is the false value, and Loaded
        // lists the layers that must still be restored.
        int32_t Layer;
        uint32_t Length;
        std::set<int32_t> Loaded;
    };
    // A bad length in layer 0 stops the walk before anything is loaded, in layer 1 after layer 0,
    // and in layer 2 after the first two. The two large values cover both signs: 0x7FFFFFFF is the
    // largest positive 32-bit integer, and 0xFFFFFFFF turns into -1 when taken as signed.
    const LengthCase cases[] = {
        {0, 0, {}}, {1, 0, {0}}, {1, 19, {0}}, {2, 4, {0, 1}}, {2, 0xFFFFFFFFu, {0, 1}}, {0, 0x7FFFFFFFu, {}},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "layer " << c.Layer << " length " << c.Length);
        // Set before the save, because the length is written into the entry then. The assignment
        // also drops the value of the case before.
        view->StoredLengths = {{c.Layer, c.Length}};
        view->LayerLoads.clear();
        proc->SaveUndo(cvuLayer);
        proc->Undo(false);
        std::set<int32_t> loaded;
        for (const auto& [layer, count] : view->LayerLoads)
            loaded.insert(layer);
        EXPECT_EQ(loaded, c.Loaded);
    }
}

TEST_F(LayerUndoTest, ARecordClaimingMoreThanItHoldsIsSkippedAsAWhole)
{
    // Layer 0's record claims its own bytes and layer 1's: layer 1 is read as part of it, layer 2 after it.
    view->StoredLengths.clear();
    // Writes the first two records with their true lengths just to measure them. StoredLengths has
    // to be empty at this point, or the measure could include a replaced length.
    TMemoryStream probe;
    view->SaveLayerInfo(0, &probe, false);
    view->SaveLayerInfo(1, &probe, false);
    view->StoredLengths = {{0, static_cast<uint32_t>(probe.GetSize())}};
    proc->SaveUndo(cvuLayer);
    proc->Undo(false);
    // Layer 0 and layer 2 are each loaded once. Layer 1 is missing because its bytes were skipped
    // as part of layer 0's record.
    EXPECT_EQ(view->LayerLoads, (std::map<int32_t, int32_t>{{0, 1}, {2, 1}}));
}

TEST_F(UndoTest, VectorObjectsNeedAVectorView)
{
    TComponentPtr<TViewDouble> picture = MakeComponent<TViewDouble>(TViewKind::Picture);
    MakePicture(picture->Picture(), cv24RGB, 1);
    proc->SetAttachedCorvane(picture.get());
    // Five leaves room for both vector entries saved below, so the older one can still be reached
    // as index 1.
    proc->SetUndoLimit(5);
    proc->SaveUndo(cvuObject);
    proc->SaveUndo(cvuObjectsAndLayers);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Events, (std::vector<TCVUndoSource>{cvuObject, cvuObjectsAndLayers}));

    TComponentPtr<TViewDouble> vector = MakeComponent<TViewDouble>(TViewKind::Vector);
    MakePicture(vector->Picture(), cv24RGB, 1);
    vector->AddLayer(qm::test::MakeGuid(5));
    vector->Layers[1].Opacity = 40;
    proc->SetAttachedCorvane(vector.get());
    vector->Objects = {1, 2, 3};
    proc->SaveUndo(cvuObject);
    proc->SaveUndo(cvuObjectsAndLayers);
    EXPECT_EQ(vector->AllIndex, -1);

    vector->Objects = {9};
    vector->Layers[1].Opacity = 0;
    // Index 1 is the older entry, saved as cvuObject. The objects come back, while the opacity
    // must stay at the 0 set above.
    proc->UndoAt(1, false); // the objects only
    EXPECT_EQ(vector->Objects, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(vector->Layers[1].Opacity, 0);

    vector->Objects = {9};
    // Index 0 is the entry with objects and layers. Before the restore, the object list {9} and
    // the opacity of 0 go to the redo history, which is what Redo then brings back.
    proc->Undo(true); // objects and layers, the current state going to redo first
    EXPECT_EQ(vector->Objects, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(vector->Layers[1].Opacity, 40);
    ASSERT_EQ(proc->GetRedoCount(), 1);
    proc->Redo();
    EXPECT_EQ(vector->Objects, (std::vector<int32_t>{9}));
    EXPECT_EQ(vector->Layers[1].Opacity, 0);
}

} // namespace
