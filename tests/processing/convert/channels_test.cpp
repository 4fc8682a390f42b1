// Channel pictures of the red, green, blue and HSV components, and the integer HSB colour model.
#include "processing/convert/channels.h"

#include "core/bitmap_test_util.h"
#include "core/colour/hsv.h"
#include "processing/component/corvane_proc.h"
#include "processing/picture_test_support.h"
#include "processing/view_double.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace {

using qm::test::TReportLog;

// Checks the integer HSB conversions against worked values and round trips, then the channel
// pictures against a scalar calculation. Colours fills a source, the channel routines split it,
// ChannelValues reads the result back and Expected computes the same list in the same row order
// from the source's pixels. The ChannelMethods fixture repeats this through a TCorvaneProc
// attached to a view, where format conversion, progress reports and undo also come into play. The
// HSB model has hue in degrees and the other two components up to 255, while the HSV channels
// start from RGB2HSV's ranges of 359 and 99.
struct Hsb
{
    int32_t H, S, B;
    bool operator==(const Hsb&) const = default;
};

Hsb ToHsb(int32_t r, int32_t g, int32_t b)
{
    // 999 is outside the range of all three results, so an output left unwritten would show up.
    uint16_t h = 999, s = 999, v = 999;
    CVRGBtoHSB(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), h, s, v);
    return {h, s, v};
}

std::array<int32_t, 3> ToRgb(int32_t h, int32_t s, int32_t v)
{
    // Three different starting values make an output that was never written visible in the
    // comparison.
    uint8_t r = 1, g = 2, b = 3;
    CVHSBtoRGB(static_cast<uint16_t>(h), static_cast<uint16_t>(s), static_cast<uint16_t>(v), r, g, b);
    return {r, g, b};
}

TEST(HSB, WorkedValues)
{
    EXPECT_EQ(ToHsb(255, 0, 0), (Hsb{0, 255, 255}));
    EXPECT_EQ(ToHsb(0, 0, 255), (Hsb{240, 255, 255}));
    EXPECT_EQ(ToHsb(0, 0, 0), (Hsb{0, 0, 0}));
    // Red is the largest component, so the hue is 60 x (0 - 128) / 255, about -30, brought into
    // range by adding 360.
    EXPECT_EQ(ToHsb(255, 0, 128).H, 330);
    // Green is the largest: 120 + 60 x (100 - 0) / 200 = 150. Blue 200 as the maximum would start
    // from 240 instead.
    EXPECT_EQ(ToHsb(0, 200, 100), (Hsb{150, 255, 200}));
    EXPECT_EQ(ToHsb(90, 90, 90), (Hsb{0, 0, 90}));

    EXPECT_EQ(ToRgb(0, 255, 255), (std::array<int32_t, 3>{255, 0, 0}));
    EXPECT_EQ(ToRgb(360, 255, 255), (std::array<int32_t, 3>{255, 0, 0}));
    // With no saturation the hue has no effect and all three components equal the brightness.
    EXPECT_EQ(ToRgb(120, 0, 77), (std::array<int32_t, 3>{77, 77, 77}));
    EXPECT_EQ(ToRgb(240, 255, 255), (std::array<int32_t, 3>{0, 0, 255}));
    // Hues past one turn are taken modulo 360 rather than leaving the outputs unwritten.
    EXPECT_EQ(ToRgb(600, 255, 255), ToRgb(240, 255, 255));
    // 65535 is 182 full turns of 360 and 15 degrees over.
    EXPECT_EQ(ToRgb(65535, 128, 200), ToRgb(65535 % 360, 128, 200));
    // Values beyond a byte keep the low byte of each result: v = 300, p = 300 - 300 x 300 div 255 = -52.
    EXPECT_EQ(ToRgb(0, 300, 300), (std::array<int32_t, 3>{300 - 256, 204, 204}));
    // Between 60 and 120 degrees green is the largest component and equals the brightness itself,
    // so its low byte is known without working out the other two.
    EXPECT_EQ(ToRgb(90, 65535, 65535)[1], 65535 & 255);
}

