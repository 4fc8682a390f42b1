// The packed, interlaced, diagonal and keyed sensor-data loaders over files the tests pack from known samples in
// each loader's bit layout, row order and byte order: the working picture must hold the samples placed and
// shifted as the loader's layout says, with the black level where it sums one.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_rows.h"

#include "camera_raw_builder.h"
#include "camera_raw_encoders.h"
#include "camera_raw_load.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qm::test::camera_raw_packed_test {
namespace {

using namespace qm::test::camera_raw;
using namespace qm::camera_raw;
using TBytes = std::vector<uint8_t>;

// The known sample of stored row I, stored column C, within Bits bits.
uint32_t Known(int32_t I, int32_t C, int32_t Bits)
{
    return static_cast<uint32_t>(I * 131 + C * 29 + (I * C) % 7 + 1) % (1u << Bits);
}

void Put16(TBytes& Out, uint32_t Value, bool BigEndian)
{
    const auto hi = static_cast<uint8_t>(Value >> 8), lo = static_cast<uint8_t>(Value);
    Out.push_back(BigEndian ? hi : lo);
    Out.push_back(BigEndian ? lo : hi);
}

// A loader, the camera it is run for, the file packed from known samples, and where each picture position's
// sample comes from: the stored (row, column), or none where nothing is placed.
struct TPackedCase
{
    const char* Name;
    TLoadRaw Loader;
    TSetup Setup;
    TBytes File;
    int32_t Bits;  // of the known samples
    int32_t Shift; // left shift of the placed value
    std::function<std::array<int32_t, 2>(int32_t Row, int32_t Col)> StoredAt;
    int32_t BlackLevel = 0;
};

std::array<int32_t, 2> Direct(int32_t Row, int32_t Col)
{
    return {Row, Col};
}

// Stored row I of a picture filled even rows first, then odd.
int32_t EvenThenOddStored(int32_t Row, int32_t Height)
{
    return Row % 2 == 0 ? Row / 2 : (Height + 1) / 2 + Row / 2;
}

TSetup Size(int32_t Height, int32_t Width, int32_t RawWidth = 0, TSetup More = {})
{
    return [=](TCVRawState& s) {
        s.Height = Height;
        s.Width = Width;
        s.RawHeight = Height;
        s.RawWidth = RawWidth != 0 ? RawWidth : Width;
        s.FilterPattern = 0x94949494;
        if (More)
            More(s);
    };
}

TPackedCase Canon600()
{
    constexpr int32_t kHeight = 5, kWidth = 860;
    TBytes file;
    int64_t side = 0;
    for (int32_t i = 0; i < kHeight; ++i)
        for (int32_t g = 0; g < 112; ++g) {
            std::array<uint32_t, 8> s{};
            for (int32_t k = 0; k < 8; ++k) {
                s[static_cast<size_t>(k)] = Known(i, g * 8 + k, 10);
                if (g * 8 + k >= kWidth)
                    side += s[static_cast<size_t>(k)];
            }
            const uint8_t low03 =
                static_cast<uint8_t>((s[0] & 3) << 6 | (s[1] & 3) << 4 | (s[2] & 3) << 2 | (s[3] & 3));
            const uint8_t low47 =
                static_cast<uint8_t>((s[4] & 3) | (s[5] & 3) << 2 | (s[6] & 3) << 4 | (s[7] & 3) << 6);
            for (uint32_t b : {s[0] >> 2, uint32_t{low03}, s[1] >> 2, s[2] >> 2, s[3] >> 2, s[4] >> 2, s[5] >> 2,
                               s[6] >> 2, s[7] >> 2, uint32_t{low47}})
                file.push_back(static_cast<uint8_t>(b));
        }
    return {"canon600",
            packed10_canon600_load_raw,
            Size(kHeight, kWidth),
            file,
            10,
            4,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{EvenThenOddStored(r, kHeight), c};
            },
            static_cast<int32_t>((side << 4) / ((896 - kWidth) * kHeight))};
}

TPackedCase CanonA5()
{
    constexpr int32_t kHeight = 3, kWidth = 20, kRawWidth = 24;
    TBytes file;
    int64_t side = 0;
    for (int32_t i = 0; i < kHeight; ++i)
        for (int32_t g = 0; g < kRawWidth / 8; ++g) {
            TBitWriter bits(false);
            for (int32_t k = 0; k < 8; ++k) {
                bits.Put(Known(i, g * 8 + k, 10), 10);
                side += g * 8 + k >= kWidth ? Known(i, g * 8 + k, 10) : 0;
            }
            const TBytes group = bits.Finish(); // five words, most significant first
            for (size_t w = 0; w < 5; ++w)
                Put16(file, uint32_t{group[2 * w]} << 8 | group[2 * w + 1], false);
        }
    return {"canona5",
            packed10_canona5_load_raw,
            Size(kHeight, kWidth, kRawWidth),
            file,
            10,
            4,
            Direct,
            static_cast<int32_t>(side * 16 / ((kRawWidth - kWidth) * kHeight))};
}

