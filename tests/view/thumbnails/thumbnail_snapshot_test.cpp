// Thumbnail view snapshots: the stored layout byte for byte, what a snapshot brings back (compressed or not, with
// or without the thumbnail cache, of older versions), and damaged snapshots, which leave the view empty.
#include "codecs/compression/zlib_streams.h"
#include "core/base/streams.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/strings.h"
#include "support/scratch_folder.h"
#include "support/stream_bytes.h"
#include "support/test_paths.h"
#include "tests/view/thumbnails/thumbnail_test_support.h"
#include "view/thumbnails/thumbnail_view.h"
#include "view/view_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qm::test::FillPattern;
using qm::test::MakeThumbnailView;
using qm::test::SamePixels;
using qm::test::StreamBytes;
using Bytes = std::vector<uint8_t>;

// The 19 bytes before the body: string8 "MVIEWSNAPSHOT", version, compressed.
constexpr size_t kHead = 4 + 13 + 1 + 1;

// A string is written as a 32-bit length and its characters, so the name takes 4 + 13 bytes; the
// version lands at offset 17 and the compressed flag at 18.
Bytes Head(uint8_t Version, uint8_t Compressed)
{
    qm::RecordWriter w;
    w.WriteString("MVIEWSNAPSHOT");
    w.WriteU8(Version);
    w.WriteU8(Compressed);
    return w.Take();
}

// Saves through the stream overload and returns the bytes, so tests can compare, cut or patch them
// before loading.
Bytes Snapshot(TCorvaneMView& View, bool SaveCache, bool Compressed)
{
    TMemoryStream out;
    View.SaveSnapshot(&out, SaveCache, Compressed);
    return StreamBytes(out);
}

// The same body behind a head that says it is compressed.
Bytes Compressed(const Bytes& Uncompressed)
{
    const std::string body(Uncompressed.begin() + kHead, Uncompressed.end());
    // The version byte is copied from the given snapshot, so a snapshot with a damaged version
    // keeps the damage when compressed.
    Bytes out = Head(Uncompressed[kHead - 2], 1);
    // The level has to be the one the view uses, because one test compares this result with the
    // view's own compressed snapshot byte for byte.
    const std::string packed = ZCompressStr(body, zcDefault);
    out.insert(out.end(), packed.begin(), packed.end());
    return out;
}

// Loaded and Refused are the two results of LoadSnapshot; Raised stands for a read error or a zlib
// error. Tests of damage often accept either failure and rule out only Loaded.
enum class TOutcome
{
    Loaded,
    Refused,
    Raised
};

// Turns the two expected exceptions into an outcome. Any other exception passes through and fails
// the test that called.
TOutcome Load(TCorvaneMView& View, const Bytes& Stream)
{
    TCVMemStream in(Stream.data(), static_cast<int32_t>(Stream.size()));
    try {
        return View.LoadSnapshot(&in) ? TOutcome::Loaded : TOutcome::Refused;
    } catch (const EReadError&) {
        return TOutcome::Raised;
    } catch (const EZLibError&) {
        return TOutcome::Raised;
    }
}

// Two 8 x 6 24-bit pictures (144 bytes each), an image with only a file name, IDs, delays, backgrounds, captions.
TComponentPtr<TCorvaneMView> Sample()
{
    auto view = MakeThumbnailView();
    for (int32_t i = 0; i < 2; ++i) {
        TCVBitmap picture(8, 6, cv24RGB);
        // Each picture gets a pattern of its own, so pictures loaded in the wrong order would be
        // noticed.
        FillPattern(picture, i + 1);
        view->SetCVBitmap(view->AppendImage(), &picture);
    }
    // This image has a name and no picture, and the name has letters outside ASCII, so its
    // encoding is tested too.
    view->SetImageFileName(view->AppendImage(), "folder/Ünïcode.bmp");
    // The ID, delay, background and top caption differ from image to image (IDs 10, 11, 12, delays
    // 0, 100, 200), which shows up entries that were swapped or read from the wrong place.
    for (int32_t i = 0; i < 3; ++i) {
        view->SetImageID(i, 10 + i);
        view->SetImageDelayTime(i, 100 * i);
        view->SetImageBackground(i, 0x102030 * (i + 1));
        view->GetImageTopText(i)->SetCaption(u"top " + Utf8ToUtf16(std::to_string(i)));
        view->GetImageInfoText(i)->SetCaption(u"info");
        view->GetImageBottomText(i)->SetCaption(u"bottom");
        // Not the value alone but a property beside the text, so that a caption's other settings
        // have to survive as well.
        view->GetImageBottomText(i)->SetTruncSide(cvmtsLeft);
    }
    return view;
}

