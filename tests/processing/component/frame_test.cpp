// The processing component's frame: defaults, attachments, format preferences, the selection's working copy
// and its write-back, refresh, progress and the finish step, and the processing unit's start-up.
#include "processing/component/corvane_proc.h"

#include "core/base/progress.h"
#include "core/base/view_globals.h"
#include "core/bitmap_test_util.h"
#include "platform/base/clipboard_formats.h"
#include "platform/base/exceptions.h"
#include "processing/analysis/statistics.h"
#include "processing/filters/filter_registry.h"
#include "processing/filters/fourier.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

using qm::test::TViewDouble;
using qm::test::TViewKind;

const TCVPixelFormatSet k24 = {cv24RGB};

// Inverts every byte of the rectangle of a cv24RGB picture, reporting rows by the rectangle rule.
void InvertRows(TCVFrameArea& a)
{
    qm::BeginRowProgress(a.Progress, a.Y1, a.Y2 - 1);
    for (int32_t y = a.Y1; y < a.Y2; ++y) {
        uint8_t* row = a.Bitmap.GetScanLine(y);
        for (int32_t i = a.X1 * 3; i < a.X2 * 3; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
        qm::ReportRowDone(a.Progress, y, a.Y1);
    }
}

// Everything the component tells its listeners, in order.
struct TListener
{
    std::vector<int32_t> Progress;
    int32_t Finished = 0;
    std::vector<TObject*> Senders;

    void Listen(TCorvaneProc& proc)
    {
        proc.OnProgress = [this](TObject* sender, int32_t per) {
            Progress.push_back(per);
            Senders.push_back(sender);
        };
        proc.OnFinishWork = [this](TObject* sender) {
            ++Finished;
            Senders.push_back(sender);
        };
    }
};

class FrameTest : public qm::test::BitmapTest
{
protected:
    FrameTest()
    {
        view->Picture().Allocate(64, 64, cv24RGB);
        qm::test::WritePattern(view->Picture(), 5);
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Picture);
};

// Defaults --------------------------------------------------------------------------------------------------------

TEST(ProcDefaults, PublishedDefaults)
{
    TComponentPtr<TComponent> owner = MakeComponent<TComponent>(nullptr);
    auto* owned = TComponent::Create<TCorvaneProc>(owner.get());
    TComponentPtr<TCorvaneProc> free = MakeComponent<TCorvaneProc>(nullptr);

    EXPECT_TRUE(owned->GetAutoUndo());
    EXPECT_FALSE(free->GetAutoUndo());
    for (TCorvaneProc* p : {owned, free.get()}) {
        EXPECT_EQ(p->GetAttachedCorvane(), nullptr);
        EXPECT_EQ(p->GetBitmapChangeHandle(), -1);
        EXPECT_EQ(p->GetReBackground(), 0);
        EXPECT_EQ(p->GetPRPreviewParams().Bytes()[0], 6); // [prppShowResetButton, prppHardReset]
        EXPECT_EQ(p->GetAttachedTImage(), nullptr);
        EXPECT_EQ(p->GetFiltersInitialDir(), "");
        ASSERT_NE(p->GetCVBitmap(), nullptr);
        EXPECT_TRUE(p->GetCVBitmap()->IsEmpty());
        EXPECT_TRUE(p->GetOwnsBitmap());
        EXPECT_TRUE(p->GetAutoConvertFormat());
        EXPECT_EQ(p->GetUndoLocation(), cvFile);
        EXPECT_EQ(p->GetUndoLimit(), 1);
        EXPECT_EQ(p->GetUndoCount(), 0);
        EXPECT_EQ(p->GetRedoCount(), 0);
        EXPECT_EQ(p->GetPreviewsOperations()->GetCount(), 0);
    }
}

TEST(ProcDefaults, BackgroundAndResolutionComeFromTheViewElseFromTheComponent)
{
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<TViewDouble> view = MakeComponent<TViewDouble>(TViewKind::Plain);
    proc->SetReBackground(0x00AB12);
    EXPECT_EQ(proc->GetReBackground(), 0x00AB12);
    EXPECT_EQ(proc->GetDPIX(), 300);
    EXPECT_EQ(proc->GetDPIY(), 300);

    proc->SetAttachedCorvane(view.get());
    EXPECT_EQ(proc->GetReBackground(), 0x102030);
    proc->SetReBackground(0x445566);
    EXPECT_EQ(view->Background, 0x445566);
    EXPECT_EQ(proc->GetDPIX(), 72);
    EXPECT_EQ(proc->GetDPIY(), 96);

    proc->SetAttachedCorvane(nullptr);
    EXPECT_EQ(proc->GetReBackground(), 0x00AB12); // its own value was kept
}

// Format preferences ----------------------------------------------------------------------------------------------

struct PreferenceCase
{
    TCVPixelFormat Current;
    TCVPixelFormatSet Allowed;
    TCVPixelFormat Expected;
};

TEST(FormatPreference, RowFirstThenHighestNumber)
{
    const PreferenceCase cases[] = {
        {cv8g, {cv24RGB}, cv24RGB},      // cv16g and cv32f refused first
        {cv1g, {cv24RGB}, cv24RGB},      // after three refused entries
        {cv1g, {cv48RGB}, cv48RGB},      // not in the row: the numeric search
        {cv1g, {cv8p, cvCMYK}, cvCMYK},  // numeric search from cv32RGB down
        {cv24RGB, {cv8g, cv16g}, cv16g}, // the row's order, not the set's
        {cv24RGB, {cv8g, cv48RGB}, cv48RGB},
        {cv16g, {cv24RGB, cv48RGB}, cv48RGB},
        {cv32RGB, {cv24RGB, cv48RGB}, cv24RGB},
        {cvCIELab, {cv1g}, cv1g},
        {cv8p, {cv8p, cv24RGB}, cv8p},  // already allowed
        {cvCMYK, {}, cvCMYK},           // an empty set allows everything
        {cvnull, {cv8g, cv16g}, cv16g}, // an empty picture's row is empty
    };
    for (const PreferenceCase& c : cases) {
        TCVPixelFormat result = cvnull;
        EXPECT_TRUE(qm::PreferredFormat(c.Current, c.Allowed, result)) << qm::test::FormatName(c.Current);
        EXPECT_EQ(result, c.Expected) << qm::test::FormatName(c.Current);
    }
    TCVPixelFormat result = cv8g;
    EXPECT_FALSE(qm::PreferredFormat(cv8g, {cvnull}, result));
}

TEST_F(FrameTest, CheckFormatConvertsOnlyWhenAskedAndAllowed)
{
    TCVBitmap grey(4, 3, cv8g);
    grey.SetPixels_cv8(1, 2, 77);
    proc->SetAttachedCVBitmap(&grey);

    EXPECT_TRUE(proc->CheckFormat({}));
    EXPECT_EQ(grey.GetPixelFormat(), cv8g);

    proc->SetAutoConvertFormat(false);
    EXPECT_FALSE(proc->CheckFormat(k24));
    EXPECT_EQ(grey.GetPixelFormat(), cv8g);

    proc->SetAutoConvertFormat(true);
    EXPECT_TRUE(proc->CheckFormat(k24));
    ASSERT_EQ(grey.GetPixelFormat(), cv24RGB);
    const TRGB c = grey.GetPixels_cv24RGB(1, 2);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b}), (std::vector<int>{77, 77, 77}));
}

