// JPEG metadata without re-encoding: the marker list a JPEG save writes, injection into files, the lossless
// transform front ends and the quality of a file.
#include "io/files/jpeg_metadata.h"

#include "codecs/jpeg/jpeg_markers.h"
#include "codecs/jpeg/xmp_markers.h"
#include "core/base/streams.h"
#include "core/metadata/exif.h"
#include "io/component/corvane_io.h"
#include "platform/base/component.h"
#include "platform/base/exceptions.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string& kData = qm::test::kJpegToolsData;

using qm::test::Concat;
using qm::test::ReadFileBytes;
using qm::test::TBytes;
using qm::test::Text;
using qm::test::WriteFileBytes;

// Copies the marker's bytes out by pointer and length, so two payloads can be compared as whole
// vectors, including their size.
TBytes Payload(const TCVMarkerList& Markers, int32_t I)
{
    const uint8_t* data = Markers.GetMarkerData(I);
    return TBytes(data, data + Markers.GetMarkerLength(I));
}

// The length goes in as 16 bits, the width of a JPEG segment's length field. A payload of 65536
// bytes or more would lose its upper bits in the cast, so fixtures must stay below that.
void AddMarker(TCVMarkerList& Markers, uint8_t Type, const TBytes& Payload)
{
    Markers.AddMarker(Type, Payload.data(), static_cast<uint16_t>(Payload.size()));
}

// An APP13 payload holding a resolution resource named Name (a length-prefixed text), with a record of
// RecordSize bytes.
TBytes ResolutionApp13(const TBytes& Name, uint8_t RecordSize)
{
    // The explicit length 14 keeps the zero that ends the signature. With the 4-byte tag, 2-byte
    // resource number and 4-byte size, the record starts at 24 + Name.size(). The text after the
    // record shows up any write that runs past its end, because the tests compare whole payloads.
    return Concat({Text(std::string("Photoshop 3.0\0", 14)),
                   Text("8BIM"),
                   {0x03, 0xED},
                   Name,
                   {0, 0, 0, RecordSize},
                   TBytes(RecordSize, 0xAA),
                   Text("8BIM tail")});
}

TEST(JpegSaveMarkers, ResolutionResourceGetsTheCurrentResolution)
{
    // Big-endian fields: 0x012C is 300 and 0x0048 is 72, each followed by a zero 16-bit fraction
    // and two 16-bit ones. Different values for X and Y make a swap of the two visible.
    const TBytes record300x72 = {0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x00, 0x48, 0, 0, 0, 1, 0, 1};
    struct TCase
    {
        const char* Name;
        TBytes ResourceName;
        uint8_t RecordSize;
        bool Rewritten;
    };
    // Names are a length byte plus text, filled to an even size: {0, 0} is the empty name with its
    // padding byte, while three letters need none. A 15-byte record is one short of the 16 bytes
    // to be written, so it has to stay as it is.
    const TCase cases[] = {
        {"empty name", {0, 0}, 16, true},
        {"named resource", {3, 'a', 'b', 'c'}, 16, true},
        {"record too small", {0, 0}, 15, false},
    };
    for (const TCase& c : cases) {
        TIOParamsVals params(nullptr);
        params.IPTC_Info.SetModified(false); // as a read leaves it
        params.SetDpiX(300);
        params.SetDpiY(72);
        const TBytes app13 = ResolutionApp13(c.ResourceName, c.RecordSize);
        // An unrelated APP1 comes first, so the APP13 has to be found by its type and not by its
        // position; the count of 2 below shows that neither marker was dropped or doubled.
        AddMarker(params.JPEG_MarkerList, 0xE1, Text("other"));
        AddMarker(params.JPEG_MarkerList, 0xED, app13);
        qm::PrepareJpegSaveMarkers(params);
        ASSERT_EQ(params.JPEG_MarkerList.GetCount(), 2) << c.Name;
        // Only the 16 record bytes may differ from the input. They begin at 14 + 6 + 2 + 4 = 26
        // for the empty name and at 28 for the named resource.
        TBytes expected = app13;
        if (c.Rewritten)
            std::copy(record300x72.begin(), record300x72.end(),
                      expected.begin() + static_cast<std::ptrdiff_t>(14 + 6 + c.ResourceName.size() + 4));
        EXPECT_EQ(Payload(params.JPEG_MarkerList, 1), expected) << c.Name;
    }
}

