// The JPEG marker walkers: where IPTC and EXIF blocks go in, what stops a copy, the quality estimate and the
// stream length.
#include "codecs/jpeg/jpeg_markers.h"

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/metadata/iptc.h"
#include "platform/base/streams.h"
#include "support/byte_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using qm::test::Concat;
using qm::test::JpegToolsFixture;
using qm::test::Segment;
using qm::test::TBytes;
using qm::test::Text;

// The bytes of one marker segment starting at P.
size_t SegmentEnd(const TBytes& Jpeg, size_t P)
{
    // The two length bytes are big-endian and count themselves but not the FF and code before
    // them. A JFIF APP0 at 2 with length 16 therefore ends at 2 + 2 + 16 = 20.
    return P + 2 + ((Jpeg[P + 2] << 8) | Jpeg[P + 3]);
}

// Half-open: From is included and To is not, so adjoining slices share a bound and join without a
// gap or a repeat.
TBytes Slice(const TBytes& B, size_t From, size_t To)
{
    return TBytes(B.begin() + static_cast<std::ptrdiff_t>(From), B.begin() + static_cast<std::ptrdiff_t>(To));
}

// What one injection left behind: its return value, the bytes written even when it failed, and the
// progress it reported.
struct TInjected
{
    bool Result = false;
    TBytes Out;
    std::vector<int32_t> Percents;
    bool Aborted = false;
};

TInjected InjectIptc(const TBytes& In, const TCVIPTCInfoList& Iptc)
{
    TCVMemStream in(In.data(), static_cast<int32_t>(In.size()));
    TMemoryStream out;
    TInjected r;
    // Nothing in this helper sets the flag, so Aborted would be true just where the injector
    // itself raised it.
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    // The listener writes into r by reference, which holds because the injection finishes before r
    // is returned.
    progress.OnProgress = [&r](TObject*, int32_t Percent) { r.Percents.push_back(Percent); };
    r.Result = CVJpegInjectIPTC(&in, &out, Iptc, progress);
    r.Out.assign(out.GetMemory(), out.GetMemory() + out.GetSize());
    r.Aborted = aborting;
    return r;
}

// No listener or abort flag is attached here, so Percents stays empty and Aborted stays false in
// the result.
TInjected InjectExif(const TBytes& In, const TIOParamsVals& Params)
{
    TCVMemStream in(In.data(), static_cast<int32_t>(In.size()));
    TMemoryStream out;
    TInjected r;
    TProgressRec progress;
    r.Result = CVJpegInjectEXIF(&in, &out, Params, progress);
    r.Out.assign(out.GetMemory(), out.GetMemory() + out.GetSize());
    return r;
}

// The expected segment comes from the list's own serialiser, so comparisons with it check where
// the block goes and how it is framed, not the encoding of the IPTC fields themselves.
TBytes IptcSegment(const TCVIPTCInfoList& Iptc)
{
    TBytes block;
    Iptc.SaveToStandardBuffer(block, true);
    return Segment(0xED, block);
}

TCVIPTCInfoList Caption(const std::string& S)
{
    // Record 2, dataset 120 is the IPTC caption field.
    TCVIPTCInfoList iptc;
    iptc.AddStringItem(2, 120, S);
    return iptc;
}

// c422-75x45.jpg: SOI, then its JFIF APP0 and no other APPn marker.
constexpr size_t kJfifEnd = 20;

TEST(JpegInjectIPTC, GoesRightAfterAnOnlyApp0)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    ASSERT_EQ(SegmentEnd(jpeg, 2), kJfifEnd);
    const TCVIPTCInfoList iptc = Caption("a caption");
    const TInjected r = InjectIptc(jpeg, iptc);
    EXPECT_TRUE(r.Result);
    EXPECT_EQ(r.Out, Concat({Slice(jpeg, 0, kJfifEnd), IptcSegment(iptc), Slice(jpeg, kJfifEnd, jpeg.size())}));
    ASSERT_FALSE(r.Percents.empty());
    // Sorted and without equal neighbours means strictly rising, so a listener hears each
    // percentage at most once and 100 last.
    EXPECT_TRUE(std::is_sorted(r.Percents.begin(), r.Percents.end()));
    EXPECT_EQ(r.Percents.back(), 100);
    EXPECT_EQ(std::adjacent_find(r.Percents.begin(), r.Percents.end()), r.Percents.end()) << "a value repeated";
}

