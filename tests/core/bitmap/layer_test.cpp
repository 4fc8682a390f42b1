// The layer object: bitmaps made from templates or taken, ownership, defaults, display size and rotation, copies
// and user data, the info record and the layers file's records.
#include "core/bitmap/layer.h"

#include "core/base/guid.h"
#include "core/bitmap/layer_stream.h"
#include "core/pixel_format_names.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The constructor's second argument is a template and the third says whether the layer takes it
// over. With false the layer builds a bitmap of its own modelled on the template, so stack bitmaps
// can be passed; with true the pointer itself becomes the layer's and has to come from new.
TEST(Layer, TheBitmapFollowsTheTemplate)
{
    // A wrapped template gives a new wrapped bitmap of its format and size.
    TBitmap wrapped;
    wrapped.SetPixelFormat(pf8bit);
    wrapped.SetSize(7, 5);
    TCVBitmap wrapping;
    wrapping.EncapsulateTBitmap(&wrapped, false);
    TCVLayer fromWrapped(nullptr, &wrapping, false);
    // Without this check the lines below could pass while reading the template itself, since its
    // format and size are the same as the copy's.
    ASSERT_NE(fromWrapped.Bitmap, &wrapping);
    EXPECT_EQ(fromWrapped.Bitmap->GetLocation(), cvTBitmap);
    ASSERT_NE(fromWrapped.GetWrappedBitmap(), nullptr);
    EXPECT_NE(fromWrapped.GetWrappedBitmap(), &wrapped);
    EXPECT_EQ(fromWrapped.GetWrappedBitmap()->GetPixelFormat(), pf8bit);
    EXPECT_EQ(fromWrapped.Bitmap->GetWidth(), 7);

    // A plain template gives a bitmap of its place, size and format.
    TCVBitmap plain;
    plain.SetLocation(cvMemory);
    ASSERT_TRUE(plain.Allocate(4, 3, cv48RGB));
    TCVLayer fromPlain(nullptr, &plain, false);
    EXPECT_EQ(fromPlain.Bitmap->GetLocation(), cvMemory);
    EXPECT_EQ(fromPlain.Bitmap->GetPixelFormat(), cv48RGB);
    EXPECT_EQ(fromPlain.Bitmap->GetHeight(), 3);
    EXPECT_TRUE(fromPlain.OwnsBitmap);

    // A null template still gives a bitmap object, just one without an image, so code may follow
    // layer.Bitmap without testing for null first.
    TCVLayer empty(nullptr, nullptr, false);
    ASSERT_NE(empty.Bitmap, nullptr);
    EXPECT_TRUE(empty.Bitmap->IsEmpty());

    // With UseTemplate the template itself is taken, and owned.
    auto* taken = new TCVBitmap(2, 2, cv24RGB);
    TCVLayer taking(nullptr, taken, true);
    EXPECT_EQ(taking.Bitmap, taken);
    EXPECT_TRUE(taking.OwnsBitmap);
    EXPECT_NE(CVConvertGUIDToString(taking.GUID), CVConvertGUIDToString(empty.GUID)) << "each layer its own identity";
}

// The foreign bitmap lives on the stack, so a layer that freed it, either on the second SetBitmap
// or in its destructor, would corrupt memory. OwnsBitmap is what keeps the two cases apart.
TEST(Layer, AnOwnedBitmapIsFreedWhenReplacedAndAForeignOneIsNot)
{
    TCVBitmap foreign(3, 3, cv24RGB);
    {
        // The inner scope makes the layer's destructor run before the last check. By then three
        // bitmaps have passed through the layer: its own empty one, the foreign one and the 1 x 1
        // one, of which the first and last are the layer's to free.
        TCVLayer layer(nullptr, nullptr, false);
        layer.SetBitmap(&foreign, false);
        EXPECT_FALSE(layer.OwnsBitmap);
        layer.SetBitmap(new TCVBitmap(1, 1, cv8g), true);
        EXPECT_TRUE(layer.OwnsBitmap);
    }
    EXPECT_EQ(foreign.GetWidth(), 3);
}

