// A picture rendered through the strip-wise print path onto a print job's page, written into a PDF file.
#include "core/bitmap/bitmap.h"
#include "platform/ui/printing/print_document.h"
#include "render/device_render.h"
#include "render/print_trace.h"
#include "render/render_test_util.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using qm::test::MakeRGB;
using qm::test::PrintTrace;

TEST(RenderToCanvas, PrintsThroughThePrinterIntoAPdfFile)
{
    PrintTrace trace;
    const auto file = trace.Folder().Path() / "picture.pdf";
    qm::TPrintDocument job;
    job.SetOutputFileName(file.string());
    job.SetResolution(72);
    // The drawing below needs the page's canvas, so the test stops here if the job does not start.
    ASSERT_TRUE(job.BeginDoc());
    auto picture = MakeRGB(40, 30, [](int32_t, int32_t) { return TRGB{0, 0, 200}; });
    // A row of 80 pixels at 24 bits is 240 bytes, already a multiple of 32 bits, so the limit is 4
    // * 240 * 16 = 15360 bytes. With it the trace below reports strips of 16 rows, so the 60 rows
    // need several strips.
    picture->SetMinFileSize(4 * CVBitmapRowLen(80, 24, 32) * 16);
    picture->RenderToCanvas(*job.GetCanvas(), 20, 10, 80, 60, rfBilinear, 1);
    // The picture covers x 20 to 99 and y 10 to 69, so these are its first and last pixels and
    // (100, 70) is still paper. TRGB lists blue first, while a colour number has red in its lowest
    // byte: 200 is 0xC8.
    EXPECT_EQ(job.GetCanvas()->GetPixel(20, 10), 0x0000C8);
    EXPECT_EQ(job.GetCanvas()->GetPixel(99, 69), 0x0000C8);
    EXPECT_EQ(job.GetCanvas()->GetPixel(100, 70), 0xFFFFFF);
    ASSERT_TRUE(job.EndDoc());

    std::ifstream in(file, std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(pdf.compare(0, 5, "%PDF-"), 0);
    const std::vector<std::string> lines = trace.Lines(false);
    EXPECT_EQ(lines[1], "TCVBitmap.RenderToCanvas: stripHeight=16");
    EXPECT_EQ(lines.back(), "TCVBitmap.RenderToCanvas: end");
}

} // namespace