TEST(HSB, FullySaturatedAndGreyColoursSurviveTheRoundTrip)
{
    // Hues on the 60-degree sectors and greys come back exactly.
    const std::array<std::array<int32_t, 3>, 9> colours{{{255, 0, 0},
                                                         {255, 255, 0},
                                                         {0, 255, 0},
                                                         {0, 255, 255},
                                                         {0, 0, 255},
                                                         {255, 0, 255},
                                                         {0, 0, 0},
                                                         {128, 128, 128},
                                                         {255, 255, 255}}};
    for (const auto& c : colours) {
        const Hsb hsb = ToHsb(c[0], c[1], c[2]);
        // These colours need no rounding: their hues are multiples of 60 or, for the greys, unused
        // because the saturation is 0.
        EXPECT_EQ(ToRgb(hsb.H, hsb.S, hsb.B), c) << c[0] << "," << c[1] << "," << c[2];
    }
    // Elsewhere the integer steps lose at most a few levels.
    for (int32_t r = 0; r < 256; r += 51)
        for (int32_t g = 0; g < 256; g += 17)
            for (int32_t b = 0; b < 256; b += 85) {
                // The steps 51, 17 and 85 all divide 255, so both ends of each component are
                // included. Hue is held in whole degrees and one degree can move the middle
                // component by 255 / 60, about 4 levels, which the tolerance of 6 has to cover.
                const Hsb hsb = ToHsb(r, g, b);
                const auto back = ToRgb(hsb.H, hsb.S, hsb.B);
                EXPECT_NEAR(back[0], r, 6);
                EXPECT_NEAR(back[1], g, 6);
                EXPECT_NEAR(back[2], b, 6);
            }
}

// A 3 x 2 picture of known colours: pure red, and five others.
void Colours(TCVBitmap& b)
{
    // TRGB lists blue, green, red, so {10, 200, 30} has red 30 and blue 10.
    const TRGB colours[] = {{0, 0, 255}, {10, 200, 30}, {255, 128, 0}, {50, 50, 50}, {0, 255, 255}, {200, 100, 150}};
    b.Allocate(3, 2, cv24RGB);
    for (int32_t i = 0; i < 6; ++i)
        b.SetPixels_cv24RGB(i % 3, i / 3, colours[i]);
}

// The value each channel picture holds at every pixel, from its first byte, checking all three are equal.
std::vector<int32_t> ChannelValues(TCVBitmap& b)
{
    std::vector<int32_t> values;
    // EXPECT is used because the fatal ASSERT macros cannot appear in a function that returns a
    // value.
    EXPECT_EQ(b.GetPixelFormat(), cv24RGB);
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x) {
            const TRGB c = b.GetPixels_cv24RGB(x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b);
            values.push_back(c.b);
        }
    return values;
}

// What a channel picture should hold: Channel of each source pixel, by the scalar rule.
std::vector<int32_t> Expected(TCVBitmap& source, int32_t which, bool hsv)
{
    std::vector<int32_t> values;
    for (int32_t y = 0; y < source.GetHeight(); ++y)
        for (int32_t x = 0; x < source.GetWidth(); ++x) {
            const TRGB c = source.GetPixels_cv24RGB(x, y);
            if (!hsv) {
                // Channel numbers follow the byte order: 0 is blue, 1 green and 2 red.
                values.push_back(which == 0 ? c.b : which == 1 ? c.g : c.r);
                continue;
            }
            int32_t h = 0, s = 0, v = 0;
            RGB2HSV(c, h, s, v);
            // Each component is scaled by its own maximum and then cut, not rounded: hue 180 gives
            // 180 / 359 x 255 = 127.9, stored as 127, and saturation 99 gives 255.
            const double component = which == 0 ? h / 359.0 : (which == 1 ? s : v) / 99.0;
            values.push_back(static_cast<int32_t>(component * 255));
        }
    return values;
}

