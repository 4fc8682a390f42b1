// Stored selections: the selection stream byte for byte, round trips with and without adapting to another picture
// size, merging, the file forms, the saved-selection stack, damaged streams that change nothing, the selected-pixel
// copies and colours, and processing on a real view limited to its selection with the selection's undo.
#include "view/picture/corvane_view.h"

#include "platform/base/streams.h"
#include "processing/component/corvane_proc.h"
#include "support/stream_bytes.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

using qm::test::PatternPixel;
using qm::test::StreamBytes;
using qm::test::TViewOnForm;

// Checks that a selection survives being stored and read back, down to the single byte.
// SavedSelection turns a view's selection into a byte vector and StreamOf turns such a vector into
// a rewound stream, so two selections can be compared as a whole, outline included, with one
// vector comparison. The layout is written out by hand in ExpectedRectangleStream, and the damage
// test patches that result at fixed offsets, so a change of format has to be followed in both. The
// last test uses a TCorvane view to check that processing and undo respect the selection.
std::vector<uint8_t> SavedSelection(TCorvaneView& View)
{
    TMemoryStream s;
    View.SaveSelectionToStream(&s);
    return StreamBytes(s);
}

// Appends V with the low byte first, so 10 becomes 0A 00 00 00. The value is made unsigned before
// the shift so that negative numbers split into their two's complement bytes.
void PutI32(std::vector<uint8_t>& Out, int32_t V)
{
    for (int i = 0; i < 4; ++i)
        Out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i)));
}

std::unique_ptr<TMemoryStream> StreamOf(const std::vector<uint8_t>& Bytes)
{
    auto s = std::make_unique<TMemoryStream>();
    // An empty vector may have a null data pointer, so nothing is written for it; the damage test
    // uses this for its stream of zero bytes.
    if (!Bytes.empty())
        s->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    // Writing leaves the position at the end, and a load from there would find no data.
    s->SetPosition(0);
    return s;
}

class SelectionStream : public ::testing::Test
{
protected:
    SelectionStream() : view(300, 200)
    {
        // The 10 x 10 size is the one ExpectedRectangleStream assumes. Tests that need another
        // size call Picture again.
        view.Picture(10, 10);
        view->SetSelectionBase(cvsbBitmap);
    }
    TViewOnForm<> view;
};

// The stream of a 10 x 10 one-bit mask with a rectangle of columns 2..5 and rows 3..7.
std::vector<uint8_t> ExpectedRectangleStream()
{
    std::vector<uint8_t> e;
    // Width, height and point count, then the four corners, then the polygon's box: 15 values, 60
    // bytes. The outline keeps the far edges 6 and 8 as they were passed to Select.
    for (int32_t v : {10, 10, 4, 2, 3, 6, 3, 6, 8, 2, 8, 2, 3, 6, 8})
        PutI32(e, v);
    e.push_back(1); // selected
    // The mask box counts its last column and row as inside, so it ends at 5 and 7 where the
    // polygon's box ends at 6 and 8. These seven values start at byte 61, which puts the depth at
    // byte 69.
    for (int32_t v : {0, 0, 1, 2, 3, 5, 7})
        PutI32(e, v); // layer position, depth, mask box
    e.push_back(0);   // not full
    // Rows are stored from the bottom up. Ten one-bit pixels need two bytes, but each row is
    // padded to four, so the mask takes 40 bytes and the whole stream 60 + 1 + 28 + 1 + 40 = 130.
    for (int32_t row = 9; row >= 0; --row) {
        const uint8_t bits = row >= 3 && row <= 7 ? 0x3C : 0x00; // columns 2..5, leftmost in the high bit
        e.insert(e.end(), {bits, 0, 0, 0});
    }
    return e;
}

TEST_F(SelectionStream, ARectangleOnATenByTenMaskIs130BytesExactly)
{
    view->Select(2, 3, 6, 8, cvspReplace);
    const std::vector<uint8_t> bytes = SavedSelection(*view);
    EXPECT_EQ(bytes.size(), 130u);
    EXPECT_EQ(bytes, ExpectedRectangleStream());
}