// A caption in its own stored form. Comparing these bytes compares everything a caption saves,
// without naming its properties one by one.
Bytes CaptionBytes(TCVMText* Text)
{
    TMemoryStream out;
    Text->SaveToStream(&out);
    return StreamBytes(out);
}

// Everything a snapshot keeps of each image, and the cell size.
void ExpectSameContent(TCorvaneMView& Loaded, TCorvaneMView& Saved)
{
    EXPECT_EQ(Loaded.GetThumbWidth(), Saved.GetThumbWidth());
    EXPECT_EQ(Loaded.GetThumbHeight(), Saved.GetThumbHeight());
    EXPECT_EQ(Loaded.GetUpperGap(), Saved.GetUpperGap());
    EXPECT_EQ(Loaded.GetBottomGap(), Saved.GetBottomGap());
    // Ends this helper if the counts differ, since the loop uses the same index in both views.
    ASSERT_EQ(Loaded.GetImageCount(), Saved.GetImageCount());
    for (int32_t i = 0; i < Saved.GetImageCount(); ++i) {
        EXPECT_EQ(Loaded.GetImageID(i), Saved.GetImageID(i));
        EXPECT_EQ(Loaded.GetImageDelayTime(i), Saved.GetImageDelayTime(i));
        EXPECT_EQ(Loaded.GetImageBackground(i), Saved.GetImageBackground(i));
        EXPECT_EQ(Loaded.GetImageFileName(i), Saved.GetImageFileName(i));
        EXPECT_EQ(CaptionBytes(Loaded.GetImageTopText(i)), CaptionBytes(Saved.GetImageTopText(i)));
        EXPECT_EQ(CaptionBytes(Loaded.GetImageInfoText(i)), CaptionBytes(Saved.GetImageInfoText(i)));
        EXPECT_EQ(CaptionBytes(Loaded.GetImageBottomText(i)), CaptionBytes(Saved.GetImageBottomText(i)));
        EXPECT_EQ(Loaded.GetImageWidth(i), Saved.GetImageWidth(i));
        // A width of 0 means the image has no picture in memory, so there are no pixels to copy
        // and compare.
        if (Saved.GetImageWidth(i) > 0) {
            TCVBitmap a, b;
            Loaded.CopyToCVBitmap(i, &a);
            Saved.CopyToCVBitmap(i, &b);
            EXPECT_TRUE(SamePixels(a, b)) << i;
        }
    }
    EXPECT_EQ(Loaded.GetCorvaneMIO()->GetParamsCount(), Saved.GetImageCount()) << "one parameters object per image";
}

TEST(ThumbnailSnapshot, AnEmptyViewWritesTheHeadEmptyStoresAndNoImages)
{
    auto view = MakeThumbnailView();
    view->SetThumbWidth(120);
    view->SetThumbHeight(90);
    // A store without pictures: the name with its length, one byte and a count of 0, which makes 4
    // + 16 + 1 + 4 = 25 bytes. Other tests use this size to compute their offsets.
    qm::RecordWriter emptyStore;
    emptyStore.WriteString("VIRTUALIMAGELIST");
    emptyStore.WriteU8(1);
    emptyStore.WriteI32(0);
    for (const bool cache : {false, true}) {
        qm::RecordWriter w;
        w.WriteBytes(Head(3, 0).data(), kHead);
        // The body begins with the cell's width and height and the upper and bottom gaps, 16 bytes
        // in all.
        for (const int32_t v : {120, 90, view->GetUpperGap(), view->GetBottomGap()})
            w.WriteI32(v);
        w.WriteBytes(emptyStore.Bytes().data(), emptyStore.Size());
        // The flag says whether a second store, the thumbnail cache, follows it.
        w.WriteBool(cache);
        if (cache)
            w.WriteBytes(emptyStore.Bytes().data(), emptyStore.Size());
        w.WriteI32(0);
        const Bytes written = Snapshot(*view, cache, false);
        EXPECT_EQ(written, w.Bytes()) << "cache " << cache;

        // Begins with three images, so a count of 0 afterwards shows that loading replaced what
        // the view held.
        auto loaded = Sample();
        EXPECT_EQ(Load(*loaded, written), TOutcome::Loaded);
        EXPECT_EQ(loaded->GetImageCount(), 0);
        EXPECT_EQ(loaded->GetThumbWidth(), 120);
    }
}