TEST(JpegSaveMarkers, ASaveThroughTheComponentWritesTheUpdatedResolution)
{
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    ASSERT_TRUE(io->GetCVBitmap()->Allocate(16, 8, cv24RGB));
    io->GetCVBitmap()->Fill(0x336699);
    TIOParamsVals& params = io->Params();
    // With IPTC marked as unchanged, the save keeps the APP13 given here and only updates the
    // resolution inside it.
    params.IPTC_Info.SetModified(false);
    AddMarker(params.JPEG_MarkerList, 0xED, ResolutionApp13({0, 0}, 16));
    params.SetDpiX(300);
    params.SetDpiY(300);
    TMemoryStream out;
    io->SaveToStream(&out, ioJPEG);
    ASSERT_FALSE(io->GetAborting());
    const TBytes written(out.GetMemory(), out.GetMemory() + out.GetSize());
    // The pattern starts with the resource's size field (0x10 is 16), which ties a match to the
    // resource rather than to another place that stores a resolution. The fixture fills its record
    // with 0xAA, so a match cannot come from the input bytes.
    const TBytes record = {0x00, 0x00, 0x00, 0x10, 0x01, 0x2C, 0, 0, 0, 1, 0, 1, 0x01, 0x2C, 0, 0, 0, 1, 0, 1};
    EXPECT_NE(std::search(written.begin(), written.end(), record.begin(), record.end()), written.end());
}

TEST(JpegSaveMarkers, ResolutionResourceCutShortIsLeftAlone)
{
    TIOParamsVals params(nullptr);
    params.SetDpiX(300);
    const TBytes full = ResolutionApp13({0, 0}, 16);
    // The record begins at byte 26, so only 4 of its 16 bytes remain while the size field still
    // promises 16. The update has to measure against the marker's real length.
    const TBytes cut(full.begin(), full.begin() + 30); // ends inside the record
    AddMarker(params.JPEG_MarkerList, 0xED, cut);
    qm::UpdateAPP138BimResolution(params);
    EXPECT_EQ(Payload(params.JPEG_MarkerList, 0), cut);
}

TEST(JpegSaveMarkers, IptcReplacesTheApp13OnlyWhenChanged)
{
    const TBytes app13 = ResolutionApp13({0, 0}, 16);
    TIOParamsVals params(nullptr);
    AddMarker(params.JPEG_MarkerList, 0xED, app13);
    // The item is added and the flag cleared afterwards, which is the state a file read leaves:
    // datasets present, nothing to write back.
    params.IPTC_Info.AddStringItem(2, 120, "read with the file");
    params.IPTC_Info.SetModified(false);
    qm::PrepareJpegSaveMarkers(params);
    ASSERT_EQ(params.JPEG_MarkerList.GetCount(), 1);
    EXPECT_EQ(Payload(params.JPEG_MarkerList, 0).size(), app13.size()) << "untouched IPTC keeps the marker";

    params.IPTC_Info.AddStringItem(2, 5, "changed");
    qm::PrepareJpegSaveMarkers(params);
    // The expected payload is made from the IPTC list alone. The whole APP13 is therefore
    // replaced, and the resolution resource it held is not carried over.
    TBytes block;
    params.IPTC_Info.SaveToStandardBuffer(block, true);
    ASSERT_EQ(params.JPEG_MarkerList.GetCount(), 1);
    EXPECT_EQ(Payload(params.JPEG_MarkerList, 0), block);

    // At this point the marker is the IPTC block written above, so emptying the list removes it.
    // The APP13 added next holds no IPTC and survives the same two calls: what the marker contains
    // decides, not its type.
    params.IPTC_Info.Clear();
    qm::PrepareJpegSaveMarkers(params);
    EXPECT_EQ(params.JPEG_MarkerList.GetCount(), 0) << "an emptied list removes the block";

    // An APP13 of other image resources only (a resolution) stays when the list is empty, changed or not.
    AddMarker(params.JPEG_MarkerList, 0xED, app13);
    params.IPTC_Info.Clear();
    qm::PrepareJpegSaveMarkers(params);
    EXPECT_EQ(params.JPEG_MarkerList.GetCount(), 1);

    TIOParamsVals fresh(nullptr);
    fresh.IPTC_Info.AddStringItem(2, 120, "new picture");
    // The flag is cleared so that the new marker cannot be explained by a change to the list.
    fresh.IPTC_Info.SetModified(false);
    qm::PrepareJpegSaveMarkers(fresh);
    ASSERT_EQ(fresh.JPEG_MarkerList.GetCount(), 1) << "datasets and no markers: added";
    EXPECT_EQ(fresh.JPEG_MarkerList.GetMarkerType(0), 0xED);
}

