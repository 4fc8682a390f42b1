// The lossless JPEG decoder over streams a small encoder here writes: every predictor, interleaved components,
// the point transform, restart intervals and differences of every category come back sample for sample, the
// headers read as written, and frames it must not decode are refused.
#include "codecs/compression/lossless_jpeg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using TBytes = std::vector<uint8_t>;
using TSamples = std::vector<uint16_t>;

struct TStreamShape
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 1;
    int32_t Precision = 8;
    int32_t Predictor = 1;
    int32_t PointTransform = 0;
    int32_t RestartInterval = 0; // in pixels, a whole number of rows
};

// Writes bits from the most significant on, stuffing a zero after every 0xFF byte.
class TBitWriter
{
public:
    explicit TBitWriter(TBytes& Out) : FOut(Out) {}

    void Put(uint32_t Value, int32_t Count)
    {
        for (int32_t i = Count - 1; i >= 0; --i) {
            FByte = static_cast<uint8_t>(FByte << 1 | ((Value >> i) & 1));
            if (++FBits == 8)
                Flush();
        }
    }

    // Pads the last byte with one bits.
    void Align()
    {
        while (FBits != 0)
            Put(1, 1);
    }

private:
    void Flush()
    {
        FOut.push_back(FByte);
        if (FByte == 0xFF)
            FOut.push_back(0);
        FByte = 0;
        FBits = 0;
    }

    TBytes& FOut;
    uint8_t FByte = 0;
    int32_t FBits = 0;
};