TPackedCase E2100()
{
    constexpr int32_t kHeight = 5, kWidth = 16;
    TBytes file;
    for (int32_t r : {0, 2, 4, 1, 3}) {
        if (r == 1)
            file.resize(file.size() + 424, 0xEE); // what lies before the odd rows is skipped
        const int32_t i = EvenThenOddStored(r, kHeight);
        for (int32_t g = 0; g < kWidth / 8; ++g) {
            std::array<uint32_t, 8> s{};
            for (int32_t k = 0; k < 8; ++k)
                s[static_cast<size_t>(k)] = Known(i, g * 8 + k, 12);
            std::array<uint8_t, 12> b{};
            b[3] = static_cast<uint8_t>(s[0] >> 4);
            b[2] = static_cast<uint8_t>((s[0] & 15) << 4 | s[1] >> 8);
            b[1] = static_cast<uint8_t>(s[1]);
            b[0] = static_cast<uint8_t>(s[2] >> 4);
            b[7] = static_cast<uint8_t>((s[2] & 15) << 4 | s[3] >> 8);
            b[6] = static_cast<uint8_t>(s[3]);
            b[5] = static_cast<uint8_t>(s[4] >> 4);
            b[4] = static_cast<uint8_t>((s[4] & 15) << 4 | s[5] >> 8);
            b[11] = static_cast<uint8_t>(s[5]);
            b[10] = static_cast<uint8_t>(s[6] >> 4);
            b[9] = static_cast<uint8_t>((s[6] & 15) << 4 | s[7] >> 8);
            b[8] = static_cast<uint8_t>(s[7]);
            file.insert(file.end(), b.begin(), b.end());
        }
    }
    return {"e2100", packed12_e2100_load_raw, Size(kHeight, kWidth), file, 12, 2, [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{EvenThenOddStored(r, kHeight), c};
            }};
}

// Rows of a bit stream, most significant bit first; Gap bytes of 0xEE after each row.
TBytes BitRows(int32_t Rows, int32_t Samples, int32_t Bits, int32_t Gap)
{
    TBytes file;
    for (int32_t i = 0; i < Rows; ++i) {
        TBitWriter w(false);
        for (int32_t c = 0; c < Samples; ++c)
            w.Put(Known(i, c, Bits), Bits);
        const TBytes row = w.Finish();
        file.insert(file.end(), row.begin(), row.end());
        file.insert(file.end(), static_cast<size_t>(Gap), 0xEE);
    }
    return file;
}

TPackedCase Bits12Packed()
{
    return {"bits12_packed", bits12_packed_load_raw, Size(3, 10, 20), BitRows(3, 10, 12, 5), 12, 2, Direct};
}

TPackedCase Bits10E950()
{
    // Stored row i goes to picture row 2i mod 5: 0, 2, 4, 1, 3.
    return {"e950", bits10_e950_load_raw, Size(5, 8), BitRows(5, 8, 10, 28), 10, 4, [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r % 2 == 0 ? r / 2 : 3 + r / 2, c};
            }};
}

TPackedCase Bits10E950EvenHeight()
{
    // Stored rows 0 to 3 go to picture rows 0, 2, 1, 3.
    return {
        "e950 even height", bits10_e950_load_raw, Size(4, 8), BitRows(4, 8, 10, 28), 10, 4, [](int32_t r, int32_t c) {
            return std::array<int32_t, 2>{EvenThenOddStored(r, 4), c};
        }};
}

TPackedCase Bits12Interlaced()
{
    // Even rows from the data's start, odd ones from the next multiple of 2048 bytes past 8 x 4 x 3 / 4.
    TRawFile f;
    f.BytesAt(0, BitRows(2, 8, 12, 0));
    TBytes odd = BitRows(4, 8, 12, 0);
    f.BytesAt(2048, TBytes(odd.begin() + 24, odd.end()));
    return {"bits12_interlaced", bits12_interlaced_load_raw, Size(4, 8), f.Bytes, 12, 2, [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r / 2 + (r % 2) * 2, c};
            }};
}

TPackedCase NikonE()
{
    // A model below E5000: the odd rows are read from half the file.
    TBytes file = BitRows(4, 8, 12, 0);
    return {"bits12_nikon E",
            bits12_nikon_load_raw,
            Size(4, 8, 0, [](TCVRawState& s) { SetText(s.Model, "E4300"); }),
            file,
            12,
            2,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r / 2 + (r % 2) * 2, c};
            }};
}

TPackedCase NikonEOddHeight()
{
    // From the E5000 on the rows follow each other: three even picture rows, then two odd ones.
    return {"bits12_nikon E odd height",
            bits12_nikon_load_raw,
            Size(5, 8, 0, [](TCVRawState& s) { SetText(s.Model, "E5700"); }),
            BitRows(5, 8, 12, 0),
            12,
            2,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{EvenThenOddStored(r, 5), c};
            }};
}

