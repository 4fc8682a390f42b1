// The parameters stream: its first bytes, a round trip of every field it carries, streams of older versions,
// damaged and cut streams, and the file form.
#include "codecs/params/io_params.h"
#include "codecs/params/io_params_table.h"

#include "io_params_test_fields.h"

#include "core/base/streams.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// Copies the content out, because the memory belongs to the stream and goes away with it.
std::vector<uint8_t> Bytes(TMemoryStream& s)
{
    const auto* p = static_cast<const uint8_t*>(s.GetMemory());
    return std::vector<uint8_t>(p, p + s.GetSize());
}

// The version argument lets the current writer produce the older layouts, so the tests for old
// streams need no stored files. Left out, it gives the current version.
std::vector<uint8_t> StreamOf(TIOParamsVals& p, int32_t version = qm::kParamsStreamVersion)
{
    TMemoryStream s;
    qm::SaveIOParamsStream(p, &s, version);
    return Bytes(s);
}

// Loads the bytes into p and answers whether the read used them all.
bool LoadAll(TIOParamsVals& p, const std::vector<uint8_t>& bytes)
{
    // Ending exactly at the size shows that the reader took each item at its written width. A read
    // error leaves this function as an exception before the positions are compared.
    TCVMemStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    p.LoadFromStream(&s);
    return s.GetPosition() == s.GetSize();
}

// The fields the stream does not carry.
bool NotCarried(const std::string& name)
{
    static const std::set<std::string> others = {"IsNativePixelFormat", "JPEG_Scale_Used",
                                                 "TIFF_EnableAdjustOrientation", "XMP_Info"};
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // EXIF_Make is left out, while JPEG_GetExifThumbnail would not be.
    return name.rfind("EXIF_", 0) == 0 || others.count(name) > 0;
}

// Every field changed, the linked ones through their setters, and every list and object filled.
void FillEverything(TIOParamsVals& p)
{
    // The general walk comes first so that the values set below are the final ones, also for
    // fields that a linked setter writes. Several tests compare with these exact numbers.
    for (const TField& f : PlainFields())
        f.Change(p);
    p.FileName = "folder/pict\xC3\xA9 \xE2\x82\xAC.tif"; // é and the euro sign both exist in the 8-bit code page
    p.FileType = 7;
    p.Width = 320;
    p.Height = 200;
    p.StoreDpi(150, 75);
    p.SetImageIndex(3);
    p.SetImageCount(9);
    p.SetGetThumbnail(true);
    p.SetEnableAdjustOrientation(true);
    p.SetTIFF_Orientation(6);
    // The half makes sure that the stream keeps the fraction of the date value, which the day,
    // month and year text of its key does not show.
    p.TGA_Date = 45000.5;
    p.MEDIAFILE_FrameCount = 11;
    p.MEDIAFILE_FrameDelayTime = 40;
    // The damage test computes byte offsets from this palette, so changing the number of entries
    // means changing the offsets there.
    p.ColorMap = {TRGB{1, 2, 3}, TRGB{250, 251, 252}};
    p.ICO_Sizes[3] = TSize{32, 48};
    p.ICO_BitCount[5] = 24;
    p.GIF_Comments.Add("made here");
    p.PXM_Comments.Add("# grey");
    p.PNG_TextKeys.Add("Title");
    // E9 is a single 8-bit character and no valid UTF-8 by itself, so any conversion on the way
    // would show.
    p.PNG_TextValues.Add("Caf\xE9");
    p.JPEG_MarkerList.AddMarker(0xFE, "note", 4);
    p.IPTC_Info.AddStringItem(2, 120, "caption");
    // The length of 8 counts the letters only, without the closing zero of the literal.
    p.DICOM_Tags.AddTag(0x0010, 0x0010, "PN", "Doe^John", 8);
    // These 13 bytes are deliberately no profile: the stream has to carry the content as it is,
    // without needing to understand it.
    p.GetInputICC()->LoadFromBuffer("not a profile", 13);
}

TEST(IOParamsStream, FreshObjectStartsWithVersion40AndAnEmptyFileName)
{
    TIOParamsVals p(nullptr);
    const std::vector<uint8_t> bytes = StreamOf(p);
    ASSERT_GE(bytes.size(), 8u);
    // Both numbers take four bytes with the low byte first: 40, 0, 0, 0 is the version, and the
    // four zeros are the length of the empty name.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8), (std::vector<uint8_t>{40, 0, 0, 0, 0, 0, 0, 0}));

    TMemoryStream s;
    p.SaveToStream(&s);
    EXPECT_EQ(Bytes(s), bytes) << "SaveToStream writes version 40";
}

