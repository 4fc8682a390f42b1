// The processing component's Resample and ResampleTo: new sizes, undo entries, finish steps, and pictures that
// have no resampling path.
#include "core/bitmap_test_util.h"
#include "processing/component/corvane_proc.h"
#include "processing/resample/resample.h"
#include "resample_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

using qm::test::PixelBytes;
using qm::test::RandomPicture;

// Fixture for a processing component that works on a picture owned by the test. Attach hooks the
// component to the picture and records each progress value, each finish call and the sender of
// both, so that a test can check the order and number of events after the call.
class ResampleProcTest : public qm::test::BitmapTest
{
protected:
    void Attach(TCVBitmap& picture)
    {
        proc->SetAttachedCVBitmap(&picture);
        proc->OnProgress = [this](TObject* sender, int32_t per) {
            Progress.push_back(per);
            Senders.push_back(sender);
        };
        proc->OnFinishWork = [this](TObject* sender) {
            ++Finished;
            Senders.push_back(sender);
        };
    }

    // An empty list also passes, so a test that uses this must check separately that events
    // arrived.
    bool OnlyFromProc() const
    {
        for (TObject* s : Senders)
            if (s != proc.get())
                return false;
        return true;
    }

    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    std::vector<int32_t> Progress;
    std::vector<TObject*> Senders;
    int32_t Finished = 0;
};

// A size of 0 keeps the picture's own, and -1 derives the size from the other argument in
// proportion. For 400 x 200, (-1, 300) gives 400 * 300 div 200 = 600.
TEST_F(ResampleProcTest, NewSizeFromTheArguments)
{
    struct Case
    {
        int32_t newWidth, newHeight, width, height;
    };
    const Case cases[] = {
        {-1, 0, 1, 200},                    // W * 0 div H = 0, raised to 1
        {-1, 300, 600, 300},                // proportional width
        {-5, 0, 5, 200},                    // a negative size other than -1 loses its sign
        {0, 0, 400, 200},    {7, -1, 7, 3}, // H * 7 div W = 3
        {90, -7, 90, 7},
    };
    auto picture = RandomPicture(400, 200, cv8g, 1);
    Attach(*picture);
    for (const Case& c : cases) {
        // The destination starts empty for each case, so both its size and its cv8g format must
        // come from the call.
        TCVBitmap dest;
        proc->ResampleTo(&dest, c.newWidth, c.newHeight, rfNone);
        EXPECT_EQ(dest.GetWidth(), c.width) << c.newWidth << "," << c.newHeight;
        EXPECT_EQ(dest.GetHeight(), c.height) << c.newWidth << "," << c.newHeight;
        EXPECT_EQ(dest.GetPixelFormat(), cv8g);
    }
    EXPECT_EQ(picture->GetWidth(), 400); // the target keeps its size
}

TEST_F(ResampleProcTest, ResampleToFillsTheDestinationAndFinishesWithoutUndo)
{
    auto picture = RandomPicture(30, 20, cv24RGB, 2);
    // The same seed gives the same pixels, so the expected result is computed from a picture that
    // the component has never touched.
    auto copy = RandomPicture(30, 20, cv24RGB, 2);
    Attach(*picture);
    proc->SetAutoUndo(true);
    TCVBitmap dest;
    proc->ResampleTo(&dest, 45, 35, rfLanczos3);
    TCVBitmap expected(45, 35, cv24RGB);
    _CVResampleCVBitmap(*copy, expected, rfLanczos3);
    EXPECT_EQ(PixelBytes(dest), PixelBytes(expected));
    // The attached picture does not change, so there is nothing to undo even with automatic undo
    // on.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Finished, 1);
    ASSERT_FALSE(Progress.empty());
    EXPECT_EQ(Progress.back(), 100);
    // Here H + H2 is 20 + 35 = 55, enough for the path to reach 99 by itself. The closing 100 is a
    // separate call after it.
    EXPECT_EQ(Progress[Progress.size() - 2], 99); // the kernel path ends at 99 once H + H2 >= 50
    EXPECT_TRUE(OnlyFromProc());
}

TEST_F(ResampleProcTest, ResampleToWithoutAPathGoesThroughAnother)
{
    // cv32RGB has no path for rfLanczos3, yet the destination must still arrive in that format and
    // match what the dispatcher writes.
    auto picture = RandomPicture(6, 6, cv32RGB, 3);
    Attach(*picture);
    TCVBitmap dest;
    proc->ResampleTo(&dest, 13, 5, rfLanczos3);
    ASSERT_EQ(dest.GetWidth(), 13);
    ASSERT_EQ(dest.GetHeight(), 5);
    EXPECT_EQ(dest.GetPixelFormat(), cv32RGB);
    TCVBitmap expected(13, 5, cv32RGB);
    _CVResampleCVBitmap(*picture, expected, rfLanczos3);
    EXPECT_EQ(PixelBytes(dest), PixelBytes(expected));
    EXPECT_EQ(Finished, 1);
}

