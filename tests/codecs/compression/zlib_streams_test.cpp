// The deflate streams and one-call routines: round trips at buffer edges, levels, the stream positions the
// readers of embedded data rely on, forward-only seeking, progress per buffer, and the errors on damaged data.
#include "codecs/compression/zlib_streams.h"

#include "core/base/streams.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Bytes that compress a little: random words from a small vocabulary, so both branches of deflate run.
std::string Sample(size_t size, uint32_t seed = 7)
{
    std::mt19937 gen(seed);
    std::string s;
    s.reserve(size);
    while (s.size() < size)
        s.push_back(static_cast<char>("abcdefgh"[gen() % 8] + (gen() % 4 == 0 ? gen() % 64 : 0)));
    return s;
}

std::string RandomBytes(size_t size)
{
    std::mt19937 gen(11);
    std::string s(size, '\0');
    for (char& c : s)
        c = static_cast<char>(gen());
    return s;
}

// zlib's own one-call inflate, as an independent check of what our writers produce.
std::string Uncompress(const std::string& z, size_t expected)
{
    std::vector<Bytef> out(expected + 1);
    uLongf outLen = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &outLen, reinterpret_cast<const Bytef*>(z.data()), z.size()), Z_OK);
    return std::string(reinterpret_cast<const char*>(out.data()), outLen);
}

// Byte strings compared without printing them whole: sizes and the first difference.
testing::AssertionResult SameBytes(const std::string& a, const std::string& b)
{
    if (a == b)
        return testing::AssertionSuccess();
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    return testing::AssertionFailure() << a.size() << " and " << b.size() << " bytes, first difference at " << at;
}

std::string StreamText(TMemoryStream& s)
{
    return std::string(reinterpret_cast<const char*>(s.GetMemory()), static_cast<size_t>(s.GetSize()));
}

void Put(TMemoryStream& s, const std::string& bytes)
{
    s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string CompressThroughStream(const std::string& data, TZCompressionLevel level = zcDefault)
{
    TMemoryStream out;
    {
        TZCompressionStream z(&out, level);
        EXPECT_EQ(z.Write("", 0), 0);
        z.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
    }
    return StreamText(out);
}

template <typename E>
void ExpectRaises(const std::function<void()>& f, const std::string& message)
{
    try {
        f();
        ADD_FAILURE() << "no exception, expected " << message;
    } catch (const E& e) {
        EXPECT_EQ(e.Message(), message);
    }
}

// Sizes around the 32 KB buffers of the stream routines and the 64 KB buffers of the stream classes.
const size_t kSizes[] = {0, 1, 255, 256, 32767, 32768, 32769, 65536, 65537, 200000};

TEST(ZlibRoundTrip, EveryFormAtBufferEdges)
{
    for (size_t size : kSizes) {
        const std::string data = Sample(size);
        SCOPED_TRACE(size);

        const std::string z = ZCompressStr(data, zcDefault);
        EXPECT_TRUE(SameBytes(Uncompress(z, size), data));
        EXPECT_TRUE(SameBytes(ZDecompressStr(z), data));

        const std::string zs = CompressThroughStream(data);
        EXPECT_TRUE(SameBytes(Uncompress(zs, size), data));

        TMemoryStream in;
        Put(in, data);
        in.SetPosition(0);
        TMemoryStream packed;
        ZCompressStream(&in, &packed, zcMax);
        EXPECT_TRUE(SameBytes(Uncompress(StreamText(packed), size), data));
        packed.SetPosition(0);
        TMemoryStream unpacked;
        ZDecompressStream(&packed, &unpacked);
        EXPECT_TRUE(SameBytes(StreamText(unpacked), data));

        TMemoryStream source;
        Put(source, zs);
        source.SetPosition(0);
        TZDecompressionStream unz(&source);
        std::string back(size, '\0');
        EXPECT_EQ(unz.Read(back.data(), static_cast<int32_t>(size)), static_cast<int32_t>(size));
        EXPECT_TRUE(SameBytes(back, data));
    }
}

TEST(ZlibRoundTrip, IncompressibleDataGrowsTheOneCallBlock)
{
    const std::string data = RandomBytes(3000);
    TZBlock block;
    int32_t bytes = 0;
    ZCompress(data.data(), static_cast<int32_t>(data.size()), block, bytes, zcNone);
    ASSERT_GT(bytes, 3000);
    const std::string z(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(bytes));
    EXPECT_TRUE(SameBytes(Uncompress(z, 3000), data));
}

TEST(ZlibRoundTrip, LargeOutputFromSmallInput)
{
    // 8 MB of zeros from a few KB: the block grows many times its first guess.
    const std::string zeros(8u << 20, '\0');
    const std::string z = ZCompressStr(zeros, zcMax);
    ASSERT_LT(z.size(), 16384u);
    TZBlock block;
    int32_t bytes = 0;
    ZDecompress(z.data(), static_cast<int32_t>(z.size()), block, bytes, 0);
    ASSERT_EQ(bytes, static_cast<int32_t>(zeros.size()));
    EXPECT_EQ(std::memcmp(block.get(), zeros.data(), zeros.size()), 0);
}

// A zlib stream whose first 32768 bytes inflate to exactly 32768 bytes and end where a block ends: a block of
// fixed codes ("a", then a copy of 10 from distance 1) and a stored block of 32757 bytes, then a final stored
// block. After the first buffer, inflate has neither input nor pending output.
std::string BufferEdgeStream(std::string& plain)
{
    std::string out = "\x78\x01";
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](uint32_t value, int n) {
        bits |= value << count;
        for (count += n; count >= 8; count -= 8, bits >>= 8)
            out += static_cast<char>(bits & 0xFF);
    };
    const auto code = [&](uint32_t c, int n) { // Huffman codes go most significant bit first
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((c >> i) & 1u) << (n - 1 - i);
        put(reversed, n);
    };
    const auto stored = [&](const std::string& data) {
        const auto n = static_cast<uint16_t>(data.size());
        out += {static_cast<char>(n & 0xFF), static_cast<char>(n >> 8), static_cast<char>(~n & 0xFF),
                static_cast<char>((~n >> 8) & 0xFF)};
        out += data;
    };
    put(0, 1), put(1, 2); // not final, fixed codes
    code(0x30 + 'a', 8);  // literal "a"
    code(264 - 256, 7);   // length 10
    code(0, 5);           // distance 1
    code(0, 7);           // end of block
    put(0, 1), put(0, 2); // not final, stored
    put(0, 8 - count);    // to the byte boundary
    const std::string middle = Sample(32757);
    stored(middle);
    EXPECT_EQ(out.size(), 32768u);
    out += '\x01'; // final, stored
    const std::string last = Sample(100, 5);
    stored(last);
    plain = std::string(11, 'a') + middle + last;
    const uLong check = adler32(1, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size()));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((check >> shift) & 0xFF);
    return out;
}

