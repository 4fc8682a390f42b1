// A 1-bit picture loaded from a file saves to the same bytes through every writer whatever its rows hold past
// their pixels: readers leave those bits zero and writers do not pass them on.
#include "tests/io/io_test_support.h"

#include "codecs/common/row_padding.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qm::test {
namespace {

using TSave = void (TCorvaneIO::*)(TStream*);

std::vector<uint8_t> Saved(TCorvaneIO& IO, TSave Save)
{
    TMemoryStream stream;
    (IO.*Save)(&stream);
    EXPECT_FALSE(IO.GetAborting());
    const auto* bytes = stream.GetMemory();
    return {bytes, bytes + stream.GetSize()};
}

TEST(BilevelSaves, EveryWriterGivesTheSameBytesWhateverThePadding)
{
    const struct
    {
        const char* Name;
        TSave Save;
    } writers[] = {{"BMP", &TCorvaneIO::SaveToStreamBMP},   {"PNG", &TCorvaneIO::SaveToStreamPNG},
                   {"TIFF", &TCorvaneIO::SaveToStreamTIFF}, {"Targa", &TCorvaneIO::SaveToStreamTGA},
                   {"PCX", &TCorvaneIO::SaveToStreamPCX},   {"DCX", &TCorvaneIO::SaveToStreamDCX},
                   {"PNM", &TCorvaneIO::SaveToStreamPXM},   {"PSD", &TCorvaneIO::SaveToStreamPSD},
                   {"WBMP", &TCorvaneIO::SaveToStreamWBMP}, {"GIF", &TCorvaneIO::SaveToStreamGIF},
                   {"ICO", &TCorvaneIO::SaveToStreamICO}};
    // 333 and 19 pixels wide: the last byte of each row holds bits past the picture.
    for (const std::string file : {"tiff_codecs/dither-lzw.tif", "png/grey1.png"}) {
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->LoadFromFile(TestDataDir() + "/" + file);
        ASSERT_FALSE(io->GetAborting()) << file;
        TCVBitmap& picture = *io->GetCVBitmap();
        ASSERT_EQ(picture.GetPixelFormat(), cv1g) << file;
        for (const auto& w : writers) {
            SCOPED_TRACE(file + " through " + w.Name);
            const std::vector<uint8_t> clean = Saved(*io, w.Save);
            // Every bit past the last pixel set; cleared again for the next writer.
            const int32_t width = picture.GetWidth();
            for (int32_t y = 0; y < picture.GetHeight(); ++y) {
                uint8_t* row = picture.GetScanLine(y);
                const int32_t last = width / 8;
                row[last] = static_cast<uint8_t>(row[last] | (0xFF >> (width % 8)));
                for (int64_t i = last + 1; i < picture.GetRowLen(); ++i)
                    row[i] = 0xFF;
            }
            EXPECT_EQ(Saved(*io, w.Save), clean);
            qm::ClearRowPadding(picture);
        }
    }
}

} // namespace
} // namespace qm::test
