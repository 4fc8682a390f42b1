// The thumbnail view's I/O component: one set of parameters per image, following inserts, deletes, moves and
// swaps of the view's list.
#include "io/multi/corvane_mio.h"

#include "core/base/view_globals.h"
#include "platform/base/component.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The parameters tell their images apart by OriginalWidth, which no compression copy carries.
void Mark(TCorvaneMIO& MIO)
{
    // Marks start at 10, so an entry inserted later, whose OriginalWidth is still 0, can be told
    // from a marked one.
    for (int32_t i = 0; i < MIO.GetParamsCount(); ++i)
        MIO.GetParams(i)->OriginalWidth = 10 + i;
}

// Reading the marks in list order lets one comparison check both how many entries there are and
// where each one ended up.
std::vector<int32_t> Marks(const TCorvaneMIO& MIO)
{
    std::vector<int32_t> marks;
    for (int32_t i = 0; i < MIO.GetParamsCount(); ++i)
        marks.push_back(MIO.GetParams(i)->OriginalWidth);
    return marks;
}

TEST(CorvaneMIO, TheParametersFollowTheViewsInsertsAndDeletes)
{
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    view->AppendImage();
    view->AppendImage();
    // The images exist before the component is first asked for, so its two entries come from the
    // images it finds, not from insert notices.
    TCorvaneMIO* mio = view->GetCorvaneMIO();
    EXPECT_EQ(view->GetCorvaneMIO(), mio);
    EXPECT_EQ(mio->GetAttachedMView(), view.get());
    ASSERT_EQ(mio->GetParamsCount(), 2) << "made for the images already there";
    Mark(*mio);
    mio->GetParams(0)->JPEG_Quality = 33;

    // The new entry takes index 0 and copies the compression settings of the entry it pushes to
    // index 1, but not its mark, which stays 0.
    view->InsertImage(0);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{0, 10, 11}));
    EXPECT_EQ(mio->GetParams(0)->JPEG_Quality, 33) << "written like the image it was put before";
    view->InsertImageEx(40); // past the end: appended like the last
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{0, 10, 11, 0}));
    view->DeleteImage(1);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{0, 11, 0}));
    // Three entries are left, so 3 is the first index past the end; an index out of range on
    // either side gives null.
    EXPECT_EQ(mio->GetParams(3), nullptr);
    EXPECT_EQ(mio->GetParams(-1), nullptr);

    view->SetEnableMultiSelect(true);
    view->BeginSelectImages();
    view->InsertImage(1); // nothing becomes current in a batch; the parameters still go to the new image
    view->EndSelectImages();
    // The second 0 is the new entry, and 11 has moved from index 1 to 2.
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{0, 0, 11, 0}));
    EXPECT_EQ(mio->GetParamsCount(), view->GetImageCount());

    view->Clear();
    EXPECT_EQ(mio->GetParamsCount(), 0);
}

TEST(CorvaneMIO, MovesAndSwapsKeepEveryEntry)
{
    auto mio = MakeComponent<TCorvaneMIO>(nullptr);
    for (int32_t i = 0; i < 4; ++i)
        mio->InsertIOParam(i);
    Mark(*mio);
    // The target index counts after the entry is taken out: without 10 the list is 11, 12, 13, and
    // putting it back at index 2 gives 11, 12, 10, 13.
    mio->MoveIOParams(0, 2);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{11, 12, 10, 13}));
    // A target past the end means the end: 12 leaves index 1 and lands last.
    mio->MoveIOParams(1, 99);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{11, 10, 13, 12}));
    // With four entries, -1 and 4 are no source. A negative target is ignored rather than clamped
    // as 99 was, and 2 to 2 is already in place.
    for (const auto& [from, to] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {4, 0}, {1, -1}, {2, 2}})
        mio->MoveIOParams(from, to);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{11, 10, 13, 12})) << "moves that name no entry change nothing";
    mio->SwapIOParams(0, 3);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{12, 10, 13, 11}));
    // Unlike a move, a swap does not clamp an index past the end.
    mio->SwapIOParams(0, 9);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{12, 10, 13, 11}));

    mio->GetParams(0)->JPEG_Quality = 61;
    mio->DuplicateCompressionInfo();
    for (int32_t i = 1; i < 4; ++i)
        EXPECT_EQ(mio->GetParams(i)->JPEG_Quality, 61);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{12, 10, 13, 11})) << "only compression settings travel";
    // Index 7 names no entry and removes nothing; index 0 then drops the entry marked 12.
    mio->RemoveIOParam(7);
    mio->RemoveIOParam(0);
    EXPECT_EQ(Marks(*mio), (std::vector<int32_t>{10, 13, 11}));
}

TEST(CorvaneMIO, AFreedViewIsForgotten)
{
    // Declared outside the block so that the component outlives the view attached to it.
    auto mio = MakeComponent<TCorvaneMIO>(nullptr);
    {
        auto view = MakeComponent<TCorvaneMView>(nullptr);
        view->AppendImage();
        mio->SetAttachedMView(view.get());
        EXPECT_EQ(mio->GetParamsCount(), 1);
    }
    EXPECT_EQ(mio->GetAttachedMView(), nullptr);
    // Update has to cope with having no view once the attached one is gone.
    mio->Update();
}

TEST(CorvaneMIO, ResolutionsBelowTwoTakeTheDefault)
{
    TIOParamsVals params(nullptr);
    params.SetDpiX(1);
    params.SetDpiY(72);
    // Each axis is checked on its own: 1 is replaced by the default, while 72 stays.
    TCorvaneMIO::CheckDPI(params);
    EXPECT_EQ(params.GetDpiX(), gDefaultDPIX);
    EXPECT_EQ(params.GetDpiY(), 72);
}

TEST(CorvaneMIO, FinishingReportsProgressThenTheFinish)
{
    auto mio = MakeComponent<TCorvaneMIO>(nullptr);
    // Both handlers write to one list, -1 standing for the finish, so the order of the two events
    // is checked too.
    std::vector<int32_t> calls;
    mio->OnProgress = [&](TObject*, int32_t per) { calls.push_back(per); };
    mio->OnFinishWork = [&](TObject*) { calls.push_back(-1); };
    mio->DoFinishWork();
    EXPECT_EQ(calls, (std::vector<int32_t>{100, -1}));
}

// The view passes its progress and finish events to the component it makes, whether they are set before the
// component is made or after.
TEST(CorvaneMIO, TheViewsEventsReachItsComponent)
{
    auto view = MakeComponent<TCorvaneMView>(nullptr);
    std::vector<int32_t> calls;
    view->SetOnProgress([&](TObject*, int32_t per) { calls.push_back(per); });
    view->SetOnFinishWork([&](TObject*) { calls.push_back(-1); });
    TCorvaneMIO* mio = view->GetCorvaneMIO();
    mio->DoFinishWork();
    EXPECT_EQ(calls, (std::vector<int32_t>{100, -1}));

    calls.clear();
    // The new handlers record different values, 1100 and -2, so a 100 or -1 in the list would show
    // that a replaced handler still ran.
    view->SetOnProgress([&](TObject*, int32_t per) { calls.push_back(per + 1000); });
    view->SetOnFinishWork([&](TObject*) { calls.push_back(-2); });
    mio->DoFinishWork();
    EXPECT_EQ(calls, (std::vector<int32_t>{1100, -2}));
}

} // namespace