TEST_F(FrameTest, ARefusedOrImpossibleConversionRefusesTheFrame)
{
    TCVBitmap bw(9, 2, cv1g);
    proc->SetAttachedCVBitmap(&bw);
    // Whether or not the picture can be converted to cv48RGB, the frame only accepts what it could make.
    const bool accepted = proc->CheckFormat({cv48RGB});
    EXPECT_EQ(accepted, bw.GetPixelFormat() == cv48RGB);
    if (!accepted) {
        EXPECT_EQ(bw.GetPixelFormat(), cv1g);
    }
}

// The refusal leaves the undo history as it was: the entry the frame saved first goes again.
TEST_F(FrameTest, AutoConvertOffRefusesWithoutRunningFinishingOrAnUndoEntry)
{
    TCVBitmap grey(8, 8, cv8g);
    proc->SetAttachedCVBitmap(&grey);
    proc->SetAutoUndo(true);
    proc->SetAutoConvertFormat(false);
    TListener listener;
    listener.Listen(*proc);
    bool ran = false;

    EXPECT_FALSE(proc->RunInFrame(k24, "Negative", [&](TCVFrameArea&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(proc->GetAborting());
    EXPECT_EQ(grey.GetPixelFormat(), cv8g);
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_TRUE(listener.Progress.empty());
    EXPECT_EQ(listener.Finished, 0);
}

// Selection ------------------------------------------------------------------------------------------------------

TEST_F(FrameTest, GetReSelGivesTheHalfOpenBoxOfAShownSelection)
{
    int32_t x1, y1, x2, y2, count;
    const TPoint* polygon = nullptr;
    TCVMask* mask = nullptr;

    // Without a view: the whole picture.
    TCVBitmap own(30, 20, cv24RGB);
    proc->SetAttachedCVBitmap(&own);
    EXPECT_FALSE(proc->GetReSel(x1, y1, x2, y2, polygon, count, mask));
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2, count}), (std::vector<int32_t>{0, 0, 30, 20, 0}));
    EXPECT_EQ(mask, nullptr);

    proc->SetAttachedCorvane(view.get());
    view->SelectMask(64, 64, 1);
    view->Mask.SetPixel(10, 20, 1);
    view->Mask.SetPixel(29, 39, 1);
    view->Polygon = {{10, 20}, {29, 20}, {29, 39}};
    EXPECT_TRUE(proc->GetReSel(x1, y1, x2, y2, polygon, count, mask));
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2, count}), (std::vector<int32_t>{10, 20, 30, 40, 3}));
    EXPECT_EQ(mask, &view->Mask);
    EXPECT_EQ(polygon, view->Polygon.data());

    // A view that shows no selection still hands out its mask, with the whole picture.
    view->Selected = false;
    EXPECT_FALSE(proc->GetReSel(x1, y1, x2, y2, polygon, count, mask));
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2, count}), (std::vector<int32_t>{0, 0, 64, 64, 0}));
    EXPECT_EQ(mask, &view->Mask);

    // A shown selection whose mask is empty leaves the whole picture.
    view->SelectMask(64, 64, 1);
    EXPECT_TRUE(proc->GetReSel(x1, y1, x2, y2, polygon, count, mask));
    EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), (std::vector<int32_t>{0, 0, 64, 64}));
}