TEST(ThumbnailSnapshot, TheStoreBlockAndItsDescriptorsAreWrittenByteForByte)
{
    auto view = MakeThumbnailView();
    TCVBitmap picture(3, 2, cv24RGB);
    FillPattern(picture, 4);
    view->SetCVBitmap(view->AppendImage(), &picture);
    // The original size is set apart from the picture's real 3 x 2, so the two pairs cannot be
    // mistaken for each other in the descriptor.
    view->SetImageOriginalWidth(0, 300);
    view->SetImageOriginalHeight(0, 200);
    view->SetImageID(0, 77);
    const Bytes written = Snapshot(*view, false, false);

    // The store begins at 35, after the 19 bytes of the head and the four 32-bit sizes.
    constexpr size_t store = kHead + 16;
    qm::RecordReader r(written.data() + store, written.size() - store);
    EXPECT_EQ(r.ReadI32(), 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.ReadSpan(16).data()), 16), "VIRTUALIMAGELIST");
    EXPECT_EQ(r.ReadU8(), 1);
    EXPECT_EQ(r.ReadI32(), 1);
    // The descriptor: position, size (rows of 9 bytes padded to 12, two of them), no address, not lent, the
    // original size, no alpha, the access, the size, 24 bits, cv24RGB; zero padding.
    const Bytes descriptor(written.begin() + store + 25, written.begin() + store + 25 + 56);
    // The fields add up to 56 bytes. The three zeros after the lent flag bring the original width
    // to offset 24, and the seven at the end fill up from 49 to 56.
    qm::RecordWriter expected;
    expected.WriteI64(0);
    expected.WriteI64(24);
    expected.WriteU32(0);
    expected.WriteU8(0);
    expected.WriteBytes("\0\0\0", 3);
    expected.WriteI32(300);
    expected.WriteI32(200);
    expected.WriteU8(0);
    // Taken from the written bytes themselves, so this one field always matches and the comparison
    // tests the others.
    expected.WriteU8(descriptor[33]); // the run-time access mode, as it stood
    expected.WriteU16(0);
    expected.WriteI32(3);
    expected.WriteI32(2);
    expected.WriteI32(24);
    expected.WriteU8(cv24RGB);
    expected.WriteBytes("\0\0\0\0\0\0\0", 7);
    EXPECT_EQ(descriptor, expected.Bytes());
    // The image data: the bottom row first, each padded to 4 bytes.
    const size_t data = store + 25 + 56;
    for (int32_t row = 0; row < 2; ++row)
        EXPECT_EQ(Bytes(written.begin() + data + 12 * row, written.begin() + data + 12 * row + 9),
                  Bytes(picture.GetScanLine(1 - row), picture.GetScanLine(1 - row) + 9))
            << "stored row " << row;
    // Then: no cache, one image, picture 0.
    qm::RecordReader after(written.data() + data + 24, written.size() - data - 24);
    // A cache flag of 0 is followed directly by the image count, and the first entry begins with
    // the index of its picture in the store.
    EXPECT_EQ(after.ReadU8(), 0);
    EXPECT_EQ(after.ReadI32(), 1);
    EXPECT_EQ(after.ReadI32(), 0);
}