TEST_F(SelectionStream, LoadingGivesBackTheSameSelectionAndTheSameBytes)
{
    view->Select(2, 3, 6, 8, cvspReplace);
    const std::vector<uint8_t> saved = SavedSelection(*view);
    view->DeSelect();
    // The picture has not changed between saving and loading, so none of the three options has
    // anything to adapt and the same pixels must come back.
    for (TCVRSOptions options : {cvrsNone, cvrsMoveToAdapt, cvrsSyncLayers}) {
        SCOPED_TRACE(options);
        auto s = StreamOf(saved);
        ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), options));
        EXPECT_TRUE(view->GetSelected());
        EXPECT_EQ(view->GetSelectionMask()->GetPixel(2, 3), 1);
        EXPECT_EQ(view->GetSelectionMask()->GetPixel(6, 3), 0);
        // Only the mask is checked after a layer sync. The bytes also hold the outline, and the
        // layer test below expects a synced selection to have no polygon points.
        if (options != cvrsSyncLayers) {
            EXPECT_EQ(SavedSelection(*view), saved);
        }
    }
}

TEST_F(SelectionStream, ASelectionFromALargerPictureIsCutOrMovedToFit)
{
    view.Picture(40, 40);
    // Covers columns 20..34 and rows 25..37, which reach past the 30 x 30 picture set before
    // loading.
    view->Select(20, 25, 35, 38, cvspReplace);
    const std::vector<uint8_t> saved = SavedSelection(*view);
    view.Picture(30, 30);

    auto s = StreamOf(saved);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsNone));
    // The reference is kept through the later loads and picture changes, so the test also relies
    // on the view keeping the same mask object.
    const TCVMask& m = *view->GetSelectionMask();
    EXPECT_EQ(m.GetWidth(), 30);
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int32_t>{20, 25, 29, 29}));

    s = StreamOf(saved);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsMoveToAdapt));
    // The box is moved just far enough to fit: 34 - 29 = 5 columns to the left and 37 - 29 = 8
    // rows up, so 20, 25 becomes 15, 17 and no selected pixel is lost.
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int32_t>{15, 17, 29, 29}));

    // An empty selection from another size leaves nothing selected.
    view.Picture(40, 40);
    view->DeSelect();
    const std::vector<uint8_t> empty = SavedSelection(*view);
    view.Picture(30, 30);
    s = StreamOf(empty);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsMoveToAdapt));
    EXPECT_FALSE(view->GetSelected());
    EXPECT_EQ(m.GetWidth(), 30);
}

TEST_F(SelectionStream, SyncingLayersKeepsTheSelectionsPlaceInPictureCoordinates)
{
    view.Picture(100, 20);
    view->Select(60, 2, 70, 8, cvspReplace);
    const std::vector<uint8_t> onLayer0 = SavedSelection(*view);
    view->GetCurrentLayer()->PosX = 50; // the current layer now starts at picture column 50
    auto s = StreamOf(onLayer0);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsSyncLayers));
    const TCVMask& m = *view->GetSelectionMask();
    // The stored columns 60..69 belong to a layer at 0. On a layer starting at 50 the same picture
    // columns are 10..19.
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.X2}), (std::vector<int32_t>{10, 19}));
    EXPECT_EQ(view->GetPolySelCount(), 0);
    const std::vector<uint8_t> onLayer1 = SavedSelection(*view);
    view->GetCurrentLayer()->PosX = 0;
    s = StreamOf(onLayer1);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsSyncLayers));
    // The way back uses the position stored in the stream: 10 + 50 - 0 = 60.
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.X2}), (std::vector<int32_t>{60, 69}));

    // A selection left of the layer's start is lost on it.
    view->Select(10, 2, 40, 8, cvspReplace);
    const std::vector<uint8_t> left = SavedSelection(*view);
    view->GetCurrentLayer()->PosX = 50;
    s = StreamOf(left);
    ASSERT_TRUE(view->LoadSelectionFromStream(s.get(), cvrsSyncLayers));
    // Columns 10..39 would become -40..-11 on this layer, so no pixel remains. The load still
    // returns true, since the stream itself is sound.
    EXPECT_FALSE(view->GetSelected());
    view->GetCurrentLayer()->PosX = 0;
}