TEST(ChannelPictures, EachChannelHoldsItsValueInAllThreeBytes)
{
    TCVBitmap source;
    Colours(source);
    // Asked is the number passed in and Means the RGB channel it stands for: numbers below 0 act
    // as 0 and numbers above 2 as 2. HSV does not clamp this way, so 5 gives red from one routine
    // and hue from the other.
    const struct
    {
        int32_t Asked;
        int32_t Means;
    } channels[] = {{0, 0}, {1, 1}, {2, 2}, {5, 2}, {-3, 0}, {7, 2}};
    for (const auto& c : channels) {
        const auto rgb = _GetRGBChannel(source, c.Asked, nullptr, nullptr);
        ASSERT_NE(rgb, nullptr);
        EXPECT_EQ(ChannelValues(*rgb), Expected(source, c.Means, false)) << c.Asked;
        const auto hsv = _GetHSVChannel(source, c.Asked, nullptr, nullptr);
        ASSERT_NE(hsv, nullptr);
        // Channels other than 1 and 2 give the hue.
        EXPECT_EQ(ChannelValues(*hsv), Expected(source, c.Asked == 1 || c.Asked == 2 ? c.Asked : 0, true)) << c.Asked;
    }

    // The targets start out empty; the routines give them their size and format.
    TCVBitmap red, green, blue, hue, sat, val;
    // The targets are passed as red, green, blue, the reverse of the channel numbers, so red is
    // compared with channel 2.
    _GetRGBChannelAll(source, &red, &green, &blue, nullptr, nullptr);
    EXPECT_EQ(ChannelValues(red), Expected(source, 2, false));
    EXPECT_EQ(ChannelValues(green), Expected(source, 1, false));
    EXPECT_EQ(ChannelValues(blue), Expected(source, 0, false));
    _GetHSVChannelAll(source, &hue, &sat, &val, nullptr, nullptr);
    EXPECT_EQ(ChannelValues(hue), Expected(source, 0, true));
    EXPECT_EQ(ChannelValues(sat), Expected(source, 1, true));
    EXPECT_EQ(ChannelValues(val), Expected(source, 2, true));
}

TEST(ChannelPictures, ATargetThatIsTheSourceIsFilledFromItsOldPixels)
{
    TCVBitmap source;
    Colours(source);
    // A second copy of the colours is kept because the source is about to be overwritten and could
    // no longer supply the expected values.
    TCVBitmap reference;
    Colours(reference);
    TCVBitmap hue, sat;
    // The source doubles as the value target. Hue and saturation must still come from the original
    // colours, so no source pixel may be replaced before all its components have been read.
    _GetHSVChannelAll(source, &hue, &sat, &source, nullptr, nullptr);
    EXPECT_EQ(ChannelValues(source), Expected(reference, 2, true));
    EXPECT_EQ(ChannelValues(sat), Expected(reference, 1, true));
    // The source now holds grey value levels and has to be filled again before the RGB round.
    Colours(source);
    TCVBitmap green, blue;
    _GetRGBChannelAll(source, &source, &green, &blue, nullptr, nullptr);
    EXPECT_EQ(ChannelValues(source), Expected(reference, 2, false));
    EXPECT_EQ(ChannelValues(blue), Expected(reference, 0, false));
}

TEST(ChannelPictures, OnlyCv24RGBIsRead)
{
    for (const TCVPixelFormat format : qm::test::kAllFormats) {
        if (format == cv24RGB)
            continue;
        TCVBitmap source(4, 3, format);
        EXPECT_EQ(_GetRGBChannel(source, 1, nullptr, nullptr), nullptr);
        EXPECT_EQ(_GetHSVChannel(source, 1, nullptr, nullptr), nullptr);
        TCVBitmap red, green, blue;
        _GetRGBChannelAll(source, &red, &green, &blue, nullptr, nullptr);
        // A refused format leaves the targets unallocated instead of giving them blank pictures.
        EXPECT_TRUE(red.IsEmpty());
    }
}

class ChannelMethods : public qm::test::BitmapTest
{
protected:
    ChannelMethods()
    {
        view->Picture().Allocate(5, 4, cv24RGB);
        view->Picture().Fill(0);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 5; ++x)
                view->Picture().SetPixels_cv24RGB(x, y, TRGB{0, 0, 255}); // pure red
        proc->SetAttachedCorvane(view.get());
        // Undo is switched on so that the undo count of 0 checked later says something about the
        // channel calls.
        proc->SetAutoUndo(true);
    }

    // Members are initialised before the constructor body runs, so the component and the view both
    // exist when they are attached.
    TComponentPtr<TCorvaneProc> proc = MakeComponent<TCorvaneProc>(nullptr);
    TComponentPtr<qm::test::TViewDouble> view = MakeComponent<qm::test::TViewDouble>(qm::test::TViewKind::Picture);
};

