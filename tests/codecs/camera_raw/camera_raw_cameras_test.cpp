// The camera table and headerless files: each built row, written as the container its camera uses, identifies with
// exactly the state the row sets; the order of the rows decides when two keys match; the tests that tell variants
// apart switch at their thresholds; and the matrices the rows set.
#include "codecs/camera_raw/camera_raw_cameras.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_identify.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::test::camera_raw_cameras_test {
namespace {

using namespace qm::camera_raw;
using namespace qm::test::camera_raw;
using TBytes = std::vector<uint8_t>;

// Headerless files --------------------------------------------------------------------------------------------------

constexpr size_t kE990Size = 4771840;
// Each of the three sizes around here belongs to two cameras in the tests below: E990 or E995,
// E2100 or E2500, E4300 or DiMAGE Z2. A file of such a size is therefore told apart by its bytes,
// and the helpers that follow shape just those bytes.
constexpr size_t kE2100Size = 2940928;
// A picture of 1710 x 2288 samples at 12 bits takes 5,868,720 bytes, so this size leaves 848 over.
// The 424 bytes at the end that decide between E4300 and DiMAGE Z2 fall within that remainder.
constexpr size_t kE4300Size = 5869568;
// Half the file is 2,385,920 bytes, and 2,000 less gives this offset, so the sample ends exactly
// at the middle of the file.
constexpr size_t kE990Sample = 2383920; // where the E990 test takes its 2,000 bytes

// The zero fill matters to the variant tests and is no neutral background. At the E990's size the
// sampled zeros count towards the E990, at the E2100's size the missing bits give the E2500, and
// at the E4300's size the zero tail gives the E4300.
TBytes Headerless(size_t Size)
{
    return TBytes(Size, 0);
}

// Takes the bytes by value, so the caller's vector stays as it was and one base file can serve
// several cases. At + Count must not go past the end, since nothing here checks it; a Count of 0
// returns the bytes unchanged.
TBytes With(TBytes Bytes, size_t At, uint8_t Value, size_t Count = 1)
{
    // Iterator offsets are signed, hence the cast from size_t.
    std::fill_n(Bytes.begin() + static_cast<std::ptrdiff_t>(At), Count, Value);
    return Bytes;
}

// E990 data whose tested bytes hold Count bytes of Value and otherwise 0x01, a value the test does not count.
TBytes E990Sample(uint8_t Value, size_t Count)
{
    // The inner call fills the whole sample with 0x01 and the outer one then overwrites its first
    // Count bytes, so Count may be at most 2000. Without the inner fill the remaining zeros would
    // be counted too: E990Sample(0x55, 401) would hold 2,000 counted bytes instead of 401.
    return With(With(Headerless(kE990Size), kE990Sample, 0x01, 2000), kE990Sample, Value, Count);
}

// E2100 data whose 1,024 tested groups of 12 bytes all have the bits the E2100's packing leaves set.
TBytes E2100Packed()
{
    TBytes bytes = Headerless(kE2100Size);
    // 1,024 groups of 12 bytes cover the first 12,288 bytes; the rest of the file stays zero.
    for (size_t group = 0; group < 1024; ++group) {
        // These four bytes of a group need both of their lowest two bits. Bytes 0, 3, 5 and 10 are
        // in neither list and stay zero, which still identifies as an E2100.
        for (size_t i : {1, 6, 8, 11})
            bytes[group * 12 + i] = 0x03;
        // Here it is bits 4 and 5 that must be set. The variant tests clear one bit of each kind
        // to show that a single missing bit is enough to change the camera.
        for (size_t i : {2, 4, 7, 9})
            bytes[group * 12 + i] = 0x30;
    }
    return bytes;
}

// A headerless Sinar file: a picture header of Height x Width at its start.
TBytes SinarFile(bool Signature)
{
    // The two forms differ only in the last letter of the signature. Size and picture header are
    // the same, so when the second form is refused, the signature alone is the reason.
    TRawFile f(true);
    // The total is 2048 x 3072 samples of 2 bytes, 12,582,912, plus the 68 bytes ahead of them,
    // which is the data offset the Sinar row expects. Height is written before width, at offsets
    // 14 and 18.
    f.TextAt(0, Signature ? "8BPS" : "8BPX").U32At(14, 2048).U32At(18, 3072).Fit(12582980);
    return f.Bytes;
}

// The rows ----------------------------------------------------------------------------------------------------------

enum class TMatrixKind
{
    // Not just "unchecked": with this kind ExpectRow requires UseMatrix to be 0 and the matrix to
    // equal that of a fresh state.
    None,
    Cmyg,
    E950,
    F828,
    // Stands for the even blend, weight 0.5, of the two DC20 matrices, not for either of them
    // alone.
    Dc20,
    // Also makes ExpectRow require IsFoveon to be 1; with the other kinds it must be 0.
    Foveon,
};

// The state a row leaves; the defaults are those of a camera no row changes.
struct TRowState
{
    // The rows fill this struct by position, so the order of the fields is part of every row. A
    // field inserted in the middle shifts the values after it, and many neighbours are plain
    // integers that the compiler would accept in the wrong place. Add new fields at the end, with
    // a default.
    const char* Make;
    // The model as identification leaves it, without the maker's name in front: "Canon PowerShot
    // 600" in the file becomes "PowerShot 600".
    const char* Model;
    // Height comes before width here, while the file makers take width first: the G1's file is
    // made with 2144, 1560 and its row says RawHeight 1560, RawWidth 2144. The first pair is the
    // visible picture, the second the stored one.
    int32_t Height, Width, RawHeight, RawWidth;
    // Margins are counted in stored rows and columns. At width 3152 they account for the whole
    // difference, 64 + 3088 = 3152 and 12 + 2056 = 2068; the G1 has columns left over on the right
    // too, as 4 + 2088 is 2092 of 2144.
    int32_t Top = 0, Left = 0;
    int32_t Colors = 3;
    // Rows whose data has no colour pattern, the three-layer sensors and Kodak's luma and chroma
    // form, must say 0 explicitly, because leaving the field out means this default.
    uint32_t Pattern = 0x94949494;
    // A null loader is how a camera without a decoder shows up in the refusal test, so each row of
    // the table names one.
    TLoadRaw Loader = nullptr;
    std::array<float, 4> Multipliers = {1, 1, 1, 1};
    int32_t Black = 0;
    int32_t White = 0x4000;
    int32_t DataOffset = 0;
    // 2 for the files whose stored rows are half as many as the picture needs: the D1X with 4028 x
    // 1324, and the SD10 with 763 rows.
    int32_t YMag = 1;
    TMatrixKind Matrix = TMatrixKind::None;
};

// The matrix a row should have set, made on a fresh state with the row's multipliers (the three-layer sensor's
// depends on them); the matrices' own values are checked apart.
std::array<std::array<float, 4>, 3> ExpectedMatrix(const TRowState& Row)
{
    // Starting from a fresh state means the result depends on the row alone and not on anything
    // identification did. It also means this shows only that the right matrix was chosen: a wrong
    // number inside cmyg_matrix would appear on both sides of the comparison.
    auto fresh = MakeRawState();
    // Must come before the switch, since foveon_matrix reads the multipliers when it is called.
    std::copy(Row.Multipliers.begin(), Row.Multipliers.end(), fresh->Multipliers.begin());
    switch (Row.Matrix) {
    case TMatrixKind::None:
        break;
    case TMatrixKind::Cmyg:
        cmyg_matrix(*fresh);
        break;
    case TMatrixKind::E950:
        e950_matrix(*fresh);
        break;
    case TMatrixKind::F828:
        f828_matrix(*fresh);
        break;
    case TMatrixKind::Dc20:
        dc20_matrix(*fresh, 0.5f);
        break;
    case TMatrixKind::Foveon:
        foveon_matrix(*fresh);
        break;
    }
    // For None this is the untouched matrix of a new state, so a row that fills a matrix it should
    // not have is caught as well.
    return fresh->Matrix;
}

// Compares field by field, so a failure names the field that differs; the caller's SCOPED_TRACE
// adds the row. A field added to TRowState is not checked until it gets a line here.
void ExpectRow(const TIdentified& Id, const TRowState& Row)
{
    // A failed ASSERT leaves only this function, not the test. A refused file thus gives one
    // failure instead of one for each field, and the caller's loop goes on with the next row.
    ASSERT_EQ(Id.Result, 0);
    const TCVRawState& s = *Id.State;
    EXPECT_EQ(Id.Make(), Row.Make);
    EXPECT_EQ(Id.Model(), Row.Model);
    EXPECT_EQ(s.Height, Row.Height);
    EXPECT_EQ(s.Width, Row.Width);
    EXPECT_EQ(s.RawHeight, Row.RawHeight);
    EXPECT_EQ(s.RawWidth, Row.RawWidth);
    EXPECT_EQ(s.TopMargin, Row.Top);
    EXPECT_EQ(s.LeftMargin, Row.Left);
    EXPECT_EQ(s.Colors, Row.Colors);
    EXPECT_EQ(s.FilterPattern, Row.Pattern);
    EXPECT_EQ(s.LoadRaw, Row.Loader);
    // Compared to within a few units in the last place, because some expected values are products,
    // such as the SD10's 1.179f * 2.07f.
    for (size_t c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(s.Multipliers[c], Row.Multipliers[c]) << "channel " << c;
    EXPECT_EQ(s.BlackLevel, Row.Black);
    EXPECT_EQ(s.WhiteLevel, Row.White);
    EXPECT_EQ(s.DataOffset, Row.DataOffset);
    EXPECT_EQ(s.YMag, Row.YMag);
    // Neither flag has a field of its own in TRowState: both follow from the matrix kind, so a row
    // cannot state a combination that contradicts itself.
    EXPECT_EQ(s.IsFoveon, Row.Matrix == TMatrixKind::Foveon ? 1 : 0);
    EXPECT_EQ(s.UseMatrix, Row.Matrix == TMatrixKind::None ? 0 : 1);
    // An exact comparison of floats, which works because both sides come from the same matrix
    // functions.
    EXPECT_EQ(s.Matrix, ExpectedMatrix(Row));
}

// Pairs the bytes of a file with the state expected from them. The bytes are held by value, so
// each row has its own copy even where two start from the same base.
struct TRowCase
{
    const char* Name;
    TBytes File;
    TRowState State;
};

TEST(CameraRawCameras, EachRowIdentifiesItsCameraWithTheStateItSets)
{
    // Where the picture data starts in the two containers used most. Rows expect this offset
    // unless the camera brings its own, as the EOS-1D does with 288912.
    constexpr int32_t kCrw = kCrwHeaderLength;
    constexpr int32_t kTiff = kTiffCameraData;
    // Base of both D100 rows. As made here it identifies as uncompressed, and the 3034 columns
    // become 3037 visible and 3040 stored; setting byte 15 of the data to 1 makes it the
    // compressed form, which keeps 3034 for both.
    const TBytes d100 = MakeCameraTIFF({"NIKON CORPORATION", "NIKON D100 ", 3034, 2024, 34713, 200000});
    TRawFile g500(true);
    // The last argument is the 4016 bytes ahead of the data plus 170,000 more. That is far short
    // of the 5,143,040 samples of a 2624 x 1960 picture: the files here need only be identified,
    // not decoded.
    g500.Bytes = MakeMinoltaMRW("DiMAGE G500", 2624, 1960, 4016 + 170000);
    // Red is the first word over the third, blue the second over the fourth. The four values
    // differ so that a mix-up shows: with the bytes of each word swapped, red would be 22530 /
    // 51200, about 0.44, instead of 3. Written after the file is made, as it goes inside the part
    // ahead of the data.
    g500.BytesAt(1936, Words({600, 250, 200, 100}, true));

    // Values left off the end of a row take the defaults of TRowState, so the E2100 row, which
    // stops at its loader, still requires multipliers of 1, black 0 and white 0x4000. Some entries
    // exist only to fix the order of the camera table, pairing a model with a width or maker that
    // another row also matches; if the table is reordered, these are the ones that fail. The two
    // DC20 rows expect their data one byte past a stored row's length: 257 for 256 columns, 513
    // for 512.
    const TRowCase rows[] = {
        {"PowerShot 600",
         MakeCanonCRW("Canon PowerShot 600", 896, 613),
         {"Canon",
          "PowerShot 600",
          613,
          854,
          613,
          896,
          0,
          0,
          4,
          0xE1E4E1E4,
          &packed10_canon600_load_raw,
          {1.137f, 1.257f, 1, 1},
          0,
          0x4000,
          kCrw,
          1,
          TMatrixKind::Cmyg}},
        {"PowerShot A5 Zoom",
         MakeCanonCRW("Canon PowerShot A5 Zoom", 992, 776),
         {"Canon",
          "PowerShot A5 Zoom",
          776,
          960,
          776,
          992,
          0,
          0,
          4,
          0x1E4E1E4E,
          &packed10_canona5_load_raw,
          {1.5842f, 1.2966f, 1.0419f, 1},
          0,
          0x4000,
          kCrw,
          1,
          TMatrixKind::Cmyg}},
        {"the G1 by its width",
         MakeCanonCRW("Canon PowerShot G1", 2144, 1560),
         {"Canon",
          "PowerShot G1",
          1550,
          2088,
          1560,
          2144,
          8,
          4,
          4,
          0xB4B4B4B4,
          &canon_compressed_load_raw,
          {1.446f, 1.405f, 1.016f, 1},
          0,
          0x4000,
          kCrw,
          1,
          TMatrixKind::Cmyg}},
        {"another Canon of that width",
         MakeCanonCRW("Canon PowerShot Q", 2144, 1560),
         {"Canon",
          "PowerShot Q",
          1550,
          2088,
          1560,
          2144,
          8,
          4,
          3,
          0x94949494,
          &canon_compressed_load_raw,
          {1.785f, 1, 1.266f, 1},
          0,
          0x4000,
          kCrw}},
        {"width 3152",
         MakeCanonCRW("Canon EOS 300D DIGITAL", 3152, 2068),
         {"Canon",
          "EOS 300D DIGITAL",
          2056,
          3088,
          2068,
          3152,
          12,
          64,
          3,
          0x94949494,
          &canon_compressed_load_raw,
          {2.242f, 1, 1.245f, 1},
          0,
          16000,
          kCrw}},
        {"width 3152, EOS Kiss Digital",
         MakeCanonCRW("Canon EOS Kiss Digital", 3152, 2068),
         {"Canon",
          "EOS Kiss Digital",
          2056,
          3088,
          2068,
          3152,
          12,
          64,
          3,
          0x94949494,
          &canon_compressed_load_raw,
          {1.882f, 1, 1.094f, 1},
          0,
          16000,
          kCrw}},
        // The same camera's TIFF-based file keeps the TIFF pattern and loader.
        {"width 3152 in a TIFF",
         MakeCameraTIFF({"Canon", "Canon EOS 300D DIGITAL", 3152, 2068, 6, 200000}),
         {"Canon",
          "EOS 300D DIGITAL",
          2056,
          3088,
          2068,
          3152,
          12,
          64,
          3,
          0x61616161,
          &ljpeg_huffman_load_raw,
          {2.242f, 1, 1.245f, 1},
          0,
          16000,
          kTiff}},
        // The width row comes before the EOS-1D's: the model's data offset is not taken.
        {"an EOS-1D of width 3152",
         MakeCanonCRW("Canon EOS-1D", 3152, 2068),
         {"Canon",
          "EOS-1D",
          2056,
          3088,
          2068,
          3152,
          12,
          64,
          3,
          0x94949494,
          &canon_compressed_load_raw,
          {2.242f, 1, 1.245f, 1},
          0,
          16000,
          kCrw}},
        {"EOS-1D",
         MakeCameraTIFF({"Canon", "Canon EOS-1D", 2500, 1670, 6, 420000}),
         {"Canon",
          "EOS-1D",
          1662,
          2496,
          1670,
          2500,
          0,
          0,
          3,
          0x61616161,
          &ljpeg_huffman_load_raw,
          {1.976f, 1, 1.282f, 1},
          0,
          0x4000,
          288912}},
        {"EOS 20D",
         MakeCameraTIFF({"Canon", "Canon EOS 20D", 3600, 2400, 6, 270000}),
         {"Canon",
          "EOS 20D",
          2348,
          3522,
          2360,
          3596,
          12,
          74,
          3,
          0x94949494,
          &ljpeg_huffman_load_raw,
          {1.95f, 1, 1.36f, 1},
          0,
          0x4000,
          kTiff}},
        {"EOS-1D Mark II",
         MakeCameraTIFF({"Canon", "Canon EOS-1D Mark II", 3600, 2400, 6, 270000}),
         {"Canon",
          "EOS-1D Mark II",
          2348,
          3522,
          2360,
          3596,
          12,
          74,
          3,
          0x94949494,
          &ljpeg_huffman_load_raw,
          {1.95f, 1, 1.36f, 1},
          0,
          0x4000,
          kTiff}},
        {"EOS-1Ds Mark II",
         MakeCameraTIFF({"Canon", "Canon EOS-1Ds Mark II", 5110, 3350, 6, 530000}),
         {"Canon",
          "EOS-1Ds Mark II",
          3336,
          5010,
          3349,
          5108,
          13,
          98,
          3,
          0x94949494,
          &ljpeg_huffman_load_raw,
          {1.609f, 1, 1.848f, 1},
          0,
          0x3A00,
          kTiff}},
        {"D1X",
         MakeCameraTIFF({"NIKON CORPORATION", "NIKON D1X", 4028, 1324, 34713, 170000}),
         {"NIKON",
          "D1X",
          1324,
          4024,
          1324,
          4028,
          0,
          0,
          3,
          0x16161616,
          &nikon_compressed_load_raw,
          {1.91f, 1, 1.22f, 1},
          0,
          0x4000,
          kTiff,
          2}},
        // Uncompressed D100 data under the compressed form's value is stored with extra columns.
        {"D100 uncompressed",
         d100,
         {"NIKON",
          "D100",
          2024,
          3037,
          2024,
          3040,
          0,
          0,
          3,
          0x61616161,
          &bits12_nikon_load_raw,
          {1, 1, 1, 1},
          0,
          15632,
          kTiff}},
        {"D100 compressed",
         With(d100, kTiffCameraData + 15, 1),
         {"NIKON",
          "D100",
          2024,
          3034,
          2024,
          3034,
          0,
          0,
          3,
          0x61616161,
          &nikon_compressed_load_raw,
          {1, 1, 1, 1},
          0,
          15632,
          kTiff}},
        {"E990",
         Headerless(kE990Size),
         {"NIKON",
          "E990",
          1540,
          2064,
          1540,
          2064,
          0,
          0,
          4,
          0xB4B4B4B4,
          &bits12_nikon_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          0,
          1,
          TMatrixKind::E950}},
        {"E995",
         E990Sample(0x01, 0),
         {"NIKON",
          "E995",
          1540,
          2064,
          1540,
          2064,
          0,
          0,
          4,
          0xE1E1E1E1,
          &bits12_nikon_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          0,
          1,
          TMatrixKind::Cmyg}},
        {"E2100",
         E2100Packed(),
         {"NIKON", "E2100", 1206, 1616, 1206, 1616, 0, 0, 3, 0x94949494, &packed12_e2100_load_raw}},
        {"E2500",
         Headerless(kE2100Size),
         {"NIKON",
          "E2500",
          1204,
          1616,
          1204,
          1616,
          0,
          0,
          4,
          0x4B4B4B4B,
          &bits12_nikon_load_raw,
          {1.3f, 1.3f, 1, 1.148f},
          0,
          0x4000,
          0,
          1,
          TMatrixKind::Cmyg}},
        {"E4300",
         Headerless(kE4300Size),
         {"NIKON", "E4300", 1710, 2288, 1710, 2288, 0, 0, 3, 0x16161616, &bits12_nikon_load_raw}},
        {"DiMAGE Z2",
         With(Headerless(kE4300Size), kE4300Size - 1, 1),
         {"Minolta", "DiMAGE Z2", 1710, 2288, 1710, 2288, 0, 0, 3, 0x16161616, &packed12_e2100_load_raw}},
        {"FinePixS2Pro",
         MakeFujiRAF("FinePixS2Pro", 4096, 4096 + 410000),
         {"FUJIFILM",
          "FinePixS2Pro",
          3584,
          3583,
          3584,
          3583,
          0,
          0,
          3,
          0x61616161,
          &fuji_diag2944_load_raw,
          {1, 1, 1, 1},
          512,
          0x4000,
          4096}},
        {"FinePix S20Pro",
         MakeFujiRAF("FinePix S20Pro", 4096, 4096 + 200000),
         {"FUJIFILM",
          "FinePix S20Pro",
          2523,
          2524,
          2523,
          2524,
          0,
          0,
          3,
          0x49494949,
          &fuji_diag_dual_load_raw,
          {1, 1, 1, 1},
          0,
          0x3E00,
          4096}},
        {"DiMAGE A1",
         MakeMinoltaMRW("DiMAGE A1", 2568, 1928, 208 + 160000),
         {"MINOLTA",
          "DiMAGE A1",
          1928,
          2568,
          1928,
          2568,
          0,
          0,
          3,
          0x94949494,
          &bits12_packed_load_raw,
          {1.42f, 1, 1.25f, 1},
          0,
          15916,
          208}},
        {"DiMAGE A2",
         MakeMinoltaMRW("DiMAGE A2", 2568, 1928, 208 + 160000),
         {"MINOLTA",
          "DiMAGE A2",
          1928,
          2568,
          1928,
          2568,
          0,
          0,
          3,
          0x94949494,
          &bits12_packed_load_raw,
          {1.42f, 1, 1.25f, 1},
          0,
          16380,
          208}},
        {"DiMAGE 7Hi",
         MakeMinoltaMRW("DiMAGE 7Hi", 2568, 1928, 208 + 160000),
         {"MINOLTA",
          "DiMAGE 7Hi",
          1928,
          2568,
          1928,
          2568,
          0,
          0,
          3,
          0x94949494,
          &unpacked_be_lo12_load_raw,
          {1.42f, 1, 1.25f, 1},
          0,
          15860,
          208}},
        {"DiMAGE G500",
         g500.Bytes,
         {"MINOLTA",
          "DiMAGE G500",
          1956,
          2607,
          1960,
          2624,
          0,
          0,
          3,
          0x61616161,
          &unpacked_be_lo10_load_raw,
          {1.42f, 1, 1.25f, 1},
          0,
          15856,
          4016}},
        {"LightPhase",
         MakePhaseOne(3108, 2060, 200000),
         {"Phase One",
          "LightPhase",
          2048,
          3080,
          2060,
          3108,
          5,
          22,
          3,
          0x94949494,
          &phaseone_keyed_load_raw,
          {1, 1, 1, 1},
          0,
          0xFFFF,
          0}},
        {"H20",
         MakePhaseOne(4124, 4128, 530000),
         {"Phase One",
          "H20",
          4098,
          4098,
          4128,
          4124,
          20,
          26,
          3,
          0x49494949,
          &phaseone_keyed_load_raw,
          {1, 1, 1, 1},
          0,
          0xFFFF,
          0}},
        {"Sinar",
         SinarFile(true),
         {"Sinar",
          "",
          2048,
          3072,
          2048,
          3072,
          0,
          0,
          3,
          0x61616161,
          &unpacked_be16_load_raw,
          {1, 1, 1, 1},
          0,
          0xFFFF,
          68}},
        {"DSC-F828",
         MakeCameraTIFF({"SONY", "DSC-F828", 3360, 2460, 1, 260000}),
         {"SONY",
          "DSC-F828",
          2460,
          3288,
          2460,
          3360,
          0,
          5,
          4,
          0xB4B4B4B4,
          &f828_keyed_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          kTiff,
          1,
          TMatrixKind::F828}},
        // The model row comes before the maker's.
        {"a SIGMA named DSC-F828",
         MakeCameraTIFF({"SIGMA", "DSC-F828", 3360, 2460, 1, 260000}),
         {"SIGMA",
          "DSC-F828",
          2460,
          3288,
          2460,
          3360,
          0,
          5,
          4,
          0xB4B4B4B4,
          &f828_keyed_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          kTiff,
          1,
          TMatrixKind::F828}},
        {"SD9",
         MakeFoveon("SD9", 2304, 1531, 120000),
         {"SIGMA",
          "SD9",
          1514,
          2271,
          1531,
          2304,
          7,
          17,
          3,
          0,
          &foveon_huffman_load_raw,
          {1.179f, 1, 0.713f, 1},
          0,
          5600,
          0,
          1,
          TMatrixKind::Foveon}},
        {"SD10 of half height",
         MakeFoveon("SD10", 2304, 763, 60000),
         {"SIGMA",
          "SD10",
          756,
          2271,
          763,
          2304,
          2,
          17,
          3,
          0,
          &foveon_huffman_load_raw,
          {1.179f * 2.07f, 1, 0.713f * 2.3f, 1},
          0,
          5600,
          0,
          2,
          TMatrixKind::Foveon}},
        {"DC20 of 62,464 bytes",
         Headerless(62464),
         {"Kodak",
          "DC20",
          242,
          249,
          242,
          256,
          0,
          0,
          4,
          0x8D8D8D8D,
          &kodak_easy_load_raw,
          {1, 1.179f, 1.209f, 1.036f},
          0,
          0x4000,
          257,
          1,
          TMatrixKind::Dc20}},
        {"DC20 of 124,928 bytes",
         Headerless(124928),
         {"Kodak",
          "DC20",
          242,
          501,
          242,
          512,
          0,
          0,
          4,
          0x8D8D8D8D,
          &kodak_easy_load_raw,
          {1, 1.179f, 1.209f, 1.036f},
          0,
          0x4000,
          513,
          1,
          TMatrixKind::Dc20}},
        // Kodak models the table does not name: the loader by the compression.
        {"Kodak, compression 1",
         MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 1, 30000}),
         {"Kodak",
          "DCS Q",
          750,
          1000,
          750,
          1000,
          0,
          0,
          3,
          0x61616161,
          &kodak_easy_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          kTiff}},
        {"Kodak, compression 7",
         MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 7, 30000}),
         {"Kodak",
          "DCS Q",
          750,
          1000,
          750,
          1000,
          0,
          0,
          3,
          0x61616161,
          &ljpeg_huffman_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          kTiff}},
        {"Kodak, bit lengths",
         MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 65000, 30000, 32803}),
         {"Kodak",
          "DCS Q",
          750,
          1000,
          750,
          1000,
          0,
          0,
          3,
          0x61616161,
          &kodak_bitlength_load_raw,
          {1, 1, 1, 1},
          0,
          0x4000,
          kTiff}},
        // Luma and chroma: an odd size goes up to even, and no pattern is left.
        {"Kodak, luma and chroma",
         MakeCameraTIFF({"Kodak", "DCS Q", 1001, 751, 65000, 30000, 6}),
         {"Kodak", "DCS Q", 752, 1002, 751, 1001, 0, 0, 3, 0, &kodak_ycbcr_load_raw, {1, 1, 1, 1}, 0, 0x4000, kTiff}},
    };
    // Each file is identified from scratch, so no row depends on the one before and entries may be
    // added anywhere.
    for (const TRowCase& c : rows) {
        SCOPED_TRACE(c.Name);
        ExpectRow(Identify(c.File), c.State);
    }

    // The DiMAGE G's balance comes from its own position, big-endian.
    const TIdentified g = Identify(g500.Bytes);
    // The camera's own balance is kept apart from the multipliers: the DiMAGE G500 row above still
    // expects 1.42 and 1.25 there. TRowState has no field for these two values, so they are
    // checked here.
    EXPECT_FLOAT_EQ(g.State->CameraRed, 3);    // 600 / 200
    EXPECT_FLOAT_EQ(g.State->CameraBlue, 2.5); // 250 / 100
}