TEST(JpegInjectIPTC, ReplacesAnApp13AndFollowsARunOfAppMarkers)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    const TBytes head = Slice(jpeg, 0, kJfifEnd);
    const TBytes rest = Slice(jpeg, kJfifEnd, jpeg.size());
    const TBytes app1 = Segment(0xE1, Text("Exif\0\0 not much"));
    const TBytes app13 = Segment(0xED, Text("Photoshop 3.0"));
    const TBytes com = Segment(0xFE, Text("note"));
    const TCVIPTCInfoList iptc = Caption("new");
    const TBytes block = IptcSegment(iptc);
    struct TCase
    {
        const char* Name;
        TBytes In;
        TBytes Out;
    };
    // Each row pairs an input with the exact output. In the second, the old APP13 lies beyond the
    // comment: the new block still goes at the end of the first APP run, and the old one is
    // dropped when the copy reaches it.
    const TCase cases[] = {
        {"old APP13 replaced in place", Concat({head, app1, app13, rest}), Concat({head, app1, block, rest})},
        {"after the APP run, before a comment", Concat({head, app1, com, app13, rest}),
         Concat({head, app1, block, com, rest})},
        {"fill bytes before a marker are kept", Concat({head, {0xFF, 0xFF}, app1, rest}),
         Concat({head, {0xFF, 0xFF}, app1, block, rest})},
        {"data after the end of the picture copied", Concat({head, rest, Text("trailer")}),
         Concat({head, block, rest, Text("trailer")})},
    };
    for (const TCase& c : cases) {
        const TInjected r = InjectIptc(c.In, iptc);
        EXPECT_TRUE(r.Result) << c.Name;
        EXPECT_EQ(r.Out, c.Out) << c.Name;
    }
}

TEST(JpegInjectIPTC, FailsOnStreamsItCannotPlaceABlockIn)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    // SOI followed directly by what came after APP0, leaving no APPn marker to place a block
    // behind.
    const TBytes withoutApp = Concat({Slice(jpeg, 0, 2), Slice(jpeg, kJfifEnd, jpeg.size())});
    // The reserved code 05 comes straight after APP0. The block is already written by the time the
    // walk meets it, so the failed output holds the header and the block but nothing after them.
    const TBytes reserved = Concat({Slice(jpeg, 0, kJfifEnd), {0xFF, 0x05}, Slice(jpeg, kJfifEnd, jpeg.size())});
    const TCVIPTCInfoList iptc = Caption("x");
    const TInjected noApp = InjectIptc(withoutApp, iptc);
    EXPECT_FALSE(noApp.Result);
    EXPECT_EQ(noApp.Out, withoutApp) << "copied whole, without a block";
    const TInjected malformed = InjectIptc(reserved, iptc);
    EXPECT_FALSE(malformed.Result);
    EXPECT_EQ(malformed.Out, Concat({Slice(jpeg, 0, kJfifEnd), IptcSegment(iptc)})) << "the copy stops there";
    EXPECT_FALSE(InjectIptc(Text("not a JPEG at all"), iptc).Result);
}

// Segments with no data (length 2) are copied like any other; the injectors never touch a data pointer for them.
TEST(JpegInjectIPTC, EmptySegmentsAreCopied)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    const TBytes head = Slice(jpeg, 0, kJfifEnd);
    const TBytes rest = Slice(jpeg, kJfifEnd, jpeg.size());
    const TCVIPTCInfoList iptc = Caption("x");
    // A length of 2 counts just the length bytes, so the next marker follows at once. The block
    // must still land after this segment, as it belongs to the APP run.
    const TBytes emptyApp1 = {0xFF, 0xE1, 0x00, 0x02};
    const TInjected afterEmpty = InjectIptc(Concat({head, emptyApp1, rest}), iptc);
    EXPECT_TRUE(afterEmpty.Result);
    EXPECT_EQ(afterEmpty.Out, Concat({head, emptyApp1, IptcSegment(iptc), rest}));

    // A start, an empty comment and the end: no APPn marker to follow, so the file is copied whole.
    const TBytes bare = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x02, 0xFF, 0xD9};
    const TInjected r = InjectIptc(bare, iptc);
    EXPECT_FALSE(r.Result);
    EXPECT_EQ(r.Out, bare);
    TIOParamsVals params(nullptr);
    const TInjected exif = InjectExif(bare, params);
    // Only the leading FF D8 is checked, and the return value is left open. The size test comes
    // first so that a short output fails the expectation instead of being indexed.
    EXPECT_EQ(exif.Out.size() >= 2 && exif.Out[0] == 0xFF && exif.Out[1] == 0xD8, true);
}

