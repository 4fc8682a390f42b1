// The PCX and DCX front ends: PCX stream loads with either stream header (or none), PCX stream saves that frame
// their data, DCX saves that replace what a stream or file held, and insertions into an existing DCX file.
#include "tests/io/io_test_support.h"

#include "codecs/pcx/pcx.h"
#include "io/component/corvane_io.h"
#include "io/formats/stream_header.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

std::vector<uint8_t> PcxOf(TCVBitmap& Picture)
{
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    TMemoryStream stream;
    WritePcxStream(&stream, Picture, params, progress);
    std::vector<uint8_t> out(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

void Put(TMemoryStream& Stream, const std::vector<uint8_t>& Bytes)
{
    Stream.Write(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

TEST(PcxFrontEnd, StreamLoadsTakeEitherStreamHeader)
{
    TCVBitmap picture(5, 3, cv24RGB);
    picture.Fill(0);
    const std::vector<uint8_t> pcx = PcxOf(picture);
    const std::vector<uint8_t> trailer(9, 0xEE);

    TMemoryStream framed; // "PCX2", its length, the data, then bytes of someone else's
    qm::WriteStreamHeader(&framed, "PCX2", static_cast<int32_t>(pcx.size()));
    Put(framed, pcx);
    Put(framed, trailer);
    TMemoryStream negative; // a length below zero: the position must not go before the data
    qm::WriteStreamHeader(&negative, "PCX2", -256);
    Put(negative, pcx);
    TMemoryStream overlong; // a length past the stream's end: the data run to the end, and so does the load
    qm::WriteStreamHeader(&overlong, "PCX2", static_cast<int32_t>(pcx.size()) + 1000);
    Put(overlong, pcx);
    TMemoryStream older; // "PCX" and a zero, the data to the end
    Put(older, {'P', 'C', 'X', 0});
    Put(older, pcx);
    TMemoryStream bare;
    Put(bare, pcx);
    TMemoryStream wrong;
    Put(wrong, {'J', 'F', 'I', 'F', 0, 0, 0, 0, 0, 0, 0, 0});
    Put(wrong, pcx);

    const struct
    {
        const char* Name;
        TMemoryStream* Stream;
        bool Headers;
        bool Loads;
        int64_t EndsAt; // -1: not checked
    } cases[] = {
        {"PCX2", &framed, true, true, int64_t(qm::kStreamHeaderSize + pcx.size())},
        {"PCX2, negative length", &negative, true, false, int64_t(qm::kStreamHeaderSize)},
        {"PCX2, length past the end", &overlong, true, true, int64_t(qm::kStreamHeaderSize + pcx.size())},
        {"older header", &older, true, true, -1},
        {"no header, headers off", &bare, false, true, -1},
        {"another tag", &wrong, true, false, -1},
        {"no header, headers on", &bare, true, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetStreamHeaders(c.Headers);
        c.Stream->SetPosition(0);
        io->LoadFromStreamPCX(c.Stream);
        EXPECT_EQ(io->GetAborting(), !c.Loads);
        EXPECT_EQ(io->GetCVBitmap()->GetWidth(), c.Loads ? 5 : 0);
        if (c.EndsAt >= 0) {
            EXPECT_EQ(c.Stream->GetPosition(), c.EndsAt);
        }
    }
}

TEST(PcxFrontEnd, AStreamSaveWithHeadersReadsBack)
{
    TCVBitmap picture(4, 4, cv24RGB);
    picture.Fill(0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->SetStreamHeaders(true);
    TMemoryStream stream;
    io->SaveToStreamPCX(&stream);
    ASSERT_FALSE(io->GetAborting());
    stream.SetPosition(0);
    qm::TCVStreamHeader header;
    ASSERT_TRUE(qm::ReadStreamHeader(&stream, header));
    EXPECT_TRUE(header.TagIs("PCX2"));
    EXPECT_EQ(header.DataLength(), stream.GetSize() - qm::kStreamHeaderSize);
    auto back = MakeComponent<TCorvaneIO>(nullptr);
    back->SetStreamHeaders(true);
    stream.SetPosition(0);
    back->LoadFromStream(&stream);
    EXPECT_FALSE(back->GetAborting());
    EXPECT_EQ(back->Params().FileType, ioPCX);
    EXPECT_EQ(back->GetCVBitmap()->GetWidth(), 4);
}

TEST(DcxFrontEnd, SavesReplaceAndInsertionsAddPages)
{
    TTempFolder folder;
    TCVBitmap picture(6, 2, cv24RGB);
    picture.Fill(0);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&picture);
    io->Params().SetImageIndex(3); // a save makes a one-page DCX whatever the index says

    TMemoryStream stream;
    Put(stream, std::vector<uint8_t>(500, 1));
    io->SaveToStreamDCX(&stream);
    ASSERT_FALSE(io->GetAborting());
    EXPECT_TRUE(CVDCXTryStream(&stream));
    EXPECT_EQ(CVDCXCountStream(&stream), 1);

    const std::string file = folder.File("pages.dcx");
    io->SaveToFileDCX(file);
    ASSERT_FALSE(io->GetAborting());
    io->Params().FileName = "other";
    io->Params().FileType = ioBMP;
    io->Params().SetImageIndex(1);
    io->InsertToFileDCX(file);
    EXPECT_FALSE(io->GetAborting());
    EXPECT_EQ(io->Params().FileName, "other");
    EXPECT_EQ(io->Params().FileType, ioBMP);
    const std::vector<uint8_t> twoPages = TTempFolder::Read(file);

    io->Params().SetImageIndex(5); // past the page count: nothing changes
    io->InsertToFileDCX(file);
    EXPECT_TRUE(io->GetAborting());
    EXPECT_EQ(TTempFolder::Read(file), twoPages);

    auto reader = MakeComponent<TCorvaneIO>(nullptr);
    reader->Params().SetImageIndex(9);
    reader->LoadFromFileDCX(file);
    EXPECT_FALSE(reader->GetAborting());
    EXPECT_EQ(reader->Params().DCX_ImageIndex, 1);
    EXPECT_EQ(reader->Params().FileType, ioDCX);
    EXPECT_EQ(reader->GetCVBitmap()->GetWidth(), 6);
}

} // namespace
} // namespace qm::test