TPackedCase NikonPadded()
{
    // Eight bits follow every tenth sample; the first two stored columns lie in the left margin.
    TBytes file;
    for (int32_t i = 0; i < 2; ++i) {
        TBitWriter w(false);
        for (int32_t c = 0; c < 12; ++c) {
            w.Put(Known(i, c, 12), 12);
            if (c % 10 == 9)
                w.Put(0xA5, 8);
        }
        const TBytes row = w.Finish();
        file.insert(file.end(), row.begin(), row.end());
    }
    return {"bits12_nikon padded",
            bits12_nikon_load_raw,
            Size(2, 10, 12,
                 [](TCVRawState& s) {
                     SetText(s.Model, "D100");
                     s.TiffCompression = 34713;
                     s.LeftMargin = 2;
                 }),
            file,
            12,
            2,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r, c + 2};
            }};
}

TPackedCase Unpacked(const char* Name, TLoadRaw Loader, bool BigEndian, int32_t Bits, int32_t Shift)
{
    TBytes file;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t c = 0; c < 6; ++c)
            Put16(file, Known(i, c, Bits), BigEndian);
    return {Name, Loader, Size(2, 4, 6), file, Bits, Shift, Direct};
}

TPackedCase EightBit()
{
    TBytes file;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 6; ++c)
            file.push_back(static_cast<uint8_t>(Known(i, c, 8)));
    return {"eight_bit", eight_bit_load_raw, Size(3, 5, 6), file, 8, 6, Direct};
}

TPackedCase Casio()
{
    TBytes file;
    for (int32_t i = 0; i < 2; ++i) {
        TBitWriter w(false);
        for (int32_t c = 0; c < 2576; ++c)
            w.Put(Known(i, c, 10), 10);
        TBytes row = w.Finish();
        row.resize(3232, 0xEE);
        file.insert(file.end(), row.begin(), row.end());
    }
    return {"casio", packed10_casio_load_raw, Size(2, 2576), file, 10, 4, Direct};
}

TPackedCase NucoreBottomUp()
{
    constexpr int32_t kHeight = 4;
    TBytes file;
    for (int32_t i = 0; i < kHeight; ++i)
        for (int32_t c = 0; c < 2598; ++c)
            Put16(file, Known(i, c, 14), false);
    // Stored rows 0, 1, 2, 3 go to picture rows 3, 1, 2, 0.
    return {"nucore",
            nucore_load_raw,
            Size(kHeight, 2598, 0, [](TCVRawState& s) { SetText(s.Model, "BMQ"); }),
            file,
            14,
            2,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{std::array{3, 1, 2, 0}[r], c};
            }};
}

TPackedCase Imacon()
{
    TRawFile f;
    TBytes rows;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 4090; ++c)
            Put16(rows, Known(i, c, 16), false);
    f.BytesAt(49384, rows);
    return {"imacon", reversed16_imacon_load_raw, Size(3, 6), f.Bytes, 16, 0, [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{2 - r, 5 - c};
            }};
}

TPackedCase KodakShifted()
{
    constexpr std::array<std::array<int32_t, 2>, 4> kTurn = {{{162, 0}, {192, 636}, {187, 424}, {92, 212}}};
    TBytes file(848 * 4);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 848; ++c) {
            const auto [m, a] = kTurn[static_cast<size_t>(r)];
            file[static_cast<size_t>(r * 848 + (c + r * m + a) % 848)] = static_cast<uint8_t>(Known(r, c, 8));
        }
    return {"kodak_shifted", kodak_shifted_load_raw, Size(4, 10), file, 8, 6, Direct};
}

TPackedCase KodakEasy()
{
    // One column each side of the picture: their mean is the black level.
    TBytes file;
    int64_t side = 0;
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t c = 0; c < 8; ++c) {
            file.push_back(static_cast<uint8_t>(Known(i, c, 8)));
            side += c == 0 || c == 7 ? Known(i, c, 8) : 0;
        }
    return {"kodak_easy",
            kodak_easy_load_raw,
            Size(3, 6, 8,
                 [](TCVRawState& s) {
                     SetText(s.Make, "KODAK");
                     SetText(s.Model, "DC50");
                     s.LeftMargin = 1;
                     s.BlackLevel = 99;
                 }),
            file,
            8,
            2,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r, c + 1};
            },
            static_cast<int32_t>(side * 4 / (2 * 3))};
}

