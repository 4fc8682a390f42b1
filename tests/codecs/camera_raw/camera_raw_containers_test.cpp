// Identification of camera RAW containers written from their published layouts: what each container yields in
// the decoder state, which files are refused, and that cyclic chains and heaps end.
#include "codecs/camera_raw/camera_raw_internal.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_identify.h"
#include "codecs/common/codec_guard.h"
#include "core/base/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace qm::test::camera_raw_containers_test {
namespace {

using namespace qm::camera_raw;
using namespace qm::test::camera_raw;

TEST(CameraRawContainers, ACanonCRWAndACanonTIFFOfOneCameraGetDifferentLoadersAndPatterns)
{
    const TIdentified crw = Identify(MakeCanonCRW("Canon EOS D60", 64, 48));
    ASSERT_EQ(crw.Result, 0);
    EXPECT_EQ(crw.Make(), "Canon");
    EXPECT_EQ(crw.Model(), "EOS D60");
    EXPECT_EQ(crw.State->IsCanon, 1);
    EXPECT_EQ(crw.State->RawWidth, 64);
    EXPECT_EQ(crw.State->RawHeight, 48);
    EXPECT_EQ(crw.State->Width, 64);
    EXPECT_EQ(crw.State->Height, 48);
    EXPECT_EQ(crw.State->DataOffset, static_cast<int32_t>(kCrwHeaderLength));
    EXPECT_EQ(crw.State->FilterPattern, 0x94949494u);
    EXPECT_EQ(crw.State->LoadRaw, &canon_compressed_load_raw);
    EXPECT_EQ(crw.State->WhiteLevel, 0x4000);

    const TIdentified tiff = Identify(MakeCanonTIFF("Canon EOS D60"));
    ASSERT_EQ(tiff.Result, 0);
    EXPECT_EQ(tiff.Model(), "EOS D60");
    EXPECT_EQ(tiff.State->DataOffset, 1000);
    EXPECT_EQ(tiff.State->Width, 64);
    EXPECT_EQ(tiff.State->FilterPattern, 0x61616161u);
    EXPECT_EQ(tiff.State->LoadRaw, &ljpeg_huffman_load_raw);
}

TEST(CameraRawContainers, NikonFilesReadTheirSubDirectoryAndMakerNote)
{
    // The D70's balance is read from its note, though the camera table refuses its files (its row is left out).
    const TIdentified nef = Identify(MakeNikonTIFF("NIKON D70", 34713));
    EXPECT_EQ(nef.Result, 1);
    EXPECT_EQ(nef.Make(), "NIKON");
    EXPECT_EQ(nef.Model(), "D70");
    EXPECT_EQ(nef.State->RawWidth, 80);
    EXPECT_EQ(nef.State->RawHeight, 60);
    EXPECT_EQ(nef.State->DataOffset, 2000);
    EXPECT_FLOAT_EQ(nef.State->CameraRed, 2.0f);  // a / b of the note's own byte order
    EXPECT_FLOAT_EQ(nef.State->CameraBlue, 1.5f); // c / d
    EXPECT_EQ(nef.State->ByteOrder, kBigEndian);  // the file's order is back after the note

    struct TCase
    {
        const char* Model;
        uint32_t Compression;
        size_t TestByte; // a non-zero byte at this index of the sensor data, 0 for none
        TLoadRaw Loader;
    };
    const TCase cases[] = {
        {"NIKON D2X", 34713, 0, &nikon_compressed_load_raw}, // a model the table does not name
        {"NIKON D2X", 1, 0, &bits12_nikon_load_raw},
        {"NIKON D100 ", 34713, 0, &bits12_nikon_load_raw}, // the D100's uncompressed form
        {"NIKON D100 ", 34713, 31, &nikon_compressed_load_raw},
        {"NIKON D100 ", 34713, 30, &bits12_nikon_load_raw},      // only every sixteenth byte tells
        {"NIKON D100 ", 34713, 255, &nikon_compressed_load_raw}, // the last byte tested
        {"NIKON D100 ", 34713, 256, &bits12_nikon_load_raw},     // the first byte past them
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Model) + " " + std::to_string(c.Compression) + " " + std::to_string(c.TestByte));
        const TIdentified id = Identify(MakeNikonTIFF(c.Model, c.Compression, c.TestByte));
        ASSERT_EQ(id.Result, 0);
        EXPECT_EQ(id.State->LoadRaw, c.Loader);
    }
}