TEST(ThumbnailSnapshot, ASnapshotBringsTheViewBackCompressedOrNot)
{
    auto saved = Sample();
    const Bytes plain = Snapshot(*saved, false, false);
    const Bytes packed = Snapshot(*saved, false, true);
    // Head and level are the same on both sides, so compression changes nothing but the flag and
    // the packing of the body.
    EXPECT_EQ(packed, Compressed(plain)) << "the same body, deflated";
    for (const Bytes* stream : {&plain, &packed}) {
        auto loaded = MakeThumbnailView();
        // An image of the view's own, which the loaded ones have to replace and not join.
        loaded->AppendImage();
        ASSERT_EQ(Load(*loaded, *stream), TOutcome::Loaded);
        ExpectSameContent(*loaded, *saved);
    }
}

// Three 640 x 480 pictures inflate to some 2.7 MB, so the reader's block grows more than once and the pictures
// straddle its growth: they must come back whole, and a stream cut well past the first megabyte still fails.
TEST(ThumbnailSnapshot, ALargeCompressedSnapshotComesBackWholeAndACutOneFails)
{
    auto saved = MakeThumbnailView();
    for (int32_t i = 0; i < 3; ++i) {
        // Each picture takes 640 x 480 x 3 = 921600 bytes, so the three come to 2764800, above the
        // 2 MB asked for below.
        TCVBitmap picture(640, 480, cv24RGB);
        FillPattern(picture, i + 1);
        saved->SetCVBitmap(saved->AppendImage(), &picture);
    }
    const Bytes packed = Snapshot(*saved, false, true);
    auto loaded = MakeThumbnailView();
    ASSERT_EQ(Load(*loaded, packed), TOutcome::Loaded);
    ExpectSameContent(*loaded, *saved);

    const std::string body(packed.begin() + kHead, packed.end());
    // Inflates the body on its own to make sure that the sample is still large enough for the case
    // it is meant to cover.
    ASSERT_GT(ZDecompressStr(body).size(), size_t{2} << 20) << "the body must outgrow the first pieces";
    for (const size_t keep : {packed.size() / 2, packed.size() * 9 / 10}) {
        auto view = Sample();
        // Only success is ruled out: where the cut falls decides whether loading returns false or
        // raises.
        EXPECT_NE(Load(*view, Bytes(packed.begin(), packed.begin() + static_cast<ptrdiff_t>(keep))), TOutcome::Loaded)
            << keep;
        EXPECT_EQ(view->GetImageCount(), 0) << keep;
    }
}

TEST(ThumbnailSnapshot, TheCacheComesBackWhenSavedAndIsRedrawnOtherwise)
{
    // The cache is filled by painting, so this view sits on a form and is painted before it is
    // saved.
    qm::test::TViewOnForm<TCorvaneMView> shown(400, 300);
    for (int32_t i = 0; i < 2; ++i) {
        TCVBitmap picture(200, 150, cv24RGB);
        FillPattern(picture, i);
        shown->SetCVBitmap(shown->AppendImage(), &picture);
    }
    qm::test::PaintAll(*shown);
    // Without two cached thumbnails here, saving with and without the cache would not differ.
    ASSERT_EQ(shown->GetThumbnailCache().GetImageCount(), 2);
    for (const bool cache : {true, false}) {
        auto loaded = MakeThumbnailView();
        ASSERT_EQ(Load(*loaded, Snapshot(*shown, cache, true)), TOutcome::Loaded);
        ExpectSameContent(*loaded, *shown);
        // Saved without the cache, the loaded view has no thumbnails yet, because nothing has
        // painted it.
        EXPECT_EQ(loaded->GetThumbnailCache().GetImageCount(), cache ? 2 : 0);
    }
}