TPackedCase Rollei()
{
    // 8 x 2 stored samples: ten whole ones, then the spare bits of the two groups give numbers 10 to 15.
    std::array<uint32_t, 16> s{};
    for (int32_t n = 0; n < 16; ++n)
        s[static_cast<size_t>(n)] = Known(n / 8, n % 8, 10);
    TBytes file;
    for (int32_t g = 0; g < 2; ++g) {
        const uint32_t spare = s[static_cast<size_t>(10 + 3 * g)] << 20 | s[static_cast<size_t>(11 + 3 * g)] << 10 |
                               s[static_cast<size_t>(12 + 3 * g)];
        for (int32_t k = 0; k < 5; ++k)
            Put16(file, s[static_cast<size_t>(5 * g + k)] | ((spare >> (24 - 6 * k)) & 63) << 10, true);
    }
    return {"rollei",
            bits10_rollei_load_raw,
            Size(2, 7, 8, [](TCVRawState& s) { s.LeftMargin = 1; }),
            file,
            10,
            4,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r, c + 1};
            }};
}

TPackedCase PhaseOne()
{
    // Keys after 8 bytes, a length (here 4) and 296 + 4 bytes; the data 12 bytes past DataOffset and TopMargin
    // rows of RawWidth samples.
    constexpr uint32_t kKey1 = 0x1234, kKey2 = 0xBEEF;
    constexpr int32_t kRawWidth = 6, kTop = 1, kLeft = 1, kData = 400;
    TRawFile f(true);
    f.U32At(8, 4).U16At(12 + 300, kKey1).U16At(12 + 302, kKey2);
    TBytes rows;
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t c = 0; c < kRawWidth; c += 2) {
            const uint32_t s0 = Known(i, c, 16), s1 = Known(i, c + 1, 16);
            const uint32_t a = (s1 & 0xAAAA) | (s0 & 0x5555), b = (s0 & 0xAAAA) | (s1 & 0x5555);
            Put16(rows, a ^ kKey1, true);
            Put16(rows, b ^ kKey2, true);
        }
    f.BytesAt(kData + 12 + kTop * kRawWidth * 2, rows);
    return {"phaseone",
            phaseone_keyed_load_raw,
            Size(2, 4, kRawWidth,
                 [](TCVRawState& s) {
                     s.ByteOrder = kBigEndian;
                     s.DataOffset = kData;
                     s.TopMargin = kTop;
                     s.LeftMargin = kLeft;
                 }),
            f.Bytes,
            16,
            0,
            [](int32_t r, int32_t c) {
                return std::array<int32_t, 2>{r, c + kLeft};
            }};
}

