// The component's rotation: the rotator it picks for each format and quality, its undo entry and caption, and the
// rotation with the crop to the turned content.
#include "core/base/pixel_routines.h"
#include "core/bitmap_test_util.h"
#include "platform/base/strings.h"
#include "platform/base/system_info.h"
#include "processing/component/corvane_proc.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/shear_rotator.h"
#include "processing/picture_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// The tests share one component per test: a local picture is attached, Rotate or RotateAndCrop
// changes it in place, and the outcome is compared with a direct call of a rotator, with worked
// sizes or with the bytes from before. Undo entries, the aborting flag and the progress log are
// read from the same component afterwards. Tests that loop over cases clear the undo list wherever
// they count entries, since the component lives on between cases.
class RotationTest : public qm::test::BitmapTest
{
protected:
    RotationTest()
    {
        // Auto undo makes the turns themselves leave the entries that the tests count. The limit
        // of 10 lies above the highest count checked, 3, so no counted entry is pushed out.
        proc->SetAutoUndo(true);
        proc->SetUndoLimit(10);
    }
    ~RotationTest() override
    {
        proc->SetAttachedCVBitmap(nullptr);
        // The separator is global and one test sets it to a comma. Resetting it here also covers a
        // test that an ASSERT ends early, so later tests still format with a point.
        FormatSettings.DecimalSeparator = '.';
    }
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
};

// The three bytes differ, so a rotator that got the channels in the wrong order would fail the
// byte comparison.
constexpr TColor kRotationBackground = 0x30A0F0;

// Picture and alpha channel get different patterns, so an alpha channel turned from the wrong
// source would show. The function returns void because ASSERT_TRUE needs that.
void MakePicture(TCVBitmap& b, TCVPixelFormat format)
{
    ASSERT_TRUE(b.Allocate(14, 9, format));
    qm::test::WritePattern(b, 5);
    qm::test::WritePattern(*b.GetAlphaChannel(), 8);
}

TEST_F(RotationTest, EachFormatAndQualityGoesToItsRotator)
{
    using TRoutine = std::function<void(TCVBitmap&)>;
    // Expected calls directly the rotator that the component must choose for the other fields.
    struct TCase
    {
        const char* Name;
        TCVPixelFormat Format;
        double Angle;
        bool Antialias;
        TCVAntialiasMode Mode;
        TRoutine Expected;
    };
    const TRGB bg = TColor2TRGB(kRotationBackground);
    // Format, angle, quality and mode decide together. A cv24RGB picture with anti-aliasing goes
    // to _CVQRotate for bilinear and bicubic, but to _RotateEx for cvrFast or for 90 degrees, even
    // when bicubic is asked for. With cv1g the bilinear mode still ends in _RotateEx, and the grey
    // formats end in CVGRotate although anti-aliasing is on.
    const TCase cases[] = {
        {"bilinear", cv24RGB, 30, true, cvrBilinear,
         [](TCVBitmap& b) { _CVQRotate(b, 30, kRotationBackground, cvrBilinear); }},
        {"bicubic", cv24RGB, -12.5, true, cvrBicubic,
         [](TCVBitmap& b) { _CVQRotate(b, -12.5, kRotationBackground, cvrBicubic); }},
        {"fast shears", cv24RGB, 30, true, cvrFast, [bg](TCVBitmap& b) { _RotateEx(b, 30, true, bg); }},
        {"quarter turn by shears", cv24RGB, 90, true, cvrBicubic, [bg](TCVBitmap& b) { _RotateEx(b, 90, true, bg); }},
        {"1-bit", cv1g, 30, true, cvrBilinear, [bg](TCVBitmap& b) { _RotateEx(b, 30, true, bg); }},
        {"no anti-aliasing", cv24RGB, 30, false, cvrBilinear,
         [](TCVBitmap& b) { CVGRotate(b, 30, kRotationBackground); }},
        {"grey", cv8g, 30, true, cvrBilinear, [](TCVBitmap& b) { CVGRotate(b, 30, kRotationBackground); }},
        {"16-bit grey", cv16g, 30, true, cvrFast, [](TCVBitmap& b) { CVGRotate(b, 30, kRotationBackground); }},
    };
    proc->SetReBackground(kRotationBackground);
    for (const TCase& c : cases) {
        TCVBitmap picture;
        MakePicture(picture, c.Format);
        TCVBitmap expected;
        // The copy has to be taken before Rotate, which overwrites the attached picture.
        expected.Assign(&picture);
        c.Expected(expected);
        proc->SetAttachedCVBitmap(&picture);
        proc->Rotate(c.Angle, c.Antialias, c.Mode, -1);
        // Detaching here, while the picture still exists, keeps the component from holding a
        // pointer to it once the loop pass ends.
        proc->SetAttachedCVBitmap(nullptr);
        ASSERT_EQ(picture.GetWidth(), expected.GetWidth()) << c.Name;
        ASSERT_EQ(picture.GetHeight(), expected.GetHeight()) << c.Name;
        EXPECT_EQ(qm::test::PixelBytesOf(picture), qm::test::PixelBytesOf(expected)) << c.Name;
        ASSERT_TRUE(picture.GetHasAlphaChannel()) << c.Name;
        EXPECT_EQ(qm::test::PixelBytesOf(*picture.GetAlphaChannel()),
                  qm::test::PixelBytesOf(*expected.GetAlphaChannel()))
            << c.Name;
    }
}