TEST(Layer, DefaultsDisplaySizeAndRotation)
{
    TCVBitmap picture(30, 20, cv24RGB);
    // The constructor is given a stack bitmap as if it were to be owned, so the layer must let go
    // of it before its destructor runs. The pointer is then put back by hand with OwnsBitmap
    // false, which leaves the layer using the picture without freeing it.
    TCVLayer layer(nullptr, &picture, true);
    layer.ReleaseBitmap(); // the picture is the test's
    layer.Bitmap = &picture;
    layer.OwnsBitmap = false;
    EXPECT_TRUE(layer.Visible && layer.VisibleBox && layer.Selectable);
    EXPECT_FALSE(layer.Locked || layer.ClipToBackground || layer.IsMask || layer.DrawOuter);
    EXPECT_EQ(layer.Transparency, 255);
    EXPECT_EQ(layer.Operation, cvlNormal);
    EXPECT_FALSE(layer.Magnify.Enabled);
    EXPECT_EQ(layer.Magnify.Rate, 2.0);
    EXPECT_EQ(layer.Magnify.Source, cvmCanvas);
    EXPECT_EQ(layer.RotateCenterX, 0.5);
    EXPECT_EQ(layer.GetWidth(), 30) << "0 means the bitmap's own size";
    // The two display sizes are independent: setting Width to 60 leaves Height at 0, so the height
    // still comes from the bitmap's 20 rows.
    layer.Width = 60;
    EXPECT_EQ(layer.GetWidth(), 60);
    EXPECT_EQ(layer.GetHeight(), 20);

    // An angle that is a whole number of turns in either direction is stored as 0. Other angles
    // are not reduced, so 360.5 stays 360.5 and does not become 0.5.
    layer.SetRotate(720);
    EXPECT_EQ(layer.GetRotate(), 0.0);
    layer.SetRotate(-360);
    EXPECT_EQ(layer.GetRotate(), 0.0);
    layer.SetRotate(360.5);
    EXPECT_EQ(layer.GetRotate(), 360.5);

    layer.Name = "kept";
    layer.ResampleFilter = rfLanczos3;
    layer.PosX = 9;
    layer.Locked = true;
    // SetDefaults resets position, lock and display size but leaves the name and the resample
    // filter as they are. The Width of 60 set earlier also goes back to 0, which again means the
    // bitmap's own size.
    layer.SetDefaults();
    EXPECT_EQ(layer.PosX, 0);
    EXPECT_FALSE(layer.Locked);
    EXPECT_EQ(layer.Name, "kept");
    EXPECT_EQ(layer.ResampleFilter, rfLanczos3);
    EXPECT_EQ(layer.Width, 0);
}

// Assign copies settings, pixels and user data but not the rotation or the GUID. User data is
// handled by its length: above 0 the layer owns the block and the target needs a separate one, at
// 0 it is a plain pointer that both layers may share.
TEST(Layer, AssignGivesEachLayerItsOwnUserDataBlock)
{
    TCVLayer source(nullptr, new TCVBitmap(3, 2, cv24RGB), true);
    source.Bitmap->Fill(0x102030);
    const char text[] = "abc";
    // The length 4 takes in the terminating zero of the text, so the memcmp below compares the
    // whole array.
    source.SetOwnedUserData(text, 4);
    source.PosX = -7;
    source.Name = "top";
    source.SetRotate(30);
    TCVLayer target(nullptr, nullptr, false);
    target.SetOwnedUserData("xy", 2); // freed by Assign, or LeakSanitizer reports it
    // The GUID is noted before Assign, because afterwards there would be nothing to show whether
    // the target kept its identity or took the source's.
    const TGUID identity = target.GUID;
    target.Assign(source);
    ASSERT_EQ(target.UserDataLen, 4);
    EXPECT_NE(target.UserData, source.UserData) << "two layers freeing one block";
    EXPECT_EQ(std::memcmp(target.UserData, text, 4), 0);
    EXPECT_EQ(target.PosX, -7);
    EXPECT_EQ(target.Name, "top");
    EXPECT_EQ(target.Bitmap->GetWidth(), 3);
    // Fill takes a colour with red in the low byte, so 0x102030 is blue 0x10, green 0x20 and red
    // 0x30. Pixel (2, 1) is the last of the 3 x 2 bitmap, which shows that the copy reached the
    // end.
    EXPECT_EQ(target.Bitmap->GetPixels_cv24RGB(2, 1).b, 0x10);
    EXPECT_EQ(target.GetRotate(), 0.0) << "rotation is not copied";
    EXPECT_TRUE(CompareGUID(target.GUID, identity));

    // A borrowed pointer (length 0) stays a pointer: neither layer frees it.
    int borrowed = 5;
    // The owned block has to go before the pointer is overwritten, or its address would be lost
    // and the block leaked. It also brings the length to 0, without which the layer would later
    // try to free the stack variable.
    source.FreeUserData();
    source.UserData = &borrowed;
    target.Assign(source);
    EXPECT_EQ(target.UserData, &borrowed);
    EXPECT_EQ(target.UserDataLen, 0);
}

