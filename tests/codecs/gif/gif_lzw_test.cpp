// The GIF LZW codec: row order, round trips through both encoders, hand-made code streams and damaged data.
#include "codecs/gif/gif_lzw.h"

#include "core/base/io_globals.h"
#include "platform/base/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<int32_t> RowsInOrder(int32_t height, bool interlaced)
{
    std::vector<int32_t> rows;
    // Done() is asked before the first Row(), so a height of 0 gives no rows at all.
    for (qm::TGIFRowOrder order(height, interlaced); !order.Done(); order.Next())
        rows.push_back(order.Row());
    return rows;
}

TEST(GifRowOrder, InterlacedPassesVisitEveryRowOnce)
{
    // Ten rows go in four passes: every eighth row from 0 (0, 8), every eighth from 4 (4), every
    // fourth from 2 (2, 6) and every second from 1 (1, 3, 5, 7, 9).
    EXPECT_EQ(RowsInOrder(10, true), (std::vector<int32_t>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
    // With two rows the passes that start at rows 4 and 2 are empty and have to be skipped.
    EXPECT_EQ(RowsInOrder(2, true), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(RowsInOrder(3, false), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(RowsInOrder(0, true).empty());
    for (int32_t h = 1; h <= 40; ++h) {
        std::vector<int32_t> rows = RowsInOrder(h, true);
        // Sorted, the rows must read 0 to h - 1, which rules out a row left out as well as one
        // visited twice.
        std::sort(rows.begin(), rows.end());
        std::vector<int32_t> expected(static_cast<size_t>(h));
        std::iota(expected.begin(), expected.end(), 0);
        ASSERT_EQ(rows, expected) << h;
    }
}

// Codes packed least significant bit first into sub-blocks, for data made by hand.
class TCodeWriter
{
public:
    void Put(int32_t code, int32_t width)
    {
        // The code goes above the bits still waiting, so it must fit its width, or its upper bits
        // would mix with the next code. Clear 4 and then end 5 at 3 bits give 100 + 101000 =
        // 101100, or 0x2C.
        FBits |= static_cast<uint64_t>(code) << FCount;
        FCount += width;
        // Whole bytes leave at once, so fewer than 8 bits wait between calls and the 64-bit buffer
        // cannot overflow with codes of 12 or 16 bits.
        while (FCount >= 8) {
            FBytes.push_back(static_cast<uint8_t>(FBits));
            FBits >>= 8;
            FCount -= 8;
        }
    }
    // Code size byte, sub-blocks of at most 255 bytes, terminator, then Trailing bytes.
    std::vector<uint8_t> Stream(int32_t codeSize, const std::vector<uint8_t>& trailing = {})
    {
        // The last bits go out in a byte filled up with zeros. Call this after the last Put, since
        // the collected bytes stay in the writer.
        if (FCount > 0)
            FBytes.push_back(static_cast<uint8_t>(FBits));
        FCount = 0;
        std::vector<uint8_t> out{static_cast<uint8_t>(codeSize)};
        for (size_t at = 0; at < FBytes.size(); at += 255) {
            const size_t n = std::min<size_t>(255, FBytes.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), FBytes.begin() + static_cast<std::ptrdiff_t>(at),
                       FBytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }

private:
    std::vector<uint8_t> FBytes;
    uint64_t FBits = 0;
    int32_t FCount = 0;
};

void Fill(TMemoryStream& stream, const std::vector<uint8_t>& bytes)
{
    stream.Clear();
    stream.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // The decoder reads from the stream position, so the stream must go back to its start after
    // filling.
    stream.SetPosition(0);
}

struct TDecoded
{
    std::vector<uint8_t> Pixels;
    // Where the decoder left the stream. It shows whether the data was consumed up to its
    // terminator, read in part or put back.
    int64_t Position = 0;
};

// Decodes into a buffer of exactly width x height bytes preset to 0xEE.
TDecoded Decode(const std::vector<uint8_t>& bytes, int32_t width, int32_t height, bool interlaced = false)
{
    TMemoryStream stream;
    Fill(stream, bytes);
    TDecoded d;
    // The marker 0xEE shows which pixels the decoder did not write. The buffer has no spare bytes,
    // so that a memory checker notices a write past the frame.
    d.Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xEE);
    // The codec takes the height before the width, the reverse of this helper's own order.
    GIFLZWDecompress(&stream, height, width, interlaced, d.Pixels.data());
    d.Position = stream.GetPosition();
    return d;
}

using TEncoder = void (*)(TStream*, int32_t, int32_t, bool, const uint8_t*, int32_t);

std::vector<uint8_t> Encode(TEncoder encoder, const std::vector<uint8_t>& pixels, int32_t width, int32_t height,
                            bool interlaced, int32_t bits)
{
    TMemoryStream stream;
    // Height comes first here too. The pixels are passed in top to bottom order, and the encoder
    // does the interlacing itself.
    encoder(&stream, height, width, interlaced, pixels.data(), bits);
    const auto* p = stream.GetMemory();
    return std::vector<uint8_t>(p, p + stream.GetSize());
}

enum class TPattern
{
    Random,
    Runs,
    Ramp,
    Flat
};

std::vector<uint8_t> MakePixels(TPattern pattern, int32_t width, int32_t height, int32_t bits, uint32_t seed)
{
    // The generator's sequence is fixed by the C++ standard, and taking remainders avoids the
    // library's distributions, whose results may differ between implementations. One seed
    // therefore gives the same pixels everywhere.
    std::mt19937 random(seed);
    // An index has to fit a byte, so bits may be at most 8: 256 colours, with 255 as the highest
    // index.
    const int32_t colours = 1 << bits;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    uint8_t current = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        switch (pattern) {
        case TPattern::Random:
            pixels[i] = static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
            break;
        case TPattern::Runs:
            // Runs of 1 to 300 pixels, often repeating the same index.
            if (random() % 40 == 0 || i == 0)
                current = static_cast<uint8_t>(random() % static_cast<uint32_t>(colours));
            // About one pixel in 90 gets the next index while current stays, so a run is broken by
            // single pixels and then resumes with its old index.
            pixels[i] = random() % 90 == 0 ? static_cast<uint8_t>((current + 1) % colours) : current;
            break;
        case TPattern::Ramp:
            // The index goes up after three pixels: 0, 0, 0, 1, 1, 1, and back to 0 after the last
            // colour.
            pixels[i] = static_cast<uint8_t>((i / 3) % static_cast<size_t>(colours));
            break;
        case TPattern::Flat:
            pixels[i] = static_cast<uint8_t>(colours - 1);
            break;
        }
    }
    return pixels;
}

struct TRoundTrip
{
    const char* Name;
    TPattern Pattern;
    int32_t Width;
    int32_t Height;
    int32_t Bits;
    bool Interlaced;
};

// The cases cover the smallest picture, depths from 1 to 8 bits, both row orders and data that
// overflows the code table. 65536 random pixels far exceed the 4096 codes of one table, so they
// come back whole only if the table is restarted on the way.
const TRoundTrip kGifLzwRoundTrips[] = {
    {"one pixel", TPattern::Flat, 1, 1, 1, false},
    {"two rows interlaced", TPattern::Random, 5, 2, 2, true},
    {"bilevel random", TPattern::Random, 37, 19, 1, false},
    {"four bits interlaced", TPattern::Random, 31, 29, 4, true},
    {"eight bits fills the table many times", TPattern::Random, 256, 256, 8, false},
    {"long runs", TPattern::Runs, 256, 200, 8, false},
    {"long runs, two bits, interlaced", TPattern::Runs, 250, 77, 2, true},
    {"ramp", TPattern::Ramp, 200, 100, 7, false},
    {"one colour", TPattern::Flat, 256, 256, 8, true},
    {"one colour, one bit", TPattern::Flat, 256, 256, 1, false},
    {"three bits", TPattern::Runs, 64, 64, 3, false},
};

class GifLzwRoundTrip : public testing::TestWithParam<TRoundTrip>
{
};

TEST_P(GifLzwRoundTrip, BothEncodersDecodeToTheSameIndicesAndLeaveTheStreamAfterTheData)
{
    const TRoundTrip& c = GetParam();
    // Both encoders get the same pixels, so a difference between them cannot come from the input.
    const std::vector<uint8_t> pixels = MakePixels(c.Pattern, c.Width, c.Height, c.Bits, 7);
    for (TEncoder encoder : {&GIFLZWCompress, &GIFNONLZWCompress}) {
        const std::vector<uint8_t> data = Encode(encoder, pixels, c.Width, c.Height, c.Interlaced, c.Bits);
        const TDecoded d = Decode(data, c.Width, c.Height, c.Interlaced);
        ASSERT_EQ(d.Pixels, pixels) << (encoder == &GIFLZWCompress ? "LZW" : "run-only");
        // The stream must stand right behind the terminator, because in a GIF file the next block
        // begins there.
        EXPECT_EQ(d.Position, static_cast<int64_t>(data.size()));
        EXPECT_EQ(data.back(), 0); // the terminator
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GifLzwRoundTrip, testing::ValuesIn(kGifLzwRoundTrips),
                         [](const testing::TestParamInfo<TRoundTrip>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique. "one colour, one bit" becomes
                             // "one_colour__one_bit".
                             std::string name = info.param.Name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(GifLzw, CodeSizeIsTheBitDepthButAtLeastTwo)
{
    const std::vector<uint8_t> pixels{0, 1, 1, 0};
    // Byte 0 of the data is the code size. A picture of one bit is coded with 2, while five bits
    // stay 5.
    EXPECT_EQ(Encode(&GIFLZWCompress, pixels, 2, 2, false, 1)[0], 2);
    EXPECT_EQ(Encode(&GIFNONLZWCompress, pixels, 2, 2, false, 1)[0], 2);
    EXPECT_EQ(Encode(&GIFLZWCompress, pixels, 2, 2, false, 5)[0], 5);
}

TEST(GifLzw, IndexBitsAboveTheCodeSizeAreDroppedByBothEncoders)
{
    const std::vector<uint8_t> pixels{0, 5, 7, 2, 0xFF, 4};
    for (TEncoder encoder : {&GIFLZWCompress, &GIFNONLZWCompress}) {
        const TDecoded d = Decode(Encode(encoder, pixels, 3, 2, false, 2), 3, 2, false);
        // Two bits keep the index modulo 4: 5 becomes 1, 7 becomes 3, 0xFF becomes 3 and 4 becomes
        // 0.
        EXPECT_EQ(d.Pixels, (std::vector<uint8_t>{0, 1, 3, 2, 3, 0}))
            << (encoder == &GIFLZWCompress ? "LZW" : "run-only");
    }
}

TEST(GifLzw, SubBlocksHold254BytesFromTheLzwEncoderAnd255FromTheRunEncoder)
{
    const std::vector<uint8_t> pixels = MakePixels(TPattern::Random, 64, 64, 8, 3);
    // Byte 1 is the length of the first sub-block. 4096 random pixels of 8 bits need far more than
    // one, so the first is filled to the encoder's limit.
    EXPECT_EQ(Encode(&GIFLZWCompress, pixels, 64, 64, false, 8)[1], 254);
    EXPECT_EQ(Encode(&GIFNONLZWCompress, pixels, 64, 64, false, 8)[1], 255);
}

TEST(GifLzw, AnEmptyPictureIsAClearAndAnEndCode)
{
    // Code size 2: clear 4 and end 5 at 3 bits: 100 101 -> 0b101100.
    EXPECT_EQ(Encode(&GIFLZWCompress, {}, 0, 0, false, 2), (std::vector<uint8_t>{2, 1, 0x2C, 0}));
}

TEST(GifLzw, AClearCodeFirstThenIndicesDecodesAsUsual)
{
    TCodeWriter w; // code size 2: clear 4, end 5, first free 6
    // After the clear, 1 is a first literal and adds nothing. 3 adds code 6 as "1 3", and 6 writes
    // that string and adds code 7, which fills the eight codes of three bits.
    for (int32_t code : {4, 1, 3, 6})
        w.Put(code, 3);
    w.Put(5, 4); // the table reached 8 codes: four bits now
    const TDecoded d = Decode(w.Stream(2), 5, 1);
    EXPECT_EQ(d.Pixels, (std::vector<uint8_t>{1, 3, 1, 3, 0xEE})); // 6 is "1 3"; the last pixel is untouched
}

TEST(GifLzw, OnlyAClearAndAnEndCodeWithMoreBytesPutsTheStreamBack)
{
    TCodeWriter bare;
    // Six bits fit the single data byte, so nothing is left over after the end code and the stream
    // stays behind the terminator.
    bare.Put(4, 3);
    bare.Put(5, 3);
    const std::vector<uint8_t> plain = bare.Stream(2);
    EXPECT_EQ(Decode(plain, 2, 2).Position, static_cast<int64_t>(plain.size()));

    TCodeWriter padded;
    padded.Put(4, 3);
    padded.Put(5, 3);
    padded.Put(0, 16); // two more bytes in the sub-block
    const TDecoded d = Decode(padded.Stream(2), 2, 2);
    // The sub-block now holds three bytes, and the end code comes in the first. The decoder takes
    // this as no picture data and returns the stream to where it began.
    EXPECT_EQ(d.Position, 0);
    EXPECT_EQ(d.Pixels, std::vector<uint8_t>(4, 0xEE));
}

TEST(GifLzw, CodeSizesOutsideTwoToNineDecodeNothingAndLeaveTheStream)
{
    for (uint8_t size : {0, 1, 10, 255}) {
        // Apart from the code size the bytes are those of a valid empty picture, so the size alone
        // decides.
        const TDecoded d = Decode({size, 1, 0x2C, 0}, 2, 2);
        EXPECT_EQ(d.Position, 0) << int{size};
        EXPECT_EQ(d.Pixels, std::vector<uint8_t>(4, 0xEE));
    }
    EXPECT_EQ(Decode({}, 2, 2).Position, 0); // not even a code size byte
}

TEST(GifLzw, NoDataDecodesNothingAndTheStreamStaysAfterWhatWasRead)
{
    const TDecoded d = Decode({2, 0, 0x3B}, 2, 2);
    // The zero after the code size ends the data at once. The 0x3B behind it belongs to the caller
    // and must not be consumed.
    EXPECT_EQ(d.Position, 2);
    EXPECT_EQ(d.Pixels, std::vector<uint8_t>(4, 0xEE));
}

TEST(GifLzw, ACodeAboveTheNextFreeCodeStopsDecoding)
{
    TCodeWriter w;
    // After the literal 2 the decoder could accept 6, the code about to be made, but not 7. The
    // valid 1 that follows is not decoded either.
    for (int32_t code : {4, 2, 7, 1}) // 7 is beyond the next free code 6
        w.Put(code, 3);
    w.Put(5, 3);
    EXPECT_EQ(Decode(w.Stream(2), 4, 1).Pixels, (std::vector<uint8_t>{2, 0xEE, 0xEE, 0xEE}));
}

TEST(GifLzw, AStringCodeRightAfterAClearStandsForIndexZero)
{
    TCodeWriter w;
    // 7 gives one pixel of index 0. 6 is then the next free code, the previous string plus its own
    // first index, "0 0", which makes three pixels in all.
    for (int32_t code : {4, 7, 6}) // 7 has no string yet; the next code then repeats index 0 twice
        w.Put(code, 3);
    w.Put(5, 3);
    EXPECT_EQ(Decode(w.Stream(2), 4, 1).Pixels, (std::vector<uint8_t>{0, 0, 0, 0xEE}));
}

TEST(GifLzw, DataThatKeepsCodingAfterAFullTableDecodesUpToWhereTheTableFilled)
{
    // Code size 2, literal 0 again and again: every code after the first adds an entry, so 4091 codes fill
    // codes 6 .. 4095. What follows without a clear code is not decoded.
    TCodeWriter w;
    int32_t width = 3;
    int32_t nextFree = 6;
    w.Put(4, width);
    for (int32_t n = 0; n < 4091; ++n) {
        w.Put(0, width);
        // The first literal adds no entry, so 4090 entries run from 6 up to 4096. The width grows
        // once the next free code no longer fits it and stops at 12 bits, as the decoder expects.
        if (n > 0 && ++nextFree == (1 << width) && width < 12)
            ++width;
    }
    ASSERT_EQ(nextFree, 4096);
    // These literals are 1 and not 0, so if any were decoded the counts below would not add up.
    for (int32_t n = 0; n < 5; ++n)
        w.Put(1, 12);
    w.Put(5, 12);
    const TDecoded d = Decode(w.Stream(2), 5000, 1);
    EXPECT_EQ(std::count(d.Pixels.begin(), d.Pixels.end(), 0), 4091);
    // The frame has 5000 pixels, so 909 keep the marker.
    EXPECT_EQ(std::count(d.Pixels.begin(), d.Pixels.end(), 0xEE), 5000 - 4091);
}

TEST(GifLzw, IndicesPastTheLastRowAreDropped)
{
    const std::vector<uint8_t> pixels = MakePixels(TPattern::Random, 16, 16, 4, 9);
    const std::vector<uint8_t> data = Encode(&GIFLZWCompress, pixels, 16, 16, false, 4);
    // Decoding the same data into a smaller frame fills it exactly, reading row by row.
    const TDecoded d = Decode(data, 16, 5);
    // Five rows of 16 take the first 80 of 256 indices. The other 176 are read and dropped, which
    // is why the stream still ends behind the data.
    EXPECT_EQ(d.Pixels, std::vector<uint8_t>(pixels.begin(), pixels.begin() + 80));
    EXPECT_EQ(d.Position, static_cast<int64_t>(data.size()));
}

TEST(GifLzw, TruncatedAndDamagedDataNeverWritesOutsideTheFrame)
{
    const std::vector<uint8_t> pixels = MakePixels(TPattern::Runs, 40, 30, 8, 5);
    const std::vector<uint8_t> data = Encode(&GIFLZWCompress, pixels, 40, 30, true, 8);
    // The first cut is 0, an empty stream without even a code size byte.
    for (size_t cut = 0; cut < data.size(); cut += 7) {
        const std::vector<uint8_t> part(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(cut));
        const TDecoded d = Decode(part, 40, 30, true);
        ASSERT_LE(d.Position, static_cast<int64_t>(cut));
    }
    std::mt19937 random(11);
    for (int32_t round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = data;
        // Byte 0, the code size, is left alone so that decoding gets under way; the damage falls
        // on sub-block lengths and codes.
        for (int32_t k = 0; k < 6; ++k)
            damaged[1 + random() % (damaged.size() - 1)] = static_cast<uint8_t>(random());
        // The sanitizers watch the output buffer; the decoder never reads past the data it was given.
        const TDecoded d = Decode(damaged, 40, 30, round % 2 == 0);
        ASSERT_LE(d.Position, static_cast<int64_t>(damaged.size())) << "round " << round;
        ASSERT_EQ(d.Pixels.size(), pixels.size());
    }
}

TEST(GifLzw, ANilOutputOrAnEmptyFrameOnlyReadsTheData)
{
    const std::vector<uint8_t> data = Encode(&GIFLZWCompress, {1, 2, 3}, 3, 1, false, 2);
    TMemoryStream stream;
    Fill(stream, data);
    // Without an output buffer the data must still be read to its end, so that a caller can step
    // over a frame it does not want.
    GIFLZWDecompress(&stream, 1, 3, false, nullptr);
    EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(Decode(data, 0, 1).Position, static_cast<int64_t>(data.size()));
}

TEST(GifLzw, InstallingSetsTheHooksOfTheIOUnit)
{
    // The hooks are global, so they are saved here and put back at the end for the tests that
    // follow.
    const TGIFLZWDecompFunc savedDecoder = DefGIF_LZWDECOMPFUNC;
    const TGIFLZWCompFunc savedEncoder = DefGIF_LZWCOMPFUNC;
    DefGIF_LZWDECOMPFUNC = nullptr;
    DefGIF_LZWCOMPFUNC = nullptr;
    CVInstallGIFLZW();
    // EXPECT and not ASSERT: a failed ASSERT would leave the test before the hooks are restored.
    EXPECT_EQ(DefGIF_LZWDECOMPFUNC, &GIFLZWDecompress);
    EXPECT_EQ(DefGIF_LZWCOMPFUNC, &GIFLZWCompress);
    DefGIF_LZWDECOMPFUNC = savedDecoder;
    DefGIF_LZWCOMPFUNC = savedEncoder;
}

} // namespace

namespace {

TEST(GifLzw, TheRunEncoderSendsLongRunsAsFewCodes)
{
    // 65536 pixels of one index: the runs the decoder builds grow by one pixel per code, so a few hundred codes
    // cover them, where literals would take 65536 codes (about 74 KB at 9 bits).
    const std::vector<uint8_t> flat = MakePixels(TPattern::Flat, 256, 256, 8, 1);
    // Runs of 1, 2, 3 and so on up to n pixels cover n(n + 1)/2 of them, which passes 65536 at n =
    // 362. That many codes of 9 and 10 bits take under 500 bytes.
    EXPECT_LT(Encode(&GIFNONLZWCompress, flat, 256, 256, false, 8).size(), 1000u);
    // Runs of changing indices, broken by single pixels, still cost far less than a 9-bit code per pixel.
    const std::vector<uint8_t> runs = MakePixels(TPattern::Runs, 256, 200, 8, 7);
    // The limit is 51200 / 3 = 17066 bytes, where literals of 9 bits would take 57600.
    EXPECT_LT(Encode(&GIFNONLZWCompress, runs, 256, 200, false, 8).size(), runs.size() / 3);
}

} // namespace
