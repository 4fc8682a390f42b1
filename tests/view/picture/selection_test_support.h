// Checks for the selection tests: a mask against a scan-line fill of polygons, done here independently of the
// mask's own polygon drawing.
#pragma once

#include "core/bitmap/mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace qm::test {

// Pixel (x, y) is inside a polygon when its centre is, by the even-odd rule: on each row the edges are crossed
// at the row's middle and the pixels between each pair of crossings are filled. Sub-polygons are united.
inline std::vector<std::vector<bool>> ScanLineFill(int32_t Width, int32_t Height,
                                                   const std::vector<std::vector<TPoint>>& Polygons)
{
    std::vector<std::vector<bool>> inside(static_cast<size_t>(Height), std::vector<bool>(static_cast<size_t>(Width)));
    for (const std::vector<TPoint>& poly : Polygons) {
        for (int32_t y = 0; y < Height; ++y) {
            const double cy = y + 0.5;
            std::vector<double> crossings;
            for (size_t i = 0; i < poly.size(); ++i) {
                const TPoint a = poly[i];
                const TPoint b = poly[(i + 1) % poly.size()];
                if ((a.Y <= cy) != (b.Y <= cy))
                    crossings.push_back(a.X + (cy - a.Y) * (b.X - a.X) / (b.Y - a.Y));
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t k = 0; k + 1 < crossings.size(); k += 2)
                for (int32_t x = 0; x < Width; ++x)
                    if (x + 0.5 > crossings[k] && x + 0.5 < crossings[k + 1])
                        inside[static_cast<size_t>(y)][static_cast<size_t>(x)] = true;
        }
    }
    return inside;
}

inline void ExpectMaskIsFill(const TCVMask& Mask, const std::vector<std::vector<TPoint>>& Polygons)
{
    const auto expected = ScanLineFill(Mask.GetWidth(), Mask.GetHeight(), Polygons);
    int32_t wrong = 0;
    for (int32_t y = 0; y < Mask.GetHeight(); ++y)
        for (int32_t x = 0; x < Mask.GetWidth(); ++x)
            if ((Mask.GetPixel(x, y) != 0) != expected[static_cast<size_t>(y)][static_cast<size_t>(x)]) {
                if (wrong++ < 5)
                    ADD_FAILURE() << "mask pixel (" << x << ", " << y << ") is " << Mask.GetPixel(x, y);
            }
    EXPECT_EQ(wrong, 0);
}

} // namespace qm::test