// Without a view the mapping is a shift by the position and a scale of display size to bitmap
// size. Here x is scaled by 100 / 50 = 2, while y keeps scale 1 because Height is left at 0.
TEST(Layer, ConversionsWithoutAViewUseThePositionAndDisplaySize)
{
    TCVLayer layer(nullptr, new TCVBitmap(50, 40, cv24RGB), true);
    layer.PosX = 10;
    layer.PosY = -4;
    layer.Width = 100; // shown twice as wide
    struct Case
    {
        int32_t Client;
        int32_t BitmapX;
    };
    // To the bitmap, x becomes (client - 10) * 50 / 100, cut toward zero: 11 gives 0.5 and so 0,
    // 109 gives 49.5 and so 49. Left of the layer, 9 gives -0.5 and so 0, and 7 gives -1.5 and so
    // -1. A result of 0 therefore doesn't prove that the point lies on the layer.
    for (const Case c : {Case{10, 0}, Case{11, 0}, Case{12, 1}, Case{109, 49}, Case{9, 0}, Case{7, -1}}) {
        EXPECT_EQ(layer.ConvXScr2Bmp(c.Client), c.BitmapX) << c.Client;
    }
    EXPECT_EQ(layer.ConvXBmp2Scr(0), 10);
    // The way back multiplies first and then shifts: 10 + 25 * 2 = 60. For y it is -4 + 40 = 36.
    EXPECT_EQ(layer.ConvXBmp2Scr(25), 60);
    EXPECT_EQ(layer.ConvYBmp2Scr(40), 36);
    EXPECT_EQ(layer.ConvYScr2Bmp(-4), 0);
    // With Width 0 the display width falls back to the bitmap's, which is 0 too once the image is
    // freed. Both directions would then divide by zero, so each has a fixed answer: bitmap
    // coordinate 0 one way and PosX the other.
    layer.Width = 0;
    layer.Bitmap->FreeImage(true);
    EXPECT_EQ(layer.ConvXScr2Bmp(50), 0) << "no display width";
    EXPECT_EQ(layer.ConvXBmp2Scr(30), 10) << "an empty bitmap: the layer's origin";
}

// The info record -----------------------------------------------------------------------------------------------------

std::vector<uint8_t> Bytes(TMemoryStream& s)
{
    // This copies the stream's whole buffer from its start, whatever the current position, so
    // callers need not rewind after saving.
    const auto* p = s.GetMemory();
    return std::vector<uint8_t>(p, p + s.GetSize());
}

// The offsets are the stored format, so moving a field makes earlier records unreadable. The
// settings are set to values that differ from the defaults, so that a field read from the wrong
// place is noticed.
TEST(LayerInfo, TheRecordHoldsItsLengthGuidAndFieldsAtTheirOffsets)
{
    TCVLayer layer(nullptr, new TCVBitmap(4, 3, cv24RGB), true);
    layer.Name = "abc";
    layer.PosX = -2;
    layer.Transparency = 77;
    layer.Magnify = {true, 3.5, cvmEllipse, cvmBackgroundLayer};
    layer.Operation = cvlScreen;
    layer.SetOwnedUserData("data", 4);
    layer.RotateCenterY = 0.25;
    TMemoryStream s;
    layer.SaveInfo(&s, false);
    const std::vector<uint8_t> b = Bytes(s);
    // The size is 123 bytes plus the name, here 3 characters. The first field holds this same
    // number, so the length counts itself.
    ASSERT_EQ(b.size(), 126u);
    qm::RecordReader r(b);
    EXPECT_EQ(r.ReadI32(), 126);
    EXPECT_EQ(r.ReadU32(), layer.GUID.D1);
    r.Seek(31);
    EXPECT_EQ(r.ReadI32(), 77);
    EXPECT_EQ(r.ReadI32(), -2);
    r.Seek(61);
    EXPECT_EQ(r.ReadU8(), 1);
    r.Seek(69);
    EXPECT_EQ(r.ReadDouble(), 3.5);
    EXPECT_EQ(r.ReadU8(), cvmEllipse);
    EXPECT_EQ(r.ReadU8(), cvmBackgroundLayer);
    r.Seek(85);
    EXPECT_EQ(r.ReadU8(), cvlScreen);
    EXPECT_EQ(r.ReadU32(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(layer.UserData)))
        << "the word is the pointer's low 32 bits";
    r.Seek(92);
    EXPECT_EQ(r.ReadString(), "abc");
    // Fields behind the name shift by its length, hence 114 + 3 = 117. The double takes bytes 117
    // to 124, and the bitmap flag at 125 is the last byte of the 126.
    r.Seek(114 + 3);
    EXPECT_EQ(r.ReadDouble(), 0.25);
    EXPECT_EQ(r.ReadU8(), 0) << "no bitmap";
}