TEST(CameraRawContainers, FilesThatCannotBeDecodedAreRefused)
{
    TRawFile nikonWithoutSensor;
    nikonWithoutSensor.TiffHeaderAt(0, 8).DirectoryAt(8, {{271, 2, 6, 100}}).TextAt(100, "NIKON");
    TRawFile converted;
    converted.TiffHeaderAt(0, 8)
        .DirectoryAt(8, {{271, 2, 6, 100}, {305, 2, 32, 120}, {330, 4, 1, 300}})
        .TextAt(100, "Canon")
        .TextAt(120, "Adobe Photoshop CS")
        .DirectoryAt(300, {{256, 3, 1, 64}, {257, 3, 1, 48}});

    struct TCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
    };
    const TCase cases[] = {
        {"empty", {}},
        {"a JPEG", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0}},
        {"NIKON without sensor data", nikonWithoutSensor.Bytes},
        {"a converter's TIFF", converted.Bytes},
        {"a Canon CRW without its sensor size", MakeCRW(TCiffHeap().Add(0x080A, MakeModel("Canon", "X")))},
        {"a make no loader reads",
         MakeCRW(TCiffHeap().Add(0x080A, MakeModel("Leica", "X")).Add(0x1031, SensorSize(8, 8)))},
        {"sizes the file cannot back",
         MakeCRW(TCiffHeap().Add(0x080A, MakeModel("Canon", "EOS D60")).Add(0x1031, SensorSize(20000, 20000)))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Identify(c.Bytes).Result, 1);
    }
    EXPECT_EQ(Identify(nikonWithoutSensor.Bytes).Make(), "");
}

TEST(CameraRawContainers, FourColourOutputGivesTheSecondGreenAChannelOfItsOwn)
{
    const TIdentified id = Identify(MakeCanonCRW("Canon EOS D60", 64, 48), true);
    ASSERT_EQ(id.Result, 0);
    EXPECT_EQ(id.State->FilterPattern, 0xB4B4B4B4u);
    EXPECT_EQ(id.State->Colors, 4);
}