TEST(CameraRawCameras, FilesOfCamerasNoRowDecodesAreRefused)
{
    struct TCase
    {
        const char* Name;
        TBytes Bytes;
        // Separates the two reasons for refusal. False, the default, expects that no loader was
        // chosen; true expects a loader to be present although the file is refused.
        bool Sized = false; // refused for sizes it cannot back, not for want of a loader
    };
    // The first two files lie one byte either side of the DC20's 62,464, which shows that a
    // headerless size must match exactly. In the cases at the end 0x7FFFFFFF is the largest
    // int32_t: the D100's extra 3 and 6 columns, or rounding an odd Kodak size up to even, would
    // go past it, so the refusal has to come without that sum overflowing.
    const TCase cases[] = {
        {"a headerless file one byte larger than a camera's", Headerless(62465)},
        {"a headerless file one byte smaller", Headerless(62463)},
        // The left-out model row comes before the width row that would match.
        {"a Pro90 IS of width 2144", MakeCanonCRW("Canon PowerShot Pro90 IS", 2144, 1560)},
        {"a Canon width whose row is left out", MakeCanonCRW("Canon EOS D60", 2224, 1456)},
        {"a Nikon model whose row is left out",
         MakeCameraTIFF({"NIKON CORPORATION", "NIKON D1", 2012, 1324, 1, 90000})},
        {"a headerless E950", Headerless(2465792)},
        {"a Sinar file without its picture header", SinarFile(false)},
        {"a Kodak model whose row is left out", MakeCameraTIFF({"Kodak", "DCS760M", 3000, 2000, 1, 200000})},
        {"a Kodak model compared in any case", MakeCameraTIFF({"Kodak", "dcs pro 14N", 3000, 2000, 1, 200000})},
        {"a Kodak model containing DC50", MakeCameraTIFF({"Kodak", "DC50 ZOOM", 800, 600, 1, 20000})},
        {"a Kodak back by its second model", MakeCameraTIFF({"Kodak", "ProBack Q", 800, 600, 1, 20000, 0, "PB645C"})},
        {"a Kodak form no loader reads", MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 32867, 30000})},
        {"a Kodak compression unknown", MakeCameraTIFF({"Kodak", "DCS Q", 1000, 750, 99, 30000})},
        // Rows that add to or round a stored size the file states as the largest it can.
        {"a D100 of the largest width", MakeCameraTIFF({"NIKON CORPORATION", "NIKON D100 ", 0x7FFFFFFF, 2024, 34713}),
         true},
        {"a Kodak of the largest odd size", MakeCameraTIFF({"Kodak", "DCS Q", 0x7FFFFFFF, 0x7FFFFFFF, 65000, 0, 6}),
         true},
        {"a three-layer sensor of the largest size", MakeFoveon("SD9", 0x7FFFFFFF, 0x7FFFFFFF, 1024), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The state stays readable after a refusal, which lets the loader be examined below.
        const TIdentified id = Identify(c.Bytes);
        EXPECT_EQ(id.Result, 1);
        // Checked in both directions: a case without Sized fails if a loader was set, and one with
        // it fails if none was. A file refused for the wrong reason therefore does not pass.
        EXPECT_EQ(id.State->LoadRaw == nullptr, !c.Sized);
    }
}