TEST(ThumbnailSnapshot, ImagesNeverShownComeBackWithTheirNamesOnly)
{
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "page.bmp";
    {
        TCVBitmap picture(5, 4, cv24RGB);
        FillPattern(picture, 3);
        // A second view is used just to write the picture to a file; it is gone before the view
        // under test exists.
        auto writer = MakeThumbnailView();
        writer->SetCVBitmap(writer->AppendImage(), &picture);
        writer->GetImageToFile(0, name);
    }
    auto view = MakeThumbnailView();
    // Giving the name does not read the file, so the image is saved without a picture.
    view->SetImageFileName(view->AppendImage(), name);
    const Bytes written = Snapshot(*view, true, false);
    // No picture: index -1 in the entry after the two empty stores.
    qm::RecordReader r(written.data() + kHead + 16 + 25 + 1 + 25, 8);
    // The reader stands at 19 + 16 + 25 + 1 + 25 = 86, behind the cache store, where the image
    // count is followed by the first entry's picture index.
    EXPECT_EQ(r.ReadI32(), 1);
    EXPECT_EQ(r.ReadI32(), -1);

    auto loaded = MakeThumbnailView();
    ASSERT_EQ(Load(*loaded, written), TOutcome::Loaded);
    EXPECT_EQ(loaded->GetImageWidth(0), 0);
    // The snapshot kept the name alone, so the file still has to be in the scratch folder at this
    // point.
    ASSERT_TRUE(loaded->ObtainImageNow(0)) << "read again from its file when shown";
    EXPECT_EQ(loaded->GetImageWidth(0), 5);
}

// A version 1 or 2 body as those versions wrote it: no gaps; version 1 with an 8-bit file name.
Bytes OldSnapshot(uint8_t Version, TCorvaneMView& Captions)
{
    // Writes one image without a picture: index -1, background, name, ID 5, delay 40 and three
    // captions. The captions are those of image 0 in the given view, which therefore needs at
    // least one image.
    qm::RecordWriter w;
    w.WriteBytes(Head(Version, 0).data(), kHead);
    // Cell width and height are followed directly by the store, where version 3 has the two gaps
    // in between.
    w.WriteI32(64);
    w.WriteI32(48);
    for (int32_t store = 0; store < 1; ++store) {
        w.WriteString("VIRTUALIMAGELIST");
        w.WriteU8(1);
        w.WriteI32(0);
    }
    w.WriteU8(0);
    w.WriteI32(1);
    w.WriteI32(-1);
    w.WriteI32(0x123456);
    if (Version == 1)
        w.WriteString("old/name.png");
    else
        w.WriteWideString(u"new/näme.png");
    w.WriteI32(5);
    w.WriteI32(40);
    for (TCVMText* t : {Captions.GetImageTopText(0), Captions.GetImageInfoText(0), Captions.GetImageBottomText(0)}) {
        const Bytes b = CaptionBytes(t);
        w.WriteBytes(b.data(), b.size());
    }
    return w.Take();
}

TEST(ThumbnailSnapshot, OlderVersionsLoadWithTheGapsLeftAsTheyAre)
{
    auto captions = Sample();
    for (const uint8_t version : {1, 2}) {
        auto view = MakeThumbnailView();
        // Values of the test's own, so gaps set back by loading would be noticed.
        view->SetUpperGap(7);
        view->SetBottomGap(9);
        // Read back after setting, so the test holds whatever the setters make of 7 and 9.
        const int32_t upper = view->GetUpperGap(), bottom = view->GetBottomGap();
        ASSERT_EQ(Load(*view, OldSnapshot(version, *captions)), TOutcome::Loaded) << int(version);
        ASSERT_EQ(view->GetImageCount(), 1);
        EXPECT_EQ(view->GetThumbWidth(), 64);
        EXPECT_EQ(view->GetUpperGap(), upper);
        EXPECT_EQ(view->GetBottomGap(), bottom);
        EXPECT_EQ(view->GetImageFileName(0), version == 1 ? "old/name.png" : "new/näme.png");
        EXPECT_EQ(view->GetImageID(0), 5);
        EXPECT_EQ(view->GetImageDelayTime(0), 40);
        EXPECT_EQ(CaptionBytes(view->GetImageBottomText(0)), CaptionBytes(captions->GetImageBottomText(0)));
    }
}

TEST(ThumbnailSnapshot, AForeignStreamChangesNothing)
{
    auto view = Sample();
    // No bytes at all, two bytes, and a complete head that is spoiled below.
    for (Bytes stream : {Bytes{}, Bytes{13, 0}, Head(3, 0)}) {
        // Offset 6 is the third letter of the name, after 4 length bytes and "MV".
        if (stream.size() == kHead)
            stream[6] = 'X';
        // A stream that is not recognised by its head leaves the images in place. Damage behind a
        // good head empties the view, as the next tests show.
        EXPECT_EQ(Load(*view, stream), TOutcome::Refused);
        EXPECT_EQ(view->GetImageCount(), 3);
    }
}