TEST(JpegInjectIPTC, RefusesABlockNoMarkerCanHold)
{
    // Three captions of 30000 bytes make over 90000, while a marker's 16-bit length allows 65533
    // bytes of data. Each caption alone would fit, so it is the total that is refused, and before
    // any output is written.
    TCVIPTCInfoList big;
    for (int i = 0; i < 3; ++i)
        big.AddStringItem(2, 120, std::string(30000, 'x'));
    const TInjected r = InjectIptc(JpegToolsFixture("c422-75x45.jpg"), big);
    EXPECT_FALSE(r.Result);
    EXPECT_TRUE(r.Out.empty());
}

TEST(JpegInjectIPTC, AnEmptyListRemovesTheOldBlock)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    const TBytes head = Slice(jpeg, 0, kJfifEnd);
    const TBytes rest = Slice(jpeg, kJfifEnd, jpeg.size());
    const TInjected r = InjectIptc(Concat({head, Segment(0xED, Text("old")), rest}), TCVIPTCInfoList());
    EXPECT_TRUE(r.Result);
    // With nothing to insert, dropping the old segment gives back the fixture byte for byte, and
    // that counts as success.
    EXPECT_EQ(r.Out, jpeg);
}

TEST(JpegInjectEXIF, ReplacesTheExifBlockAndKeepsOtherApp1Markers)
{
    const TBytes jpeg = JpegToolsFixture("c422-75x45.jpg");
    const TBytes head = Slice(jpeg, 0, kJfifEnd);
    const TBytes rest = Slice(jpeg, kJfifEnd, jpeg.size());
    TIOParamsVals params(nullptr);
    params.EXIF_HasEXIF = true;
    params.EXIF_Make = "Maker";
    // A block the list held before is not what goes in: the block is made from the fields.
    const TBytes stale = Text(std::string("Exif\0\0stale", 11));
    params.JPEG_MarkerList.AddMarker(0xE1, stale.data(), static_cast<uint16_t>(stale.size()));
    TBytes exif;
    CVJpegExifPayload(params, exif);
    // Six bytes of "Exif\0\0" and the eight-byte TIFF header make 14, so a longer payload has at
    // least some directory data behind them.
    ASSERT_GT(exif.size(), 14u);
    // "II*\0" marks a little-endian TIFF block. The explicit length of 10 is needed because the
    // literal contains zero bytes, at which a plain C string would end.
    EXPECT_EQ(Slice(exif, 0, 10), Text(std::string("Exif\0\0II*\0", 10)));
    const std::string text(exif.begin(), exif.end());
    EXPECT_NE(text.find("Maker"), std::string::npos);
    const TBytes block = Segment(0xE1, exif);
    // An APP1 that is not EXIF: the two kinds share the marker code and differ in the identifier
    // at the start of their data, so the injector has to look there before dropping one.
    const TBytes xmp = Segment(0xE1, Text(std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33)));
    const TBytes old = Segment(0xE1, Text(std::string("Exif\0\0old", 9)));

    const TInjected afterApp0 = InjectExif(Concat({head, old, xmp, rest}), params);
    EXPECT_TRUE(afterApp0.Result);
    // The new block follows APP0 directly, the old EXIF segment is gone, and the XMP segment keeps
    // its place before the rest.
    EXPECT_EQ(afterApp0.Out, Concat({head, block, xmp, rest}));

    // Without APP0 the APP1 markers serve as the anchor, and the new block comes after the XMP
    // segment.
    const TBytes noApp0 = Concat({Slice(jpeg, 0, 2), xmp, old, rest});
    const TInjected afterXmp = InjectExif(noApp0, params);
    EXPECT_TRUE(afterXmp.Result);
    EXPECT_EQ(afterXmp.Out, Concat({Slice(jpeg, 0, 2), xmp, block, rest}));

    // An APP13 alone is no anchor for EXIF, unlike for IPTC, where other APPn markers will do.
    const TInjected none = InjectExif(Concat({Slice(jpeg, 0, 2), Segment(0xED, Text("iptc")), rest}), params);
    EXPECT_FALSE(none.Result) << "neither APP0 nor APP1";
}