// The tests that tell variants apart -------------------------------------------------------------------------------

TEST(CameraRawCameras, VariantTestsSwitchAtTheirThresholds)
{
    struct TVariant
    {
        // Describes the bytes rather than the camera, since several cases end in the same model.
        const char* Name;
        TBytes File;
        const char* Model;
    };
    TBytes spoiledLastGroup = E2100Packed();
    // Byte 1023 * 12 + 11 = 12287 is the very last one tested. Changing it alone proves that the
    // check reaches the end of the last group.
    spoiledLastGroup[1023 * 12 + 11] = 0x02; // a low bit missing in the last tested group
    TBytes spoiledPastGroups = E2100Packed();
    // Byte 12299, in the group that follows the 1,024 tested ones. The file must still be an
    // E2100.
    spoiledPastGroups[1024 * 12 + 11] = 0x02; // past the tested groups
    TBytes spoiledHighBits = E2100Packed();
    // Byte 7 needs 0x30; 0x20 keeps bit 5 and drops bit 4, so a test for any bit being set, rather
    // than both, would give the wrong camera here.
    spoiledHighBits[7] = 0x20; // a high bit missing in the first group

    // Cases come in pairs around a limit. More than 400 counted bytes in the sample make an E990,
    // so 401 and 400 fall on different sides, and 0x54, one bit away from 0x55, does not count
    // even 2,000 times. For the E4300's size the byte at size - 424 is the first of the tested
    // tail and the one at size - 425 the last before it.
    const TVariant cases[] = {
        {"401 zero bytes", E990Sample(0x00, 401), "E990"},
        {"400 zero bytes", E990Sample(0x00, 400), "E995"},
        {"401 bytes of 0x55", E990Sample(0x55, 401), "E990"},
        {"401 bytes of 0xAA", E990Sample(0xAA, 401), "E990"},
        {"401 bytes of 0xFF", E990Sample(0xFF, 401), "E990"},
        {"400 bytes of 0xFF", E990Sample(0xFF, 400), "E995"},
        {"2000 bytes of another value", E990Sample(0x54, 2000), "E995"},
        {"packed E2100 groups", E2100Packed(), "E2100"},
        {"the last group spoiled", spoiledLastGroup, "E2500"},
        {"a byte spoiled past the groups", spoiledPastGroups, "E2100"},
        {"a high bit missing", spoiledHighBits, "E2500"},
        {"data in the last 424 bytes", With(Headerless(kE4300Size), kE4300Size - 424, 1), "DiMAGE Z2"},
        {"data just before them", With(Headerless(kE4300Size), kE4300Size - 425, 1), "E4300"},
    };
    for (const TVariant& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIdentified id = Identify(c.File);
        // Both cameras of each pair can be decoded, so a wrong choice would still give 0; it is
        // the model that tells them apart.
        EXPECT_EQ(id.Result, 0);
        EXPECT_EQ(id.Model(), c.Model);
    }
}