TEST(LayerInfo, LoadingRestoresEverySettingAndThePixelsButNotTheUserData)
{
    TCVLayer saved(nullptr, new TCVBitmap(5, 4, cv24RGB), true);
    saved.Bitmap->Fill(0x445566);
    saved.Bitmap->GetAlphaChannel()->Fill(9);
    saved.PosX = 12;
    saved.Width = 60;
    saved.Visible = false;
    saved.Selectable = false;
    saved.ClientAreaBox = {1, 2, 3, 4};
    saved.Name = "n";
    saved.SetRotate(12.5);
    saved.RotateCenterX = 0.1;
    saved.IsMask = true;
    saved.DrawOuter = true;
    saved.ResampleFilter = rfBicubic;
    TMemoryStream s;
    // Two records go into one stream, the first with pixels and the second with settings alone.
    // Loading them in turn shows that the first load stops exactly where the second record starts.
    saved.SaveInfo(&s, true);
    saved.SaveInfo(&s, false);

    TCVLayer loaded(nullptr, new TCVBitmap(1, 1, cv8g), true);
    int word = 0;
    loaded.UserData = &word;
    s.SetPosition(0);
    ASSERT_TRUE(loaded.LoadInfo(&s));
    // The second record has a one-letter name and no pixels, so it takes LayerInfoSize(1) bytes,
    // and the end of the stream less that size is where it begins.
    EXPECT_EQ(s.GetPosition(), s.GetSize() - qm::LayerInfoSize(1)) << "left at the record's end";
    EXPECT_TRUE(CompareGUID(loaded.GUID, saved.GUID));
    EXPECT_EQ(loaded.PosX, 12);
    EXPECT_EQ(loaded.Width, 60);
    EXPECT_FALSE(loaded.Visible || loaded.Selectable);
    EXPECT_EQ(loaded.ClientAreaBox, (TRect{1, 2, 3, 4}));
    EXPECT_EQ(loaded.Name, "n");
    EXPECT_EQ(loaded.GetRotate(), 12.5);
    EXPECT_EQ(loaded.RotateCenterX, 0.1);
    EXPECT_TRUE(loaded.IsMask && loaded.DrawOuter);
    EXPECT_EQ(loaded.ResampleFilter, rfBicubic);
    EXPECT_EQ(loaded.UserData, &word) << "no pointer is made from the stored word";
    ASSERT_EQ(loaded.Bitmap->GetPixelFormat(), cv24RGB);
    EXPECT_EQ(loaded.Bitmap->GetWidth(), 5);
    EXPECT_EQ(loaded.Bitmap->GetPixels_cv24RGB(4, 3).g, 0x55);
    EXPECT_EQ(loaded.Bitmap->GetAlpha(4, 3), 9);
    // The position is changed so that the second load has something to restore; otherwise the 12
    // left by the first load would pass the check.
    loaded.PosX = 0;
    ASSERT_TRUE(loaded.LoadInfo(&s)) << "the second record, without pixels";
    EXPECT_EQ(loaded.PosX, 12);
    EXPECT_EQ(loaded.Bitmap->GetWidth(), 5) << "the pixels are left alone";
}

