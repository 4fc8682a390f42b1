#include "core/icc.h"
#include <gtest/gtest.h>
TEST(ICC, Placeholder) { TCVICC p; p.Assign_sRGBProfile(); EXPECT_TRUE(p.IsValid()); }