TEST(ZlibRoundTrip, AnOutputBufferFilledWithTheInputIsNoError)
{
    std::string plain;
    const std::string z = BufferEdgeStream(plain);
    ASSERT_TRUE(SameBytes(Uncompress(z, plain.size()), plain));
    TMemoryStream in;
    Put(in, z);
    in.SetPosition(0);
    TMemoryStream out;
    EXPECT_NO_THROW(ZDecompressStream(&in, &out));
    EXPECT_TRUE(SameBytes(StreamText(out), plain));
}

TEST(ZlibLevels, TheHeaderNamesTheLevel)
{
    // The second header byte carries the level class: 0 for levels 0 and 1, 2 for the default, 3 for 9.
    const struct
    {
        TZCompressionLevel level;
        uint8_t flg;
    } rows[] = {{zcNone, 0x01}, {zcFastest, 0x01}, {zcDefault, 0x9C}, {zcMax, 0xDA}};
    for (const auto& row : rows) {
        const std::string z = ZCompressStr("level", row.level);
        ASSERT_GE(z.size(), 2u);
        EXPECT_EQ(static_cast<uint8_t>(z[0]), 0x78);
        EXPECT_EQ(static_cast<uint8_t>(z[1]), row.flg) << int(row.level);
        EXPECT_EQ(static_cast<uint8_t>(CompressThroughStream("level", row.level)[1]), row.flg);
    }
}

TEST(ZlibEmpty, EmptyInputsGiveCompleteStreams)
{
    TZBlock block;
    int32_t bytes = -1;
    ZCompress(nullptr, 0, block, bytes, zcDefault);
    ASSERT_GT(bytes, 0);
    const std::string z(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(bytes));
    EXPECT_EQ(Uncompress(z, 0), "");
    EXPECT_EQ(ZDecompressStr(z), "");

    // Freed without a single write.
    TMemoryStream out;
    {
        TZCompressionStream unused(&out, zcDefault);
    }
    EXPECT_EQ(StreamText(out), z);
}