TEST(IOParamsStream, RoundTripReproducesEveryCarriedFieldAndLeavesExifAndXmpAtDefaults)
{
    TIOParamsVals a(nullptr);
    FillEverything(a);
    TIOParamsVals b(nullptr);
    // Everything below relies on a complete read, so the test stops here if bytes were left over.
    ASSERT_TRUE(LoadAll(b, StreamOf(a)));

    for (const TField& f : PlainFields()) {
        // Fields outside the stream must still have their defaults in b, although the walk gave
        // them other values in a. This catches an item that is read into the wrong field.
        if (NotCarried(f.Name))
            EXPECT_TRUE(f.HasDefault(b)) << f.Name << " is not in the stream";
        else
            EXPECT_TRUE(f.Equal(a, b)) << f.Name;
    }
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.FileType, 7);
    EXPECT_EQ(b.Width, 320);
    EXPECT_EQ(b.Height, 200);
    EXPECT_EQ(b.GetDpiX(), 150);
    EXPECT_EQ(b.GetDpiY(), 75);
    // The source did get EXIF resolutions through its setter, but loading bypasses the setters, so
    // a loaded object can have a DPI and no EXIF resolution.
    EXPECT_EQ(b.GetEXIF_XResolution(), 0.0) << "the resolutions are read straight into their fields";
    EXPECT_EQ(b.GetImageIndex(), 3);
    EXPECT_EQ(b.GetImageCount(), 9);
    EXPECT_TRUE(b.GetGetThumbnail());
    // SetGetThumbnail also switched on the JPEG and RAW flags in the source, and all three have to
    // arrive.
    EXPECT_TRUE(b.GetJPEG_GetExifThumbnail());
    EXPECT_TRUE(b.GetRAW_GetExifThumbnail());
    EXPECT_TRUE(b.GetEnableAdjustOrientation());
    EXPECT_EQ(b.GetTIFF_Orientation(), 6);
    EXPECT_EQ(b.GetEXIF_Orientation(), 0) << "EXIF stays at its reset value";
    EXPECT_EQ(b.TGA_Date, 45000.5);
    EXPECT_EQ(b.MEDIAFILE_FrameCount, 11);
    EXPECT_EQ(b.MEDIAFILE_FrameDelayTime, 40);
    ASSERT_EQ(b.GetColorMapCount(), 2);
    EXPECT_TRUE(Same(b.ColorMap[1], TRGB{250, 251, 252}));
    EXPECT_EQ(b.ICO_Sizes[3].cx, 32);
    EXPECT_EQ(b.ICO_Sizes[3].cy, 48);
    EXPECT_EQ(b.ICO_BitCount[5], 24);
    EXPECT_EQ(b.GIF_Comments.GetText(), a.GIF_Comments.GetText());
    EXPECT_EQ(b.PXM_Comments.GetText(), a.PXM_Comments.GetText());
    EXPECT_EQ(b.PNG_TextKeys.GetText(), a.PNG_TextKeys.GetText());
    // GetText ends each line with a carriage return and a line feed, which is where the last two
    // characters come from.
    EXPECT_EQ(b.PNG_TextValues.GetText(), "Caf\xE9\r\n") << "8-bit texts travel byte for byte";
    ASSERT_EQ(b.JPEG_MarkerList.GetCount(), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.JPEG_MarkerList.GetMarkerData(0)), 4), "note");
    ASSERT_EQ(b.IPTC_Info.GetCount(), 1);
    EXPECT_EQ(b.IPTC_Info.GetStrings(0), "caption");
    ASSERT_EQ(b.DICOM_Tags.GetCount(), 1);
    const TCVDICOMTag* tag = b.DICOM_Tags.GetTag(0);
    EXPECT_EQ(tag->Group, 0x0010);
    EXPECT_EQ(std::string(tag->VR.data(), 2), "PN");
    EXPECT_EQ(tag->DataLength, 8);
    // The comparison as a C string depends on that zero, which DataLength does not count.
    EXPECT_STREQ(reinterpret_cast<const char*>(tag->Data.data()), "Doe^John") << "a zero byte follows the value";
    EXPECT_EQ(b.GetInputICC()->GetProfileBytes(), a.GetInputICC()->GetProfileBytes());
    EXPECT_EQ(b.EXIF_Bitmap, nullptr);
}