TEST_F(FrameTest, AnOperationOnASelectionChangesOnlyTheSelectedPixelsWithUndoProgressAndOneFinish)
{
    proc->SetAttachedCorvane(view.get());
    proc->SetAutoUndo(true);
    TListener listener;
    listener.Listen(*proc);
    // A triangle inside the box (10, 7)-(49, 56): 40 columns by 50 rows.
    view->SelectMask(64, 64, 1);
    for (int32_t y = 7; y <= 56; ++y)
        for (int32_t x = 10; x <= 10 + (y - 7) * 39 / 49; ++x)
            view->Mask.SetPixel(x, y, 1);
    ASSERT_EQ((std::vector<int32_t>{view->Mask.X1, view->Mask.Y1, view->Mask.X2, view->Mask.Y2}),
              (std::vector<int32_t>{10, 7, 49, 56}));
    TCVBitmap before;
    before.Assign(&view->Picture());

    std::vector<int32_t> seen;
    ASSERT_TRUE(proc->RunInFrame(k24, "Invert", [&](TCVFrameArea& a) {
        seen = {a.Bitmap.GetWidth(), a.Bitmap.GetHeight(), a.X1, a.Y1, a.X2, a.Y2};
        EXPECT_NE(&a.Bitmap, &view->Picture());
        InvertRows(a);
    }));

    EXPECT_EQ(seen, (std::vector<int32_t>{40, 50, 0, 0, 40, 50}));
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const TRGB was = before.GetPixels_cv24RGB(x, y);
            const TRGB now = view->Picture().GetPixels_cv24RGB(x, y);
            const bool selected = view->Mask.GetPixel(x, y) != 0;
            ASSERT_EQ(now.r, selected ? 255 - was.r : was.r) << x << "," << y;
            ASSERT_EQ(now.b, selected ? 255 - was.b : was.b) << x << "," << y;
        }
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_EQ(proc->GetUndoCaptions(0), "Invert");
    // 50 rows: the last row reports 101, then the finish step 100, once.
    ASSERT_EQ(listener.Progress.size(), 51u);
    EXPECT_EQ(listener.Progress.front(), 2);
    EXPECT_EQ(listener.Progress[49], 101);
    EXPECT_EQ(listener.Progress[50], 100);
    EXPECT_TRUE(std::is_sorted(listener.Progress.begin(), listener.Progress.end() - 1));
    EXPECT_EQ(listener.Finished, 1);
    for (TObject* sender : listener.Senders)
        EXPECT_EQ(sender, proc.get());
    EXPECT_EQ(view->UpdateCount, 1);
    EXPECT_EQ(view->ImageChangeCount, 1);

    // The entry brings the whole picture back.
    proc->Undo(false);
    EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 5));
}

TEST_F(FrameTest, AnEightBitMaskBlendsByFlooringTowardsTheRoutinesResult)
{
    TCVBitmap& picture = view->Picture();
    picture.Allocate(4, 1, cv8g);
    picture.Fill(200);
    proc->SetAttachedCorvane(view.get());
    view->SelectMask(4, 1, 8);
    const int32_t strengths[] = {0, 1, 128, 255};
    for (int32_t x = 0; x < 4; ++x)
        view->Mask.SetPixel(x, 0, strengths[x]);
    view->Mask.SyncRect();

    ASSERT_TRUE(proc->RunInFrame({cv8g}, "Fill", [](TCVFrameArea& a) { a.Bitmap.Fill(0); }));
    // 200 + floor(m x (0 - 200) / 256): the step is floored, so strength 1 still moves the byte.
    const int expected[] = {200, 199, 100, 0};
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_EQ(picture.GetPixels_cv8(x, 0), expected[x]) << x;
}

TEST_F(FrameTest, AnAlphaChannelMadeByTheRoutineReachesTheTargetThroughTheMask)
{
    proc->SetAttachedCorvane(view.get());
    view->SelectMask(64, 64, 1);
    view->Mask.SetPixel(3, 4, 1);
    view->Mask.SetPixel(5, 6, 1);

    ASSERT_TRUE(proc->RunInFrame(k24, "Alpha", [](TCVFrameArea& a) {
        TCVBitmap* alpha = a.Bitmap.GetAlphaChannel();
        alpha->Fill(9);
        alpha->SetFull(false);
    }));
    TCVBitmap& picture = view->Picture();
    ASSERT_TRUE(picture.GetHasAlphaChannel());
    EXPECT_EQ(picture.GetAlpha(3, 4), 9);
    EXPECT_EQ(picture.GetAlpha(5, 6), 9);
    EXPECT_EQ(picture.GetAlpha(4, 4), 255); // inside the box, not selected
    EXPECT_FALSE(picture.GetAlphaChannel()->GetFull());
}

// A box a caller set that no working copy can hold (inverted, or wider than any picture) refuses the frame
// instead of running the routine on an empty copy.
TEST_F(FrameTest, ABoxThatCannotBeCopiedRefusesTheFrame)
{
    proc->SetAttachedCorvane(view.get());
    view->SelectMask(64, 64, 1);
    view->Mask.SetPixel(3, 3, 1);
    struct BoxCase
    {
        int32_t X1, X2;
    };
    for (const BoxCase c : {BoxCase{9, 2}, BoxCase{-2147483647, 2147483646}}) {
        view->Mask.X1 = c.X1;
        view->Mask.X2 = c.X2;
        bool ran = false;
        EXPECT_FALSE(proc->RunInFrame(k24, "Box", [&](TCVFrameArea&) { ran = true; })) << c.X1;
        EXPECT_FALSE(ran);
        EXPECT_TRUE(proc->GetAborting()) << c.X1;
    }
    EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 5));
}