// Every container is read: identification fills the state, and refuses the files whose camera no row of the table
// can decode (or whose sizes the small files cannot back).
TEST(CameraRawContainers, OtherContainersYieldTheirMakeModelAndLayout)
{
    TRawFile olympus;
    olympus.TiffHeaderAt(0, 8)
        .DirectoryAt(8, {{256, 3, 1, 100},
                         {257, 3, 1, 75},
                         {271, 2, 24, 200},
                         {272, 2, 4, 230},
                         {273, 4, 1, 600},
                         {34665, 4, 1, 300}})
        .TextAt(200, "OLYMPUS OPTICAL CO.,LTD")
        .TextAt(230, "E-1")
        .U32At(600, 4096)
        .DirectoryAt(300, {{37500, 7, 64, 400}})
        .TextAt(400, std::string_view("OLYMP\0\x01\x00", 8))
        .DirectoryAt(408, {{4119, 3, 1, 512}, {4120, 3, 1, 768}});

    // A maker note that is a bare directory, its balance as two rationals.
    TRawFile bareNote;
    bareNote.TiffHeaderAt(0, 8)
        .DirectoryAt(8, {{271, 2, 8, 200}, {272, 2, 5, 220}, {34665, 4, 1, 300}})
        .TextAt(200, "OLYMPUS")
        .TextAt(220, "E-10")
        .DirectoryAt(300, {{37500, 7, 64, 400}})
        .DirectoryAt(400, {{12, 5, 2, 500}})
        .U32At(500, 3)
        .U32At(504, 2)
        .U32At(508, 5)
        .U32At(512, 4);

    TRawFile mrw(true);
    mrw.TextAt(0, std::string_view("\0MRM", 4)).U32At(4, 200).U32At(12, 16).U16At(24, 60).U16At(26, 80);
    mrw.U32At(36, 4).TiffHeaderAt(48, 100).DirectoryAt(148, {{271, 2, 16, 200}, {272, 2, 10, 220}});
    mrw.TextAt(248, "MINOLTA CO.,LTD").TextAt(268, "DiMAGE A1").BytesAt(56, Words({512, 256, 100, 400}, true));

    TRawFile fuji(true);
    fuji.TextAt(0, "FUJIFILMCCD-RAW ").U32At(84, 100).U32At(100, 4000);
    fuji.TiffHeaderAt(112, 8).DirectoryAt(120, {{271, 2, 9, 100}, {272, 2, 14, 120}});
    fuji.TextAt(212, "FUJIFILM").TextAt(232, "FinePix S2Pro");

    TRawFile phase(true);
    phase.TextAt(0, "MMMMRawT").U32At(8, 10).U32At(158, 4098).U32At(170, 5458);

    TRawFile rollei;
    const char* lines[] = {"DSC-Image", "HDR=1024", "X  =640", "Y  =480", "TX =80", "TY =60", "EOHD"};
    for (size_t i = 0; i < std::size(lines); ++i)
        rollei.TextAt(128 * i, lines[i]);
    rollei.Fit(128 * std::size(lines));

    TRawFile foveon;
    foveon.TextAt(0, "FOVb").U32At(248, 2304).U32At(252, 1531).TextAt(600, "SECdCAMF").U32At(608, 300);
    foveon.U32At(308, 1).U32At(1020, 600);
    const std::string_view text("CAMMANUF\0SIGMA\0CAMMODEL\0SD9\0", 29);
    for (size_t i = 0; i < text.size(); ++i)
        foveon.U16At(332 + 2 * i, static_cast<uint8_t>(text[i]));

    TRawFile nucore;
    nucore.TextAt(0, "BM").U32At(10, 64).U32At(18, 2597).U32At(22, 1000).U32At(38, 2834).U32At(42, 2834).Fit(64);

    TRawFile contax;
    contax.TextAt(25, "ARECOYK").Fit(64);

    TRawFile leaf(true);
    leaf.TiffHeaderAt(0, 8).DirectoryAt(8, {{256, 3, 1, 320}, {257, 3, 1, 240}, {324, 4, 1, 5000}});

    TRawFile imacon;
    imacon.TiffHeaderAt(0, 8).DirectoryAt(8, {{256, 3, 1, 680}, {257, 3, 1, 680}});

    TRawFile appended(true);
    appended.U8At(0, 0xFF).U8At(1, 0xD8).U8At(2, 0xFF).U8At(3, 0xE1).U16At(4, 100).TextAt(6, "Exif");
    appended.TiffHeaderAt(12, 8).DirectoryAt(20, {{271, 2, 19, 100}, {272, 2, 18, 130}});
    appended.TextAt(112, "PENTAX Corporation").TextAt(142, "PENTAX Optio 33WR").U8At(104, 0x12);

    struct TCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        const char* Make;
        const char* Model;
        int32_t RawWidth, RawHeight, DataOffset;
        float CameraRed, CameraBlue;
        int32_t Result = 1;
    };
    const TCase cases[] = {
        {"Olympus", olympus.Bytes, "OLYMPUS", "E-1", 100, 76, 4096, 2, 3},
        {"bare maker note", bareNote.Bytes, "OLYMPUS", "E-10", 0, 0, 0, 1.5, 1.25},
        {"Minolta MRW", mrw.Bytes, "MINOLTA", "DiMAGE A1", 80, 60, 208, 2, 4, 0},
        {"Fuji RAF", fuji.Bytes, "FUJIFILM", "FinePix S2Pro", 0, 0, 4000, 0, 0},
        {"Phase One", phase.Bytes, "Phase One", "", 4098, 5458, 0, 0, 0},
        {"Rollei", rollei.Bytes, "Rollei", "d530flex", 640, 480, 1024 + 80 * 60 * 2, 0, 0},
        {"Foveon", foveon.Bytes, "SIGMA", "SD9", 2304, 1531, 0, 0, 0},
        {"Nucore", nucore.Bytes, "Nucore", "BMQ", 2598, 1000, 4096 + 64 - 4096, 0, 0},
        {"Contax", contax.Bytes, "CONTAX", "N DIGITAL", 0, 0, 0, 0, 0},
        {"Leaf", leaf.Bytes, "Leaf", "", 320, 240, 5000, 0, 0},
        {"Imacon", imacon.Bytes, "Imacon", "Ixpress", 0, 0, 0, 0, 0},
        {"JPEG with appended data", appended.Bytes, "PENTAX", "Optio 33WR", 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIdentified id = Identify(c.Bytes);
        EXPECT_EQ(id.Result, c.Result);
        EXPECT_EQ(id.Make(), c.Make);
        EXPECT_EQ(id.Model(), c.Model);
        EXPECT_EQ(id.State->RawWidth, c.RawWidth);
        EXPECT_EQ(id.State->RawHeight, c.RawHeight);
        EXPECT_EQ(id.State->DataOffset, c.DataOffset);
        EXPECT_FLOAT_EQ(id.State->CameraRed, c.CameraRed);
        EXPECT_FLOAT_EQ(id.State->CameraBlue, c.CameraBlue);
    }
}