// Colour matrices ---------------------------------------------------------------------------------------------------

TEST(CameraRawCameras, TheCMYGMatrixTurnsEqualChannelsIntoGrey)
{
    // The matrix is built on a bare state, with no file and no camera row involved.
    auto state = MakeRawState();
    cmyg_matrix(*state);
    EXPECT_EQ(state->UseMatrix, 1);
    // A row gives one colour as a weighted sum of the four channels. If its weights add up to 1,
    // four channels of value v give v for that colour, and with all three rows alike the result is
    // grey.
    for (const auto& row : state->Matrix)
        EXPECT_NEAR(row[0] + row[1] + row[2] + row[3], 1.0, 1e-6);

    // The same sums worked out apart: each left-out channel's 3 x 3 inverse by its adjugate.
    const double sensitivity[4][3] = {{0.11, 0.86, 0.08}, {0.50, 0.29, 0.51}, {0.11, 0.92, 0.75}, {0.81, 0.98, 0.08}};
    // Must start at zero, as the four passes below add to it.
    double sums[3][4] = {};
    // Four channels and three colours have no ordinary inverse, so each pass leaves one channel
    // out and inverts the remaining 3 x 3. A channel takes part in three of the four passes, and
    // its column gets nothing in the pass that leaves it out.
    for (int left = 0; left < 4; ++left) {
        // Maps the rows of the reduced matrix back to channels. With channel 1 left out it is {0,
        // 2, 3}, so the reduced matrix's row 1 is channel 2 and its result goes to column 2 of the
        // sums.
        int kept[3], k = 0;
        for (int c = 0; c < 4; ++c)
            if (c != left)
                kept[k++] = c;
        // Captures kept by reference, so it has to be used after the loop above has filled it.
        const auto a = [&](int r, int c) { return sensitivity[kept[r]][c]; };
        // Expansion along the first row. With channel 3 left out it comes to about -0.268, well
        // away from zero, so the division below is well defined.
        const double det = a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
                           a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
                           a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
        // Taking the indices modulo 3 gives each cofactor its sign, so no separate alternating
        // factor is needed. Row and column are exchanged on purpose: the inverse takes the
        // cofactor of (i, r) for its element (r, i).
        for (int r = 0; r < 3; ++r)     // colour
            for (int i = 0; i < 3; ++i) // kept channel: inverse[r][i] = cofactor(i, r) / det
                sums[r][kept[i]] += (a((i + 1) % 3, (r + 1) % 3) * a((i + 2) % 3, (r + 2) % 3) -
                                     a((i + 1) % 3, (r + 2) % 3) * a((i + 2) % 3, (r + 1) % 3)) /
                                    det;
    }
    for (int r = 0; r < 3; ++r) {
        // Dividing by the row's total is what makes the weights add up to 1. It also removes any
        // common factor, so the four inverses can be summed without being averaged.
        const double total = sums[r][0] + sums[r][1] + sums[r][2] + sums[r][3];
        // The tolerance is wider than in the other tests because these sums are done in double and
        // the state holds floats.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(state->Matrix[static_cast<size_t>(r)][static_cast<size_t>(c)], sums[r][c] / total, 1e-5)
                << "row " << r << " column " << c;
    }
}