TEST(IOParamsStream, TheBuiltInOutputProfileTravelsAsAnEqualProfile)
{
    TIOParamsVals a(nullptr);
    const std::vector<uint8_t> first = StreamOf(a);
    // Saving must not change what a later save writes, or streams could not be compared byte for
    // byte as these tests do.
    EXPECT_EQ(StreamOf(a), first) << "the same bytes every time";
    TIOParamsVals b(nullptr);
    // The profile that b starts with is removed first, so a valid one after loading can only have
    // come from the stream.
    b.GetOutputICC()->Clear();
    ASSERT_TRUE(LoadAll(b, first));
    EXPECT_TRUE(b.GetOutputICC()->IsValid());
    // An ICC header alone takes 128 bytes, so a larger size means that there is content behind it.
    EXPECT_GT(b.GetOutputICC()->GetProfileSize(), 128);
    EXPECT_EQ(b.GetInputICC()->GetProfileSize(), 0) << "the input and default profiles are empty";
    EXPECT_EQ(b.GetDefaultICC()->GetProfileSize(), 0);
    EXPECT_EQ(StreamOf(b), first) << "and the read profile is stored as it came";
}

TEST(IOParamsStream, FileNameCharactersOutsideTheCodePageBecomeQuestionMarks)
{
    TIOParamsVals a(nullptr);
    // The first three bytes form one character and become one question mark, not three. The é has
    // a place in the code page and returns as the same UTF-8 text.
    a.FileName = "\xE6\x97\xA5\xC3\xA9.png"; // a CJK character, then é
    TIOParamsVals b(nullptr);
    ASSERT_TRUE(LoadAll(b, StreamOf(a)));
    EXPECT_EQ(b.FileName, "?\xC3\xA9.png");
}