TEST_F(SelectionStream, ShortOrDamagedStreamsReturnFalseAndKeepTheSelection)
{
    const std::vector<uint8_t> good = ExpectedRectangleStream();
    std::vector<std::vector<uint8_t>> damaged;
    // The cuts fall at the borders between parts: no data, inside and just after the three header
    // values, before the selected flag, before the full flag, before the rows, and one byte short
    // of the end.
    for (size_t n : {size_t{0}, size_t{11}, size_t{12}, size_t{60}, size_t{89}, size_t{90}, size_t{129}})
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    const auto withI32 = [&](size_t At, int32_t V) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[At + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(V) >> (8 * i));
        return b;
    };
    damaged.push_back(withI32(8, 0x7FFFFFFF)); // point count beyond the stream
    damaged.push_back(withI32(8, -1));
    damaged.push_back(withI32(0, -10));        // negative width
    damaged.push_back(withI32(4, 100000));     // more rows than follow
    damaged.push_back(withI32(0, 0x7FFFFFFF)); // rows far wider than the stream
    damaged.push_back(withI32(69, 4));         // depth 4
    damaged.push_back(withI32(69, 0));
    // Coordinates no view makes: a point, the polygon's box, the mask's box.
    damaged.push_back(withI32(12, INT32_MIN));
    damaged.push_back(withI32(48, -0x7FFFFFFF));
    damaged.push_back(withI32(81, 0x7FFFFFF0));
    damaged.push_back(withI32(85, INT32_MIN));

    // Differs from the rectangle in the damaged streams, so a load that took over even a part of
    // one would show in the comparison.
    view->Select(1, 1, 4, 4, cvspReplace);
    const std::vector<uint8_t> before = SavedSelection(*view);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(i);
        auto s = StreamOf(damaged[i]);
        EXPECT_FALSE(view->LoadSelectionFromStream(s.get(), cvrsMoveToAdapt));
        // The failed load may have moved the position, so merging gets a fresh stream with the
        // same damage.
        s = StreamOf(damaged[i]);
        EXPECT_FALSE(view->MergeSelectionFromStream(s.get()));
        EXPECT_EQ(SavedSelection(*view), before);
    }
}

TEST_F(SelectionStream, MergingUnitesTheStoredMaskWithTheCurrentOne)
{
    view->Select(2, 3, 6, 8, cvspReplace);
    const std::vector<uint8_t> saved = SavedSelection(*view);
    view->Select(0, 0, 2, 2, cvspReplace);
    auto s = StreamOf(saved);
    ASSERT_TRUE(view->MergeSelectionFromStream(s.get()));
    const TCVMask& m = *view->GetSelectionMask();
    EXPECT_EQ(m.GetPixel(0, 0), 1);
    EXPECT_EQ(m.GetPixel(5, 7), 1);
    EXPECT_EQ(m.GetPixel(8, 8), 0);
    // The box spans both parts, from the current 0..1 square to the stored columns 2..5 and rows
    // 3..7. Pixels between them stay unselected, and the union has no outline, so the point count
    // below is 0.
    EXPECT_EQ((std::vector<int32_t>{m.X1, m.Y1, m.X2, m.Y2}), (std::vector<int32_t>{0, 0, 5, 7}));
    EXPECT_EQ(view->GetPolySelCount(), 0);
    EXPECT_TRUE(view->GetSelected());
}

TEST_F(SelectionStream, TheFileFormsHoldTheStream)
{
    const std::string file = (std::filesystem::temp_directory_path() / "qm_selection_test.sel").string();
    view->Select(2, 3, 6, 8, cvspReplace);
    view->SaveSelectionToFile(file);
    EXPECT_EQ(std::filesystem::file_size(file), 130u);
    view->Select(0, 0, 1, 1, cvspReplace);
    ASSERT_TRUE(view->MergeSelectionFromFile(file));
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(0, 0), 1);
    EXPECT_EQ(view->GetSelectionMask()->GetPixel(3, 5), 1);
    ASSERT_TRUE(view->LoadSelectionFromFile(file, cvrsNone));
    EXPECT_EQ(SavedSelection(*view), ExpectedRectangleStream());
    // The first 90 bytes come before the rows, so 100 bytes leave two and a half of the ten rows.
    std::filesystem::resize_file(file, 100);
    EXPECT_FALSE(view->LoadSelectionFromFile(file, cvrsNone));
    std::filesystem::remove(file);
}

TEST_F(SelectionStream, TheStackRestoresTheNewestSelection)
{
    EXPECT_FALSE(view->RestoreSelection(true, cvrsNone));
    EXPECT_FALSE(view->DiscardSavedSelection());
    EXPECT_FALSE(view->GetSelected());

    view->Select(1, 1, 3, 3, cvspReplace);
    // The return value is the zero-based place of the saved entry, not the new count.
    EXPECT_EQ(view->SaveSelection(), 0);
    view->Select(5, 5, 9, 9, cvspReplace);
    EXPECT_EQ(view->SaveSelection(), 1);
    view->DeSelect();

    // With false the entry stays on the stack, hence the count of 2. It has to be discarded before
    // the restore with true can reach the older selection.
    EXPECT_TRUE(view->RestoreSelection(false, cvrsNone));
    EXPECT_EQ(view->GetSavedSelectionsCount(), 2);
    EXPECT_EQ(view->GetSelX1(), 5);
    EXPECT_TRUE(view->DiscardSavedSelection());
    EXPECT_TRUE(view->RestoreSelection(true, cvrsNone));
    EXPECT_EQ(view->GetSavedSelectionsCount(), 0);
    EXPECT_EQ(view->GetSelX1(), 1);
    EXPECT_EQ(view->GetSelX2(), 2);
}