// Pins the numbers themselves, which the row test cannot do because it compares a matrix with the
// output of the same function.
TEST(CameraRawCameras, TheFixedMatricesHoldTheirValues)
{
    using TMatrix = std::array<std::array<float, 4>, 3>;
    // Gives dc20_matrix its weight ahead of time, so that it fits the one-argument form of the
    // table. The weight is captured by value and stays valid after the outer call has returned.
    const auto dc20 = [](float Weight) { return [Weight](TCVRawState& s) { dc20_matrix(s, Weight); }; };
    struct TMatrixCase
    {
        const char* Name;
        // std::function lets plain functions such as e950_matrix stand in one table with lambdas
        // that carry a weight or set up the state first.
        std::function<void(TCVRawState&)> Fill;
        TMatrix Values;
    };
    // The halved DC20 values follow from the two cases before them: 0.5 * 2.25 + 0.5 * 1 = 1.625
    // for the first element, and 0.5 * 0.75 + 0.5 * 0.5 = 0.625 in the second row.
    const TMatrixCase cases[] = {
        {"E950",
         e950_matrix,
         {{{-1.936280f, 1.800443f, -1.448486f, 2.584324f},
           {1.405365f, -0.524955f, -0.289090f, 0.408680f},
           {-1.204965f, 1.082304f, 2.941367f, -1.818705f}}}},
        {"F828",
         f828_matrix,
         {{{1.321918f, 0, 0.149829f, -0.471747f},
           {-0.288764f, 1.129213f, -0.486517f, 0.646067f},
           {0.061336f, -0.199343f, 1.138007f, 0}}}},
        {"DC20 measured",
         dc20(1),
         {{{2.25f, 0.75f, -1.75f, -0.25f}, {-0.25f, 0.75f, 0.75f, -0.25f}, {-0.25f, -1.75f, 0.75f, 2.25f}}}},
        {"DC20 separated", dc20(0), {{{1, 0, 0, 0}, {0, 0.5f, 0.5f, 0}, {0, 0, 0, 1}}}},
        // Half the measured matrix and half the plain separation.
        {"DC20 halved",
         dc20(0.5f),
         {{{1.625f, 0.375f, -0.875f, -0.125f},
           {-0.125f, 0.625f, 0.625f, -0.125f},
           {-0.125f, -0.875f, 0.375f, 1.625f}}}},
        // Each row scaled by its colour's multiplier; the fourth column stays empty.
        {"Foveon",
         [](TCVRawState& s) {
             // Must be set before the call, because the matrix takes them in as it is made. They
             // differ for each colour so that a factor on the wrong row shows: the first row is
             // twice its unscaled value, 2 * 2.034395 = 4.068790, and the third half, 0.5 *
             // 1.161781 = 0.5808905.
             s.Multipliers = {2, 1, 0.5f, 1};
             foveon_matrix(s);
         },
         {{{4.068790f, -1.455066f, -0.613492f, 0},
           {-0.228719f, 1.231793f, -0.002829f, 0},
           {-0.0043075f, -0.076668f, 0.5808905f, 0}}}},
    };
    for (const TMatrixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new state for each case, so UseMatrix and the elements cannot be left over from the
        // case before.
        auto state = MakeRawState();
        c.Fill(*state);
        EXPECT_EQ(state->UseMatrix, 1);
        for (size_t r = 0; r < 3; ++r)
            for (size_t col = 0; col < 4; ++col)
                EXPECT_FLOAT_EQ(state->Matrix[r][col], c.Values[r][col]) << "row " << r << " column " << col;
    }
}