// EXIF and XMP both travel in APP1 (0xE1), so the type alone cannot tell them apart; Holds decides
// from the payload.
int32_t CountMarkers(const TCVMarkerList& Markers, bool (*Holds)(const uint8_t*, int32_t))
{
    int32_t n = 0;
    for (int32_t i = 0; i < Markers.GetCount(); ++i)
        n += Markers.GetMarkerType(i) == 0xE1 && Holds(Markers.GetMarkerData(i), Markers.GetMarkerLength(i));
    return n;
}

// Turns the pointer result of the XMP search into the yes or no that CountMarkers expects from its
// callback.
bool HoldsXmp(const uint8_t* Data, int32_t Length)
{
    return CVFindXMPFromJpegTag(Data, Length) != nullptr;
}

TEST(JpegSaveMarkers, ExifAndXmpBlocksAreReplacedNotAdded)
{
    TIOParamsVals params(nullptr);
    // The lengths 10 and 39 are given because both texts contain zero bytes, at which a plain
    // literal would end.
    const TBytes exif = Text(std::string("Exif\0\0II*\0", 10));
    AddMarker(params.JPEG_MarkerList, 0xE1, exif);
    AddMarker(params.JPEG_MarkerList, 0xE1, Text(std::string("http://ns.adobe.com/xap/1.0/\0old packet", 39)));
    params.EXIF_HasEXIF = true;
    params.EXIF_Model = "set by the user";
    params.XMP_Info = "<x:xmpmeta>new</x:xmpmeta>";
    // The second run meets the blocks made by the first. If blocks were appended instead of
    // replaced, the counts below would be above 1.
    qm::PrepareJpegSaveMarkers(params);
    qm::PrepareJpegSaveMarkers(params);
    EXPECT_EQ(CountMarkers(params.JPEG_MarkerList, &CheckEXIFFromStandardBuffer), 1);
    ASSERT_EQ(CountMarkers(params.JPEG_MarkerList, &HoldsXmp), 1);
    TBytes xmp;
    CVSaveXMPToJpegTag(&params, xmp);
    TBytes fields;
    CVJpegExifPayload(params, fields);
    bool found = false;
    // The order of the two blocks is left open: XMP is matched against its expected bytes at any
    // index, and EXIF is picked out by its content.
    for (int32_t i = 0; i < params.JPEG_MarkerList.GetCount(); ++i) {
        found |= Payload(params.JPEG_MarkerList, i) == xmp;
        if (CheckEXIFFromStandardBuffer(params.JPEG_MarkerList.GetMarkerData(i),
                                        params.JPEG_MarkerList.GetMarkerLength(i))) {
            EXPECT_EQ(Payload(params.JPEG_MarkerList, i), fields) << "the EXIF block is made from the fields";
        }
    }
    EXPECT_TRUE(found);
}

// Googletest builds a new fixture object for each test, so each one gets its own Folder and may
// reuse names such as a.jpg.
class JpegFiles : public testing::Test
{
protected:
    std::string Path(const std::string& Name) const { return Folder.Prefix() + Name; }
    qm::test::TScratchFolder Folder;
};