// A CRW heap with the make, model and sensor size, then the given white-balance records in order.
std::vector<uint8_t> BalanceCRW(std::string_view Model,
                                std::initializer_list<std::pair<uint16_t, std::vector<uint8_t>>> Records)
{
    TCiffHeap root;
    root.Add(0x080A, MakeModel("Canon", Model)).Add(0x1031, SensorSize(16, 12));
    for (const auto& [type, data] : Records)
        root.Add(type, data);
    return MakeCRW(root);
}

// Words placed at a byte offset of an otherwise zero record.
std::vector<uint8_t> RecordWith(size_t At, std::initializer_list<uint32_t> Values, size_t Size = 160)
{
    TRawFile f;
    f.Fit(Size).BytesAt(At, Words(Values));
    return f.Bytes;
}

TEST(CameraRawContainers, TheCRWHeapGivesTheCameraBalanceByModelAndIndex)
{
    const auto index = [](uint32_t i) {
        return std::pair<uint16_t, std::vector<uint8_t>>{0x102A, RecordWith(14, {i}, 16)};
    };
    struct TCase
    {
        const char* Name;
        std::vector<uint8_t> Bytes;
        float Red, Blue;
    };
    const TCase cases[] = {
        {"D30 at +72", BalanceCRW("Canon EOS D30", {index(1), {0x0032, RecordWith(72, {256, 512, 300, 150})}}), 2, 2},
        {"D30 with index 0 falls back", BalanceCRW("Canon EOS D30", {index(0)}), -1, 0},
        {"index 2 at +80 + 8 x 3",
         BalanceCRW("Canon EOS D60", {index(2), {0x0032, RecordWith(104, {100, 250, 90, 60})}}), 2.5, 1.5},
        {"index 5 remaps to slot 1",
         BalanceCRW("Canon EOS D60", {index(5), {0x0032, RecordWith(88, {100, 250, 90, 60})}}), 2.5, 1.5},
        {"no index: nothing read", BalanceCRW("Canon EOS D60", {{0x0032, RecordWith(80, {100, 250, 90, 60})}}), 0, 0},
        {"10D index 2 remaps to 3",
         BalanceCRW("Canon EOS 10D", {index(2), {0x10A9, RecordWith(26, {300, 200, 100, 50})}}), 1.5, 0.5},
        {"10D index out of range",
         BalanceCRW("Canon EOS 10D", {index(12), {0x10A9, RecordWith(98, {300, 200, 100, 50})}}), 0, 0},
        {"balance at +100", BalanceCRW("Canon EOS D60", {index(2), {0x102C, RecordWith(100, {200, 300, 120, 60})}}),
         1.5, 2},
        {"a zero first word keeps 0",
         BalanceCRW("Canon EOS D60", {index(2), {0x102C, RecordWith(100, {0, 300, 120, 0})}}), 0, 120},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIdentified id = Identify(c.Bytes);
        ASSERT_EQ(id.Result, 0);
        EXPECT_FLOAT_EQ(id.State->CameraRed, c.Red);
        EXPECT_FLOAT_EQ(id.State->CameraBlue, c.Blue);
    }

    const TIdentified g1 = Identify(BalanceCRW("Canon PowerShot G1", {{0x102C, RecordWith(120, {1, 2, 3, 4})}}));
    EXPECT_EQ(g1.State->WhiteSamples[0][1], 16);
    EXPECT_EQ(g1.State->WhiteSamples[0][0], 32);
    EXPECT_EQ(g1.State->WhiteSamples[1][0], 48);
    EXPECT_EQ(g1.State->WhiteSamples[1][1], 64);
}