TEST_F(ResampleProcTest, ResampleToStopsWhenBothSizesAreNegative)
{
    auto picture = RandomPicture(6, 6, cv24RGB, 3);
    Attach(*picture);
    TCVBitmap dest;
    proc->ResampleTo(&dest, -1, -3, rfTriangle);
    // With both sizes negative there is no side to derive the other from, so the call ends before
    // it gives the destination a size or reports a finish.
    EXPECT_TRUE(dest.IsEmpty());
    EXPECT_EQ(Finished, 0);
}

// A resample that cannot be made says so through the abort flag, leaves the picture as it was and makes no
// finish step; the next operation that works clears the flag.
TEST_F(ResampleProcTest, AResampleThatCannotBeMadeSetsTheAbortFlag)
{
    auto picture = RandomPicture(30, 20, cv24RGB, 7);
    const std::vector<uint8_t> before = PixelBytes(*picture);
    Attach(*picture);
    TCVBitmap dest;
    struct Case
    {
        const char* what;
        // True runs the case while a limit object denies room for new pictures; false is for
        // destinations that are refused in themselves.
        bool noRoom;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"ResampleTo without room", true, [&] { proc->ResampleTo(&dest, 60, 40, rfTriangle); }},
        {"Resample without room", true, [&] { proc->Resample(60, 40, rfTriangle); }},
        {"ResampleTo into nothing", false, [&] { proc->ResampleTo(nullptr, 60, 40, rfTriangle); }},
        {"ResampleTo into the picture", false, [&] { proc->ResampleTo(picture.get(), 60, 40, rfTriangle); }},
    };
    for (const Case& c : cases) {
        // The flag is cleared before each case, so a flag left by the case before cannot make this
        // one pass.
        proc->SetAborting(false);
        {
            // The limit lives only in this inner block. It has to be gone before the checks below,
            // which must not run under it.
            std::optional<qm::test::TNoRoomForPictures> limit;
            if (c.noRoom)
                limit.emplace();
            c.run();
        }
        EXPECT_TRUE(proc->GetAborting()) << c.what;
        // One destination serves all the cases, so it has to stay empty through each of them.
        EXPECT_TRUE(dest.IsEmpty()) << c.what;
        EXPECT_EQ(PixelBytes(*picture), before) << c.what;
    }
    EXPECT_EQ(picture->GetWidth(), 30);
    EXPECT_EQ(Finished, 0);

    // The flag is still set from the last case here, so this call also shows that a working
    // resample clears it.
    proc->Resample(15, 10, rfTriangle);
    EXPECT_FALSE(proc->GetAborting());
    EXPECT_EQ(picture->GetWidth(), 15);
}

// Room that runs out once the new picture is made (from the resample's own finish step on) cannot leave the
// picture empty: it takes the new pixels whole.
TEST_F(ResampleProcTest, RoomThatRunsOutAfterTheResampleLeavesAWholePicture)
{
    auto picture = RandomPicture(30, 20, cv24RGB, 5);
    auto copy = RandomPicture(30, 20, cv24RGB, 5);
    Attach(*picture);
    std::optional<qm::test::TNoRoomForPictures> limit;
    // This replaces the counting handler from Attach. The finish event comes twice during
    // Resample, and the test on limit keeps the second call from creating the limit again.
    proc->OnFinishWork = [&limit](TObject*) {
        if (!limit)
            limit.emplace();
    };
    proc->Resample(15, 10, rfTriangle);
    // The limit must be lifted before the expected picture is made, or that one would find no room
    // either.
    limit.reset();
    EXPECT_FALSE(proc->GetAborting());
    TCVBitmap expected(15, 10, cv24RGB);
    _CVResampleCVBitmap(*copy, expected, rfTriangle);
    EXPECT_EQ(PixelBytes(*picture), PixelBytes(expected));
}