TEST(CameraRawPacked, EachLoaderPlacesItsPackedSamples)
{
    const std::vector<TPackedCase> cases = {
        Canon600(),
        CanonA5(),
        E2100(),
        Bits12Packed(),
        Bits10E950(),
        Bits10E950EvenHeight(),
        Bits12Interlaced(),
        NikonE(),
        NikonEOddHeight(),
        NikonPadded(),
        Unpacked("be16", unpacked_be16_load_raw, true, 16, 0),
        Unpacked("be_lo12", unpacked_be_lo12_load_raw, true, 12, 2),
        Unpacked("be_lo10", unpacked_be_lo10_load_raw, true, 10, 4),
        Unpacked("be_hi12", unpacked_be_hi12_load_raw, true, 14, -2),
        Unpacked("le_hi12", unpacked_le_hi12_load_raw, false, 14, -2),
        EightBit(),
        Casio(),
        NucoreBottomUp(),
        Imacon(),
        KodakShifted(),
        KodakEasy(),
        Rollei(),
        PhaseOne(),
    };
    for (const TPackedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoad load(c.File, c.Loader, c.Setup);
        const TCVRawState& s = *load.State;
        EXPECT_FALSE(load.Aborted);
        int32_t wrong = 0;
        for (int32_t r = 0; r < s.Height; ++r)
            for (int32_t col = 0; col < s.Width; ++col) {
                const auto [i, stored] = c.StoredAt(r, col);
                const uint32_t known = Known(i, stored, c.Bits);
                const uint32_t want = c.Shift >= 0 ? known << c.Shift : known >> -c.Shift;
                if (load.Sample(r, col) != static_cast<uint16_t>(want) && wrong++ < 3)
                    ADD_FAILURE() << "row " << r << " column " << col << ": " << load.Sample(r, col) << ", not "
                                  << want;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(s.BlackLevel, c.BlackLevel);
    }
}

// The 45-degree sensors ------------------------------------------------------------------------------------------

struct TDiagonalCase
{
    const char* Name;
    TLoadRaw Loader;
    int64_t Skip;    // bytes before the first row
    int32_t Samples; // per stored row
    bool BigEndian;
    int32_t First; // the first sample placed
    int32_t Used;  // samples placed per row
    int32_t Shift;
    std::function<std::array<int32_t, 2>(int32_t Row, int32_t Col)> At; // picture position of row, sample
};

TEST(CameraRawPacked, DiagonalSensorsPlaceTheirRowsAlongDiagonalsWithinThePicture)
{
    const TDiagonalCase cases[] = {
        {"2944", fuji_diag2944_load_raw, 141376, 2944, true, 0, 2880, 2,
         [](int32_t r, int32_t c) {
             return std::array<int32_t, 2>{r + (c + 1) / 2, 2143 - r + c / 2};
         }},
        {"1472", fuji_diag1472_load_raw, 11824, 1472, false, 0, 1424, 2,
         [](int32_t r, int32_t c) {
             return std::array<int32_t, 2>{1423 - c + r / 2, c + (r + 1) / 2};
         }},
        {"2048", fuji_diag2048_load_raw, 0, 2048, false, 0, 2048, 2,
         [](int32_t r, int32_t c) {
             return std::array<int32_t, 2>{2047 - c + r / 2, c + (r + 1) / 2};
         }},
        {"dual", fuji_diag_dual_load_raw, 0, 2944, false, 16, 1440, 0,
         [](int32_t r, int32_t c) {
             return std::array<int32_t, 2>{1439 - c + r / 2, c + (r + 1) / 2};
         }},
    };
    // The file holds the first two rows only: they are placed, and the load stops at the third, cut short. The
    // picture is smaller than the sensor's diagonal span, so some positions fall outside it and must be dropped.
    constexpr int32_t kRows = 2, kHeight = 64, kWidth = 2200;
    for (const TDiagonalCase& c : cases)
        // Half size for one of them: the placement is the shared frame's.
        for (int32_t shrink = 0; shrink <= (c.Loader == fuji_diag2944_load_raw ? 1 : 0); ++shrink) {
            SCOPED_TRACE(std::string(c.Name) + (shrink ? " half size" : ""));
            TBytes rows;
            for (int32_t r = 0; r < kRows; ++r)
                for (int32_t k = 0; k < c.Samples; ++k)
                    Put16(rows, Known(r, k, 12) | 1, c.BigEndian);
            TRawFile f;
            f.BytesAt(static_cast<size_t>(64 + c.Skip), rows);
            const TLoad load(f.Bytes, c.Loader, [&](TCVRawState& s) {
                s.DataOffset = 64;
                s.Height = kHeight;
                s.Width = kWidth;
                s.FilterPattern = 0x94949494;
                s.Shrink = shrink;
            });
            EXPECT_EQ(load.State->Diagonal, 1);
            EXPECT_TRUE(load.State->CutShort);
            int32_t inside = 0, wrong = 0;
            for (int32_t r = 0; r < kRows; ++r)
                for (int32_t k = 0; k < c.Used; ++k) {
                    const auto [row, col] = c.At(r, k);
                    if (row < 0 || row >= kHeight || col < 0 || col >= kWidth)
                        continue;
                    ++inside;
                    if (shrink == 0)
                        wrong += load.Sample(row, col) != (Known(r, c.First + k, 12) | 1) << c.Shift;
                }
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(inside, 0);
            EXPECT_LT(inside, kRows * c.Used);
            const auto placed =
                std::count_if(load.State->Image.begin(), load.State->Image.end(), [](uint16_t v) { return v != 0; });
            if (shrink == 0)
                EXPECT_EQ(placed, inside);
            else
                EXPECT_GT(placed, 0);
        }
}

TEST(CameraRawPacked, WholeFujiFilesPlaceEveryRowAlongItsDiagonal)
{
    // RAFs of the S2Pro and the F700: each row gives the picture and the loader, which reads the stored rows from
    // the header's data offset (the S2Pro's after a skip) and places part of each along a diagonal, every position
    // inside the picture.
    struct TWhole
    {
        const char* Model;
        int32_t Height, Width, Rows, Bits;
        TDiagonalCase Loader;
    };
    const TWhole cases[] = {
        {"FinePixS2Pro",
         3584,
         3583,
         2144,
         12,
         {"2944", fuji_diag2944_load_raw, 141376, 2944, true, 0, 2880, 2,
          [](int32_t r, int32_t c) {
              return std::array<int32_t, 2>{r + (c + 1) / 2, 2143 - r + c / 2};
          }}},
        {"FinePix F700",
         2523,
         2524,
         2168,
         14,
         {"dual", fuji_diag_dual_load_raw, 0, 2944, false, 16, 1440, 0,
          [](int32_t r, int32_t c) {
              return std::array<int32_t, 2>{1439 - c + r / 2, c + (r + 1) / 2};
          }}},
    };
    constexpr uint32_t kData = 2048;
    for (const TWhole& w : cases) {
        SCOPED_TRACE(w.Model);
        const TDiagonalCase& c = w.Loader;
        TBytes rows;
        rows.reserve(static_cast<size_t>(w.Rows) * static_cast<size_t>(c.Samples) * 2);
        for (int32_t r = 0; r < w.Rows; ++r)
            for (int32_t k = 0; k < c.Samples; ++k)
                Put16(rows, Known(r, k, w.Bits), c.BigEndian);
        TRawFile f(true);
        f.Bytes = MakeFujiRAF(w.Model, kData, kData);
        f.BytesAt(static_cast<size_t>(kData + c.Skip), rows);
        const TSensorRead read = ReadSensor(f.Bytes);
        ASSERT_TRUE(read.Read);
        ASSERT_EQ(read.Sensor.Height, w.Height);
        ASSERT_EQ(read.Sensor.Width, w.Width);
        int32_t wrong = 0, zeros = 0;
        for (int32_t r = 0; r < w.Rows; ++r)
            for (int32_t k = 0; k < c.Used; ++k) {
                const auto [row, col] = c.At(r, k);
                const uint32_t want = Known(r, c.First + k, w.Bits);
                wrong += read.Sample(row, col) != want << c.Shift;
                zeros += want == 0;
            }
        EXPECT_EQ(wrong, 0);
        // Every placed sample is one of those: the rows fill the diamond and nothing else.
        const auto placed =
            std::count_if(read.Sensor.Samples.begin(), read.Sensor.Samples.end(), [](uint16_t v) { return v != 0; });
        EXPECT_EQ(placed, int64_t{w.Rows} * c.Used - zeros);
    }
}

// The keyed layouts -----------------------------------------------------------------------------------------------

// The pad stream written as the recurrence it is: after 127 seeded words, each word is the XOR of the words 127
// and 63 before it.
std::vector<uint32_t> ReferencePad(uint32_t Key, size_t Words)
{
    std::vector<uint32_t> x(127);
    for (size_t p = 0; p < 4; ++p)
        x[p] = Key = Key * 48828125u + 1;
    x[3] = x[3] << 1 | (x[0] ^ x[2]) >> 31;
    for (size_t p = 4; p < 127; ++p)
        x[p] = (x[p - 4] ^ x[p - 2]) << 1 | (x[p - 3] ^ x[p - 1]) >> 31;
    for (uint32_t& v : x)
        v = v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24;
    for (size_t n = 127; n < 127 + Words; ++n)
        x.push_back(x[n - 127] ^ x[n - 63]);
    return std::vector<uint32_t>(x.begin() + 127, x.end());
}

TEST(CameraRawPacked, UnscramblerFollowsItsPadForEveryKeyAndStart)
{
    for (uint32_t key : {0u, 1u, 0x2F3A55C1u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(key);
        const std::vector<uint32_t> pad = ReferencePad(key, 300);
        auto state = MakeRawState();
        // Zero words unscramble to the pad itself; a call without start runs on where the last one ended.
        std::vector<uint32_t> first(10, 0), rest(290, 0);
        f828_unscramble(*state, first, true, key);
        f828_unscramble(*state, rest, false, 12345);
        first.insert(first.end(), rest.begin(), rest.end());
        EXPECT_EQ(first, pad);
        // A new start begins the pad again.
        std::vector<uint32_t> again(3, 0x01010101);
        f828_unscramble(*state, again, true, key);
        EXPECT_EQ(again, (std::vector<uint32_t>{pad[0] ^ 0x01010101, pad[1] ^ 0x01010101, pad[2] ^ 0x01010101}));
    }
}

// Bytes XORed with a pad stream, each 4 taken as a little-endian word.
void Scramble(TBytes& Bytes, const std::vector<uint32_t>& Pad, size_t& Next)
{
    for (size_t at = 0; at + 4 <= Bytes.size(); at += 4) {
        const uint32_t p = Pad.at(Next++);
        for (size_t b = 0; b < 4; ++b)
            Bytes[at + b] ^= static_cast<uint8_t>(p >> (8 * b));
    }
}

// The F828's keyed layout written over File: the key block's key where the byte at 200896 points, the key block
// at 164600 holding the data key, and Height rows of 3360 14-bit samples at 862144, scrambled with the data key's
// pad. Returns the sum of the masked samples (the stored columns past the picture up to 3343).
constexpr int32_t kF828RawWidth = 3360, kF828Width = 3288, kF828Left = 5, kF828Used = 3343;

int64_t WriteF828Data(TRawFile& File, int32_t Height)
{
    constexpr uint32_t kBlockKey = 0x7A11C0DE, kDataKey = 0x0BADF00D;
    File.U8At(200896, 5).U32At(200896 + 20 - 1, kBlockKey);
    TBytes block(40, 0x5A);
    for (size_t b = 0; b < 4; ++b)
        block[22 + b] = static_cast<uint8_t>(kDataKey >> (8 * b));
    size_t next = 0;
    Scramble(block, ReferencePad(kBlockKey, 10), next);
    File.BytesAt(164600, block);
    TBytes rows;
    rows.reserve(static_cast<size_t>(Height) * kF828RawWidth * 2);
    int64_t black = 0;
    for (int32_t r = 0; r < Height; ++r)
        for (int32_t c = 0; c < kF828RawWidth; ++c) {
            Put16(rows, Known(r, c, 14), true);
            if (c < kF828Used && (c < kF828Left || c >= kF828Left + kF828Width))
                black += Known(r, c, 14);
        }
    next = 0;
    Scramble(rows, ReferencePad(kDataKey, rows.size() / 4), next);
    File.BytesAt(862144, rows);
    return black;
}

TEST(CameraRawPacked, KeyedF828FileDecodesToItsSamplesAndMarginBlack)
{
    constexpr int32_t kHeight = 2;
    TRawFile f(true);
    const int64_t black = WriteF828Data(f, kHeight);
    const TLoad load(f.Bytes, f828_keyed_load_raw, Size(kHeight, kF828Width, kF828RawWidth, [](TCVRawState& s) {
                         s.LeftMargin = kF828Left;
                         s.FilterPattern = 0xB4B4B4B4;
                     }));
    int32_t wrong = 0;
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kF828Width; ++c)
            wrong += load.Sample(r, c) != Known(r, c + kF828Left, 14);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(load.State->BlackLevel, black / ((kF828Used - kF828Width) * kHeight));
}

TEST(CameraRawPacked, AWholeF828FileDecodesToItsSamplesAndMarginBlack)
{
    // A TIFF of the DSC-F828, whose row gives the picture (2460 x 3288 of 3360 stored columns, 5 to the left),
    // the four filter colours and the keyed loader.
    constexpr int32_t kHeight = 2460;
    TRawFile f(true); // the key's bytes are written big-endian, whatever the TIFF's order
    f.Bytes = MakeCameraTIFF({"SONY", "DSC-F828", kF828RawWidth, kHeight, 1, 0});
    const int64_t black = WriteF828Data(f, kHeight);
    const TSensorRead read = ReadSensor(f.Bytes);
    ASSERT_TRUE(read.Read);
    ASSERT_EQ(read.Sensor.Width, kF828Width);
    ASSERT_EQ(read.Sensor.Height, kHeight);
    EXPECT_EQ(read.Sensor.FilterPattern, 0xB4B4B4B4u);
    int32_t wrong = 0;
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kF828Width; ++c)
            wrong += read.Sample(r, c) != Known(r, c + kF828Left, 14);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(read.Sensor.BlackLevel, black / ((kF828Used - kF828Width) * kHeight));
}