TEST_F(ChannelMethods, PureRedGivesABlackBlueAndAWhiteRedPicture)
{
    TReportLog log;
    log.Listen(*proc);
    const auto blue = proc->GetRGBChannel(0);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(ChannelValues(*blue), std::vector<int32_t>(20, 0));
    const auto redChannel = proc->GetRGBChannel(2);
    EXPECT_EQ(ChannelValues(*redChannel), std::vector<int32_t>(20, 255));
    EXPECT_EQ(ChannelValues(*proc->GetRGBChannel(5)), ChannelValues(*redChannel));
    EXPECT_EQ(ChannelValues(*proc->GetHSVChannel(7)), ChannelValues(*proc->GetHSVChannel(0)));
    // Taking a channel leaves the picture as it is, so no undo step is recorded.
    EXPECT_EQ(proc->GetUndoCount(), 0);
    // Four rows by trunc(y x (100 / 4)), then the finish step, for each of the five calls.
    EXPECT_EQ(std::vector<int32_t>(log.Values.begin(), log.Values.begin() + 5),
              (std::vector<int32_t>{0, 25, 50, 75, 100}));
    EXPECT_EQ(log.Finished, 5);

    TCVBitmap h, s, v;
    proc->GetHSVChannelAll(&h, &s, &v);
    // Pure red is fully saturated: 99 / 99 x 255 = 255.
    EXPECT_EQ(ChannelValues(s), std::vector<int32_t>(20, 255));
    TCVBitmap r, g, b;
    proc->GetRGBChannelAll(&r, &g, &b);
    EXPECT_EQ(ChannelValues(r), std::vector<int32_t>(20, 255));
    EXPECT_EQ(ChannelValues(g), std::vector<int32_t>(20, 0));
    // Each call for all channels finishes once, not once per target: five single calls and two of
    // these make 7.
    EXPECT_EQ(log.Finished, 7);
}

TEST_F(ChannelMethods, AGreyPictureIsConvertedFirstOrGivesNothing)
{
    view->Picture().Allocate(3, 3, cv8g);
    view->Picture().Fill(60);
    proc->SetAutoConvertFormat(false);
    // With automatic conversion off, a cv8g picture yields nothing and keeps its format.
    EXPECT_EQ(proc->GetRGBChannel(1), nullptr);
    EXPECT_EQ(view->Picture().GetPixelFormat(), cv8g);
    proc->SetAutoConvertFormat(true);
    const auto green = proc->GetRGBChannel(1);
    ASSERT_NE(green, nullptr);
    // Converting grey 60 to cv24RGB puts 60 in all three components, so the green channel is 60
    // throughout.
    EXPECT_EQ(ChannelValues(*green), std::vector<int32_t>(9, 60));
}

TEST_F(ChannelMethods, AFileBackedPictureGivesTheSameChannels)
{
    TCVBitmap picture;
    qm::test::AllocateIn(picture, qm::test::TPlace::File, 7, 5, cv24RGB);
    // Without this check the test could pass on a picture that had ended up in memory.
    ASSERT_TRUE(qm::test::IsIn(picture, qm::test::TPlace::File));
    qm::test::WritePattern(picture, 19);
    // The same pattern and seed in an ordinary bitmap supply the expected hues.
    TCVBitmap memory(7, 5, cv24RGB);
    qm::test::WritePattern(memory, 19);
    TComponentPtr<TCorvaneProc> own = MakeComponent<TCorvaneProc>(nullptr);
    own->SetAttachedCVBitmap(&picture);
    const auto hue = own->GetHSVChannel(0);
    // The returned channel is a bitmap of its own and is still read after the picture has been
    // detached.
    own->SetAttachedCVBitmap(nullptr);
    ASSERT_NE(hue, nullptr);
    EXPECT_EQ(ChannelValues(*hue), Expected(memory, 0, true));
}

} // namespace
