// Bitmap objects drawn onto the window land exactly where, and as, the picture's own render puts them on a copy of
// the window: inside it and across each of its edges, at zooms that stretch and shrink, opaque and
// half-transparent.
#include "vector/vector_test_support.h"
#include "vector/view/corvane_vect.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The rows of a 24-bit bitmap, for comparing two of them whole.
std::vector<uint8_t> Bytes(TBitmap& Bitmap)
{
    std::vector<uint8_t> out;
    const auto rowBytes = static_cast<size_t>(Bitmap.GetWidth()) * 3;
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.ScanLine(y);
        out.insert(out.end(), row, row + rowBytes);
    }
    return out;
}

// A 24-bit copy of Bitmap.
void CopyInto(TBitmap& Bitmap, TBitmap& Copy)
{
    Copy.SetPixelFormat(pf24bit);
    Copy.SetSize(Bitmap.GetWidth(), Bitmap.GetHeight());
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y)
        std::memcpy(Copy.ScanLine(y), Bitmap.ScanLine(y), static_cast<size_t>(Bitmap.GetWidth()) * 3);
}

// A picture whose every pixel differs from its neighbours, so that a shifted or stretched copy shows.
void MakeGradient(TCVBitmap& picture, int32_t Width, int32_t Height)
{
    picture.Allocate(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture.SetPixels_cv24RGB(
                x, y, TRGB{static_cast<uint8_t>(x * 13), static_cast<uint8_t>(y * 17), static_cast<uint8_t>(x * y)});
}

} // namespace

TEST(BitmapObjectDraw, PicturesLandAsTheirRenderPutsThemAtEveryEdgeAndZoom)
{
    qm::test::TViewOnForm<TCorvaneVect> view{120, 90};
    view->GetCVBitmap()->AssignImage(*qm::test::SolidBitmap(120, 90, TRGB{40, 90, 160}));
    TCVBitmap picture;
    MakeGradient(picture, 16, 12);
    // Boxes in picture pixels: inside, across the left, top, right and bottom edges, and over a corner.
    const TRect boxes[] = {{30, 20, 45, 31},   {-6, 30, 9, 41},  {50, -5, 65, 6},
                           {110, 40, 125, 51}, {60, 84, 75, 95}, {-8, -7, 7, 4}};
    for (const int32_t zoom : {100, 250, 50})
        for (const int32_t transparency : {255, 128})
            for (const TRect& box : boxes) {
                view->RemoveAllObjects();
                view->SetZoom(zoom);
                view->Update();
                view->Perform(WM_PAINT, 0, 0);
                TBitmap& back = *view->GetBackBuffer();
                // What the picture's render makes of the window without the object.
                TBitmap expected;
                CopyInto(back, expected);
                const int32_t left = view->XBmp2Scr(box.Left), top = view->YBmp2Scr(box.Top);
                picture.RenderToTBitmapEx(expected, left, top, view->XBmp2Scr(box.Right + 1) - left,
                                          view->YBmp2Scr(box.Bottom + 1) - top, 0, 0, 16, 12, transparency, rfNone,
                                          cvlNormal);

                const int32_t h = view->AddNewObject(cvkBITMAP, box, 0);
                view->SetObjBitmap(h, &picture);
                view->SetObjTransparency(h, transparency);
                view->Update();
                view->Perform(WM_PAINT, 0, 0);
                ASSERT_EQ(Bytes(back), Bytes(expected))
                    << "zoom " << zoom << " transparency " << transparency << " box " << box.Left << "," << box.Top;
            }
}