TEST_F(RotationTest, QuarterTurnsWithAntialiasingAreExactAndCornersTransparent)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB);
    TCVBitmap left;
    // The 14 x 9 picture becomes 9 x 14 by moving pixels only, so it serves as an exact reference
    // for the bicubic request below.
    ASSERT_TRUE(_Rot90Ex(picture, left));
    proc->SetAttachedCVBitmap(&picture);
    proc->Rotate(90, true, cvrBicubic, -1);
    EXPECT_EQ(qm::test::PixelBytesOf(picture), qm::test::PixelBytesOf(left));

    // With the whole alpha channel at 255, a 0 after the next turn can only come from the
    // uncovered corners. The turn by 45 starts from the picture already turned by 90.
    picture.GetAlphaChannel()->Fill(255);
    proc->Rotate(45, true, cvrFast, -1);
    EXPECT_EQ(picture.GetAlpha(0, 0), 0);
    EXPECT_EQ(picture.GetAlpha(picture.GetWidth() / 2, picture.GetHeight() / 2), 255);
}

TEST_F(RotationTest, CaptionWritesTheAngleWithTheLocaleSeparator)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB);
    proc->SetAttachedCVBitmap(&picture);
    qm::test::TReportLog log;
    log.Listen(*proc);
    proc->Rotate(12.5, true, cvrFast, -1);
    // The separator changes after the first turn. That entry must still read 12.5 below, which
    // shows that the caption is written when the entry is made and not when it is read.
    FormatSettings.DecimalSeparator = ',';
    proc->Rotate(-0.25, false, cvrFast, 0);
    proc->Rotate(30, false, cvrFast, 0);
    ASSERT_EQ(proc->GetUndoCount(), 3);
    // Index 0 is the newest entry, so the captions appear in reverse order of the calls.
    EXPECT_EQ(proc->GetUndoCaptions(0), "Rotate 30");
    EXPECT_EQ(proc->GetUndoCaptions(1), "Rotate -0,25");
    EXPECT_EQ(proc->GetUndoCaptions(2), "Rotate 12.5");
    EXPECT_EQ(log.Finished, 3);
    EXPECT_EQ(log.Values.back(), 100);
}

// 0 does nothing; an angle that is not finite is refused.
TEST_F(RotationTest, ZeroAndNonFiniteAnglesDoNothing)
{
    TCVBitmap picture;
    MakePicture(picture, cv24RGB);
    proc->SetAttachedCVBitmap(&picture);
    qm::test::TReportLog log;
    log.Listen(*proc);
    for (const double angle :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        proc->Rotate(angle, true, cvrBilinear, -1);
        // The comparison with 0.0 is true for NaN as well as for infinity, so one expression
        // expects no abort for 0 and an abort for the other two.
        EXPECT_EQ(proc->GetAborting(), angle != 0.0) << angle;
        proc->RotateAndCrop(angle, true, cvrBilinear);
        EXPECT_EQ(proc->GetAborting(), angle != 0.0) << angle;
    }
    // One check after all six calls is enough, because none of them may change the picture or add
    // an entry.
    EXPECT_TRUE(qm::test::HasPattern(picture, 5));
    EXPECT_EQ(proc->GetUndoCount(), 0);
    EXPECT_EQ(log.Finished, 0);
}