TEST_F(FrameTest, WithoutASelectionTheRoutineWorksOnTheTargetItself)
{
    TCVBitmap own(7, 5, cv24RGB);
    proc->SetAttachedCVBitmap(&own);
    proc->SetAborting(true); // an earlier failure's flag is cleared as the operation starts
    ASSERT_TRUE(proc->RunInFrame(k24, "Whole", [&](TCVFrameArea& a) {
        EXPECT_EQ(&a.Bitmap, &own);
        EXPECT_EQ((std::vector<int32_t>{a.X1, a.Y1, a.X2, a.Y2}), (std::vector<int32_t>{0, 0, 7, 5}));
    }));
    EXPECT_FALSE(proc->GetAborting());
}

// The routine's progress record carries the component's abort flag: a routine that fails sets it, and a caller
// that sets it from OnProgress stops a routine that checks its record.
TEST_F(FrameTest, TheAbortFlagReportsARoutinesFailureAndStopsARoutineThatChecksIt)
{
    TCVBitmap own(7, 50, cv24RGB);
    proc->SetAttachedCVBitmap(&own);
    EXPECT_TRUE(proc->RunInFrame(k24, "Failing", [](TCVFrameArea& a) { qm::SetAborted(a.Progress); }));
    EXPECT_TRUE(proc->GetAborting());

    proc->OnProgress = [this](TObject*, int32_t per) {
        if (per >= 10)
            proc->SetAborting(true);
    };
    int32_t rows = 0;
    EXPECT_TRUE(proc->RunInFrame(k24, "Stopped", [&](TCVFrameArea& a) {
        qm::BeginRowProgress(a.Progress, a.Y1, a.Y2 - 1);
        for (int32_t y = a.Y1; y < a.Y2; ++y, ++rows)
            if (qm::ReportProgress(a.Progress, y - a.Y1 + 1.0))
                break;
    }));
    EXPECT_TRUE(proc->GetAborting());
    EXPECT_EQ(rows, 4); // the report after the fifth row reached 10
}

// What the standard library raises in a routine stays in the component: the call fails through the abort flag,
// with the picture and the undo history as they were, also when the routine had written part of the picture.
TEST_F(FrameTest, AThrowingRoutineFailsThroughTheAbortFlagWithThePictureAsItWas)
{
    proc->SetAttachedCorvane(view.get());
    proc->SetAutoUndo(true);
    TListener listener;
    listener.Listen(*proc);
    const auto halfWritten = [](TCVFrameArea& a) {
        std::memset(a.Bitmap.GetScanLine(a.Y1), 0x5A, 3);
        throw std::bad_alloc();
    };
    const auto noThread = [](TCVFrameArea&) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    for (const bool selected : {false, true}) {
        if (selected) {
            view->SelectMask(64, 64, 1);
            view->Mask.SetPixel(1, 1, 1);
            view->Mask.SetPixel(30, 30, 1);
        }
        for (const TCVFrameRoutine& routine : {TCVFrameRoutine(halfWritten), TCVFrameRoutine(noThread)}) {
            // The working copy is freed on the way out (LeakSanitizer checks).
            EXPECT_FALSE(proc->RunInFrame(k24, "Broken", routine));
            EXPECT_TRUE(proc->GetAborting());
            EXPECT_EQ(listener.Finished, 0);
            EXPECT_EQ(proc->GetUndoCount(), 0);
            EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 5));
        }
    }
}

// A call made of steps fails as a whole when one step fails: a later step neither clears the flag nor keeps what
// it wrote, and an exception in a step passes to the outermost call, which restores and ends there.
TEST_F(FrameTest, AFailedStepFailsTheWholeCall)
{
    proc->SetAttachedCorvane(view.get());
    const auto failing = [](TCVFrameArea& a) { qm::SetAborted(a.Progress); };
    const auto throwing = [](TCVFrameArea&) { throw std::bad_alloc(); };
    const auto clearing = [](TCVFrameArea& a) { std::memset(a.Bitmap.GetScanLine(a.Y1), 0, 9); };
    for (const bool autoUndo : {true, false}) {
        proc->SetAutoUndo(autoUndo);
        proc->SetAborting(true); // an earlier call's failure tells nothing of this one
        bool after = false;
        proc->AsOneCall([&] {
            proc->RunInFrame(k24, "First", InvertRows);
            proc->RunInFrame(k24, "Failing", failing);
            EXPECT_TRUE(proc->RunInFrame(k24, "Third", clearing));
            after = true;
        });
        EXPECT_TRUE(after);
        EXPECT_TRUE(proc->GetAborting()) << autoUndo;
        EXPECT_EQ(proc->GetUndoCount(), 0);
        if (autoUndo) { // without an entry, rows a step wrote in place stay
            EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 5));
        }

        after = false;
        qm::test::WritePattern(view->Picture(), 5);
        proc->AsOneCall([&] {
            proc->RunInFrame(k24, "First", InvertRows);
            proc->RunInFrame(k24, "Throwing", throwing);
            after = true;
        });
        EXPECT_FALSE(after) << autoUndo;
        EXPECT_TRUE(proc->GetAborting());
        EXPECT_EQ(proc->GetUndoCount(), 0);
        if (autoUndo) {
            EXPECT_TRUE(qm::test::HasPattern(view->Picture(), 5));
        }
        qm::test::WritePattern(view->Picture(), 5);
    }
    // Without a failed step, the flag an earlier call left is cleared and the call's steps stay.
    proc->SetAutoUndo(true);
    proc->SetAborting(true);
    proc->AsOneCall([&] { proc->RunInFrame(k24, "First", InvertRows); });
    EXPECT_FALSE(proc->GetAborting());
    EXPECT_EQ(proc->GetUndoCount(), 1);
    EXPECT_FALSE(qm::test::HasPattern(view->Picture(), 5));
}