// Sizes no file can back -----------------------------------------------------------------------------------------

TEST(CameraRawPacked, StoredRowsTheFileCannotHoldGiveUpTheLoad)
{
    // A stored width of two thousand million samples behind a few bytes: the loaders refuse it at once rather
    // than read zeros for hours.
    for (TLoadRaw loader : {bits12_nikon_load_raw, bits12_packed_load_raw, unpacked_be16_load_raw, eight_bit_load_raw,
                            phaseone_keyed_load_raw}) {
        const TLoad load(TBytes(64, 0x11), loader, Size(4, 4, 2000000000));
        EXPECT_TRUE(load.Aborted);
        EXPECT_TRUE(load.State->LoadAbandoned);
    }
}

// True when Call, run on a state over StreamBytes zero bytes, gives up the load.
template <typename TCall>
bool GivesUp(size_t StreamBytes, TCall Call)
{
    const TBytes file(StreamBytes, 0);
    TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
    const auto state = MakeRawState();
    std::atomic<bool> aborted{false};
    state->Stream = &stream;
    state->StreamSize = static_cast<int64_t>(file.size());
    state->Progress.AbortFlag = &aborted;
    Call(*state);
    return state->LoadAbandoned && aborted;
}

TEST(CameraRawPacked, StoredRowSizesPastTheIntegerRangeGiveUpTheLoad)
{
    // Samples x rows x bits beyond 64 bits: the first wraps to a few bytes that would pass the guard.
    EXPECT_TRUE(GivesUp(64, [](TCVRawState& s) { stored_rows_fit(s, (int64_t{1} << 62) + 1, 4, 1); }));
    EXPECT_TRUE(GivesUp(64, [](TCVRawState& s) { stored_rows_fit(s, 2147483647, 2147483647, 16); }));
    EXPECT_FALSE(GivesUp(64, [](TCVRawState& s) { stored_rows_fit(s, 8, 4, 12); })) << "48 bytes fit";
    // A row of 2^31 bytes that enough stream would back, but that one stream read cannot fill.
    EXPECT_TRUE(GivesUp(size_t{9} << 20, [](TCVRawState& s) {
        TStoredRow row;
        if (row.Allocate(s, int64_t{1} << 31, "test"))
            static_cast<void>(row.Read(s));
    }));
}