// Streams of older versions, written from the table: each is read to its end, the items it carries arrive and
// the ones it lacks keep the reader's values.
TEST(IOParamsStream, OlderVersionsReadTheItemsTheyCarryAndKeepTheRest)
{
    TIOParamsVals a(nullptr);
    FillEverything(a);

    struct Case
    {
        int32_t Version;
        std::function<void(const TIOParamsVals&)> Check;
    };
    // Each check compares b either with the source, for items the version has, or with the value
    // of a fresh object, for items that came later. The messages name the version in which an item
    // first appears.
    const Case cases[] = {
        {0,
         [](const TIOParamsVals& b) {
             EXPECT_EQ(b.FileType, 7) << "one byte before version 2";
             EXPECT_EQ(b.JPEG_Scale, ioJPEG_FULLSIZE) << "from version 1";
             EXPECT_EQ(b.ICO_ImageIndex, 0);
             EXPECT_EQ(b.CUR_ImageIndex, 0);
             EXPECT_EQ(b.CUR_XHotSpot, 0) << "the oldest streams reset the hot spot";
             EXPECT_EQ(b.CUR_YHotSpot, 0);
             EXPECT_TRUE(Same(b.CUR_Background, kWhite));
             EXPECT_EQ(b.TIFF_ImageIndex, 3) << "an item of every version";
         }},
        {1,
         [&a](const TIOParamsVals& b) {
             EXPECT_EQ(b.FileType, 7);
             EXPECT_EQ(b.JPEG_Scale, a.JPEG_Scale);
             EXPECT_EQ(b.CUR_XHotSpot, a.CUR_XHotSpot);
             EXPECT_TRUE(Same(b.CUR_Background, kWhite)) << "from version 3";
             EXPECT_EQ(b.GIF_ImageCount, 0) << "from version 4";
         }},
        {24,
         [&a](const TIOParamsVals& b) {
             EXPECT_EQ(b.GetImageIndex(), 0) << "from version 25";
             EXPECT_EQ(b.GetImageCount(), 0);
             EXPECT_FALSE(b.GetGetThumbnail());
             // The general flag is still false at this point, so the JPEG flag came from its own
             // item and not through the linked setter.
             EXPECT_TRUE(b.GetJPEG_GetExifThumbnail()) << "from version 20";
             EXPECT_EQ(b.PNG_TextKeys.GetCount(), 1) << "from version 23";
             EXPECT_EQ(b.PSD_LoadLayers, false) << "from version 27";
             EXPECT_EQ(b.DICOM_Tags.GetCount(), 0) << "from version 37";
             EXPECT_EQ(b.TIFF_FillOrder, 1) << "from version 26";
             EXPECT_EQ(b.BMPRAW_RowAlign, a.BMPRAW_RowAlign);
         }},
        {38,
         [&a](const TIOParamsVals& b) {
             EXPECT_TRUE(b.GetEnableAdjustOrientation()) << "from version 38";
             EXPECT_EQ(b.DICOM_Tags.GetCount(), 1);
             EXPECT_EQ(b.JPEG_CromaSubsampling, ioJPEG_HIGH) << "from version 39";
             EXPECT_EQ(b.TIFF_GetTile, -1) << "from version 40";
             EXPECT_EQ(b.TIFF_ByteOrder, a.TIFF_ByteOrder);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        const std::vector<uint8_t> bytes = StreamOf(a, c.Version);
        // The low byte comes first and each version here is below 256, so one byte is enough to
        // check the number.
        ASSERT_EQ(bytes[0], c.Version);
        TIOParamsVals b(nullptr);
        // Values other than 0 make the reset by version 0 visible. With version 1 they must give
        // way to the numbers from the stream.
        b.CUR_XHotSpot = 5;
        b.CUR_YHotSpot = 6;
        EXPECT_TRUE(LoadAll(b, bytes)) << "the whole stream is read";
        EXPECT_EQ(b.FileName, a.FileName);
        c.Check(b);
    }

    // A newer stream is read as version 40: the same items, in the same places.
    std::vector<uint8_t> newer = StreamOf(a);
    // Only the version number changes and the content stays in the layout of version 40, so the
    // reader must not look for further items.
    newer[0] = 41;
    TIOParamsVals b(nullptr);
    EXPECT_TRUE(LoadAll(b, newer));
    EXPECT_EQ(b.TIFF_GetTile, a.TIFF_GetTile);
    EXPECT_EQ(b.BMPRAW_HeaderSize, a.BMPRAW_HeaderSize);
}

TEST(IOParamsStream, VersionOneStoresTheFileTypeAsOneByte)
{
    TIOParamsVals a(nullptr);
    a.FileType = 7;
    // With an empty name the file type starts at byte 8, after two four-byte numbers. Version 1
    // then has BitsPerSample at byte 9, version 2 at byte 12.
    const std::vector<uint8_t> v1 = StreamOf(a, 1);
    const std::vector<uint8_t> v2 = StreamOf(a, 2);
    // version, empty name, then the file type.
    EXPECT_EQ(v1[8], 7);
    EXPECT_EQ(v1[9], 8) << "BitsPerSample follows at once";
    EXPECT_EQ(std::vector<uint8_t>(v2.begin() + 8, v2.begin() + 13), (std::vector<uint8_t>{7, 0, 0, 0, 8}));
}

// Damaged streams end with the read error; nothing is taken on the word of a count or length.
TEST(IOParamsStream, CutOrDamagedStreamsRaiseTheReadErrorAndKeepWhatWasRead)
{
    TIOParamsVals a(nullptr);
    FillEverything(a);
    const std::vector<uint8_t> whole = StreamOf(a);
    // Tries each length from 0 to one byte short of the whole, so the end falls inside every item
    // once. Even a stream lacking only its last byte must raise the error.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        TIOParamsVals b(nullptr);
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(cut));
        EXPECT_THROW(LoadAll(b, part), EReadError) << "cut at " << cut;
    }

    // The colour map count sits after the name (stored as 8-bit text) and seven numbers.
    const size_t nameEnd = 8 + Utf8ToWin1252(a.FileName).size();
    // The name has 18 characters, stored as one byte each, so it ends at 26 and the count is at 26
    // + 28 = 54. The UTF-8 form has 21 bytes and would give a wrong offset.
    const size_t countAt = nameEnd + 7 * 4;
    // With the low byte first this is 0x0FFFFFFF, or 268435455. It is positive, so a test for
    // negative counts would not stop it; it has to be measured against what the stream holds.
    const uint8_t huge[4] = {0xFF, 0xFF, 0xFF, 0x0F};
    std::vector<uint8_t> damaged = whole;
    // Confirms the computed offset before anything is overwritten. If the layout changes, the test
    // stops here instead of damaging some other item.
    ASSERT_EQ(damaged[countAt], 2) << "the palette's count";
    std::memcpy(&damaged[countAt], huge, 4);
    TIOParamsVals b(nullptr);
    // An old entry is put in so that the last check can tell an emptied palette from one left as
    // it was.
    b.ColorMap = {TRGB{9, 9, 9}};
    EXPECT_THROW(LoadAll(b, damaged), EReadError);
    EXPECT_EQ(b.FileName, a.FileName) << "what was read before the bad count stays";
    EXPECT_EQ(b.Width, 320);
    EXPECT_EQ(b.GetColorMapCount(), 0) << "the old palette was freed before reading";

    // A file name that claims more bytes than the stream holds.
    damaged = whole;
    // Byte 4 is where the length of the name begins, right after the version.
    std::memcpy(&damaged[4], huge, 4);
    TIOParamsVals c(nullptr);
    EXPECT_THROW(LoadAll(c, damaged), EReadError);
    EXPECT_EQ(c.FileName, "");

    // An ordinal past its enumeration: TIFF_Compression follows the palette and four version-25+ items.
    damaged = whole;
    // From 54 this adds the count itself, two entries of three bytes, two four-byte numbers and
    // two one-byte flags, which gives 74.
    const size_t compressionAt = countAt + 4 + 2 * 3 + 4 + 4 + 1 + 1;
    ASSERT_EQ(damaged[compressionAt], a.TIFF_Compression);
    damaged[compressionAt] = 200;
    TIOParamsVals d(nullptr);
    EXPECT_THROW(LoadAll(d, damaged), EReadError);
    // The bad ordinal is refused before it reaches the field, so the enumeration never holds a
    // value without a name.
    EXPECT_EQ(d.TIFF_Compression, ioTIFF_UNCOMPRESSED);
    EXPECT_EQ(d.GetImageCount(), 9) << "read before the bad ordinal";
}