TEST(JpegQuality, EstimatesTheLibrarysQualitySettingFromTheFirstTable)
{
    for (int quality : {50, 75, 90, 95}) {
        // Builds the fixture's name, for example "q75.jpg" from 75.
        const TBytes jpeg = JpegToolsFixture(std::to_string(quality).insert(0, 1, 'q').append(".jpg"));
        TCVMemStream stream(jpeg.data(), static_cast<int32_t>(jpeg.size()));
        std::vector<int32_t> qualities;
        // The library writes each table in a DQT segment of its own: only the first is looked at.
        ASSERT_EQ(CVGetJpegQuality(&stream, qualities), 1) << quality;
        EXPECT_EQ(qualities[0], quality);
    }
}

TEST(JpegQuality, ReadsEveryTableOfTheFirstSegment)
{
    // Each table starts with a byte whose high half gives the precision (0 for 8 bits, 1 for 16)
    // and whose low half gives the table number. The segment holds 65 + 129 + 65 = 259 bytes, so a
    // wrong step over the 16-bit table would misread the third.
    TBytes dqt = {0x00}; // 8-bit table 0: all ones
    dqt.insert(dqt.end(), 64, 1);
    dqt.push_back(0x11); // 16-bit table 1: the standard chrominance table, quality 50
    for (uint16_t v : kJpegStdChrominanceQuant) {
        // 16-bit steps are stored high byte first.
        dqt.push_back(static_cast<uint8_t>(v >> 8));
        dqt.push_back(static_cast<uint8_t>(v));
    }
    dqt.push_back(0x02); // table 2: read and ignored
    dqt.insert(dqt.end(), 64, 9);
    // The comment segment in front makes the search step over another marker before it finds the
    // tables.
    const TBytes jpeg = Concat({{0xFF, 0xD8}, Segment(0xFE, Text("c")), Segment(0xDB, dqt), {0xFF, 0xD9}});
    TCVMemStream stream(jpeg.data(), static_cast<int32_t>(jpeg.size()));
    std::vector<int32_t> qualities;
    ASSERT_EQ(CVGetJpegQuality(&stream, qualities), 2);
    // All ones is the finest quantisation, quality 100, and the unscaled standard table is quality
    // 50. Table 2 adds no entry, hence two results from three tables.
    EXPECT_EQ(qualities, (std::vector<int32_t>{100, 50}));

    const TBytes noTables = Concat({{0xFF, 0xD8}, Segment(0xE0, Text("JFIF")), {0xFF, 0xD9}});
    TCVMemStream empty(noTables.data(), static_cast<int32_t>(noTables.size()));
    EXPECT_EQ(CVGetJpegQuality(&empty, qualities), 0);
}

TEST(JpegLength, StopsAfterTheEndOfImageAndRestoresThePosition)
{
    const TBytes jpeg = JpegToolsFixture("markers-75x45.jpg");
    struct TCase
    {
        const char* Name;
        TBytes Data;
        int64_t Length;
    };
    // Drops the closing FF D9, so each case can supply its own ending or none.
    const TBytes cut = Slice(jpeg, 0, jpeg.size() - 2);
    // The first case has a second FF D9 in the trailing data, which must not extend the length. In
    // the second, three bytes replace the two cut off, giving the size plus 1.
    const TCase cases[] = {
        {"followed by other data", Concat({jpeg, Text("more data \xFF\xD9")}), static_cast<int64_t>(jpeg.size())},
        {"fill bytes before the end marker", Concat({cut, {0xFF, 0xFF, 0xD9}, Text("x")}),
         static_cast<int64_t>(jpeg.size() + 1)},
        {"no end marker: the whole stream", cut, static_cast<int64_t>(cut.size())},
    };
    for (const TCase& c : cases) {
        // Two leading bytes put the picture at position 2, which shows that the length is counted
        // from the current position and not from the start of the stream.
        TBytes data = Concat({Text("ab"), c.Data});
        TCVMemStream stream(data.data(), static_cast<int32_t>(data.size()));
        stream.SetPosition(2);
        EXPECT_EQ(CVGetJpegLength(&stream), c.Length) << c.Name;
        // The walk has to read ahead to find the end, so the position is checked even where no end
        // marker exists.
        EXPECT_EQ(stream.GetPosition(), 2) << c.Name;
    }
}

} // namespace