TEST(ZlibErrors, DamagedInputRaisesAndKeepsNothing)
{
    std::string z = ZCompressStr(Sample(5000), zcDefault);
    std::string corrupt = z;
    corrupt[0] = 0x79; // not a deflate header
    TZBlock block;
    int32_t bytes = 0;
    ExpectRaises<EZDecompressionError>(
        [&] { ZDecompress(corrupt.data(), static_cast<int32_t>(corrupt.size()), block, bytes, 0); }, "data error");
    EXPECT_EQ(block.get(), nullptr);
    EXPECT_EQ(bytes, 0);

    struct Case
    {
        const char* what;
        std::string input;
        const char* message;
    };
    const std::string preset = [] {
        // A header asking for a preset dictionary (FDICT set), with a dictionary id: nothing can go on.
        std::string h = "\x78\xBB";
        h += std::string("\x00\x00\x00\x01", 4);
        return h + "\x4B\x04\x00";
    }();
    const Case cases[] = {
        {"empty input", "", "buffer error"},
        {"truncated stream", z.substr(0, z.size() / 2), "buffer error"},
        {"bad checksum", z.substr(0, z.size() - 1) + char(z.back() ^ 1), "data error"},
        {"preset dictionary asked for", preset, "data error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRaises<EZDecompressionError>([&] { ZDecompressStr(c.input); }, c.message);
        TMemoryStream in;
        Put(in, c.input);
        in.SetPosition(0);
        TMemoryStream out;
        ExpectRaises<EZDecompressionError>([&] { ZDecompressStream(&in, &out); }, c.message);
    }
}

TEST(ZlibErrors, ForbiddenOperationsRaise)
{
    TMemoryStream m;
    TZCompressionStream c(&m, zcDefault);
    uint8_t b = 0;
    ExpectRaises<EZCompressionError>([&] { c.Read(&b, 1); }, "Invalid ZStream operation!");
    Put(m, ZCompressStr("x", zcDefault));
    m.SetPosition(0);
    TZDecompressionStream d(&m);
    ExpectRaises<EZDecompressionError>([&] { d.Write(&b, 1); }, "Invalid ZStream operation!");
}

TEST(ZlibCompressionStream, PositionRateAndADestinationMovedBetweenWrites)
{
    const std::string data = Sample(100000);
    TMemoryStream out;
    Put(out, "HEAD");
    TZCompressionStream z(&out, zcDefault);
    EXPECT_EQ(z.GetCompressionRate(), 0.0f);
    EXPECT_EQ(z.Write(data.data(), 40000), 40000);
    EXPECT_EQ(z.GetPosition(), 40000);
    EXPECT_EQ(z.GetSize(), 40000);
    // Someone else moves the destination; the stream goes on where it left off.
    out.SetPosition(0);
    z.WriteBuffer(data.data() + 40000, 60000);
    z.Finish();
    EXPECT_GT(z.GetCompressionRate(), 0.0f);
    EXPECT_LT(z.GetCompressionRate(), 100.0f);
    const std::string all = StreamText(out);
    EXPECT_EQ(all.substr(0, 4), "HEAD");
    EXPECT_TRUE(SameBytes(Uncompress(all.substr(4), data.size()), data));
    EXPECT_EQ(out.GetPosition(), out.GetSize());
}

TEST(ZlibCompressionStream, FinishReportsARefusingDestination)
{
    TCVMemStream readOnly(nullptr, 0);
    TZCompressionStream z(&readOnly, zcDefault);
    z.WriteBuffer("abc", 3);
    ExpectRaises<EWriteError>([&] { z.Finish(); }, "Stream write error");
    EXPECT_NO_THROW(z.Finish()); // once only
}

TEST(ZlibProgress, OncePerBufferExchanged)
{
    const std::string data = RandomBytes(300000);
    TMemoryStream out;
    int written = 0;
    {
        TZCompressionStream z(&out, zcNone);
        z.SetOnProgress([&](TObject* sender) {
            EXPECT_EQ(sender, &z);
            ++written;
        });
        for (size_t at = 0; at < data.size(); at += 1000)
            z.WriteBuffer(data.data() + at, 1000);
        z.Finish();
    }
    // Every full 64 KB buffer, not every call; the last part buffer goes out silently.
    EXPECT_EQ(written, static_cast<int>(out.GetSize() / 65536));

    out.SetPosition(0);
    TZDecompressionStream z(&out);
    int reads = 0;
    z.SetOnProgress([&](TObject*) { ++reads; });
    std::string back(data.size(), '\0');
    for (size_t at = 0; at < back.size(); at += 1000)
        z.ReadBuffer(back.data() + at, 1000);
    EXPECT_TRUE(SameBytes(back, data));
    EXPECT_EQ(reads, static_cast<int>((out.GetSize() + 65535) / 65536));
}

// The compressed data sits between other data, as inside a vector file or a TIFF strip.
struct Embedded
{
    std::string data = Sample(70000);
    TMemoryStream source;
    int64_t start = 0;
    int64_t end = 0;

    Embedded()
    {
        Put(source, "prefix");
        start = source.GetPosition();
        Put(source, ZCompressStr(data, zcDefault));
        end = source.GetPosition();
        Put(source, "TRAILER");
        source.SetPosition(start);
    }
};

TEST(ZlibDecompressionStream, ReadingPastTheEndLeavesTheSourceAfterTheData)
{
    Embedded e;
    TZDecompressionStream z(&e.source);
    std::string back(e.data.size() + 100, '\0');
    EXPECT_EQ(z.Read(back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(e.data.size()));
    EXPECT_TRUE(SameBytes(back.substr(0, e.data.size()), e.data));
    EXPECT_EQ(e.source.GetPosition(), e.end);
    EXPECT_EQ(z.Read(back.data(), 10), 0);
    char trailer[7];
    e.source.ReadBuffer(trailer, 7);
    EXPECT_EQ(std::string(trailer, 7), "TRAILER");
}

TEST(ZlibDecompressionStream, SeekingGoesForwardOnly)
{
    Embedded e;
    TZDecompressionStream z(&e.source);
    char c = 0;
    z.SetPosition(1000); // forward from the beginning: skipped by inflating
    EXPECT_EQ(z.GetPosition(), 1000);
    z.ReadBuffer(&c, 1);
    EXPECT_EQ(c, e.data[1000]);
    EXPECT_EQ(z.Seek(500, soCurrent), 1501);
    z.ReadBuffer(&c, 1);
    EXPECT_EQ(c, e.data[1501]);
    for (const auto& [offset, origin] : {std::pair<int64_t, TSeekOrigin>{-1, soCurrent},
                                         {100, soBeginning},
                                         {1502, soBeginning},
                                         {-5, soEnd},
                                         {3, soEnd}})
        ExpectRaises<EZDecompressionError>([&, offset = offset, origin = origin] { z.Seek(offset, origin); },
                                           "Invalid ZStream operation!");
    EXPECT_EQ(z.Seek(0, soEnd), static_cast<int64_t>(e.data.size()));
    // Past the end of the data the skipping read runs short.
    ExpectRaises<EReadError>([&] { z.Seek(10, soCurrent); }, "Stream read error");
}

TEST(ZlibDecompressionStream, SeekToZeroRestartsAtTheSourcesStart)
{
    // The source's own start, not where the compressed data began: a stream that did not start at 0 then
    // inflates the bytes in front of it.
    Embedded e;
    TZDecompressionStream z(&e.source);
    char c = 0;
    z.ReadBuffer(&c, 1);
    EXPECT_EQ(z.Seek(0, soBeginning), 0);
    EXPECT_EQ(e.source.GetPosition(), 0);
    ExpectRaises<EZDecompressionError>([&] { z.ReadBuffer(&c, 1); }, "data error");

    // From a source that starts with the data, a restart reads it all again.
    TMemoryStream plain;
    Put(plain, ZCompressStr(e.data, zcFastest));
    plain.SetPosition(0);
    TZDecompressionStream again(&plain);
    std::string first(100, '\0');
    again.ReadBuffer(first.data(), 100);
    again.SetPosition(0);
    std::string second(100, '\0');
    again.ReadBuffer(second.data(), 100);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, e.data.substr(0, 100));
}

// A source that ends before the compressed data do is damage, wherever it is cut: inside the data, or inside the
// checksum after every byte of the output. Reading on to the end raises instead of passing for a whole stream.
TEST(ZlibDecompressionStream, ASourceCutShortRaisesWhereverItEnds)
{
    const std::string data = Sample(50000);
    const std::string z = ZCompressStr(data, zcDefault);
    for (const size_t cut : {z.size() / 2, size_t{4}, size_t{2}, size_t{1}}) {
        SCOPED_TRACE(cut);
        TMemoryStream source;
        Put(source, z.substr(0, z.size() - cut));
        source.SetPosition(0);
        TZDecompressionStream unz(&source);
        std::string back(data.size() + 1, '\0');
        ExpectRaises<EZDecompressionError>([&] { unz.Read(back.data(), static_cast<int32_t>(back.size())); },
                                           "Compressed data cut short");
        EXPECT_FALSE(unz.GetStreamEnd());
    }
    // The whole stream ends cleanly: the read one past the output answers 0.
    TMemoryStream whole;
    Put(whole, z);
    whole.SetPosition(0);
    TZDecompressionStream unz(&whole);
    std::string back(data.size() + 1, '\0');
    EXPECT_EQ(unz.Read(back.data(), static_cast<int32_t>(back.size())), static_cast<int32_t>(data.size()));
    EXPECT_TRUE(unz.GetStreamEnd());
}

} // namespace