TEST_F(FrameTest, TheAnalysisFrameSavesNoUndoEntryAndFreesItsCopy)
{
    proc->SetAttachedCorvane(view.get());
    proc->SetAutoUndo(true);
    view->SelectMask(64, 64, 1);
    view->Mask.SetPixel(2, 3, 1);
    view->Mask.SetPixel(4, 3, 1);
    std::vector<int32_t> seen;
    ASSERT_TRUE(proc->RunAnalysis(k24, [&](TCVFrameArea& a) {
        seen = {a.Bitmap.GetWidth(), a.Bitmap.GetHeight(), a.X2, a.Y2};
    }));
    EXPECT_EQ(seen, (std::vector<int32_t>{3, 1, 3, 1}));
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(view->UpdateCount, 0);
}

// Every call that only reads the picture, whatever its format: it reads a converted copy where its routine takes
// another format, and leaves the picture byte for byte as it was.
struct TReadingCall
{
    const char* Name;
    std::function<void(TCorvaneProc&)> Call;
};

const TReadingCall kReadingCalls[] = {
    {"GetHistogram",
     [](TCorvaneProc& p) {
         THistogram h{};
         p.GetHistogram(&h);
     }},
    {"CompareHistogramWith",
     [](TCorvaneProc& p) {
         TCVBitmap other(5, 3, cv24RGB);
         other.Fill(90);
         p.CompareHistogramWith(&other, cvcmpRMSE, false);
     }},
    {"ReadHiddenData", [](TCorvaneProc& p) { p.ReadHiddenData(nullptr, 0); }},
    {"ReadHiddenText", [](TCorvaneProc& p) { p.ReadHiddenText(); }},
    {"GetHiddenDataSpace", [](TCorvaneProc& p) { p.GetHiddenDataSpace(); }},
    {"GetRGBChannel", [](TCorvaneProc& p) { p.GetRGBChannel(1); }},
    {"GetHSVChannel", [](TCorvaneProc& p) { p.GetHSVChannel(2); }},
    {"GetRGBChannelAll",
     [](TCorvaneProc& p) {
         TCVBitmap r, g, b;
         p.GetRGBChannelAll(&r, &g, &b);
     }},
    {"GetHSVChannelAll",
     [](TCorvaneProc& p) {
         TCVBitmap h, s, v;
         p.GetHSVChannelAll(&h, &s, &v);
     }},
    {"FTCreateImage", [](TCorvaneProc& p) { p.FTCreateImage(cvitRGB, -1, -1); }},
    {"SkewDetection", [](TCorvaneProc& p) { p.SkewDetection(4, 10, 1, false); }},
    {"SkewDetectionFine", [](TCorvaneProc& p) { p.SkewDetectionFine(0, 1, 2, false); }},
    {"RunAnalysis",
     [](TCorvaneProc& p) {
         p.RunAnalysis({cv24RGB}, [](TCVFrameArea& a) { ASSERT_EQ(a.Bitmap.GetPixelFormat(), cv24RGB); });
     }},
};

TEST(ReadingCalls, KeepThePictureOfEveryFormatByteForByte)
{
    const TCVPixelFormat formats[] = {cv1g, cv8p, cv8g, cv16g, cv24RGB, cv32RGB, cv32f, cvCMYK, cv48RGB, cvCIELab};
    for (const TReadingCall& call : kReadingCalls) {
        SCOPED_TRACE(call.Name);
        for (const TCVPixelFormat format : formats) {
            SCOPED_TRACE(static_cast<int>(format));
            TCVBitmap picture(16, 12, cv24RGB);
            qm::test::WritePattern(picture, 11);
            ASSERT_TRUE(picture.ConvertToPixelFormat(format));
            TCVBitmap before;
            before.Assign(&picture);
            TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
            proc->SetAttachedCVBitmap(&picture);
            call.Call(*proc);
            EXPECT_FALSE(proc->GetAborting()) << "the call read a copy in the format it takes";
            ASSERT_EQ(picture.GetPixelFormat(), format);
            EXPECT_EQ(qm::test::PixelBytesOf(picture), qm::test::PixelBytesOf(before));
            proc->SetAttachedCVBitmap(nullptr);
        }
    }
}