TEST_F(JpegFiles, InjectIptcRewritesTheFileAndFinishesOnce)
{
    const TBytes jpeg = ReadFileBytes(kData + "c422-75x45.jpg");
    const std::string name = Path("a.jpg");
    WriteFileBytes(name, jpeg);
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    int finishes = 0;
    io->OnFinishWork = [&finishes](TObject*) { ++finishes; };
    io->Params().IPTC_Info.AddStringItem(2, 120, "caption");

    // The stream form runs first to produce the bytes that the file form must then leave on disk.
    TCVMemStream in(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    TMemoryStream expected;
    ASSERT_TRUE(io->InjectJpegIPTCStream(&in, &expected));
    EXPECT_EQ(finishes, 0) << "the stream form raises no finish event";

    // Attached only after the stream call, so the percentages belong to the file form alone.
    std::vector<int32_t> percents;
    io->OnProgress = [&percents](TObject*, int32_t Percent) { percents.push_back(Percent); };
    EXPECT_TRUE(io->InjectJpegIPTC(name));
    EXPECT_EQ(ReadFileBytes(name), TBytes(expected.GetMemory(), expected.GetMemory() + expected.GetSize()));
    EXPECT_EQ(finishes, 1);
    ASSERT_GE(percents.size(), 2u) << "the copy's progress, then the finish step's";
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(percents.back(), 100);

    // A file without JPEG markers is reported by a false result and keeps its bytes, yet the
    // finish event is still raised, bringing the count to 2. A file that cannot be opened throws
    // instead.
    const TBytes notJpeg = Text("no markers in here");
    WriteFileBytes(name, notJpeg);
    EXPECT_FALSE(io->InjectJpegEXIF(name));
    EXPECT_EQ(ReadFileBytes(name), notJpeg);
    EXPECT_EQ(finishes, 2);

    EXPECT_THROW(io->InjectJpegIPTC(Path("missing.jpg")), EFOpenError);
}

TEST_F(JpegFiles, TransformInPlaceUsesTheFirstFreeNameForTheSavedCopy)
{
    const std::string name = Path("a.jpg");
    WriteFileBytes(name, ReadFileBytes(kData + "c420-100x60.jpg"));
    // With a.jpg0 taken, the next free name for the saved copy is a.jpg1. The checks below show
    // that the other file is untouched and that no a.jpg1 is left after success.
    WriteFileBytes(Path("a.jpg0"), Text("someone else's"));
    EXPECT_TRUE(JpegLosslessTransform2(name, jtRotate90, false, jcCopyNone, {}, false));
    EXPECT_EQ(ReadFileBytes(name), ReadFileBytes(kData + "c420-100x60.jpegtran-rot90.jpg"));
    EXPECT_EQ(ReadFileBytes(Path("a.jpg0")), Text("someone else's"));
    EXPECT_FALSE(std::filesystem::exists(Path("a.jpg1")));
}

TEST_F(JpegFiles, FailedTransformInPlaceRestoresTheFile)
{
    const std::string name = Path("b.jpg");
    const TBytes notJpeg = Text("not a JPEG");
    WriteFileBytes(name, notJpeg);
    // After a failure the original bytes are back under the original name and no saved copy
    // remains. A missing file gives false here, where the injection calls throw.
    EXPECT_FALSE(JpegLosslessTransform2(name, jtRotate180, false, jcCopyAll, {}, true));
    EXPECT_EQ(ReadFileBytes(name), notJpeg);
    EXPECT_FALSE(std::filesystem::exists(Path("b.jpg0")));
    EXPECT_FALSE(JpegLosslessTransform2(Path("missing.jpg"), jtRotate180, false, jcCopyAll, {}, false));
}

TEST_F(JpegFiles, FileTransformsReturnFalseForFilesTheyCannotOpen)
{
    EXPECT_FALSE(JpegLosslessTransform(Path("missing.jpg"), Path("out.jpg"), jtRotate90));
    EXPECT_FALSE(JpegLosslessTransform(kData + "c420-100x60.jpg", Path("no/such/folder/out.jpg"), jtRotate90));
    // This success also creates the out.jpg that serves as both input and output below.
    EXPECT_TRUE(JpegLosslessTransform(kData + "c420-100x60.jpg", Path("out.jpg"), jtRotate90));
    // The input as the output: refused, as the input is open denying writes, and the file keeps its bytes.
    const TBytes before = ReadFileBytes(Path("out.jpg"));
    EXPECT_FALSE(JpegLosslessTransform(Path("out.jpg"), Path("out.jpg"), jtRotate90));
    EXPECT_EQ(ReadFileBytes(Path("out.jpg")), before);
}

// The payloads of the EXIF APP1 segments of a JPEG.
std::vector<TBytes> ExifBlocks(const TBytes& Jpeg)
{
    std::vector<TBytes> blocks;
    // Starts after the two-byte start marker and stops at the scan header (0xDA), since the
    // compressed data behind it is not divided into segments with lengths.
    for (size_t p = 2; p + 4 <= Jpeg.size() && Jpeg[p] == 0xFF && Jpeg[p + 1] != 0xDA;) {
        // The stored length counts its own two bytes but not the marker. A length of 16 at p = 2
        // gives end = 20, with 14 payload bytes starting at p + 4 = 6.
        const size_t end = p + 2 + ((Jpeg[p + 2] << 8) | Jpeg[p + 3]);
        if (Jpeg[p + 1] == 0xE1 && CheckEXIFFromStandardBuffer(&Jpeg[p + 4], static_cast<int32_t>(end - p - 4)))
            blocks.emplace_back(Jpeg.begin() + static_cast<std::ptrdiff_t>(p + 4),
                                Jpeg.begin() + static_cast<std::ptrdiff_t>(end));
        p = end;
    }
    return blocks;
}

TEST(JpegTransformStream, UpdatingTheExifWritesOrientationOneAndTheNewThumbnail)
{
    const TBytes jpeg = ReadFileBytes(kData + "markers-75x45.jpg");
    const std::vector<TBytes> original = ExifBlocks(jpeg);
    ASSERT_EQ(original.size(), 1u);
    const qm::test::TScratchFolder folder;
    for (bool update : {false, true}) {
        TCVMemStream in(jpeg.data(), static_cast<int32_t>(jpeg.size()));
        TMemoryStream out;
        EXPECT_TRUE(JpegLosslessTransformStream(&in, &out, jtRotate90, false, jcCopyAll, {}, update));
        const TBytes result(out.GetMemory(), out.GetMemory() + out.GetSize());
        const std::vector<TBytes> blocks = ExifBlocks(result);
        ASSERT_EQ(blocks.size(), 1u) << update;
        // Re-injected, the block follows the output's own JFIF header at once; copied, it keeps its place
        // after the comment.
        const size_t afterJfif = 4 + ((result[4] << 8) | result[5]);
        // The first segment's length sits at bytes 4 and 5, so afterJfif is the offset of the next
        // marker: a length of 16 gives 20, and byte 21 then tells APP1 (0xE1) from a comment
        // (0xFE).
        ASSERT_LT(afterJfif + 10, result.size());
        EXPECT_EQ(result[afterJfif + 1], update ? 0xE1 : 0xFE) << update;
        if (!update) {
            EXPECT_EQ(blocks, original);
            continue;
        }
        const std::string file = folder.Prefix() + "turned.jpg";
        // The outside tools take a path, so the result has to be written to disk first.
        WriteFileBytes(file, result);
        const TBytes orientation =
            qm::test::CommandOutput("exiftool -n -s3 -Orientation '" + file + "'", "libimage-exiftool-perl");
        EXPECT_EQ(std::string(orientation.begin(), orientation.end()), "1\n");
        // The thumbnail is made again from the turned picture, 160 pixels wide.
        const TBytes thumbnail = qm::test::CommandOutput(
            "exiftool -b -ThumbnailImage '" + file + "' | djpeg -pnm | head -c 20", "exiftool, djpeg");
        // The decoded thumbnail's header reads P6, a line feed, then the width. The space after
        // 160 is part of the comparison, so a longer number starting with 160 would not pass.
        EXPECT_EQ(std::string(thumbnail.begin(), thumbnail.end()).substr(0, 7), "P6\n160 ");
    }
}

TEST(JpegQualityFrontEnd, MeanOfTheTablesOrZero)
{
    EXPECT_EQ(CVCalcJpegFileQuality(kData + "q90.jpg"), 90);
    // A stream with no tables yields 0 and no exception, whereas a file that cannot be opened
    // throws.
    TMemoryStream empty;
    EXPECT_EQ(CVCalcJpegStreamQuality(&empty), 0);
    EXPECT_THROW(CVCalcJpegFileQuality(kData + "missing.jpg"), EFOpenError);
}

} // namespace
