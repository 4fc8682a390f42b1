// Fuzzes the print layout's record reader with arbitrary bytes, then lays a 1 x 1 and a 10000 x 10000 picture out
// with what it read, on a page and in a grid cell, and sizes a page preview; no pixel is drawn. A record it
// refuses must leave the layout as it was; one it takes holds only lengths a device can take, a Position and
// Size within their enumerations and a usable gamma, and the arithmetic
// over them (device rectangles are refused rather than leave 32 bits) may never crash or overflow.
#include <cstdint>
#include <vector>

#include "core/base/streams.h"
#include "fuzz/fuzz_support.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/exceptions.h"

namespace {

using qm::fuzz::Require;

std::vector<uint8_t> Saved(const TIOPrintPreviewParams& Layout)
{
    TMemoryStream out;
    Layout.SaveToStream(&out);
    const auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return std::vector<uint8_t>(p, p + out.GetSize());
}

// The picture on letter paper at 300 dpi as the print forms would ask for it, and in one cell of a 2 x 3 grid
// with the margins as spacings.
void LayOut(const TIOPrintPreviewParams& L, int32_t Side)
{
    constexpr int32_t kDpi = 300;
    qm::TPrintPageLayout page{8.5,
                              11,
                              L.MarginLeft,
                              L.MarginTop,
                              L.MarginRight,
                              L.MarginBottom,
                              static_cast<TCVVerticalPos>(L.Position / 3),
                              static_cast<TCVHorizontalPos>(L.Position % 3),
                              static_cast<TCVSize>(L.Size),
                              L.Width,
                              L.Height};
    const qm::TPrintRect placed = qm::PlaceOnPage(page, {Side, Side, 1, 1, kDpi, kDpi});
    qm::DeviceRectOf(kDpi, kDpi, placed);

    const qm::TPrintGrid grid{
        8.5, 11, 2, 3, L.MarginLeft, L.MarginTop, L.MarginLeft, L.MarginTop, L.MarginRight, L.MarginBottom};
    const qm::TPrintRect cell = grid.Cell(1, 2);
    qm::DeviceRectOf(kDpi, kDpi, qm::PlaceInCell(cell, {L.Width, L.Height, L.Gamma}, Side, Side, kDpi, kDpi));

    const int32_t box = static_cast<int32_t>(static_cast<uint32_t>(Side) * 7 % 4000);
    if (const auto preview = qm::PreviewPageOf(box, box, 2550, 3300, kDpi, kDpi)) {
        Require(preview->Width >= 1 && preview->Height >= 1 && preview->DpiX >= 1);
        qm::PixelsOf(preview->Width - L.MarginRight * preview->DpiX, 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > qm::fuzz::kMaxInputSize)
        return 0;
    // An exactly sized copy, so that a read past the input is caught even when the fuzzer's buffer is larger.
    const std::vector<uint8_t> input(data, data + size);
    TIOPrintPreviewParams layout;
    const std::vector<uint8_t> before = Saved(layout);
    TCVMemStream stream(input.data(), static_cast<int32_t>(input.size()));
    try {
        layout.LoadFromStream(&stream);
    } catch (const EReadError&) {
        Require(size < TIOPrintPreviewParams::kRecordSize && Saved(layout) == before);
        return 0;
    }
    for (const double length :
         {layout.MarginTop, layout.MarginLeft, layout.MarginRight, layout.MarginBottom, layout.Width, layout.Height})
        Require(qm::IsPrintableLength(length));
    // The forms index buttons by Position and Size, and the layout below maps them without reducing them.
    Require(layout.Position <= ppBottomRight && layout.Size <= psSpecifiedSize && qm::IsPrintableGamma(layout.Gamma));
    // What was taken reads back the same.
    const std::vector<uint8_t> after = Saved(layout);
    TCVMemStream again(after.data(), static_cast<int32_t>(after.size()));
    TIOPrintPreviewParams back;
    back.LoadFromStream(&again);
    Require(Saved(back) == after);

    LayOut(layout, 1);
    LayOut(layout, 10000);
    return 0;
}