// Whole headerless files ------------------------------------------------------------------------------------------

// A headerless file of the file-size table, the stored samples it was packed from, and the shift our loader
// places them with.
struct THeaderlessFile
{
    const char* Name;
    TBytes File;
    int32_t Height, Width;
    std::function<uint32_t(int32_t Row, int32_t Col)> Sample;
    int32_t Shift;
};

// A Nikon E-series file below the E5000: a 12-bit stream, the even rows from the start and the odd ones from
// half the file, zeros after them.
THeaderlessFile NikonHalvesFile(const char* Name, size_t Size, int32_t Height, int32_t Width)
{
    const auto sample = [](int32_t r, int32_t c) { return Known(r, c, 12); };
    TBytes file;
    file.reserve(Size);
    for (int32_t half : {0, 1}) {
        file.resize(half * Size / 2, 0);
        // Two 12-bit samples to three bytes, the first one's top bits first.
        for (int32_t r = half; r < Height; r += 2)
            for (int32_t c = 0; c < Width; c += 2) {
                const uint32_t a = sample(r, c), b = sample(r, c + 1);
                for (uint32_t byte : {a >> 4, (a & 15) << 4 | b >> 8, b & 0xFF})
                    file.push_back(static_cast<uint8_t>(byte));
            }
    }
    file.resize(Size, 0);
    return {Name, file, Height, Width, sample, 2};
}