void PutSegment(TBytes& Out, uint8_t Marker, const TBytes& Body)
{
    const size_t length = Body.size() + 2;
    Out.insert(Out.end(), {0xFF, Marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
    Out.insert(Out.end(), Body.begin(), Body.end());
}

int32_t Prediction(int32_t Predictor, int32_t Ra, int32_t Rb, int32_t Rc)
{
    switch (Predictor) {
    case 1:
        return Ra;
    case 2:
        return Rb;
    case 3:
        return Rc;
    case 4:
        return Ra + Rb - Rc;
    case 5:
        return Ra + ((Rb - Rc) >> 1);
    case 6:
        return Rb + ((Ra - Rc) >> 1);
    default:
        return (Ra + Rb) >> 1;
    }
}

// A lossless frame of Samples (each pixel's components in turn, rows top to bottom) in one interleaved scan.
// One Huffman table gives every difference category 0 to 16 the 5-bit code of its number.
TBytes Encode(const TSamples& Samples, const TStreamShape& S)
{
    TBytes out = {0xFF, 0xD8};
    TBytes frame = {static_cast<uint8_t>(S.Precision), static_cast<uint8_t>(S.Height >> 8),
                    static_cast<uint8_t>(S.Height),    static_cast<uint8_t>(S.Width >> 8),
                    static_cast<uint8_t>(S.Width),     static_cast<uint8_t>(S.Components)};
    for (int32_t c = 0; c < S.Components; ++c)
        frame.insert(frame.end(), {static_cast<uint8_t>(c + 1), 0x11, 0});
    PutSegment(out, 0xC3, frame);
    TBytes table(17, 0);
    table[5] = 17;
    for (uint8_t category = 0; category <= 16; ++category)
        table.push_back(category);
    PutSegment(out, 0xC4, table);
    if (S.RestartInterval > 0)
        PutSegment(out, 0xDD, {static_cast<uint8_t>(S.RestartInterval >> 8), static_cast<uint8_t>(S.RestartInterval)});
    TBytes scan = {static_cast<uint8_t>(S.Components)};
    for (int32_t c = 0; c < S.Components; ++c)
        scan.insert(scan.end(), {static_cast<uint8_t>(c + 1), 0x00});
    scan.insert(scan.end(), {static_cast<uint8_t>(S.Predictor), 0, static_cast<uint8_t>(S.PointTransform)});
    PutSegment(out, 0xDA, scan);

    const size_t w = static_cast<size_t>(S.Width);
    const size_t n = static_cast<size_t>(S.Components);
    auto sample = [&](size_t X, size_t Y, size_t C) { return Samples[(Y * w + X) * n + C] >> S.PointTransform; };
    TBitWriter bits(out);
    size_t rowsPerInterval = S.RestartInterval > 0 ? static_cast<size_t>(S.RestartInterval) / w : 0;
    uint8_t restart = 0;
    size_t firstRow = 0; // of the scan or of the current restart interval
    for (size_t y = 0; y < static_cast<size_t>(S.Height); ++y) {
        if (rowsPerInterval > 0 && y > 0 && y % rowsPerInterval == 0) {
            bits.Align();
            out.insert(out.end(), {0xFF, static_cast<uint8_t>(0xD0 + restart)});
            restart = static_cast<uint8_t>((restart + 1) % 8);
            firstRow = y;
        }
        for (size_t x = 0; x < w; ++x)
            for (size_t c = 0; c < n; ++c) {
                int32_t predicted = 0;
                if (y == firstRow && x == 0)
                    predicted = 1 << (S.Precision - S.PointTransform - 1);
                else if (y == firstRow)
                    predicted = sample(x - 1, y, c);
                else if (x == 0)
                    predicted = sample(x, y - 1, c);
                else
                    predicted =
                        Prediction(S.Predictor, sample(x - 1, y, c), sample(x, y - 1, c), sample(x - 1, y - 1, c));
                // Differences are taken modulo 2^16 and coded as -32767 to 32768.
                int32_t diff = (sample(x, y, c) - predicted) & 0xFFFF;
                if (diff > 32768)
                    diff -= 65536;
                int32_t category = 0;
                while (category < 16 && (std::abs(diff) >> category) != 0)
                    ++category;
                bits.Put(static_cast<uint32_t>(category), 5);
                if (category > 0 && category < 16)
                    bits.Put(static_cast<uint32_t>(diff > 0 ? diff : diff - 1) & ((1u << category) - 1), category);
            }
    }
    bits.Align();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// Samples that exercise the predictors: a ramp per component, a sharp edge, and noise, within Precision bits
// and with the point transform's low bits clear.
TSamples Picture(const TStreamShape& S, uint32_t Seed)
{
    TSamples samples;
    uint32_t state = Seed;
    const uint32_t top = (1u << S.Precision) - 1;
    for (int32_t y = 0; y < S.Height; ++y)
        for (int32_t x = 0; x < S.Width; ++x)
            for (int32_t c = 0; c < S.Components; ++c) {
                state = state * 1103515245u + 12345u;
                const uint32_t ramp = static_cast<uint32_t>(x * 37 + y * 11 + c * 50);
                const uint32_t edge = x > S.Width / 2 ? top / 2 : 0;
                const uint32_t value = (ramp + edge + (state >> 24) % 16) & top;
                samples.push_back(static_cast<uint16_t>(value >> S.PointTransform << S.PointTransform));
            }
    return samples;
}

TEST(LosslessJpeg, EveryPredictorDepthAndRestartComesBackSampleForSample)
{
    struct TCase
    {
        const char* What;
        TStreamShape Shape;
    };
    std::vector<TCase> cases;
    for (int32_t predictor = 1; predictor <= 7; ++predictor)
        cases.push_back({"three components, 8 bits", {9, 6, 3, 8, predictor, 0, 0}});
    cases.push_back({"16 bits", {11, 4, 1, 16, 4, 0, 0}});
    cases.push_back({"12 bits, point transform 3", {8, 5, 1, 12, 5, 3, 0}});
    cases.push_back({"2 bits", {6, 3, 1, 2, 7, 0, 0}});
    cases.push_back({"a restart every row", {7, 5, 2, 8, 6, 0, 7}});
    cases.push_back({"a restart every second row, point transform 1", {5, 7, 1, 10, 3, 1, 10}});
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.What << ", predictor " << c.Shape.Predictor);
        const TSamples samples = Picture(c.Shape, static_cast<uint32_t>(c.Shape.Predictor));
        const TBytes data = Encode(samples, c.Shape);
        TSamples out;
        ASSERT_TRUE(qm::ljpeg::Decode(data.data(), data.size(),
                                      {c.Shape.Width, c.Shape.Height, c.Shape.Components, c.Shape.Precision}, out));
        EXPECT_EQ(out, samples);
    }
}

TEST(LosslessJpeg, DifferencesOfEveryCategoryWrapModulo65536)
{
    // Neighbours 0, 32768 and 65535 make the differences of category 16 and those that wrap past 16 bits.
    const TStreamShape shape{8, 2, 1, 16, 1, 0, 0};
    const TSamples samples = {0, 32768, 0, 65535, 1, 32767, 65535, 0, 2, 4, 8, 1024, 40000, 3, 65534, 32769};
    const TBytes data = Encode(samples, shape);
    TSamples out;
    ASSERT_TRUE(qm::ljpeg::Decode(data.data(), data.size(), {8, 2, 1, 16}, out));
    EXPECT_EQ(out, samples);
}

TEST(LosslessJpeg, TheHeaderReadsAsWritten)
{
    const TStreamShape shape{300, 2, 3, 12, 6, 2, 600};
    const TBytes data = Encode(Picture(shape, 1), shape);
    qm::ljpeg::THeader header;
    ASSERT_TRUE(qm::ljpeg::ReadHeader(data.data(), data.size(), header));
    EXPECT_TRUE(header.Frame.Lossless);
    EXPECT_TRUE(header.Frame.OneByOne);
    EXPECT_EQ(header.Frame.Width, 300);
    EXPECT_EQ(header.Frame.Height, 2);
    EXPECT_EQ(header.Frame.Precision, 12);
    EXPECT_EQ(header.Frame.ComponentIds, (TBytes{1, 2, 3}));
    EXPECT_EQ(header.Scan.Tables, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(header.Scan.Predictor, 6);
    EXPECT_EQ(header.Scan.PointTransform, 2);
    EXPECT_EQ(header.RestartInterval, 600);
    EXPECT_TRUE(header.Tables[0].Defined);
    EXPECT_FALSE(header.Tables[1].Defined);
    // The scan's data start right after its header: SOI, SOF3, DHT, DRI, then SOS.
    EXPECT_EQ(header.Scan.DataStart, size_t{2 + (2 + 17) + (2 + 36) + (2 + 4) + (2 + 12)});
}

TEST(LosslessJpeg, FramesItCannotFollowAreRefused)
{
    const TStreamShape shape{6, 4, 1, 8, 1, 0, 0};
    const TBytes good = Encode(Picture(shape, 3), shape);
    const qm::ljpeg::TShape fits{6, 4, 1, 8};
    TSamples out;
    ASSERT_TRUE(qm::ljpeg::Decode(good.data(), good.size(), fits, out));
    // Offsets of the bytes the cases change: the frame after SOI, the scan after the table.
    const size_t sof = 2;
    const size_t sos = sof + 2 + 11 + 2 + 36;
    struct TCase
    {
        const char* What;
        size_t At;
        uint8_t Value;
    } const changed[] = {
        {"a baseline frame", sof + 1, 0xC0},
        {"a precision of one bit", sof + 4, 1},
        {"a precision of 17 bits", sof + 4, 17},
        {"sampled 2 x 1", sof + 11, 0x21},
        {"predictor 0", sos + 7, 0},
        {"predictor 8", sos + 7, 8},
        {"a point transform as deep as the precision", sos + 9, 8},
        {"a table that is not defined", sos + 6, 0x10},
        {"a scan of two components in a frame of one", sos + 4, 2},
    };
    for (const TCase& c : changed) {
        SCOPED_TRACE(c.What);
        TBytes data = good;
        data[c.At] = c.Value;
        EXPECT_FALSE(qm::ljpeg::Decode(data.data(), data.size(), {6, 4, 1, 32}, out));
    }
    const qm::ljpeg::TShape others[] = {{5, 4, 1, 8}, {6, 5, 1, 8}, {6, 4, 3, 8}, {6, 4, 1, 7}};
    for (const qm::ljpeg::TShape& other : others)
        EXPECT_FALSE(qm::ljpeg::Decode(good.data(), good.size(), other, out));
    // Coded data cut anywhere, and headers cut short, end in a refusal, not a read past the data.
    for (size_t size = 0; size + 2 < good.size(); ++size)
        EXPECT_FALSE(qm::ljpeg::Decode(good.data(), size, fits, out)) << size;
}

TEST(LosslessJpeg, RowsAreHandedOnInTurnUntilTheSinkStopsOrTheDataFail)
{
    const TStreamShape shape{5, 6, 2, 12, 4, 2, 10};
    const TSamples samples = Picture(shape, 7);
    const TBytes data = Encode(samples, shape);
    qm::ljpeg::THeader header;
    ASSERT_TRUE(qm::ljpeg::ReadHeader(data.data(), data.size(), header));
    const size_t row = 5 * 2;
    const auto rowOf = [&](size_t Y) {
        return TSamples(samples.begin() + static_cast<ptrdiff_t>(Y * row),
                        samples.begin() + static_cast<ptrdiff_t>((Y + 1) * row));
    };
    // A sink that stops after the third row.
    std::vector<TSamples> rows;
    const auto collect = [&](int32_t Y, std::span<const uint16_t> Samples) {
        EXPECT_EQ(Y, static_cast<int32_t>(rows.size()));
        rows.emplace_back(Samples.begin(), Samples.end());
        return rows.size() < 3;
    };
    EXPECT_EQ(qm::ljpeg::DecodeRows(data.data(), data.size(), header, collect), qm::ljpeg::TScanEnd::Stopped);
    ASSERT_EQ(rows.size(), 3u);
    for (size_t y = 0; y < 3; ++y)
        EXPECT_EQ(rows[y], rowOf(y)) << y;
    // Data cut within the fifth row: the four rows before it come out whole, then the end of the data. A marker
    // where coded data should be is damage, not an end.
    rows.clear();
    const auto all = [&](int32_t, std::span<const uint16_t> Samples) {
        rows.emplace_back(Samples.begin(), Samples.end());
        return true;
    };
    size_t cut = data.size();
    while (cut > header.Scan.DataStart) {
        rows.clear();
        if (qm::ljpeg::DecodeRows(data.data(), cut, header, all) == qm::ljpeg::TScanEnd::Ended && rows.size() == 4)
            break;
        --cut;
    }
    ASSERT_EQ(rows.size(), 4u);
    for (size_t y = 0; y < 4; ++y)
        EXPECT_EQ(rows[y], rowOf(y)) << y;
    TBytes marked(data.begin(), data.begin() + static_cast<ptrdiff_t>(cut));
    marked.insert(marked.end(), {0xFF, 0xD9});
    EXPECT_EQ(qm::ljpeg::DecodeRows(marked.data(), marked.size(), header, all), qm::ljpeg::TScanEnd::Failed);
}

} // namespace