// Without memory for the turned picture every rotator leaves the picture as it was, and the component says the
// turn failed and keeps no undo entry for it.
TEST_F(RotationTest, ATurnWithoutMemoryFailsAndKeepsThePicture)
{
    struct TCase
    {
        TCVPixelFormat Format;
        bool Antialias;
        TCVAntialiasMode Mode;
    };
    const TCase cases[] = {
        {cv24RGB, true, cvrBilinear}, // interpolating
        {cv24RGB, true, cvrFast},     // three shears
        {cv1g, true, cvrFast},        // 1-bit inverse mapping
        {cv24RGB, false, cvrFast},    // nearest neighbour
        {cv8g, false, cvrFast},
    };
    proc->SetUndoLocation(cvMemory);
    for (const TCase& c : cases)
        for (const bool crop : {false, true}) {
            TCVBitmap picture;
            MakePicture(picture, c.Format);
            proc->SetAttachedCVBitmap(&picture);
            // Entries left by an earlier case would spoil the count of 0 expected below.
            proc->ClearAllUndo();
            const std::vector<uint8_t> before = qm::test::PixelBytesOf(picture);
            // No block, fragment or file can be had.
            qm::SetPixelBlockLimit(0);
            qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{1, 1}; });
            qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
            if (crop)
                proc->RotateAndCrop(30, c.Antialias, c.Mode);
            else
                proc->Rotate(30, c.Antialias, c.Mode, -1);
            // The limit and the queries are not part of the component, so they are put back before
            // the first ASSERT, which could otherwise leave the test with them still in force.
            qm::SetPixelBlockLimit(-1);
            qm::ResetSystemQueries();
            EXPECT_TRUE(proc->GetAborting()) << c.Format << " " << c.Antialias << " " << c.Mode << " " << crop;
            ASSERT_EQ(picture.GetWidth(), 14);
            ASSERT_EQ(picture.GetHeight(), 9);
            EXPECT_EQ(qm::test::PixelBytesOf(picture), before);
            EXPECT_TRUE(picture.GetHasAlphaChannel());
            EXPECT_EQ(proc->GetUndoCount(), 0);
        }
}

TEST_F(RotationTest, RotateAndCropCutsToTheTurnedContent)
{
    struct TCase
    {
        int32_t W, H;
        double Angle;
        int32_t ExpectedW, ExpectedH;
    };
    // The sign of the angle does not change the size. For 5 degrees, 604 x 428 turned back spans
    // 604 cos 5 + 428 sin 5 = 639.0 by 604 sin 5 + 428 cos 5 = 479.0, just inside 640 x 480. For
    // 45 degrees, (1 + 140) * 0.7071 = 99.7 stays inside 100.
    const TCase cases[] = {
        {640, 480, 5, 604, 428},
        {640, 480, -5, 604, 428},
        {100, 100, 30, 70, 77},
        {100, 100, 45, 1, 140}, // every pair with i + g near 141 qualifies; the smallest i comes first
    };
    for (const TCase& c : cases) {
        TCVBitmap picture;
        ASSERT_TRUE(picture.Allocate(c.W, c.H, cv8g));
        picture.Fill(90);
        proc->SetAttachedCVBitmap(&picture);
        proc->ClearAllUndo();
        proc->RotateAndCrop(c.Angle, false, cvrFast);
        EXPECT_EQ(picture.GetWidth(), c.ExpectedW) << c.W << " x " << c.H << " by " << c.Angle;
        EXPECT_EQ(picture.GetHeight(), c.ExpectedH) << c.W << " x " << c.H << " by " << c.Angle;
        // One call leaves three entries, newest first: the cut, the turn and the enclosing
        // RotateAndCrop. The count is asserted because the indexes 0 to 2 rely on it.
        ASSERT_EQ(proc->GetUndoCount(), 3);
        EXPECT_EQ(proc->GetUndoCaptions(2), "RotateAndCrop");
        EXPECT_EQ(proc->GetUndoCaptions(1), "Rotate " + FloatToStr(c.Angle));
        EXPECT_EQ(proc->GetUndoCaptions(0),
                  "ImageResize " + std::to_string(c.ExpectedW) + "," + std::to_string(c.ExpectedH));
    }
}

TEST_F(RotationTest, RotateAndCropKeepsTheRotatedPictureWhenNoSizeFits)
{
    TCVBitmap picture;
    ASSERT_TRUE(picture.Allocate(200, 100, cv8g));
    picture.Fill(90);
    TCVBitmap rotated;
    rotated.Assign(&picture);
    // Without anti-aliasing the component turns through CVGRotate, so this gives the size before
    // any cut. Only sizes are compared, so the background of 0 has no bearing.
    CVGRotate(rotated, 30, 0);
    proc->SetAttachedCVBitmap(&picture);
    proc->RotateAndCrop(30, false, cvrFast);
    EXPECT_EQ(picture.GetWidth(), rotated.GetWidth());
    EXPECT_EQ(picture.GetHeight(), rotated.GetHeight());
    EXPECT_EQ(proc->GetUndoCount(), 2); // RotateAndCrop and Rotate, no ImageResize
}

} // namespace