// Overwrites four bytes with Value, lowest byte first. The unsigned cast keeps the shifts well
// defined for negative values, so -1 becomes four bytes of 0xFF, and at() raises if the offset is
// past the end.
void Patch(Bytes& Stream, size_t Offset, int32_t Value)
{
    for (size_t i = 0; i < 4; ++i)
        Stream.at(Offset + i) = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i));
}

TEST(ThumbnailSnapshot, DamagedSnapshotsLeaveTheViewEmpty)
{
    auto saved = Sample();
    const Bytes good = Snapshot(*saved, false, false);
    // Offsets in the sample: the body at 19; the store block (25 + 2 x 56 + 2 x 144 = 425 bytes) at 35; the
    // cache byte at 460; the image count at 461; the first entry at 465: picture, background, name count, ...
    constexpr size_t kCount = 461, kEntry = 465;
    // Confirms the computed layout: at any other offset the patches below would damage something
    // else than their names say.
    ASSERT_EQ(good[460], 0);
    const struct
    {
        const char* what;
        // Counted from the start of the uncompressed snapshot, head included.
        size_t offset;
        int32_t value;
        // True overwrites a 32-bit number through Patch, false a single byte.
        bool word;
    } patches[] = {
        {"version 0", kHead - 2, 0, false},
        {"version 4", kHead - 2, 4, false},
        // The cell size and gaps at 19, 23, 27 and 31: beyond what the setters give, the paint would take seconds
        // and hundreds of megabytes (6000), fill the disk (100000) or overflow (2^31 - 1).
        {"cell 6000 wide", 19, 6000, true},
        {"cell 100000 high", 23, 100000, true},
        {"cell 2^31 - 1 wide", 19, 0x7FFFFFFF, true},
        {"negative cell height", 23, -1, true},
        {"upper gap 5000", 27, 5000, true},
        {"negative bottom gap", 31, -3, true},
        {"cache byte 2", 460, 2, false},
        {"store count past its bytes", 35 + 21, 3, true},
        {"image count past the bytes", kCount, 1000, true},
        {"huge image count", kCount, 0x7FFFFFFF, true},
        {"negative image count", kCount, -1, true},
        {"picture index past the store", kEntry, 2, true},
        {"picture index -2", kEntry, -2, true},
        {"huge name count", kEntry + 8, 0x40000000, true},
        {"negative name count", kEntry + 8, -5, true},
    };
    // Every patch is tried twice, plain and packed again after patching, so the damage also
    // reaches the reader through intact zlib data.
    for (const bool compress : {false, true})
        for (const auto& p : patches) {
            Bytes damaged = good;
            if (p.word)
                Patch(damaged, p.offset, p.value);
            else
                damaged[p.offset] = static_cast<uint8_t>(p.value);
            // A view with three images, so that a failed load has something to clear.
            auto view = Sample();
            EXPECT_NE(Load(*view, compress ? Compressed(damaged) : damaged), TOutcome::Loaded) << p.what;
            EXPECT_EQ(view->GetImageCount(), 0) << p.what << (compress ? " compressed" : "");
            EXPECT_EQ(view->GetCorvaneMIO()->GetParamsCount(), 0) << p.what;
        }

    // Two entries naming one picture would free it twice. The first entry has no file name: its five words, then
    // its three captions, then the second entry's picture index.
    TCVMemStream captions(good.data() + kEntry + 20, static_cast<int32_t>(good.size() - kEntry - 20));
    // Used only to move the stream over three captions, whose length depends on their text.
    TCVMText skip(nullptr, cvmtpTop);
    for (int32_t i = 0; i < 3; ++i)
        skip.LoadFromStream(&captions);
    const size_t second = kEntry + 20 + static_cast<size_t>(captions.GetPosition());
    // Checks that the walk ended at the second entry, which names picture 1 in the undamaged
    // snapshot.
    ASSERT_EQ(good[second], 1);
    Bytes shared = good;
    Patch(shared, second, 0);
    auto view = Sample();
    // Every byte can be read, so this is a refusal and not a read error.
    EXPECT_EQ(Load(*view, shared), TOutcome::Refused);
    EXPECT_EQ(view->GetImageCount(), 0);
}