// The E2100: 12 bytes per 8 samples, even rows, 8792 bytes, odd rows. Every sample ends in binary 11, the mark
// the variant test looks for.
THeaderlessFile E2100File()
{
    constexpr int32_t kHeight = 1206, kWidth = 1616;
    const auto sample = [](int32_t r, int32_t c) { return Known(r, c, 10) * 4 + 3; };
    TBytes file;
    for (int32_t half : {0, 1}) {
        if (half == 1)
            file.resize(file.size() + 8792, 0);
        for (int32_t r = half; r < kHeight; r += 2)
            for (int32_t g = 0; g < kWidth / 8; ++g) {
                std::array<uint32_t, 8> s{};
                for (int32_t k = 0; k < 8; ++k)
                    s[static_cast<size_t>(k)] = sample(r, g * 8 + k);
                const std::array<uint8_t, 12> b = {static_cast<uint8_t>(s[2] >> 4),
                                                   static_cast<uint8_t>(s[1]),
                                                   static_cast<uint8_t>((s[0] & 15) << 4 | s[1] >> 8),
                                                   static_cast<uint8_t>(s[0] >> 4),
                                                   static_cast<uint8_t>((s[4] & 15) << 4 | s[5] >> 8),
                                                   static_cast<uint8_t>(s[4] >> 4),
                                                   static_cast<uint8_t>(s[3]),
                                                   static_cast<uint8_t>((s[2] & 15) << 4 | s[3] >> 8),
                                                   static_cast<uint8_t>(s[7]),
                                                   static_cast<uint8_t>((s[6] & 15) << 4 | s[7] >> 8),
                                                   static_cast<uint8_t>(s[6] >> 4),
                                                   static_cast<uint8_t>(s[5])};
                file.insert(file.end(), b.begin(), b.end());
            }
    }
    file.resize(2940928, 0);
    return {"e2100.raw", file, kHeight, kWidth, sample, 2};
}

// The DC20 at its larger size: rows of 512 bytes after a 513-byte header, 501 of them shown.
THeaderlessFile DC20File()
{
    constexpr int32_t kHeight = 242, kWidth = 501, kRawWidth = 512;
    const auto sample = [](int32_t r, int32_t c) { return Known(r, c, 8); };
    TBytes file(kRawWidth + 1, 0);
    for (int32_t r = 0; r < kHeight; ++r)
        for (int32_t c = 0; c < kRawWidth; ++c)
            file.push_back(static_cast<uint8_t>(sample(r, c)));
    file.resize(124928, 0);
    return {"dc20.raw", file, kHeight, kWidth, sample, 2};
}

TEST(CameraRawPacked, WholeHeaderlessFilesGiveBackTheWrittenSamples)
{
    // The E4300's last 424 bytes are zero (a DiMAGE Z2 has data there); the E990's zeros after its even rows tell
    // it from an E995, which stores the same layout.
    for (const THeaderlessFile& f : {NikonHalvesFile("e4300.raw", 5869568, 1710, 2288),
                                     NikonHalvesFile("e990.raw", 4771840, 1540, 2064), E2100File(), DC20File()}) {
        SCOPED_TRACE(f.Name);
        TCVMemStream stream(f.File.data(), static_cast<int32_t>(f.File.size()));
        TIOParamsVals params(nullptr);
        TProgressRec progress;
        TCVRawSensor ours;
        ASSERT_TRUE(CVReadCameraRAWSensor(&stream, params, progress, ours));
        ASSERT_EQ(ours.Height, f.Height);
        ASSERT_EQ(ours.Width, f.Width);
        int32_t wrong = 0;
        for (int32_t r = 0; r < f.Height; ++r)
            for (int32_t c = 0; c < f.Width; ++c) {
                const uint16_t* pixel = &ours.Samples[(static_cast<size_t>(r) * f.Width + c) * 4];
                wrong += *std::max_element(pixel, pixel + 4) != f.Sample(r, c) << f.Shift;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace qm::test::camera_raw_packed_test