TEST(CameraRawContainers, CyclicChainsAndSelfContainingHeapsEnd)
{
    // Directories that link back to themselves and to each other.
    TRawFile self;
    self.TiffHeaderAt(0, 8).DirectoryAt(8, {{271, 2, 6, 100}}, 8).TextAt(100, "Canon");
    EXPECT_EQ(Identify(self.Bytes).Make(), "Canon");
    const TIdentified looped = Identify(MakeLoopedTIFF());
    EXPECT_EQ(looped.Result, 0);
    EXPECT_EQ(looped.State->RawWidth, 16);

    // A sub-heap entry whose data is the heap that holds it, and one nested far deeper than any camera writes.
    const TIdentified selfContaining = Identify(
        MakeSelfContainingCRW(TCiffHeap().Add(0x080A, MakeModel("Canon", "EOS D60")).Add(0x1031, SensorSize(16, 12))));
    EXPECT_EQ(selfContaining.Result, 0);
    EXPECT_EQ(selfContaining.State->RawWidth, 16);

    TCiffHeap deep;
    deep.Add(0x1031, SensorSize(16, 12));
    for (int i = 0; i < 40; ++i) {
        TCiffHeap outer;
        outer.AddHeap(0x300A, deep);
        deep = outer;
    }
    deep.Add(0x080A, MakeModel("Canon", "EOS D60"));
    const TIdentified tooDeep = Identify(MakeCRW(deep));
    EXPECT_EQ(tooDeep.Make(), "Canon");
    EXPECT_EQ(tooDeep.State->RawWidth, 0); // the size lies below the nesting the walk follows
    EXPECT_EQ(tooDeep.Result, 1);
}