TEST(ReadingCalls, RefuseWhereTheComponentMayNotConvert)
{
    TCVBitmap grey(4, 4, cv8g);
    grey.Fill(40);
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    proc->SetAttachedCVBitmap(&grey);
    proc->SetAutoConvertFormat(false);
    for (const TReadingCall& call : kReadingCalls) {
        SCOPED_TRACE(call.Name);
        call.Call(*proc);
        EXPECT_TRUE(proc->GetAborting());
    }
    proc->SetAutoConvertFormat(true);
    kReadingCalls[0].Call(*proc);
    EXPECT_FALSE(proc->GetAborting());
    EXPECT_EQ(grey.GetPixelFormat(), cv8g);
    proc->SetAttachedCVBitmap(nullptr);
}

// Targets and attachments -----------------------------------------------------------------------------------------

TEST_F(FrameTest, WithoutATargetOperationsDoNothing)
{
    proc->SetAttachedCVBitmap(nullptr);
    EXPECT_EQ(proc->GetCVBitmap(), nullptr);
    TListener listener;
    listener.Listen(*proc);
    proc->SetAutoUndo(true);
    bool ran = false;
    EXPECT_FALSE(proc->RunInFrame({}, "Nothing", [&](TCVFrameArea&) { ran = true; }));
    EXPECT_FALSE(ran);
    EXPECT_TRUE(listener.Progress.empty());
    EXPECT_EQ(listener.Finished, 0);
    EXPECT_TRUE(proc->GetAborting());
    EXPECT_FALSE(proc->MakeConsistentBitmap({}));
}

TEST_F(FrameTest, SettingNoPictureWhileAViewIsAttachedChangesNothing)
{
    proc->SetAttachedCorvane(view.get());
    const int32_t handle = proc->GetBitmapChangeHandle();
    proc->SetAttachedCVBitmap(nullptr);
    proc->SetAttachedBitmap(nullptr);
    EXPECT_EQ(proc->GetAttachedCorvane(), view.get());
    EXPECT_EQ(proc->GetCVBitmap(), &view->Picture());
    EXPECT_EQ(proc->GetBitmapChangeHandle(), handle);
    // Still following the view.
    view->ReplacePicture();
    EXPECT_EQ(proc->GetCVBitmap(), &view->Picture());
}

TEST_F(FrameTest, DetachingTwiceLeavesOneOwnedEmptyTarget)
{
    proc->SetAttachedCorvane(view.get());
    EXPECT_FALSE(proc->GetOwnsBitmap());
    proc->SetAttachedCorvane(nullptr);
    proc->SetAttachedCorvane(nullptr);
    EXPECT_TRUE(proc->GetOwnsBitmap());
    ASSERT_NE(proc->GetCVBitmap(), nullptr);
    EXPECT_TRUE(proc->GetCVBitmap()->IsEmpty());
    EXPECT_EQ(view->CallbackCount(), 0);
    EXPECT_EQ(view->Picture().GetWidth(), 64); // the view's picture is not the component's to free
}

// Handing the component its own target back keeps it: the target is not freed from under the component.
TEST_F(FrameTest, TheOwnTargetHandedBackStaysTheTarget)
{
    TCVBitmap* own = proc->GetCVBitmap();
    ASSERT_TRUE(proc->GetOwnsBitmap());
    ASSERT_TRUE(own->Allocate(3, 2, cv24RGB));
    proc->SetCVBitmap(own);
    EXPECT_EQ(proc->GetCVBitmap(), own);
    EXPECT_TRUE(proc->GetOwnsBitmap());
    EXPECT_EQ(proc->GetCVBitmap()->GetWidth(), 3);
}

TEST_F(FrameTest, AttachmentsExcludeOneAnother)
{
    proc->SetAttachedCorvane(view.get());
    EXPECT_EQ(view->CallbackCount(), 1);
    EXPECT_GE(proc->GetBitmapChangeHandle(), 0);

    TCVBitmap handed(3, 3, cv24RGB);
    proc->SetAttachedCVBitmap(&handed);
    EXPECT_EQ(proc->GetAttachedCorvane(), nullptr);
    EXPECT_EQ(view->CallbackCount(), 0);
    EXPECT_EQ(proc->GetBitmapChangeHandle(), -1);
    EXPECT_EQ(proc->GetCVBitmap(), &handed);
    EXPECT_FALSE(proc->GetOwnsBitmap());
    view.reset(); // no longer linked: the handed-in picture stays the target
    EXPECT_EQ(proc->GetCVBitmap(), &handed);

    TComponentPtr<TCVImageHolder> image = MakeComponent<TCVImageHolder>(nullptr);
    image->GetPictureBitmap()->SetPixelFormat(pf24bit);
    image->GetPictureBitmap()->SetSize(5, 4);
    proc->SetTImage(image.get());
    EXPECT_TRUE(proc->GetOwnsBitmap());
    EXPECT_EQ(proc->GetAttachedBitmap(), image->GetPictureBitmap());
    EXPECT_EQ(proc->GetCVBitmap()->GetWidth(), 5);
    EXPECT_EQ(handed.GetWidth(), 3); // the earlier picture is left alone

    TBitmap plain;
    plain.SetPixelFormat(pf24bit);
    plain.SetSize(2, 6);
    proc->SetAttachedBitmap(&plain);
    EXPECT_EQ(proc->GetAttachedTImage(), nullptr);
    EXPECT_EQ(proc->GetCVBitmap()->GetHeight(), 6);
    image.reset(); // forgotten before it went: nothing happens to the target
    EXPECT_EQ(proc->GetAttachedBitmap(), &plain);
}

