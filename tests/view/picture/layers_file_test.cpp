// The layers file: round trips with deflated raw pictures and with PNG pictures (read back by ImageMagick as well),
// the header and one-layer layout, older versions, and damaged files that must leave the view as it was.
#include "view/picture/corvane_view.h"

#include "core/base/streams.h"
#include "core/bitmap/layer_stream.h"
#include "platform/base/records.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using qm::test::TViewOnForm;

TMemoryStream& Fill(TMemoryStream& s, const std::vector<uint8_t>& bytes)
{
    // The stream may still hold an earlier file, so it is emptied first. It is rewound afterwards
    // because loading starts at the current position, and returned so that a call can be nested in
    // the load.
    s.Clear();
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    s.SetPosition(0);
    return s;
}

// The seed makes the layers differ from each other, and the casts wrap at 256. With seed 1, pixel
// (2, 3) gets 2 * 9 + 1 = 19, 3 * 13 = 39 and 2 * 3 + 1 = 7.
void Pattern(TCVBitmap& b, int32_t seed)
{
    for (int32_t y = 0; y < b.GetHeight(); ++y)
        for (int32_t x = 0; x < b.GetWidth(); ++x)
            b.SetPixels_cv24RGB(x, y,
                                TRGB{static_cast<uint8_t>(x * 9 + seed), static_cast<uint8_t>(y * 13),
                                     static_cast<uint8_t>(x * y + seed)});
}

// Three layers: the picture, a placed 24-bit layer with alpha and settings, and its grey mask.
void MakeLayers(TCorvaneView& v)
{
    v.GetCVBitmap()->Allocate(12, 9, cv24RGB);
    Pattern(*v.GetCVBitmap(), 1);
    // LayersAdd makes the new layer current, so GetCVBitmap returns a different bitmap from here
    // on. Each reference is therefore fetched after the add it belongs to.
    v.LayersAdd();
    TCVBitmap& top = *v.GetCVBitmap();
    top.Allocate(5, 4, cv24RGB);
    Pattern(top, 40);
    // The channel is filled with 200 and a single pixel is set to 7, so a channel that was rebuilt
    // with one value cannot pass for one that was stored.
    top.GetAlphaChannel()->Fill(200);
    top.SetAlpha(1, 1, 7);
    TCVLayer& layer = *v.GetCurrentLayer();
    layer.PosX = -3;
    layer.PosY = 6;
    layer.Width = 10;
    layer.Transparency = 180;
    layer.Operation = cvlMul;
    layer.Name = "upper";
    layer.SetOwnedUserData("\x01\x02\x03", 3);
    layer.Magnify = {true, 3.0, cvmEllipse, cvmBackgroundLayer};
    layer.DrawOuter = true;
    layer.Selectable = false;
    v.LayersAdd();
    TCVBitmap& mask = *v.GetCVBitmap();
    mask.Allocate(5, 4, cv8g);
    mask.Fill(128);
    // One odd value in the last pixel of the 5 x 4 mask reveals lost or shifted rows that an even
    // grey would hide.
    mask.SetPixels_cv8(4, 3, 3);
    v.GetCurrentLayer()->IsMask = true;
    v.GetCurrentLayer()->Visible = false;
}

