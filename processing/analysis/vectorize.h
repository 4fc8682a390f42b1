// Outlines of selected mask pixels as polygons (chain codes traced on a magnified grid), and the separate
// objects of a picture found through them.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TCVBitmap;
class TCVMask;

// A chain of direction codes "0" to "7" (east, north-east, north, north-west, west, south-west, south,
// south-east), traced at a magnification Step.
class TCVChainCode : public TObject
{
public:
    explicit TCVChainCode(int32_t Step);

    void AddCode(char Code);
    // A new chain with the same step: a run of Step equal codes becomes one code, a run of Step - 1 equal codes
    // that does not reach Step is dropped, and any other code is kept. Step 1 keeps every code.
    std::unique_ptr<TCVChainCode> Simplify() const;

    int32_t GetStep() const { return FStep; }
    int32_t GetLength() const { return static_cast<int32_t>(FCodes.size()); }
    std::string_view GetCodes() const { return FCodes; }

private:
    int32_t FStep;
    std::string FCodes;
};

// Starts every polygon of a vertex list, and ends the list.
inline constexpr TPoint kCVPolygonSeparator{2147483647, 2147483647};

// The outlines of the selected pixels of the mask's inclusive rectangle x1..x2, y1..y2, traced at magnification
// Magnification: each polygon is a separator followed by its vertices in mask coordinates, and one more separator
// ends the list. A single selected pixel yields a separator without vertices. An empty rectangle, a magnification
// below 1 or a grid that cannot be allocated gives the final separator only.
std::vector<TPoint> CVVectorize(const TCVMask& Mask, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                int32_t Magnification);

// The inclusive boxes of the separate objects of a picture: with UseColorRange the cv24RGB pixels whose red, green
// and blue all lie between Lower and Upper, else the dark pixels (clear bits of cv1g, cv24RGB greys below the grey
// of the channel means, other formats greys below 200). With MergeIntersecting boxes that intersect become one,
// else only a box inside another is merged into it. Empty for a magnification below 1.
std::vector<TRect> CVSeparateObjects(TCVBitmap& Bitmap, bool MergeIntersecting, int32_t Magnification,
                                     bool UseColorRange, TRGB Lower, TRGB Upper);