TEST(ThumbnailSnapshot, CutSnapshotsLeaveTheViewEmpty)
{
    auto saved = Sample();
    for (const bool compress : {false, true}) {
        const Bytes good = Snapshot(*saved, false, compress);
        // Starts with a head that has no body and moves the cut through the rest in steps, so that
        // it falls at many places in the stores and entries.
        for (size_t cut = kHead; cut < good.size(); cut += compress ? 7 : 29) {
            auto view = Sample();
            const TOutcome outcome = Load(*view, Bytes(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut)));
            EXPECT_NE(outcome, TOutcome::Loaded) << cut;
            EXPECT_EQ(view->GetImageCount(), 0) << cut << (compress ? " compressed" : "");
        }
    }
    // A compressed snapshot cut inside its checksum (every picture and caption inflated already) is cut all the
    // same, and one whose checksum is gone whole as well.
    const Bytes packed = Snapshot(*saved, false, true);
    // A zlib stream ends with a 4-byte checksum, so 1 to 3 cut into it and 4 takes it away whole.
    for (const ptrdiff_t cut : {1, 2, 3, 4}) {
        auto view = Sample();
        EXPECT_EQ(Load(*view, Bytes(packed.begin(), packed.end() - cut)), TOutcome::Raised) << cut;
        EXPECT_EQ(view->GetImageCount(), 0) << cut;
    }
    // A stream that ends inside the records (not in a store) raises the stream's read error.
    const Bytes good = Snapshot(*saved, false, false);
    auto view = Sample();
    // The last three bytes belong to the last image's bottom caption.
    EXPECT_EQ(Load(*view, Bytes(good.begin(), good.end() - 3)), TOutcome::Raised);
}

TEST(ThumbnailSnapshot, FilesAreWrittenAndRead)
{
    qm::test::TScratchFolder folder;
    auto saved = Sample();
    // The overloads that take a file name, with both the cache and compression on.
    saved->SaveSnapshot(folder.Prefix() + "view.snap", true, true);
    auto loaded = MakeThumbnailView();
    ASSERT_TRUE(loaded->LoadSnapshot(folder.Prefix() + "view.snap"));
    ExpectSameContent(*loaded, *saved);
    // A file that cannot be opened raises an exception; LoadSnapshot does not return false for it.
    EXPECT_THROW(loaded->LoadSnapshot(folder.Prefix() + "missing.snap"), EFOpenError);
}

// The fuzz target's seeds are snapshots written here; they must stay what the view writes.
TEST(ThumbnailSnapshot, FuzzSeedsAreTheSnapshotsTheViewWrites)
{
    const std::filesystem::path corpus =
        std::filesystem::path(qm::test::SourceDir()) / "fuzz" / "corpus" / "thumbnail_snapshot";
    // Having the variable set at all, whatever its value, switches to writing the seeds before
    // they are compared.
    const bool write = std::getenv("QM_WRITE_SEEDS") != nullptr;
    auto sample = Sample();
    auto captions = Sample();
    // The name of each seed file and the bytes it has to hold. The old versions are put together
    // by OldSnapshot, because the view itself writes version 3.
    const struct
    {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"sample.bin", Snapshot(*sample, false, false)},
        {"sample-compressed.bin", Snapshot(*sample, false, true)},
        {"empty-with-cache.bin", Snapshot(*MakeThumbnailView(), true, false)},
        {"version-1.bin", OldSnapshot(1, *captions)},
        {"version-2.bin", OldSnapshot(2, *captions)},
    };
    for (const auto& seed : seeds) {
        const std::filesystem::path file = corpus / seed.name;
        if (write) {
            std::filesystem::create_directories(corpus);
            // The temporary stream closes at the end of the statement, so the read below finds the
            // complete file.
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()),
                       static_cast<std::streamsize>(seed.bytes.size()));
        }
        // A missing file reads as no bytes. Every seed has at least a head, so the comparison then
        // fails.
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first argument keep the line from being parsed as a
        // function declaration.
        const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, seed.bytes) << file << " (set QM_WRITE_SEEDS=1 to write it again)";
    }
}

} // namespace