TEST_F(SelectionStream, SelectedPixelsAreCopiedAndColoured)
{
    view->SetBackGround(0x00FF00);
    view->Select(2, 3, 6, 8, cvspReplace);
    TCVBitmap copy;
    view->CopySelectionToCVBitmap(copy, true);
    ASSERT_EQ(copy.GetWidth(), 4);
    ASSERT_EQ(copy.GetHeight(), 5);
    const TRGB p = PatternPixel(3, 4);
    // Pixel 1, 1 of the copy is picture pixel 3, 4, as the copy starts at the selection's corner
    // 2, 3.
    EXPECT_EQ(copy.GetPixels(1, 1).r, p.r);
    EXPECT_EQ(copy.GetPixels(1, 1).g, p.g);

    TCorvaneView* target = TComponent::Create<TCorvaneView>(nullptr);
    view->AssignSelTo(target);
    EXPECT_EQ(target->GetCVBitmap()->GetWidth(), 4);
    EXPECT_EQ(target->GetBackground(), 0x00FF00);
    // Created without an owner, so the test has to free it.
    target->Free();

    view->SetSelectedPixelsColor(TRGB{1, 2, 3});
    TCVBitmap& b = *view->GetCVBitmap();
    // TRGB lists blue first, so the colour 1, 2, 3 has blue 1 and red 3.
    EXPECT_EQ(b.GetPixels(2, 3).b, 1);
    EXPECT_EQ(b.GetPixels(5, 7).r, 3);
    EXPECT_EQ(b.GetPixels(6, 7).r, PatternPixel(6, 7).r);

    // Without an alpha channel the alpha range colours nothing.
    const TRGB before = b.GetPixels(0, 0);
    // The range 0..255 covers every possible alpha value, so any colouring without a channel would
    // show here.
    view->SetAlphaRangePixelsColor(0, 255, TRGB{9, 9, 9});
    EXPECT_EQ(b.GetPixels(0, 0).r, before.r);
    EXPECT_FALSE(b.GetHasAlphaChannel());

    // Creates the channel with 7 inside the selection and 255 elsewhere. The range 0..10 below
    // therefore reaches the selected pixels and leaves 0, 0 alone.
    view->SetSelectedAreaAlpha(7);
    ASSERT_TRUE(b.GetHasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->GetPixels_cv8(2, 3), 7);
    EXPECT_EQ(b.GetAlphaChannel()->GetPixels_cv8(0, 0), 255);
    view->SetAlphaRangePixelsColor(0, 10, TRGB{9, 9, 9});
    EXPECT_EQ(b.GetPixels(2, 3).r, 9);
    EXPECT_EQ(b.GetPixels(0, 0).r, before.r);
}

TEST(SelectionOnARealView, ProcessingChangesOnlySelectedPixelsAndUndoRestoresTheSelection)
{
    TViewOnForm<TCorvane> view(300, 200);
    view.Picture(20, 20);
    view->SetSelectionBase(cvsbBitmap);
    TCorvaneProc& proc = *view->GetCorvaneProc();
    // The cast gives both sides the same base type, so the comparison asks whether the services
    // object is this very view.
    ASSERT_EQ(view->GetPictureView(), static_cast<TCVPictureViewServices*>(&*view));

    view->Select(4, 5, 10, 12, cvspReplace);
    proc.Negative();
    TCVBitmap& b = *view->GetCVBitmap();
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const bool inside = x >= 4 && x < 10 && y >= 5 && y < 12;
            const TRGB p = PatternPixel(x, y);
            const TRGB q = b.GetPixels(x, y);
            // The pattern is computed again for each pixel as the reference. ASSERT stops at the
            // first wrong pixel instead of reporting up to 400 of them.
            ASSERT_EQ(q.r, inside ? 255 - p.r : p.r) << x << ", " << y;
            ASSERT_EQ(q.g, inside ? 255 - p.g : p.g) << x << ", " << y;
        }

    const std::vector<uint8_t> selection = SavedSelection(*view);
    // Stores the selection itself as the undo step. Undo must then replace the 3 x 3 selection
    // with the earlier one, byte for byte.
    proc.SaveUndo(cvuSelection);
    view->Select(0, 0, 3, 3, cvspReplace);
    proc.Undo(false);
    EXPECT_EQ(SavedSelection(*view), selection);
}

} // namespace
