// Scroll-bar and mouse-wheel parameters: the automatic defaults and the enumeration ordinals owners store.
#include "core/base/scroll_params.h"

#include <gtest/gtest.h>

namespace {

TEST(ScrollBarParams, StartWithAutomaticStepsAndTracking)
{
    const TCVScrollBarParams params;
    // The -1 marks an automatic step. A plain zero-initialised record would lose that meaning, so
    // the defaults have to come from the type itself.
    EXPECT_EQ(params.LineStep, -1); // one image pixel, not 0 or 1
    EXPECT_EQ(params.PageStep, -1); // one client page
    EXPECT_TRUE(params.Tracking);
}

TEST(MouseWheelParams, StartZoomingEightPercentAboutTheCentre)
{
    const TCVMouseWheelParams params;
    EXPECT_FALSE(params.InvertWheel);
    EXPECT_EQ(params.Action, cvmwZoom);
    EXPECT_EQ(params.Variation, cvmwPercentage);
    // The number takes its unit from Variation: 8 means eight percent together with
    // cvmwPercentage, so these defaults must change together.
    EXPECT_EQ(params.Value, 8);
    EXPECT_EQ(params.ZoomPosition, cvmwCenter);
}

TEST(MouseWheelParams, EnumerationsKeepTheirOrdinalsInOneByte)
{
    // Owners store these numbers, so inserting or reordering enumerators would change the meaning
    // of values already saved.
    EXPECT_EQ(int(cvmwNone), 0);
    EXPECT_EQ(int(cvmwVScroll), 1);
    EXPECT_EQ(int(cvmwZoom), 2);
    EXPECT_EQ(int(cvmwAbsolute), 0);
    EXPECT_EQ(int(cvmwPercentage), 1);
    EXPECT_EQ(int(cvmwCenter), 0);
    EXPECT_EQ(int(cvmwMouse), 1);
    // Checked at compile time, since an enumeration without a fixed underlying type usually takes
    // four bytes and would shift the layout of records holding it.
    static_assert(sizeof(TCVMouseWheelParamsAction) == 1 && sizeof(TCVMouseWheelParamsVariation) == 1 &&
                  sizeof(TCVMouseWheelParamsZoomPosition) == 1);
}

} // namespace
