// Helpers of the vector tests: a vector view that counts its repaints, and small pictures of one colour.
#pragma once

#include "core/bitmap/bitmap.h"
#include "vector/view/corvane_vect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qm::test {

// Colours the drawing tests paint with, as picture pixels (blue, green, red) and as colours (0x00BBGGRR).
inline constexpr TRGB kBlackPixel{0, 0, 0};
inline constexpr TRGB kWhitePixel{255, 255, 255};
inline constexpr TRGB kRedPixel{0, 0, 255};
inline constexpr TRGB kBluePixel{255, 0, 0};
inline constexpr TColor kBlackColour = 0x000000;

// A vector view without owner or window that counts its repaints.
class TCountingVect : public TCorvaneVect
{
public:
    using TCorvaneVect::TCorvaneVect;
    void Update() override
    {
        ++Updates;
        TCorvaneVect::Update();
    }
    int32_t Updates = 0;
};

inline TComponentPtr<TCountingVect> MakeVect()
{
    return MakeComponent<TCountingVect>(nullptr);
}

// A Width x Height 24-bit picture of one colour (blue, green, red).
inline std::unique_ptr<TCVBitmap> SolidBitmap(int32_t Width, int32_t Height, TRGB Colour)
{
    auto b = std::make_unique<TCVBitmap>();
    b->Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            uint8_t* p = b->GetScanLine(y) + 3 * x;
            p[0] = Colour.b;
            p[1] = Colour.g;
            p[2] = Colour.r;
        }
    return b;
}

// The handles in drawing order, bottom first.
inline std::vector<int32_t> ZOrder(const TCorvaneVect& View)
{
    std::vector<int32_t> order;
    for (int32_t i = 0; i < View.ObjectsCount(); ++i)
        order.push_back(View.GetObjFromIndex(i));
    return order;
}

inline std::vector<int32_t> Selection(const TCorvaneVect& View)
{
    std::vector<int32_t> selected;
    for (int32_t i = 0; i < View.SelObjectsCount(); ++i)
        selected.push_back(View.GetSelObjects(i));
    return selected;
}

} // namespace qm::test