// A read-only stream of Size bytes that holds Head at its start and Tail at its end, zero between: a file far
// larger than memory, for the reads that must not take it whole.
class TSparseStream : public TStream
{
public:
    TSparseStream(std::vector<uint8_t> Head, std::vector<uint8_t> Tail, int64_t Size)
        : FHead(std::move(Head)), FTail(std::move(Tail)), FSize(Size)
    {
    }
    int32_t Read(void* Buffer, int32_t Count) override
    {
        const int64_t n = std::max<int64_t>(0, std::min<int64_t>(Count, FSize - FPosition));
        auto* out = static_cast<uint8_t*>(Buffer);
        std::fill_n(out, n, 0);
        Place(out, n, FHead, 0);
        Place(out, n, FTail, FSize - static_cast<int64_t>(FTail.size()));
        FPosition += n;
        return static_cast<int32_t>(n);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override
    {
        const int64_t from = Origin == soBeginning ? 0 : Origin == soCurrent ? FPosition : FSize;
        FPosition = std::max<int64_t>(0, from + Offset);
        return FPosition;
    }

private:
    // Copies the part of Bytes (lying at At in the stream) that falls in the n bytes read from FPosition.
    void Place(uint8_t* Out, int64_t n, const std::vector<uint8_t>& Bytes, int64_t At) const
    {
        const int64_t first = std::max(FPosition, At);
        const int64_t last = std::min(FPosition + n, At + static_cast<int64_t>(Bytes.size()));
        for (int64_t i = first; i < last; ++i)
            Out[i - FPosition] = Bytes[static_cast<size_t>(i - At)];
    }

    std::vector<uint8_t> FHead, FTail;
    int64_t FSize;
    int64_t FPosition = 0;
};

// A three-layer file of 2.5 GiB whose property text block runs from its start nearly to its end: more than one
// read can move and more than a reader may hold. The names at the block's start are still read.
TEST(CameraRawContainers, AFoveonTextBlockIsCutToWhatAReaderMayHold)
{
    constexpr int64_t kSize = int64_t{5} << 29;
    constexpr uint32_t kDirectory = static_cast<uint32_t>(kSize - 64);
    TRawFile head;
    head.TextAt(0, "FOVb").U32At(248, 2304).U32At(252, 1531).U32At(308, 1); // the text block starts at 332
    const std::string_view text("CAMMANUF\0SIGMA\0CAMMODEL\0SD9\0", 29);
    for (size_t i = 0; i < text.size(); ++i)
        head.U16At(332 + 2 * i, static_cast<uint8_t>(text[i]));
    TRawFile tail; // the last 64 bytes: the directory with its section, and the directory's offset
    tail.TextAt(0, "SECdCAMF").U32At(8, 300).U32At(60, kDirectory);

    struct TLimit // what a reader may hold, for this test only
    {
        const int64_t Saved = GetPictureLimit();
        TLimit() { SetPictureLimit(int64_t{1} << 20); }
        ~TLimit() { SetPictureLimit(Saved); }
    } limit;
    TSparseStream stream(head.Bytes, tail.Bytes, kSize);
    auto state = MakeRawState();
    state->Stream = &stream;
    EXPECT_EQ(recognise_camera(*state), 1); // its picture is more than a reader may hold
    EXPECT_EQ(std::string(TextOf(state->Make)), "SIGMA");
    EXPECT_EQ(std::string(TextOf(state->Model)), "SD9");
    EXPECT_EQ(state->RawWidth, 2304);
}

// Sub-directory lists whose items name nothing still spend the budget of directory entries, so entries that share
// one long list cannot make identification run for billions of steps: once the budget is spent, the entries
// after them are not read.
TEST(CameraRawContainers, SharedSubDirectoryListsSpendTheEntryBudget)
{
    struct TCase
    {
        uint32_t Lists;
        int32_t RawWidth; // of the sub-directory entry after the lists
    };
    const TCase cases[] = {
        {1, 16}, // 4,096 items: well within the budget
        {32, 0}, // 131,072 items: the budget ends inside the lists
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Lists);
        const TIdentified id = Identify(MakeSharedSubDirectoryListTIFF(c.Lists, 4096));
        EXPECT_EQ(id.Make(), "Canon");
        EXPECT_EQ(id.State->RawWidth, c.RawWidth);
    }
}

} // namespace
} // namespace qm::test::camera_raw_containers_test