TEST_F(FrameTest, TheTargetFollowsTheViewsBitmapChanges)
{
    proc->SetAttachedCorvane(view.get());
    view->ReplacePicture();
    EXPECT_EQ(proc->GetCVBitmap(), &view->Picture());

    // The view now keeps its picture in a class-library bitmap: an own target wraps it.
    auto legacy = std::make_unique<TBitmap>();
    legacy->SetPixelFormat(pf24bit);
    legacy->SetSize(11, 3);
    TBitmap* shown = legacy.get();
    view->SetLegacyBitmap(std::move(legacy));
    EXPECT_TRUE(proc->GetOwnsBitmap());
    EXPECT_EQ(proc->GetAttachedBitmap(), shown);
    EXPECT_EQ(proc->GetCVBitmap()->GetWidth(), 11);

    // And back to its own picture, which the component then uses instead of the wrapper.
    view->SetLegacyBitmap(nullptr);
    EXPECT_FALSE(proc->GetOwnsBitmap());
    EXPECT_EQ(proc->GetAttachedBitmap(), nullptr);
    EXPECT_EQ(proc->GetCVBitmap(), &view->Picture());

    view->SetCurrentLayer(view->AddLayer(qm::test::MakeGuid(2)));
    EXPECT_EQ(proc->GetCVBitmap(), &view->Picture());
}

// The view going must not leave the component holding its pixels: with either notice (the bitmap-change callback
// or the free notification) the target is dropped, and later operations do nothing instead of touching freed memory.
TEST_F(FrameTest, AFreedViewsPictureIsNeverUsedAgain)
{
    for (const bool legacy : {false, true})
        for (const bool callbackFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << "legacy " << legacy << ", callback " << callbackFirst);
            TComponentPtr<TViewDouble> doomed = MakeComponent<TViewDouble>(TViewKind::Picture);
            doomed->Picture().Allocate(8, 8, cv24RGB);
            if (legacy) {
                auto bitmap = std::make_unique<TBitmap>();
                bitmap->SetPixelFormat(pf24bit);
                bitmap->SetSize(8, 8);
                doomed->SetLegacyBitmap(std::move(bitmap));
            }
            doomed->NotifyCallbacksOnDestroy = callbackFirst;
            proc->SetAttachedCorvane(doomed.get());
            proc->SetAutoUndo(true);
            doomed.reset();

            EXPECT_EQ(proc->GetAttachedCorvane(), nullptr);
            EXPECT_EQ(proc->GetCVBitmap(), nullptr);
            EXPECT_EQ(proc->GetAttachedBitmap(), nullptr);
            EXPECT_FALSE(proc->RunInFrame(k24, "After", [](TCVFrameArea&) { FAIL(); }));
            proc->Undo(false);
            EXPECT_EQ(proc->GetUndoCount(), 0);

            // The next attachment brings a target back.
            proc->SetAttachedCorvane(nullptr);
            EXPECT_NE(proc->GetCVBitmap(), nullptr);
        }
}

TEST_F(FrameTest, AViewOwningItsComponentFreesItFirst)
{
    TComponentPtr<TViewDouble> owner = MakeComponent<TViewDouble>(TViewKind::Picture);
    auto* own = TComponent::Create<TCorvaneProc>(owner.get());
    own->SetAttachedCorvane(owner.get());
    EXPECT_EQ(owner->CallbackCount(), 1);
    owner.reset(); // frees the component too; AddressSanitizer and LeakSanitizer watch the order
}

TEST_F(FrameTest, AnImageControlsBitmapIsWrappedAndDroppedWithIt)
{
    TComponentPtr<TCVImageHolder> image = MakeComponent<TCVImageHolder>(nullptr);
    TBitmap& bitmap = *image->GetPictureBitmap();
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(6, 2);
    proc->SetAttachedCorvane(view.get());
    proc->SetTImage(image.get());
    EXPECT_EQ(proc->GetAttachedCorvane(), nullptr);
    EXPECT_EQ(view->CallbackCount(), 0);
    ASSERT_TRUE(proc->RunInFrame(k24, "Invert", InvertRows));
    EXPECT_EQ(bitmap.ScanLine(1)[0], 255); // the new bitmap was black
    EXPECT_TRUE(bitmap.GetModified());

    image.reset();
    EXPECT_EQ(proc->GetAttachedTImage(), nullptr);
    EXPECT_EQ(proc->GetCVBitmap(), nullptr);
    EXPECT_FALSE(proc->RunInFrame(k24, "After", InvertRows));
}

TEST_F(FrameTest, DetachingTheImageControlReleasesOnlyItsPixels)
{
    TComponentPtr<TCVImageHolder> image = MakeComponent<TCVImageHolder>(nullptr);
    image->GetPictureBitmap()->SetPixelFormat(pf24bit);
    image->GetPictureBitmap()->SetSize(6, 2);
    proc->SetTImage(image.get());
    proc->SetTImage(nullptr);
    EXPECT_EQ(proc->GetAttachedTImage(), nullptr);
    EXPECT_TRUE(proc->GetCVBitmap()->IsEmpty());
    EXPECT_EQ(image->GetPictureBitmap()->GetWidth(), 6);

    // With a view attached instead, the view's picture is not released.
    proc->SetAttachedCorvane(view.get());
    proc->SetTImage(nullptr);
    EXPECT_EQ(view->Picture().GetWidth(), 64);
    EXPECT_EQ(proc->GetAttachedCorvane(), view.get());
}