// Loading is all or nothing. The damaged raw block sits behind the settings, yet even then PosX
// must stay 0, so nothing may be applied to the layer until the pixels have been read successfully
// too.
TEST(LayerInfo, ADamagedRecordChangesNothing)
{
    TCVLayer saved(nullptr, new TCVBitmap(6, 6, cv24RGB), true);
    saved.PosX = 3;
    saved.Name = "abcdef";
    TMemoryStream good;
    saved.SaveInfo(&good, true);
    const std::vector<uint8_t> record = Bytes(good);
    struct Damage
    {
        const char* What;
        std::function<void(std::vector<uint8_t>&)> Apply;
    };
    // The length is a little-endian 32-bit number at bytes 0 to 3, so 0x80 in byte 3 makes it
    // negative. Byte 92 is the low byte of the name's length and turns 6 into 240, more than the
    // record can hold. Byte 85 is the operation. The raw block begins after LayerInfoSize(6)
    // bytes.
    const Damage damages[] = {
        {"cut short", [](std::vector<uint8_t>& b) { b.erase(b.end() - 10, b.end()); }},
        {"only a length", [](std::vector<uint8_t>& b) { b.resize(4); }},
        {"a length past the end",
         [](std::vector<uint8_t>& b) {
             // Both low bytes at 0xFF make the length at least 65535, far beyond this small
             // record.
             b[0] = 0xFF;
             b[1] = 0xFF;
         }},
        {"a negative length", [](std::vector<uint8_t>& b) { b[3] = 0x80; }},
        {"a name longer than the record", [](std::vector<uint8_t>& b) { b[92] = 0xF0; }},
        {"an operation out of range", [](std::vector<uint8_t>& b) { b[85] = 200; }},
        {"a damaged raw block", [](std::vector<uint8_t>& b) { b[qm::LayerInfoSize(6) + 2] ^= 0x55; }},
    };
    for (const Damage& d : damages) {
        std::vector<uint8_t> bytes = record;
        d.Apply(bytes);
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s.SetPosition(0);
        // The fresh layer differs from the saved one in format, position and GUID, so a partly
        // applied record would show in one of the checks.
        TCVLayer layer(nullptr, new TCVBitmap(2, 2, cv8g), true);
        const TGUID identity = layer.GUID;
        EXPECT_FALSE(layer.LoadInfo(&s)) << d.What;
        EXPECT_EQ(layer.PosX, 0) << d.What;
        EXPECT_TRUE(CompareGUID(layer.GUID, identity)) << d.What;
        EXPECT_EQ(layer.Bitmap->GetPixelFormat(), cv8g) << d.What;
    }
}

// The layers file's records and signature ------------------------------------------------------------------------

TEST(LayersFileRecord, OlderVersionsLeaveTheFieldsTheyLackAtTheirDefaults)
{
    TCVLayer written(nullptr, new TCVBitmap(2, 2, cv24RGB), true);
    written.PosX = 5;
    written.Magnify.Source = cvmBackgroundLayer;
    written.Name = "nm";
    written.SetOwnedUserData("12345", 5);
    written.IsMask = true;
    written.Selectable = false;
    written.DrawOuter = true;
    // The full record has 56 bytes: 36 fixed ones, 2 for the filter and its flag, 4 + 2 for the
    // name, 4 + 5 for the user data, and the mask, selectable and outer flags. The slices below
    // depend on these lengths, so changing the name or the data means changing the 54 as well.
    const std::vector<uint8_t> full = qm::LayerFileRecordBytes(written);
    // Version 2 has no source, filter, name, user data or mask flag; versions 3 and 4 no outer flag; version 3 no
    // selectable flag. The records are cut to what each version holds.
    const auto versionBytes = [&](int32_t version) {
        // Byte 26, the magnifier source, lies in the middle of the fixed part. For version 2 it
        // has to be cut out there, and the operation at byte 27 moves up by one.
        std::vector<uint8_t> b(full.begin(), full.begin() + 26); // through the magnifier style
        if (version >= 3)
            b.push_back(full[26]);
        b.insert(b.end(), full.begin() + 27, full.begin() + 36); // operation, width, height
        if (version >= 3)                                        // filter, its flag, name, user data, mask flag
            b.insert(b.end(), full.begin() + 36, full.begin() + 54);
        // The last two bytes of the full record are the selectable flag and then the outer flag,
        // so both are taken from its end.
        if (version >= 4)
            b.push_back(full[full.size() - 2]);
        if (version >= 6)
            b.push_back(full.back());
        qm::RecordWriter w;
        w.WriteI64(0); // image offset
        b.insert(b.end(), w.Bytes().begin(), w.Bytes().end());
        return b;
    };
    struct Case
    {
        int32_t Version;
        bool Mask, Selectable, Outer;
        std::string Name;
        int32_t UserLen;
        TCVMagnifySource Source;
    };
    // The written layer has non-default values throughout, so a default in a row means that the
    // version does not hold the field. In version 2 that covers the name, the user data, the
    // source and the three flags.
    const Case cases[] = {
        {2, false, true, false, "", 0, cvmCanvas},
        {3, true, true, false, "nm", 5, cvmBackgroundLayer},
        {4, true, false, false, "nm", 5, cvmBackgroundLayer},
        {6, true, false, true, "nm", 5, cvmBackgroundLayer},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = versionBytes(c.Version);
        TMemoryStream s;
        s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        s.SetPosition(0);
        qm::TLayerFileRecord record;
        ASSERT_TRUE(qm::ReadLayerFileRecord(s, c.Version, record)) << c.Version;
        // A reader that took one field too many or too few for the version would stop short of the
        // end or fail, as the image offset is the last thing in the bytes.
        EXPECT_EQ(s.GetPosition(), s.GetSize()) << c.Version;
        TCVLayer layer(nullptr, nullptr, false);
        // Reading and applying are separate steps. The new layer already has its defaults, and
        // applying must leave alone what the version lacks.
        qm::ApplyLayerFileRecord(record, c.Version, layer);
        EXPECT_EQ(layer.PosX, 5);
        EXPECT_EQ(layer.IsMask, c.Mask) << c.Version;
        EXPECT_EQ(layer.Selectable, c.Selectable) << c.Version;
        EXPECT_EQ(layer.DrawOuter, c.Outer) << c.Version;
        EXPECT_EQ(layer.Name, c.Name) << c.Version;
        EXPECT_EQ(layer.UserDataLen, c.UserLen) << c.Version;
        EXPECT_EQ(layer.Magnify.Source, c.Source) << c.Version;
    }
}

