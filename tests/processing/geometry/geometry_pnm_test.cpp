// Flips and quarter turns of PNM files against ImageMagick's -flop, -flip, -rotate 90 and -rotate -90 of the same
// files (tests/data/geometry/MAKE.txt), byte for byte.
#include "processing/geometry/geometry.h"
#include "processing/geometry/mapping_rotators.h"
#include "processing/geometry/shear_rotator.h"
#include "processing/pnm_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qm::test::TBytes;

const std::string kFolder = qm::test::TestDataDir() + "/geometry/";

struct TToolCase
{
    const char* Suffix; // ImageMagick's file: -flop, -flip, -rotate90 (clockwise) or -rotate-90
    std::function<void(TCVBitmap&)> Ours;
};

// Our edit of Name's picture, as a PNM file's header and pixels, equals ImageMagick's file.
void ExpectSameAsTool(const std::string& name, const std::string& ext, const TToolCase& c)
{
    TCVBitmap picture;
    qm::test::LoadPnm(qm::test::ReadFileBytes(kFolder + name + "." + ext), picture);
    c.Ours(picture);
    const qm::test::TPnm theirs = qm::test::SplitPnm(qm::test::ReadFileBytes(kFolder + name + c.Suffix + "." + ext));
    EXPECT_EQ(picture.GetWidth(), theirs.Width) << name << c.Suffix;
    EXPECT_EQ(picture.GetHeight(), theirs.Height) << name << c.Suffix;
    EXPECT_EQ(qm::test::PnmPixelsOf(picture), theirs.Pixels) << name << c.Suffix;
}

// Dest replaces Picture.
void TakeTurn(TCVBitmap& picture, bool (*turn)(TCVBitmap&, TCVBitmap&))
{
    TCVBitmap turned;
    ASSERT_TRUE(turn(picture, turned));
    picture.Assign(&turned);
}

TEST(GeometryPnm, FlipsEqualImageMagicksFlopAndFlip)
{
    const TToolCase cases[] = {
        {"-flop", [](TCVBitmap& b) { _FlipEx(b, fdHorizontal); }},
        {"-flip", [](TCVBitmap& b) { _FlipEx(b, fdVertical); }},
    };
    for (const TToolCase& c : cases) {
        ExpectSameAsTool("rgb", "ppm", c);
        ExpectSameAsTool("grey", "pgm", c);
        ExpectSameAsTool("bits", "pbm", c); // 13 pixels a row: the filler bits stay out of the picture
    }
}

TEST(GeometryPnm, QuarterTurnsEqualImageMagicksRotations)
{
    ExpectSameAsTool("rgb", "ppm", {"-rotate90", [](TCVBitmap& b) { TakeTurn(b, _Rot90oEx); }});
    ExpectSameAsTool("rgb", "ppm", {"-rotate-90", [](TCVBitmap& b) { TakeTurn(b, _Rot90Ex); }});
    ExpectSameAsTool("grey", "pgm", {"-rotate90", [](TCVBitmap& b) { TakeTurn(b, _Rot90oEx8); }});
    ExpectSameAsTool("grey", "pgm", {"-rotate-90", [](TCVBitmap& b) { TakeTurn(b, _Rot90Ex8); }});
    // The rotators' exact turns, in our sense of the angle (positive is counter-clockwise).
    for (const auto& [name, ext] : {std::pair{"rgb", "ppm"}, std::pair{"grey", "pgm"}, std::pair{"bits", "pbm"}}) {
        ExpectSameAsTool(name, ext, {"-rotate90", [](TCVBitmap& b) { CVGRotate(b, -90, 0); }});
        ExpectSameAsTool(name, ext, {"-rotate-90", [](TCVBitmap& b) { CVGRotate(b, 90, 0); }});
    }
    ExpectSameAsTool("rgb", "ppm", {"-rotate90", [](TCVBitmap& b) { _RotateEx(b, 270, true, TRGB{}); }});
    ExpectSameAsTool("grey", "pgm", {"-rotate-90", [](TCVBitmap& b) { _RotateEx8(b, 90, true, 0); }});
}

} // namespace
