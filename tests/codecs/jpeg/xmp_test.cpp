// XMP packets in APP1 payloads: what counts as a packet, where it starts, and the payload made from the
// parameters' XMP text, byte for byte both ways.
#include "core/metadata_test_util.h"

#include "codecs/jpeg/xmp_markers.h"
#include "codecs/params/io_params.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::test {
namespace {

// Checks the finder, the loader and the writer of XMP payloads against payloads built here from
// the library's own signature constant. The finder yields a pointer into the payload, the loader
// copies from there to the end into XMP_Info, and the writer builds the same layout from XMP_Info.
// The last test joins writer and loader in a round trip.
const TBytes kSignature = BytesOf(std::string(CVXMPNamespaceSignature));

TBytes Payload(const std::string& packet)
{
    // The packet starts at offset 28 + 1 = 29, the offset the cases below expect for the full
    // signature.
    return Concat({kSignature, {0}, BytesOf(packet)});
}

} // namespace

TEST(CVFindXMPFromJpegTag, FindsThePacketOnlyInPayloadsThatHoldOne)
{
    ASSERT_EQ(kSignature.size(), 28u);
    struct Case
    {
        const char* name;
        TBytes bytes;
        int64_t packetOffset; // -1: no packet
    };
    // The offset follows the first zero byte, not a fixed header length: 24 signature bytes and a
    // zero put the packet at 25, and the payload's 31 bytes still pass the length check.
    const Case cases[] = {
        {"signature, zero, one byte", Payload("x"), 29},
        {"signature and zero: 29 bytes are too few", Payload(""), -1},
        {"only the first 24 characters are compared",
         Concat({TBytes(kSignature.begin(), kSignature.begin() + 24), BytesOf("2.0/"), {0}, BytesOf("p")}), 29},
        {"the packet starts after the first zero byte",
         Concat({TBytes(kSignature.begin(), kSignature.begin() + 24), {0}, BytesOf("abcdef")}), 25},
        {"other signature", Concat({BytesOf("http://ns.example.com/xap/1.0/"), {0}, BytesOf("p")}), -1},
        {"no zero byte inside the payload", Concat({kSignature, BytesOf("abc")}), -1},
    };
    for (const Case& c : cases) {
        // Each payload is its own exactly sized block, so a look past its end would be caught.
        const TBytes payload = c.bytes;
        const uint8_t* found = CVFindXMPFromJpegTag(payload.data(), static_cast<int32_t>(payload.size()));
        if (c.packetOffset < 0)
            EXPECT_EQ(found, nullptr) << c.name;
        else
            EXPECT_EQ(found, payload.data() + c.packetOffset) << c.name;
    }
    EXPECT_EQ(CVFindXMPFromJpegTag(nullptr, 40), nullptr);
}

TEST(CVLoadXMPFromJpegTag, StoresThePacketByteForByteToThePayloadsEnd)
{
    TIOParamsVals params(nullptr);
    params.XMP_Info = "kept";
    // The explicit length 6 keeps both zero bytes. At 46 bytes the payload is long enough, so the
    // signature is what rejects it.
    const TBytes notXmp = BytesOf(std::string("Exif\0\0", 6) + std::string(40, 'e'));
    EXPECT_FALSE(CVLoadXMPFromJpegTag(notXmp.data(), static_cast<int32_t>(notXmp.size()), &params));
    EXPECT_EQ(params.XMP_Info, "kept");

    // The zero inside the packet must not end the text, and the bytes above 0x7F must pass
    // unconverted.
    constexpr char kPacket[] = "<?xpacket begin='\xEF\xBB\xBF'?>\0\xFF\x80 end";
    const std::string packet(kPacket, sizeof kPacket - 1);
    const TBytes payload = Payload(packet);
    EXPECT_TRUE(CVLoadXMPFromJpegTag(payload.data(), static_cast<int32_t>(payload.size()), &params));
    EXPECT_EQ(params.XMP_Info, packet);
}

TEST(CVSaveXMPToJpegTag, MakesTheSignatureZeroAndTextThatLoadsBack)
{
    TIOParamsVals params(nullptr);
    // The old bytes show that saving replaces the buffer's content and doesn't append to it.
    TBytes data{1, 2, 3};
    CVSaveXMPToJpegTag(&params, data);
    EXPECT_EQ(data, Payload("")) << "an empty text gives the 29-byte header alone";

    constexpr char kText[] = "<x:xmpmeta>\xC3\xA9\0</x:xmpmeta>";
    params.XMP_Info = std::string(kText, sizeof kText - 1);
    CVSaveXMPToJpegTag(&params, data);
    EXPECT_EQ(data, Payload(params.XMP_Info));

    TIOParamsVals back(nullptr);
    ASSERT_TRUE(CVLoadXMPFromJpegTag(data.data(), static_cast<int32_t>(data.size()), &back));
    EXPECT_EQ(back.XMP_Info, params.XMP_Info);
}

} // namespace qm::test
