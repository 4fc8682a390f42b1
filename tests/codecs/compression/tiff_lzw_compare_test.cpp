// The TIFF LZW encoder and decoder byte for byte against their earlier forms kept in tiff_lzw_reference.cpp: code
// streams of inputs that reach every code width, the table's reset, the encoder's buffer pieces and the
// decoder's window, written row by row; rows decoded from valid, cut, damaged and hand-made streams, with the
// same failures.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>

#include "codecs/compression/ccitt_rows.h"
#include "codecs/compression/tiff_lzw.h"
#include "tests/codecs/compression/tiff_lzw_reference.h"
#include "tests/codecs/compression/tiff_lzw_support.h"
#include "tests/support/limited_stream.h"

namespace {

using qm::test::RandomBytes;
using qm::test::TBytes;

using TCompress = void (*)(void*, int32_t, TStream*, void*&, std::atomic<bool>&);
using TDecompress = void* (*)(void*, int32_t, int32_t, void*&, int32_t);

// Random runs of random lengths: long strings, and byte 0 after string 0.
TBytes Runs(size_t Count, uint32_t Seed)
{
    std::mt19937 random(Seed);
    TBytes bytes;
    while (bytes.size() < Count)
        bytes.insert(bytes.end(), std::min<size_t>(random() % 300 + 1, Count - bytes.size()),
                     static_cast<uint8_t>(random() % 4 == 0 ? 0 : random()));
    return bytes;
}

struct TEncoded
{
    TBytes Bytes;
    bool Aborted;
};

// Codes Data in calls of RowLength bytes into a stream that takes at most Limit bytes.
TEncoded Encode(TCompress Compress, const TBytes& Data, size_t RowLength, int64_t Limit)
{
    qm::test::TLimitedStream stream(Limit);
    std::atomic<bool> aborting{false};
    void* id = nullptr;
    for (size_t at = 0; at < Data.size(); at += RowLength)
        Compress(const_cast<uint8_t*>(Data.data() + at), static_cast<int32_t>(std::min(RowLength, Data.size() - at)),
                 &stream, id, aborting);
    Compress(nullptr, 0, &stream, id, aborting);
    EXPECT_EQ(id, nullptr);
    return {qm::test::StreamBytes(stream), aborting.load()};
}

TEST(TiffLzwCompare, EncoderWritesTheSameCodeStream)
{
    struct TCase
    {
        std::string Name;
        TBytes Data;
        size_t RowLength;
    };
    std::vector<TCase> cases = {
        {"empty", {}, 1},
        {"one byte", {7}, 1},
        {"one zero byte", {0}, 1},
        {"zeros", TBytes(100000, 0), 999},
        {"constant, one long call", TBytes(300000, 0xA5), 300000},
        {"few values across the table's reset", RandomBytes(200000, 1, 3), 1000},
        {"runs with zero bytes", Runs(150000, 2), 4097},
        {"random, past the flush size", RandomBytes(250000, 3, 256), 18000},
        {"random, one byte a call", RandomBytes(5000, 4, 256), 1},
        // Pairs placed in the hash so that the probe for (156 after 5) stops at the slot of (0 after 0) and takes
        // it over: the later 0 0 finds no entry.
        {"a probe that stops at the entry of 0 after 0", {16, 1, 0, 0, 21, 157, 5, 156, 0, 0, 0, 0}, 5},
    };
    // Strings that never repeat a pair make one entry per code: these lengths end just before, at and after the
    // widths change (entries 511, 1023 and 2047) and the table resets (4094).
    for (const size_t codes : {252, 253, 254, 765, 766, 767, 1789, 1790, 3836, 3837, 3838, 3839})
        cases.push_back({"random, " + std::to_string(codes) + " codes", RandomBytes(codes, 5, 256), 100});
    for (const TCase& c : cases) {
        const TEncoded reference = Encode(&qm::test::reference::LzwCompress, c.Data, c.RowLength, INT64_MAX);
        const TEncoded current = Encode(&TIFFLZWCompress, c.Data, c.RowLength, INT64_MAX);
        EXPECT_EQ(current.Bytes, reference.Bytes) << c.Name;
        EXPECT_FALSE(current.Aborted) << c.Name;
    }
}

TEST(TiffLzwCompare, EncoderStopsAtAShortWriteAsBefore)
{
    const TBytes data = RandomBytes(200000, 6, 256);
    // A limit inside the final flush and one inside the first large piece.
    for (const int64_t limit : {int64_t{100}, int64_t{70000}}) {
        const TEncoded reference = Encode(&qm::test::reference::LzwCompress, data, 5000, limit);
        const TEncoded current = Encode(&TIFFLZWCompress, data, 5000, limit);
        EXPECT_TRUE(current.Aborted) << limit;
        EXPECT_EQ(current.Bytes, reference.Bytes) << limit;
    }
}

// Each row as decoded, or nothing for a failed row; the calls go on past the strip's end and past a failure.
std::vector<std::optional<TBytes>> DecodeRows(TDecompress Decompress, const TBytes& Coded, int32_t RowLength,
                                              size_t Rows, int32_t FillOrder)
{
    // The decoders read the strip in place: a copy of exactly its size lets the sanitizers see a read past it.
    TBytes strip = Coded;
    uint8_t empty = 0;
    void* data = strip.empty() ? static_cast<void*>(&empty) : strip.data();
    std::vector<std::optional<TBytes>> rows;
    void* id = nullptr;
    for (size_t y = 0; y < Rows; ++y) {
        const auto* row =
            static_cast<const uint8_t*>(Decompress(data, static_cast<int32_t>(strip.size()), RowLength, id, FillOrder));
        if (row == nullptr)
            rows.emplace_back();
        else
            rows.emplace_back(TBytes(row, row + RowLength));
    }
    Decompress(nullptr, 0, 0, id, FillOrder);
    EXPECT_EQ(id, nullptr);
    return rows;
}

void ExpectSameRows(const TBytes& Coded, int32_t RowLength, size_t Rows, int32_t FillOrder, const std::string& Name)
{
    const auto reference = DecodeRows(&qm::test::reference::LzwDecompress, Coded, RowLength, Rows, FillOrder);
    const auto current = DecodeRows(&TIFFLZWDecompress, Coded, RowLength, Rows, FillOrder);
    ASSERT_EQ(current.size(), reference.size()) << Name;
    for (size_t y = 0; y < current.size(); ++y) {
        ASSERT_EQ(current[y].has_value(), reference[y].has_value()) << Name << ", row " << y;
        if (current[y]) {
            ASSERT_EQ(*current[y], *reference[y]) << Name << ", row " << y;
        }
    }
}

TBytes Reversed(TBytes Bytes)
{
    for (uint8_t& b : Bytes)
        b = qm::ccitt::ReverseBits(b);
    return Bytes;
}

TEST(TiffLzwCompare, DecoderGivesTheSameRowsOfValidStrips)
{
    struct TCase
    {
        std::string Name;
        TBytes Data;
        int32_t RowLength;
    };
    const TCase cases[] = {
        {"one byte", {42}, 1},
        {"zeros, narrow rows", TBytes(9000, 0), 3},
        {"few values (copies of entries and of the one being defined)", RandomBytes(200000, 7, 3), 1001},
        {"runs, rows longer than the longest string", Runs(400000, 8), 6001},
        {"random, table resets", RandomBytes(60000, 9, 256), 300},
        // More output than the decoder's window: strings found before it are walked along their prefixes.
        {"runs past the window, narrow rows", Runs(800000, 10), 3},
        {"few values past the window, rows longer than it", RandomBytes(2000000, 11, 4), 700001},
    };
    for (const TCase& c : cases) {
        const TBytes coded = Encode(&TIFFLZWCompress, c.Data, 4096, INT64_MAX).Bytes;
        const size_t rows = c.Data.size() / static_cast<size_t>(c.RowLength) + 2;
        ExpectSameRows(coded, c.RowLength, rows, 1, c.Name);
        if (c.Data.size() < 500000)
            ExpectSameRows(Reversed(coded), c.RowLength, rows, 2, c.Name + ", fill order 2");
    }
}

// Code streams the encoder never makes: no Clear first, a table that fills up, codes past the next one, codes
// that are Clear and End where a string must come.
TEST(TiffLzwCompare, DecoderGivesTheSameRowsOfHandMadeStreams)
{
    struct TCase
    {
        std::string Name;
        std::vector<int32_t> Codes; // -1: the width grows by the format's rule from here on
    };
    std::vector<int32_t> fill{256};
    std::mt19937 random(12);
    for (int32_t i = 0; i < 4000; ++i)
        fill.push_back(static_cast<int32_t>(random() % 256));
    const TCase cases[] = {
        {"no Clear first", {65, 66, 258, 259, 257}},
        {"the table fills up without a Clear", fill},
        {"a code past the next one", {256, 65, 66, 262, 257}},
        {"the code being defined first after Clear", {256, 258, 257}},
        {"Clear twice", {256, 256, 65, 257}},
        {"End right after Clear", {256, 257, 65}},
        {"no End", {256, 65, 66, 258}},
    };
    for (const TCase& c : cases) {
        qm::test::TCodeWriter writer;
        int32_t next = 258;
        bool afterClear = false;
        for (const int32_t code : c.Codes) {
            const int32_t width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
            writer.Put(static_cast<uint32_t>(code), width);
            if (code == 256) {
                next = 258;
                afterClear = true;
            } else {
                next += afterClear ? 0 : 1;
                afterClear = false;
            }
        }
        for (const int32_t rowLength : {1, 5, 5000})
            ExpectSameRows(writer.Finish(), rowLength, 5000 / static_cast<size_t>(rowLength) + 2, 1, c.Name);
    }
}

TEST(TiffLzwCompare, DecoderFailsAndEndsAsBeforeOnDamagedStrips)
{
    const TBytes data = Runs(60000, 13);
    const TBytes coded = Encode(&TIFFLZWCompress, data, 600, INT64_MAX).Bytes;
    std::mt19937 random(14);
    for (int32_t round = 0; round < 60; ++round) {
        TBytes damaged = coded;
        if (round % 3 == 0)
            damaged.resize(random() % damaged.size());
        const int32_t flips = 1 + static_cast<int32_t>(random() % 8);
        for (int32_t i = 0; i < flips && !damaged.empty(); ++i)
            damaged[random() % damaged.size()] ^= static_cast<uint8_t>(1U << (random() % 8));
        ExpectSameRows(damaged, 600, 102, 1 + round % 2, "round " + std::to_string(round));
    }
    ExpectSameRows(RandomBytes(3000, 15, 256), 50, 100, 1, "noise");
    ExpectSameRows({}, 10, 3, 1, "empty strip");
}

} // namespace