TEST(LayersFileRecord, NoUserDataWritesALengthOfZeroAndNoBytes)
{
    TCVLayer layer(nullptr, nullptr, false);
    layer.Name = "ab";
    const std::vector<uint8_t> record = qm::LayerFileRecordBytes(layer);
    ASSERT_EQ(record.size(), 36u + 2 + 4 + 2 + 4 + 3);
    qm::RecordReader r(record);
    // The user data length sits at 36 + 2 + 4 + 2 = 44. After its 4 bytes, 3 of the 51 remain.
    r.Seek(36 + 2 + 4 + 2);
    EXPECT_EQ(r.ReadI32(), 0);
    EXPECT_EQ(r.Remaining(), 3u) << "mask, selectable and outer flags follow at once";
}

TEST(LayersFileRecord, TheSignatureNeedsTheMagicAndAPositiveVersionAndKeepsThePosition)
{
    // Two filler bytes put the signature at offset 2, so a check that seeks to 0 instead of the
    // current position fails. The whole stream is 2 + 13 + 4 + 4 + 4 = 27 bytes; a size of 99
    // leaves it uncut, and 26 drops the last byte.
    const auto stream = [](const char* magic, int32_t version, int32_t size) {
        auto s = std::make_unique<TMemoryStream>();
        qm::RecordWriter w;
        w.WriteBytes("xx", 2);
        w.WriteBytes(magic, 13);
        w.WriteI32(version);
        w.WriteI32(-1);
        w.WriteI32(1);
        s->WriteBuffer(w.Bytes().data(), std::min<int32_t>(size, static_cast<int32_t>(w.Size())));
        s->SetPosition(2);
        return s;
    };
    struct Case
    {
        const char* Magic;
        int32_t Version;
        int32_t Size;
        bool Expected;
    };
    // The rows try the lowest accepted version, version 0, a magic wrong in its last letter and a
    // header one byte short. The position must be back at 2 after a refusal as well as after a
    // match.
    for (const Case c :
         {Case{"VUVUZOZEDODOZ", 6, 99, true}, Case{"VUVUZOZEDODOZ", 1, 99, true}, Case{"VUVUZOZEDODOZ", 0, 99, false},
          Case{"VUVUZOZEDODOX", 6, 99, false}, Case{"VUVUZOZEDODOZ", 6, 26, false}}) {
        auto s = stream(c.Magic, c.Version, c.Size);
        EXPECT_EQ(CVTryLYR(s.get()), c.Expected) << c.Magic << " " << c.Version << " " << c.Size;
        EXPECT_EQ(s->GetPosition(), 2);
    }
}

} // namespace