// The directory has one entry for each open descriptor, including the one used to list it. That
// one is in both counts and cancels out when they are compared. This works on Linux only.
int32_t OpenFileCount()
{
    return static_cast<int32_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

TEST(IOParamsStream, FilesHoldTheSameStreamAndAreClosedAlsoWhenAReadFails)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "qm_io_params_stream_test";
    std::filesystem::create_directories(dir);
    const std::string name = (dir / "params.bin").string();

    TIOParamsVals a(nullptr);
    FillEverything(a);
    a.SaveToFile(name);
    TIOParamsVals b(nullptr);
    b.LoadFromFile(name);
    EXPECT_EQ(b.FileName, a.FileName);
    EXPECT_EQ(b.DICOM_Tags.GetCount(), 1);
    // Equal sizes show that the file form adds no header or trailer of its own.
    EXPECT_EQ(std::filesystem::file_size(name), StreamOf(a).size());

    TIOParamsVals c(nullptr);
    EXPECT_THROW(c.LoadFromFile((dir / "missing.bin").string()), EFOpenError);
    // The parent folder does not exist, and saving must report that instead of creating it.
    EXPECT_THROW(c.SaveToFile((dir / "no-folder" / "x.bin").string()), EFCreateError);

    // The name runs from byte 8 to byte 26, so a file of 20 bytes opens normally and then fails in
    // the middle of the name.
    std::filesystem::resize_file(name, 20);
    // Counted just before the failing call, so descriptors opened earlier in the process do not
    // matter.
    const int32_t before = OpenFileCount();
    EXPECT_THROW(c.LoadFromFile(name), EReadError);
    EXPECT_EQ(OpenFileCount(), before) << "the file stream is freed when the read raises";
    std::filesystem::remove_all(dir);
}

// The fuzz target's seeds are streams of several versions made here; they must stay what the table writes.
TEST(IOParamsStream, FuzzSeedsAreTheStreamsTheTableWrites)
{
    const std::filesystem::path corpus = std::filesystem::path(SourceDir()) / "fuzz" / "corpus" / "io_params";
    // Only the presence of the variable counts; setting it to 0 also writes the seeds.
    const bool write = std::getenv("QM_WRITE_SEEDS") != nullptr;
    // The four older layouts tested above and the current one. A change to FillEverything or to
    // the table alters these bytes, and the seeds must then be written again.
    for (int32_t version : {0, 1, 24, 38, 40}) {
        TIOParamsVals p(nullptr);
        FillEverything(p);
        p.GetOutputICC()->LoadFromBuffer("tiny", 4); // seeds stay small: the built-in profile takes 9 KB
        const std::vector<uint8_t> bytes = StreamOf(p, version);
        const std::filesystem::path seed = corpus / ("v" + std::to_string(version) + ".bin");
        if (write) {
            std::filesystem::create_directories(corpus);
            // The file object is a temporary that closes at the end of this statement, so the
            // bytes are on file before the seed is opened for reading below.
            std::ofstream(seed, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        std::ifstream in(seed, std::ios::binary);
        // The extra parentheses keep the compiler from taking this line for a function
        // declaration. A seed that is missing gives an empty vector and fails the comparison
        // below.
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << seed << " (set QM_WRITE_SEEDS=1 to write it again)";
    }
}

} // namespace
} // namespace qm::test