bool SamePixels(TCVBitmap& a, TCVBitmap& b)
{
    // Size and format are compared first, which keeps the loops inside both pictures. Alpha is not
    // compared, so a test that cares about it has to check it separately.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight() || a.GetPixelFormat() != b.GetPixelFormat())
        return false;
    for (int32_t y = 0; y < a.GetHeight(); ++y)
        for (int32_t x = 0; x < a.GetWidth(); ++x) {
            const TRGB p = a.GetPixels(x, y), q = b.GetPixels(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return false;
        }
    return true;
}

TEST(LayersFile, RawDeflatedRoundTripKeepsEveryLayerSettingAndPixel)
{
    TViewOnForm a(80, 80);
    MakeLayers(*a);
    // The current layer is moved away from the last one, so a save that changes it while walking
    // the layers and does not restore it would be noticed.
    a->SetLayersCurrent(0);
    TMemoryStream s;
    // The second argument picks the picture coding: -1 writes deflated raw pixels, while the PNG
    // test passes a positive value.
    a->LayersSaveToStream(&s, -1);
    EXPECT_EQ(a->GetLayersCurrent(), 0) << "the current layer comes back after writing";
    EXPECT_TRUE(a->LayersHonourSelectable);

    TViewOnForm b(80, 80);
    // Writing left the position at the end of the stream, and loading reads from wherever the
    // stream stands.
    s.SetPosition(0);
    ASSERT_TRUE(b->LayersLoadFromStream(&s));
    ASSERT_EQ(b->GetLayersCount(), 3);
    EXPECT_EQ(b->GetLayersCurrent(), 2) << "the last layer read stays current";
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(SamePixels(*a->GetLayer(i)->Bitmap, *b->GetLayer(i)->Bitmap)) << i;
    const TCVLayer& upper = *b->GetLayer(1);
    EXPECT_EQ(upper.PosX, -3);
    EXPECT_EQ(upper.PosY, 6);
    EXPECT_EQ(upper.Width, 10);
    EXPECT_EQ(upper.Transparency, 180);
    EXPECT_EQ(upper.Operation, cvlMul);
    EXPECT_EQ(upper.Name, "upper");
    ASSERT_EQ(upper.UserDataLen, 3);
    EXPECT_EQ(static_cast<const uint8_t*>(upper.UserData)[2], 3);
    EXPECT_EQ(upper.Magnify.Rate, 3.0);
    EXPECT_EQ(upper.Magnify.Style, cvmEllipse);
    EXPECT_EQ(upper.Magnify.Source, cvmBackgroundLayer);
    EXPECT_TRUE(upper.DrawOuter);
    EXPECT_FALSE(upper.Selectable);
    EXPECT_EQ(upper.ClientAreaBox, TRect{});
    EXPECT_EQ(upper.Bitmap->GetAlpha(1, 1), 7) << "the alpha channel goes with the raw picture";
    EXPECT_TRUE(b->GetLayer(2)->IsMask);
    EXPECT_FALSE(b->GetLayer(2)->Visible);
    EXPECT_EQ(b->GetLayer(2)->Bitmap->GetPixelFormat(), cv8g);
    EXPECT_FALSE(b->GetLayer(0)->VisibleBox) << "layer 0's own flags";
}

// The image offsets of a file's records, read back from their places.
std::vector<int64_t> ImageOffsets(const std::vector<uint8_t>& file, const std::vector<TCVLayer*>& layers)
{
    // Each layer has a record of varying length followed by an 8-byte image offset. The record
    // length is found by serialising the layer again, so the layers passed in must still be as
    // they were when the file was written.
    std::vector<int64_t> offsets;
    size_t at = qm::kLayersFileHeaderSize;
    for (const TCVLayer* layer : layers) {
        at += qm::LayerFileRecordBytes(*layer).size();
        offsets.push_back(qm::RecordReader(file.data() + at, 8).ReadI64());
        at += 8;
    }
    return offsets;
}

TEST(LayersFile, PngLayersRoundTripAndImageMagickReadsEachCutOutImage)
{
    TViewOnForm a(80, 80);
    a->GetCVBitmap()->Allocate(6, 5, cv24RGB);
    Pattern(*a->GetCVBitmap(), 3);
    a->LayersAdd();
    a->GetCVBitmap()->Allocate(4, 3, cv24RGB);
    Pattern(*a->GetCVBitmap(), 77);
    a->GetCurrentLayer()->PosX = 2;
    TMemoryStream s;
    a->LayersSaveToStream(&s, 1);
    const std::vector<uint8_t> file = qm::test::StreamBytes(s);
    // The header holds 13 bytes of magic, then the version at 13, the compression at 17 and the
    // layer count at 21, each number four bytes long.
    EXPECT_EQ(qm::RecordReader(file.data() + 17, 4).ReadI32(), 8) << "a requested 1 is written as 8";

    TViewOnForm b(80, 80);
    ASSERT_TRUE(b->LayersLoadFromStream(&Fill(s, file)));
    ASSERT_EQ(b->GetLayersCount(), 2);
    EXPECT_EQ(b->GetLayer(1)->PosX, 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE(SamePixels(*a->GetLayer(i)->Bitmap, *b->GetLayer(i)->Bitmap)) << i;

    const std::vector<int64_t> offsets = ImageOffsets(file, {a->GetLayer(0), a->GetLayer(1)});
    const qm::test::TScratchFolder folder;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // The images lie one behind another, so each ends where the next begins and the last one
        // ends with the file.
        const auto end = i + 1 < offsets.size() ? offsets[i + 1] : static_cast<int64_t>(file.size());
        const std::string path = folder.Prefix() + "layer" + std::to_string(i) + ".png";
        // The stream is a temporary and closes at the end of this statement, so the PNG is
        // complete on disk before ImageMagick opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data() + offsets[i]), end - offsets[i]);
        // The txt output has a header line and then one line for each pixel with its position and
        // colour, which gives a reading of the file that does not depend on the library's own
        // decoder.
        const std::vector<uint8_t> out = qm::test::CommandOutput("convert png:" + path + " txt:-", "ImageMagick");
        const std::string text(out.begin(), out.end());
        TCVBitmap& picture = *a->GetLayer(static_cast<int32_t>(i))->Bitmap;
        int32_t checked = 0;
        size_t line = text.find('\n'); // the header line
        while (line != std::string::npos && line + 1 < text.size()) {
            int x = 0, y = 0, r = 0, g = 0, bl = 0;
            // Lines that do not yield all five numbers are passed over and not counted.
            if (std::sscanf(text.c_str() + line + 1, "%d,%d: (%d,%d,%d", &x, &y, &r, &g, &bl) == 5) {
                const TRGB p = picture.GetPixels_cv24RGB(x, y);
                EXPECT_TRUE(p.r == r && p.g == g && p.b == bl) << "layer " << i << " at " << x << ", " << y;
                ++checked;
            }
            line = text.find('\n', line + 1);
        }
        // Without this count the test would also pass if ImageMagick printed nothing that could be
        // parsed.
        EXPECT_EQ(checked, picture.GetWidth() * picture.GetHeight()) << "layer " << i;
    }
}

TEST(LayersFile, OneLayerIsAHeaderOneRecordAndOneImage)
{
    TViewOnForm a(80, 80);
    a->GetCVBitmap()->Allocate(3, 2, cv24RGB);
    Pattern(*a->GetCVBitmap(), 5);
    TMemoryStream s;
    a->LayersSaveToStream(&s, -1);
    const std::vector<uint8_t> file = qm::test::StreamBytes(s);
    qm::RecordReader r(file);
    std::array<uint8_t, 13> magic{};
    r.ReadBytes(magic.data(), magic.size());
    EXPECT_EQ(magic, qm::kLayersFileMagic);
    EXPECT_EQ(r.ReadI32(), 6);
    EXPECT_EQ(r.ReadI32(), -1);
    EXPECT_EQ(r.ReadI32(), 1);
    const size_t record = qm::LayerFileRecordBytes(*a->GetLayer(0)).size();
    // The record's length depends on the layer, for example on its name, so the reader jumps over
    // it by its computed size to reach the offset.
    r.Seek(qm::kLayersFileHeaderSize + record);
    const int64_t offset = r.ReadI64();
    // Offsets count from the start of the file: header, record and the 8 bytes of the offset field
    // itself come before the image.
    EXPECT_EQ(offset, static_cast<int64_t>(qm::kLayersFileHeaderSize + record + 8)) << "the image follows at once";
    // A deflated picture starts with its packed length in four bytes, so the image ends at offset
    // + 4 + packed.
    const int32_t packed = r.ReadI32();
    EXPECT_EQ(offset + 4 + packed, static_cast<int64_t>(file.size())) << "and ends the file";

    TViewOnForm b(80, 80);
    // The target has two layers before the load, so the count of 1 afterwards shows that loading
    // replaces the layers and does not add to them.
    b->LayersAdd();
    ASSERT_TRUE(b->LayersLoadFromStream(&Fill(s, file)));
    EXPECT_EQ(b->GetLayersCount(), 1);
    EXPECT_TRUE(SamePixels(*b->GetCVBitmap(), *a->GetCVBitmap()));
}

TEST(LayersFile, VersionZeroReadsNothing)
{
    TViewOnForm a(80, 80);
    a->GetCVBitmap()->Allocate(3, 2, cv24RGB);
    TMemoryStream s;
    a->LayersSaveToStream(&s, -1);
    std::vector<uint8_t> file = qm::test::StreamBytes(s);
    // Byte 13 is the low byte of the version. The version written is 6, so the other three bytes
    // are already zero and this makes the number 0.
    file[13] = 0;
    TViewOnForm b(80, 80);
    b->LayersAdd();
    EXPECT_FALSE(b->LayersLoadFromStream(&Fill(s, file)));
    EXPECT_EQ(b->GetLayersCount(), 2);
}

TEST(LayersFile, ADamagedFileReturnsFalseAndLeavesTheViewAsItWas)
{
    TViewOnForm a(80, 80);
    MakeLayers(*a);
    TMemoryStream s;
    a->LayersSaveToStream(&s, -1);
    const std::vector<uint8_t> good = qm::test::StreamBytes(s);
    const std::vector<int64_t> offsets = ImageOffsets(good, {a->GetLayer(0), a->GetLayer(1), a->GetLayer(2)});
    const size_t record0 = qm::LayerFileRecordBytes(*a->GetLayer(0)).size();
    // This passes the header, layer 0's record, its 8-byte offset and the 38 bytes that stand
    // before the name length in layer 1's record.
    const size_t nameAt = qm::kLayersFileHeaderSize + record0 + 8 + 38; // layer 1's name length
    // Writes the number with its lowest byte first, as the file stores it. The cast to unsigned
    // keeps the shift of a negative value well defined.
    const auto setI32 = [](std::vector<uint8_t>& b, size_t at, int32_t v) {
        for (size_t k = 0; k < 4; ++k)
            b[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    };
    struct Damage
    {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Apply;
    };
    // Position 21 is the layer count. nameAt + 4 + 5 steps over the name length and the five
    // letters of "upper" to the user-data length. Writing 1 at record0 + 4 sets the upper half of
    // the 64-bit offset, which adds 4 GiB. offsets[2] + 6 passes the four-byte packed length and
    // lands inside the deflated data.
    const Damage damages[] = {
        {"another magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"only part of the header", [](std::vector<uint8_t>& b) { b.resize(20); }},
        {"a negative layer count", [&](std::vector<uint8_t>& b) { setI32(b, 21, -2); }},
        {"more layers than the file holds", [&](std::vector<uint8_t>& b) { setI32(b, 21, 1000000); }},
        {"a name longer than the file", [&](std::vector<uint8_t>& b) { setI32(b, nameAt, 0x7FFFFFF0); }},
        {"a negative name length", [&](std::vector<uint8_t>& b) { setI32(b, nameAt, -5); }},
        {"a user-data length past the end", [&](std::vector<uint8_t>& b) { setI32(b, nameAt + 4 + 5, 1 << 30); }},
        {"an image offset past the end",
         [&](std::vector<uint8_t>& b) { setI32(b, qm::kLayersFileHeaderSize + record0, 1 << 30); }},
        {"an image offset above 4 GiB",
         [&](std::vector<uint8_t>& b) { setI32(b, qm::kLayersFileHeaderSize + record0 + 4, 1); }},
        {"a compressed length past the end",
         [&](std::vector<uint8_t>& b) { setI32(b, static_cast<size_t>(offsets[1]), 1 << 29); }},
        {"a negative compressed length",
         [&](std::vector<uint8_t>& b) { setI32(b, static_cast<size_t>(offsets[1]), -1); }},
        {"a damaged deflate stream", [&](std::vector<uint8_t>& b) { b[static_cast<size_t>(offsets[2]) + 6] ^= 0xFF; }},
        {"a blend out of range", [](std::vector<uint8_t>& b) { b[qm::kLayersFileHeaderSize + 27] = 99; }},
        {"the file cut inside the last image", [&](std::vector<uint8_t>& b) { b.erase(b.end() - 3, b.end()); }},
        {"the file cut inside the records",
         [&](std::vector<uint8_t>& b) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(nameAt + 2), b.end()); }},
    };
    for (const Damage& d : damages) {
        // Every case starts from a fresh copy of the good file, so one damage never carries over
        // into the next.
        std::vector<uint8_t> bytes = good;
        d.Apply(bytes);
        TViewOnForm b(80, 80);
        // The view gets recognisable content before the load: a 7 x 7 pattern picture and a second
        // layer with a name.
        b.Picture(7, 7);
        b->LayersAdd();
        b->GetCurrentLayer()->Name = "kept";
        TMemoryStream in;
        EXPECT_FALSE(b->LayersLoadFromStream(&Fill(in, bytes))) << d.What;
        // Some damage sits in the last image, after earlier layers have been read well. The view
        // must still hold its old layers then, so a loader may not replace them until the whole
        // file has been read.
        EXPECT_EQ(b->GetLayersCount(), 2) << d.What;
        EXPECT_EQ(b->GetCurrentLayer()->Name, "kept") << d.What;
        EXPECT_EQ(b->GetLayer(0)->Bitmap->GetWidth(), 7) << d.What;
        const TRGB p = b->GetLayer(0)->Bitmap->GetPixels_cv24RGB(3, 3);
        const TRGB q = qm::test::PatternPixel(3, 3);
        EXPECT_TRUE(p.r == q.r && p.g == q.g && p.b == q.b) << d.What;
    }
}

TEST(LayersFile, AFileByNameIsWrittenAndReadBack)
{
    TViewOnForm a(80, 80);
    MakeLayers(*a);
    const qm::test::TScratchFolder folder;
    const std::string path = folder.Prefix() + "layers.lyr";
    a->LayersSaveToFile(path, -1);
    TViewOnForm b(80, 80);
    ASSERT_TRUE(b->LayersLoadFromFile(path));
    EXPECT_EQ(b->GetLayersCount(), 3);
    // The format test reads from the stream but puts the position back to 0, so a caller can go on
    // and load from the same stream.
    TCVWideFileStream file(path, fmOpenRead);
    EXPECT_TRUE(CVTryLYR(&file));
    EXPECT_EQ(file.GetPosition(), 0);
}

} // namespace