// The manual red and blue factors scale a row's matrix, not its multipliers.
TEST(CameraRawCameras, RedAndBlueScalesScaleTheMatrixRows)
{
    // All zeros at this size identify as the E990, which sets a matrix. A camera without one would
    // leave this comparison little to show.
    const TIdentified plain = Identify(Headerless(kE990Size));
    // The same bytes with only the two scales changed, so a difference between the results can
    // come from nothing else.
    const TIdentified scaled = IdentifyWith(Headerless(kE990Size), [](TCVRawState& s) {
        s.RedScale = 2;
        s.BlueScale = 0.5f;
    });
    // Row 0 is red, row 1 green and row 2 blue. Green has no factor and must stay as it was. As an
    // example, the first element goes from -1.936280 to -3.872560.
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(scaled.State->Matrix[0][c], 2 * plain.State->Matrix[0][c]);
        EXPECT_FLOAT_EQ(scaled.State->Matrix[1][c], plain.State->Matrix[1][c]);
        EXPECT_FLOAT_EQ(scaled.State->Matrix[2][c], 0.5f * plain.State->Matrix[2][c]);
    }
    // Compared exactly, as the multipliers should not be touched at all. If the scales went into
    // them as well, they would be applied twice.
    EXPECT_EQ(scaled.State->Multipliers, plain.State->Multipliers);
}

} // namespace
} // namespace qm::test::camera_raw_cameras_test