TEST_F(FrameTest, AnOperationOnAWrappedBitmapDropsTheAlphaChannelAndMarksTheBitmapModified)
{
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(4, 4);
    proc->SetAttachedBitmap(&bitmap);
    ASSERT_TRUE(proc->RunInFrame(k24, "Invert", [](TCVFrameArea& a) {
        a.Bitmap.GetAlphaChannel()->Fill(10);
        InvertRows(a);
    }));
    EXPECT_FALSE(proc->GetCVBitmap()->GetHasAlphaChannel());
    EXPECT_TRUE(bitmap.GetModified());
    EXPECT_EQ(bitmap.ScanLine(3)[11], 255);

    // A size change made through the bitmap is seen by the next operation.
    bitmap.SetSize(9, 2);
    ASSERT_TRUE(proc->RunInFrame(k24, "Size", [](TCVFrameArea& a) {
        EXPECT_EQ((std::vector<int32_t>{a.X2, a.Y2}), (std::vector<int32_t>{9, 2}));
    }));
}

// Progress rules --------------------------------------------------------------------------------------------------

TEST(ProgressRules, TheRectangleRuleIsNotClampedAndThePictureRuleStaysBelow100)
{
    std::vector<int32_t> seen;
    TProgressRec progress;
    progress.OnProgress = [&](TObject*, int32_t per) { seen.push_back(per); };
    struct RowsCase
    {
        int32_t Y1, LastRow, Last;
    };
    for (const RowsCase c : {RowsCase{0, 0, 200}, RowsCase{10, 59, 101}, RowsCase{3, 53, 100}, RowsCase{0, 999, 100}}) {
        seen.clear();
        qm::BeginRowProgress(progress, c.Y1, c.LastRow);
        for (int32_t y = c.Y1; y <= c.LastRow; ++y)
            qm::ReportRowDone(progress, y, c.Y1);
        ASSERT_EQ(seen.size(), static_cast<size_t>(c.LastRow - c.Y1 + 1));
        EXPECT_EQ(seen.back(), c.Last) << c.LastRow - c.Y1 + 1 << " rows";
    }

    seen.clear();
    for (int32_t y = 0; y < 7; ++y)
        qm::ReportPictureRowDone(progress, y, 7);
    EXPECT_EQ(seen, (std::vector<int32_t>{0, 14, 28, 42, 57, 71, 85}));
}

// Unit start-up ---------------------------------------------------------------------------------------------------

TEST(ProcessingUnit, StartUpRegistersTheFiltersAndTheRawClipboardFormat)
{
    const bool started = CVGetFiltersCount() > 0; // the test main may have started the library
    CVInitialize_corvaneproc();
    EXPECT_EQ(CVRAWCLIPFORMAT, RegisterClipboardFormat("CORVANE RAW FORMAT"));
    EXPECT_GE(CVRAWCLIPFORMAT, CVFirstRegisteredClipboardFormat);
    ASSERT_EQ(CVGetFiltersCount(), 9);
    const char* names[] = {"None",        "Blur",        "Edges",      "Emboss",    "High Pass 1",
                           "High Pass 2", "High Pass 3", "Low Pass 1", "Low Pass 2"};
    for (int32_t i = 0; i < 9; ++i)
        EXPECT_EQ(CVGetFilterName(i), names[i]);
    const TGraphFilter& edges = *CVGetFilter(2);
    EXPECT_EQ((std::vector<int32_t>{edges.Values[0][0], edges.Values[1][1], edges.Values[2][2], edges.Divisor}),
              (std::vector<int32_t>{1, -8, 1, 1}));
    const TGraphFilter& emboss = *CVGetFilter(3);
    EXPECT_EQ((std::vector<int32_t>{emboss.Values[0][0], emboss.Values[0][2], emboss.Values[1][1]}),
              (std::vector<int32_t>{-1, 1, 1}));
    EXPECT_EQ(CVGetFilter(8)->Divisor, 16);
    EXPECT_EQ(CVGetFilter(8)->Values[1][1], 4);

    // Added filters go to the end; records handed out stay where they are.
    const TGraphFilter* blur = CVGetFilter(1);
    const TGraphFilter sharp{{{0, -2, 0}, {-2, 11, -2}, {0, -2, 0}}, 3};
    EXPECT_EQ(CVAddNewFilter(sharp, "Sharp"), 9);
    EXPECT_EQ(CVGetFilter(1), blur);
    EXPECT_EQ(CVGetFilter(9)->Values[1][1], 11);
    try {
        CVGetFilter(10);
        ADD_FAILURE() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (10)");
    }
    EXPECT_THROW(CVGetFilterName(-1), EListError);

    CVFinalize_corvaneproc();
    EXPECT_EQ(CVGetFiltersCount(), 0);
    EXPECT_THROW(CVGetFilter(0), EListError);
    // A second start-up builds the registry afresh and keeps the format's number.
    const uint32_t format = CVRAWCLIPFORMAT;
    CVInitialize_corvaneproc();
    EXPECT_EQ(CVGetFiltersCount(), 9);
    EXPECT_EQ(CVRAWCLIPFORMAT, format);
    if (!started)
        CVFinalize_corvaneproc();
}

} // namespace
