// Selected objects through the clipboard: the block's layout, paste moving and selecting the pasted objects, cut,
// and damaged blocks that leave objects and selection as they were.
#include "platform/gfx/clipboard.h"
#include "processing/analysis/comparison.h"
#include "vector/files/vector_files_test_support.h"
#include "vector/view/vect_unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace qm::test {
namespace {

// Copies the block out while the clipboard is open. An empty result means either that the
// clipboard would not open or that it holds no block of this format, so the tests check the size
// before reading.
std::vector<uint8_t> ClipboardBlock()
{
    if (!OpenClipboard(0))
        return {};
    std::vector<uint8_t> data = GetClipboardData(CVVECTCLIPFORMAT).value_or(std::vector<uint8_t>{});
    CloseClipboard();
    return data;
}

// Puts raw bytes on the clipboard in place of its content, so a test can paste a block no copy
// would write. The ASSERT leaves only this helper; the calling test runs on.
void PutBlock(const std::vector<uint8_t>& Block)
{
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    SetClipboardData(CVVECTCLIPFORMAT, Block);
    CloseClipboard();
}

// A box, then a bitmap object over a 3 x 2 picture, both selected in that order.
TComponentPtr<TCountingVect> BoxAndBitmap()
{
    auto v = MakeVect();
    v->AddNewObject(cvkBOX, TRect{1, 2, 11, 12}, 0x0000FF);
    const int32_t h = v->AddNewObject(cvkBITMAP, TRect{20, 20, 23, 22}, 0);
    v->SetObjBitmap(h, SolidBitmap(3, 2, TRGB{7, 8, 9}).get());
    // Selecting both is what makes copy and cut take them; the calls use the handles 0 and 1 given
    // in order of adding.
    v->AddSelObjectNS(0);
    v->AddSelObjectNS(1);
    return v;
}

TEST(VectorClipboard, TheBlockHoldsTheCountTheRecordsAndThePictureAfterItsRecord)
{
    ASSERT_NE(CVVECTCLIPFORMAT, 0u);
    auto v = BoxAndBitmap();
    v->ObjCopyToClipboard();
    const std::vector<uint8_t> block = ClipboardBlock();
    ASSERT_GT(block.size(), 8u);
    int32_t count = 0;
    std::memcpy(&count, block.data(), 4);
    EXPECT_EQ(count, 2);
    // Each record starts with its handle and box; the PNG signature comes after the second record only.
    int32_t first[5]{};
    // Five int32 values follow the 4-byte count: handle 0, then the box's left 1, top 2, right 11
    // and bottom 12.
    std::memcpy(first, block.data() + 4, sizeof first);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(first[1], 1);
    EXPECT_EQ(first[4], 12);
    const std::string bytes(block.begin(), block.end());
    const size_t png = bytes.find("\x89PNG");
    ASSERT_NE(png, std::string::npos);
    EXPECT_EQ(bytes.find("\x89PNG", png + 1), std::string::npos) << "one picture";
    // A PNG closes with an IEND chunk, whose type is followed by a 4-byte CRC, so the type starts
    // 8 bytes before the end.
    EXPECT_EQ(bytes.substr(bytes.size() - 8, 4), "IEND") << "the picture ends the block";
    EXPECT_EQ(v->ObjectsCount(), 2) << "copy leaves the objects";
}

TEST(VectorClipboard, PasteMovesTheObjectsAndMakesThemTheSelection)
{
    auto source = BoxAndBitmap();
    source->ObjCopyToClipboard();
    auto v = MakeVect();
    v->AddNewObject(cvkLINE, TRect{0, 0, 5, 5}, 0);
    v->AddNewObject(cvkELLIPSE, TRect{0, 0, 5, 5}, 0);
    v->AddSelObjectNS(1);
    // The move is added to both corners: the box {1, 2, 11, 12} lands at {11, 12, 21, 22}, the
    // bitmap object at {30, 30, 33, 32}.
    v->ObjPasteFromClipboard(10, 10);
    // The selected ellipse, the last record, is gone and its handle taken again.
    EXPECT_EQ(ZOrder(*v), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(v->GetObjKind(1), cvkBOX);
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(v->GetObjRect(1), (TRect{11, 12, 21, 22}));
    EXPECT_EQ(v->GetObjRect(2), (TRect{30, 30, 33, 32}));
    ASSERT_NE(v->GetObjBitmap(2), nullptr);
    EXPECT_TRUE(_BitmapCompareXEx(*v->GetObjBitmap(2), *SolidBitmap(3, 2, TRGB{7, 8, 9})));

    // With the box out of the selection the cut takes the bitmap object alone, leaving handle 0.
    source->UnSelObject(0);
    source->ObjCutToClipboard();
    EXPECT_EQ(ZOrder(*source), std::vector<int32_t>{0}) << "cut removes the selected objects";
    const std::vector<uint8_t> cut = ClipboardBlock();
    ASSERT_GE(cut.size(), 4u);
    // The low byte of the little-endian count: one object.
    EXPECT_EQ(cut[0], 1) << "and leaves them on the clipboard";
}

TEST(VectorClipboard, ObjectsWithoutAPictureAndOfKindNoneLeaveABlockThatPastes)
{
    auto source = MakeVect();
    source->AddNewObject(cvkNONE, TRect{0, 0, 4, 4}, 0);
    // This bitmap object is never given a picture, so its record has to be readable without one.
    source->AddNewObject(cvkBITMAP, TRect{5, 5, 9, 9}, 0);
    source->AddNewObject(cvkBOX, TRect{1, 2, 11, 12}, 0x0000FF);
    for (int32_t h : {0, 1, 2})
        source->AddSelObjectNS(h);
    source->ObjCutToClipboard();
    EXPECT_EQ(source->ObjectsCount(), 0) << "the cut removes the selection";
    const std::vector<uint8_t> block = ClipboardBlock();
    ASSERT_GE(block.size(), 4u);
    int32_t count = 0;
    std::memcpy(&count, block.data(), 4);
    EXPECT_EQ(count, 2) << "the object of kind none is left out";

    auto v = MakeVect();
    v->ObjPasteFromClipboard(0, 0);
    // Source handles 1 and 2 come back as 0 and 1, since the receiving view is empty.
    ASSERT_EQ(ZOrder(*v), (std::vector<int32_t>{0, 1})) << "the block pastes back";
    EXPECT_EQ(v->GetObjKind(0), cvkBITMAP);
    EXPECT_EQ(v->GetObjRect(0), (TRect{5, 5, 9, 9}));
    EXPECT_EQ(v->GetObjKind(1), cvkBOX);
    EXPECT_EQ(v->GetObjRect(1), (TRect{1, 2, 11, 12}));
    EXPECT_EQ(Selection(*v), (std::vector<int32_t>{0, 1}));
}

TEST(VectorClipboard, DamagedBlocksAndAHeldClipboardChangeNothing)
{
    auto v = BoxAndBitmap();
    v->ObjCopyToClipboard();
    const std::vector<uint8_t> block = ClipboardBlock();
    const std::vector<uint8_t> before = SavedCVV(*v);
    // The cuts fall inside the count, past the first record's handle and box (which end at byte
    // 24), halfway, and one byte short of the picture's end. Both objects are selected, so a paste
    // that dropped the selection before reading the whole block would show here.
    for (size_t cut : {size_t{2}, size_t{30}, block.size() / 2, block.size() - 1}) {
        PutBlock(std::vector<uint8_t>(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut)));
        v->ObjPasteFromClipboard(0, 0);
        EXPECT_EQ(SavedCVV(*v), before) << cut;
        EXPECT_EQ(Selection(*v), (std::vector<int32_t>{0, 1})) << cut;
    }
    std::vector<uint8_t> huge = block;
    // The count claims 2147483647 records while the bytes still hold two.
    const int32_t count = 0x7FFFFFFF;
    std::memcpy(huge.data(), &count, 4);
    PutBlock(huge);
    v->ObjPasteFromClipboard(0, 0);
    EXPECT_EQ(SavedCVV(*v), before);

    // A move that would carry a coordinate past the int32 range is refused whole.
    auto far = MakeVect();
    far->AddNewObject(cvkBOX, TRect{0, 0, 5, 5}, 0);
    // Right and top sit on the int32 limits, so one step right or one up overflows. The first box
    // could move either way, which shows that it is not pasted alone.
    far->AddNewObject(cvkBOX, TRect{INT32_MAX - 5, INT32_MIN, INT32_MAX, INT32_MIN + 5}, 0);
    far->AddSelObjectNS(0);
    far->AddSelObjectNS(1);
    far->ObjCopyToClipboard();
    for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, -1}}) {
        v->ObjPasteFromClipboard(dx, dy);
        EXPECT_EQ(SavedCVV(*v), before) << dx << " " << dy;
        EXPECT_EQ(Selection(*v), (std::vector<int32_t>{0, 1}));
    }
    v->ObjPasteFromClipboard(-5, 5);
    ASSERT_EQ(Selection(*v).size(), 2u);
    // The second pasted object is found through the selection, as paste selects what it adds.
    // Moved by -5 and 5, its right edge becomes INT32_MAX - 5 and its top INT32_MIN + 5.
    EXPECT_EQ(v->GetObjRect(Selection(*v)[1]), (TRect{INT32_MAX - 10, INT32_MIN + 5, INT32_MAX - 5, INT32_MIN + 10}))
        << "a move that stays inside pastes";

    // The good block goes in before the clipboard is held, because PutBlock has to open it too.
    PutBlock(block);
    qm::SetClipboardHeldElsewhere(true);
    v->ObjPasteFromClipboard(0, 0);
    v->ObjCutToClipboard();
    // Released before the check, so the tests that follow can open the clipboard again.
    qm::SetClipboardHeldElsewhere(false);
    EXPECT_EQ(v->ObjectsCount(), 2) << "cut removes nothing it could not copy";
}

} // namespace
} // namespace qm::test