TEST_F(ResampleProcTest, ResampleReplacesThePictureWithAnUndoEntry)
{
    auto picture = RandomPicture(30, 20, cv24RGB, 4);
    auto copy = RandomPicture(30, 20, cv24RGB, 4);
    Attach(*picture);
    proc->SetAutoUndo(true);
    proc->Resample(17, -1, rfMitchell);
    ASSERT_EQ(picture->GetWidth(), 17);
    ASSERT_EQ(picture->GetHeight(), 11); // 20 * 17 div 30
    TCVBitmap expected(17, 11, cv24RGB);
    _CVResampleCVBitmap(*copy, expected, rfMitchell);
    EXPECT_EQ(PixelBytes(*picture), PixelBytes(expected));
    ASSERT_EQ(proc->GetUndoCount(), 1);
    // The caption holds the arguments as given, so it shows -1 and not the derived height 11.
    EXPECT_EQ(proc->GetUndoCaptions(0), "Resample 17,-1");
    EXPECT_EQ(Finished, 2); // ResampleTo's finish step, then the method's own
    EXPECT_TRUE(OnlyFromProc());

    proc->Undo(false);
    // The undo must bring back the old size along with the pixels, since the byte lists could not
    // match otherwise.
    EXPECT_EQ(PixelBytes(*picture), PixelBytes(*copy));
}

// Every picture gets the size asked for, with an undo entry and the finish steps: formats without a path of
// their own for the filter, and a single pixel under a kernel filter (the pixel repeated).
TEST_F(ResampleProcTest, ResampleGivesTheRequestedSizeWhateverTheFormat)
{
    struct Case
    {
        TCVPixelFormat format;
        TResampleFilter filter;
        int32_t w, h, newWidth, newHeight;
    };
    const Case cases[] = {
        {cvCMYK, rfLanczos3, 8, 5, 16, 10}, {cv48RGB, rfTriangle, 8, 5, 4, 4}, {cv8p, rfBicubic, 8, 5, 9, 9},
        {cv24RGB, rfLanczos3, 1, 1, 12, 1}, {cv8g, rfMitchell, 1, 1, 3, 4},
    };
    for (const Case& c : cases) {
        auto picture = RandomPicture(c.w, c.h, c.format, 5);
        // The colour is read before the resample, which replaces the picture's pixels.
        const TRGB first = picture->GetPixels(0, 0);
        Attach(*picture);
        proc->SetAutoUndo(true);
        // One component serves all the cases, so the undo list and the finish count are reset for
        // each; otherwise the exact counts below would add up.
        proc->ClearUndo();
        Finished = 0;
        proc->Resample(c.newWidth, c.newHeight, c.filter);
        EXPECT_EQ(picture->GetWidth(), c.newWidth) << int{c.format};
        EXPECT_EQ(picture->GetHeight(), c.newHeight) << int{c.format};
        EXPECT_EQ(picture->GetPixelFormat(), c.format);
        EXPECT_EQ(proc->GetUndoCount(), c.w >= 2 && c.h >= 2 ? 1 : 0) << int{c.format}; // none below 2 x 2
        EXPECT_EQ(Finished, 2) << int{c.format};
        if (c.w == 1 && c.h == 1)
            for (int32_t x = 0; x < c.newWidth; ++x) {
                // The last row is read, which is row 0 for the 12 x 1 case and row 3 for the 3 x 4
                // one, so a fill that stopped after the first row would fail.
                const TRGB p = picture->GetPixels(x, c.newHeight - 1);
                EXPECT_TRUE(p.r == first.r && p.g == first.g && p.b == first.b) << int{c.format} << " " << x;
            }
    }
}

TEST_F(ResampleProcTest, ResampleWithNoSizeLeavesThePicture)
{
    auto picture = RandomPicture(8, 5, cv24RGB, 5);
    const std::vector<uint8_t> before = PixelBytes(*picture);
    Attach(*picture);
    proc->SetAutoUndo(true);
    proc->Resample(-1, -2, rfLanczos3);
    EXPECT_EQ(picture->GetWidth(), 8);
    EXPECT_EQ(PixelBytes(*picture), before);
    // The call stops before the undo step as well, so no entry is left for a picture that did not
    // change.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(Finished, 0);
}

TEST_F(ResampleProcTest, OneBitPicturesTurnGreyExceptUnderStretchAndProjection)
{
    // The loop relies on the filter values running without gaps from rfNone to rfProjectWB.
    for (int32_t f = rfNone; f <= rfProjectWB; ++f) {
        const auto filter = static_cast<TResampleFilter>(f);
        // A new picture is needed for each filter, because the resample replaces it and most
        // filters change its format.
        auto picture = RandomPicture(24, 16, cv1g, 6);
        Attach(*picture);
        proc->Resample(10, 7, filter);
        const bool staysBits = filter == rfNone || filter == rfProjectBW || filter == rfProjectWB;
        // The grey result is stored as cv24RGB, not cv8g.
        EXPECT_EQ(picture->GetPixelFormat(), staysBits ? cv1g : cv24RGB) << f;
        EXPECT_EQ(picture->GetWidth(), 10) << f;
    }
}

} // namespace
