// The front ends of the small formats: portable pixmaps (48 bits kept in a file save, converted in a stream
// save), wireless bitmaps (never detected, loaded by name or code), headerless pixels (into the picture the
// caller prepared, in the layout of the parameters) and the metafile signatures detection runs.
#include "tests/io/io_test_support.h"

#include "io/component/corvane_io.h"
#include "io/formats/format_detection.h"
#include "platform/base/streams.h"
#include "support/stream_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

std::string Head(const std::vector<uint8_t>& Bytes, size_t Count)
{
    return std::string(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(std::min(Count, Bytes.size())));
}

TEST(SmallFormatsFrontEnd, A48BitPictureKeepsItsDepthInAFileSaveAndNotInAStreamSave)
{
    TTempFolder folder;
    TCVBitmap deep(3, 2, cv48RGB);
    deep.Fill(0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&deep);
    io->SaveToFilePXM(folder.File("deep.ppm"));
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(Head(TTempFolder::Read(folder.File("deep.ppm")), 12), "P6 3 2 65535");
    EXPECT_EQ(deep.GetPixelFormat(), cv48RGB);
    EXPECT_EQ(io->Params().FileType, ioPXM);

    TMemoryStream stream;
    io->SaveToStreamPXM(&stream);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_EQ(Head(StreamBytes(stream), 10), "P6 3 2 255");
    EXPECT_EQ(deep.GetPixelFormat(), cv24RGB) << "a stream save converts the picture in place";
    io->SetAttachedCVBitmap(nullptr);

    // Loaded by content and by name, with the file's type.
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    stream.SetPosition(0);
    reader->LoadFromStream(&stream);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioPXM);
    reader->LoadFromFilePXM(folder.File("deep.ppm"));
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->GetCVBitmap()->GetWidth(), 3);
    EXPECT_EQ(reader->Params().BitsPerSample, 16);
}

TEST(SmallFormatsFrontEnd, AWirelessBitmapLoadsByNameOrCodeAndIsNeverDetected)
{
    TCVBitmap picture(20, 4, cv1g);
    picture.Fill(0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    TMemoryStream stream;
    io->SaveToStreamWBMP(&stream);
    ASSERT_FALSE(io->GetAborting());
    io->SetAttachedCVBitmap(nullptr);

    stream.SetPosition(0);
    EXPECT_EQ(FindStreamFormat(&stream), ioUnknown);
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->LoadFromStream(&stream);
    EXPECT_TRUE(reader->GetAborting());
    reader->LoadFromStreamWBMP(&stream);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioWBMP);
    EXPECT_EQ(reader->GetCVBitmap()->GetWidth(), 20);
    stream.SetPosition(0);
    reader->LoadFromStreamFormat(&stream, ioWBMP);
    EXPECT_FALSE(reader->GetAborting());
}

TEST(SmallFormatsFrontEnd, HeaderlessPixelsLoadIntoThePreparedPictureInTheParametersLayout)
{
    TTempFolder folder;
    TCVBitmap source(2, 2, cv24RGB);
    source.Fill(0);
    source.SetPixels_cv24RGB(0, 0, TRGB{3, 2, 1}); // blue, green, red
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&source);
    io->Params().BMPRAW_RowAlign = 32;
    TMemoryStream stream;
    io->SaveToStreamBMPRAW(&stream);
    ASSERT_FALSE(io->GetAborting());
    const std::vector<uint8_t> bytes = StreamBytes(stream);
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(bytes[0], 1) << "red first";
    io->SaveToFileBMPRAW(folder.File("pixels.raw"));
    ASSERT_FALSE(io->GetAborting());
    // Saved by code it has no route: the caller learns that nothing was written.
    TMemoryStream other;
    io->SaveToStream(&other, ioBMPRAW);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(other.GetSize(), 0);
    io->SetAttachedCVBitmap(nullptr);

    TCVBitmap target(2, 2, cv24RGB);
    target.Fill(0);
    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->SetAttachedCVBitmap(&target);
    reader->Params().BMPRAW_RowAlign = 32;
    stream.SetPosition(0);
    reader->LoadFromStreamBMPRAW(&stream);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().FileType, ioBMPRAW);
    EXPECT_EQ(target.GetPixels_cv24RGB(0, 0).r, 1);
    EXPECT_EQ(target.GetPixels_cv24RGB(0, 0).b, 3);
    target.Fill(0);
    reader->LoadFromFileFormat(folder.File("pixels.raw"), ioBMPRAW);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(target.GetPixels_cv24RGB(0, 0).r, 1);
    reader->SetAttachedCVBitmap(nullptr);

    // An empty picture is a failed load.
    auto empty = MakeComponent<TCorvaneIO>(nullptr);
    stream.SetPosition(0);
    empty->LoadFromStreamBMPRAW(&stream);
    EXPECT_TRUE(empty->GetAborting());
}

TEST(SmallFormatsFrontEnd, DetectionFindsMetafilesByTheirSignatures)
{
    std::vector<uint8_t> emf(120, 0);
    emf[0] = 1;
    emf[40] = ' ';
    emf[41] = 'E';
    emf[42] = 'M';
    emf[43] = 'F';
    std::vector<uint8_t> wmf(80, 0);
    wmf[0] = 1; // type word 1, header of 9 words
    wmf[2] = 9;
    for (const auto& [bytes, code] : {std::pair{emf, ioEMF}, std::pair{wmf, ioWMF}}) {
        TMemoryStream stream;
        stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        stream.SetPosition(0);
        EXPECT_EQ(FindStreamFormat(&stream), code);
        EXPECT_EQ(stream.GetPosition(), 0);
        // A metafile is imported from a file only: a stream of one is a failed load.
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->LoadFromStream(&stream);
        EXPECT_TRUE(io->GetAborting());
    }
}

} // namespace
} // namespace qm::test
