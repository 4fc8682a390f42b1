// What the print forms' tests share: a component holding a picture of one colour, the forms opened through the
// component's print-preview dialog with a user acting on the form shown, and the pixels of a page drawn small.
#pragma once

#include "../../io/print/print_test_support.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "dialogs/print/print_forms.h"
#include "io/component/corvane_io.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/ui/windows/modal.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace qm::test {

// The same red as a PDF page rendered shows it.
inline constexpr TRgb8 kPictureRedPrinted{200, 40, 30};
// The blue of the marks and objects the forms print over the picture.
inline constexpr TColor kBlue = 0xFF0000;

// A print-preview dialog opened by Open, with User acting on the form of type Form once it is shown and giving the
// modal result; the answer is taken away afterwards. The registered creator makes the real forms.
template <class Form>
bool RunFormDialog(const std::function<bool()>& Open, const std::function<TModalResult(Form&)>& User)
{
    bool seen = false;
    qm::SetModalAnswer([&](TObject& Window) {
        auto* form = dynamic_cast<Form*>(&Window);
        if (form == nullptr)
            return mrCancel;
        seen = true;
        form->Show();
        const TModalResult result = User(*form);
        form->Hide();
        return result;
    });
    const bool ok = Open();
    qm::SetModalAnswer(nullptr);
    EXPECT_TRUE(seen) << "the form of the dialog type was shown";
    return ok;
}

// The component's print-preview dialog of Type, with User acting on the form.
template <class Form>
bool RunPrintDialog(TCorvaneIO& IO, TCVDialogType Type, bool Annotations,
                    const std::function<TModalResult(Form&)>& User)
{
    // The printer keeps the test's paper: a reset would give it the system printer's.
    IO.SetAutoResetPrinter(false);
    return RunFormDialog<Form>([&] { return IO.DoPrintPreviewDialog(Type, "Print task", Annotations, "Print it"); },
                               User);
}

// A page drawn small, as the page arithmetic lays it out: whole pixels per inch, so that the bitmap stands for a
// page a little larger than the paper; lengths in inches.
struct TPreviewGeometry
{
    TBitmap& Page;
    int32_t PerInch = 0;
    double Width() const { return static_cast<double>(Page.GetWidth()) / PerInch; }
    double Height() const { return static_cast<double>(Page.GetHeight()) / PerInch; }

    // Where a picture of Width x Height goes inside margins of 1 inch, in column Column and row Row (0 .. 2).
    qm::TPrintRect Placed(double PictureWidth, double PictureHeight, int32_t Column, int32_t Row) const
    {
        const double freeX = Width() - 2 - PictureWidth;
        const double freeY = Height() - 2 - PictureHeight;
        return {1 + freeX * Column / 2, 1 + freeY * Row / 2, PictureWidth, PictureHeight};
    }
};

// The geometry of the page a form's preview view shows, drawn for the program's printer.
inline TPreviewGeometry PreviewGeometryOf(TBitmap& Page, int32_t ViewWidth, int32_t ViewHeight)
{
    const int32_t resolution = Printer()->GetResolution();
    const auto page = qm::PreviewPageOf(ViewWidth, ViewHeight, Printer()->GetPageWidth(), Printer()->GetPageHeight(),
                                        resolution, resolution);
    EXPECT_TRUE(page.has_value());
    EXPECT_EQ(page ? page->Width : 0, Page.GetWidth()) << "the view shows the page the arithmetic gives";
    return {Page, page ? page->DpiX : 1};
}

// The rectangle (inches) as the page shows it: red 2 pixels inside each corner, not red 2 pixels outside the middle
// of each edge.
inline void ExpectRedRectangle(const TPreviewGeometry& Page, const qm::TPrintRect& R)
{
    constexpr int32_t kIn = 2;
    const auto colour = [&](double X, double Y, int32_t Dx, int32_t Dy) {
        return Page.Page.GetCanvas()->GetPixel(static_cast<int32_t>(X * Page.PerInch) + Dx,
                                               static_cast<int32_t>(Y * Page.PerInch) + Dy);
    };
    const double right = R.X + R.Width;
    const double bottom = R.Y + R.Height;
    EXPECT_EQ(colour(R.X, R.Y, kIn, kIn), kPictureRedColor) << "top left";
    EXPECT_EQ(colour(right, R.Y, -kIn, kIn), kPictureRedColor) << "top right";
    EXPECT_EQ(colour(R.X, bottom, kIn, -kIn), kPictureRedColor) << "bottom left";
    EXPECT_EQ(colour(right, bottom, -kIn, -kIn), kPictureRedColor) << "bottom right";
    const double midX = R.X + R.Width / 2;
    const double midY = R.Y + R.Height / 2;
    EXPECT_NE(colour(R.X, midY, -kIn, 0), kPictureRedColor) << "left of it";
    EXPECT_NE(colour(right, midY, kIn, 0), kPictureRedColor) << "right of it";
    EXPECT_NE(colour(midX, R.Y, 0, -kIn), kPictureRedColor) << "above it";
    EXPECT_NE(colour(midX, bottom, 0, kIn), kPictureRedColor) << "below it";
}

// A page of a PDF file at 72 dpi (a pixel a point): Colour inside the rectangle (points), white outside it; the
// renderer blends the pixel on each edge, so both are looked at a pixel away from it.
inline void ExpectColourOnPage(const TNetpbm& Page, int32_t X, int32_t Y, int32_t Width, int32_t Height, TRgb8 Colour)
{
    constexpr TRgb8 kWhite{255, 255, 255};
    const int32_t right = X + Width - 1;
    const int32_t bottom = Y + Height - 1;
    for (const auto& [x, y] :
         {std::pair{X + 1, Y + 1}, {right - 1, Y + 1}, {X + 1, bottom - 1}, {right - 1, bottom - 1}})
        EXPECT_PRED2(Near, PixelAt(Page, x, y), Colour) << x << "," << y;
    const int32_t midX = X + Width / 2;
    const int32_t midY = Y + Height / 2;
    for (const auto& [x, y] : {std::pair{X - 2, midY}, {right + 2, midY}, {midX, Y - 2}, {midX, bottom + 2}})
        EXPECT_PRED2(Near, PixelAt(Page, x, y), kWhite) << x << "," << y;
}

} // namespace qm::test
