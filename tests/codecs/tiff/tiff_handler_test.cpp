// The TIFF tag editor: files libtiff's tools wrote (tests/data/tiff/MAKE.txt) read and written back unchanged,
// every field type set and read in both byte orders, page edits, and hand-made damaged, cyclic and long chains.
#include "codecs/common/codec_guard.h"
#include "codecs/tiff/tiff_handler.h"
#include "codecs/tiff/tiff_tags_reader.h"
#include "core/base/streams.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/scratch_folder.h"
#include "support/test_paths.h"
#include "tests/codecs/tiff/tiff_handler_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace qm::test {
namespace {

const std::string kData = TestDataDir() + "/tiff/";
constexpr const char* kLibtiffTools = "Debian package libtiff-tools";

bool ReadBytes(TCVTIFFHandler& Handler, const TBytes& Bytes)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    return Handler.ReadStream(&stream);
}

TBytes WriteBytes(TCVTIFFHandler& Handler)
{
    TMemoryStream stream;
    EXPECT_TRUE(Handler.WriteStream(&stream));
    const auto* memory = stream.GetMemory();
    return TBytes(memory, memory + stream.GetSize());
}

// The value of the entry for Tag in directory Page of File: for a block, its offset.
uint32_t EntryValue(const TBytes& File, int32_t Page, uint16_t Tag)
{
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    TCVTIFTagsReader reader(&stream, Page);
    for (const TTIFFTAG& e : reader.GetEnv().Tags)
        if (e.Tag == Tag)
            return e.Value;
    return 0;
}

std::string Tiffdump(const std::string& File)
{
    const TBytes out = CommandOutput("tiffdump '" + File + "'", kLibtiffTools);
    return std::string(out.begin(), out.end());
}

// The entries of a dump with the offsets that a rewrite moves (strip, tile and interchange positions) blanked.
std::vector<std::vector<std::string>> StableLines(const TDump& Dump)
{
    std::vector<std::vector<std::string>> pages;
    for (const auto& directory : Dump.Directories) {
        auto& lines = pages.emplace_back();
        for (const TDumpEntry& e : directory)
            lines.push_back(e.Tag == 273 || e.Tag == 324 || e.Tag == 513 ? std::to_string(e.Tag) : e.Line);
    }
    return pages;
}

TEST(TiffHandler, ToolFilesReadAndWrittenBackCompareEqual)
{
    TScratchFolder folder;
    for (const char* name : {"pages3-strips", "pages3-strips-mm", "pages3-tiles", "pages3-tiles-mm"}) {
        SCOPED_TRACE(name);
        const std::string source = kData + name + ".tif";
        const std::string copy = folder.Prefix() + name + ".tif";
        TCVTIFFHandler handler;
        ASSERT_TRUE(handler.ReadFile(source));
        EXPECT_EQ(handler.GetPagesCount(), 3);
        EXPECT_EQ(handler.GetBigEndian(), std::string(name).ends_with("-mm"));
        ASSERT_TRUE(handler.WriteFile(copy));

        // tiffcmp compares tags and every pixel, of pages in strips only (tiled pages go through tiffcp first);
        // it prints a line per difference beyond the directory headers.
        std::string left = source;
        std::string right = copy;
        if (std::string(name).find("tiles") != std::string::npos) {
            left = folder.Prefix() + "source-strips.tif";
            right = folder.Prefix() + "copy-strips.tif";
            CommandOutput("tiffcp -s -c none '" + source + "' '" + left + "'", kLibtiffTools);
            CommandOutput("tiffcp -s -c none '" + copy + "' '" + right + "'", kLibtiffTools);
        }
        const TBytes differences = CommandOutput("tiffcmp '" + left + "' '" + right + "'", kLibtiffTools);
        std::istringstream lines(std::string(differences.begin(), differences.end()));
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind("Directory ", 0), 0U) << line;

        const TDump before = ParseTiffdump(Tiffdump(source));
        const TDump after = ParseTiffdump(Tiffdump(copy));
        EXPECT_EQ(after.Magic, before.Magic);
        ASSERT_EQ(after.Directories.size(), 3U);
        EXPECT_EQ(StableLines(after), StableLines(before));
        for (const auto& directory : after.Directories)
            for (size_t i = 1; i < directory.size(); ++i)
                EXPECT_LT(directory[i - 1].Tag, directory[i].Tag) << directory[i].Line;
    }
}

// One value of each type set in a file of each byte order: what the getters answer, the bytes it is stored as,
// and the same answers after the file is written and read again.
struct TTypeCase
{
    TCVTagType Type;
    TCVTagValue Value;
    TCVTagValue Read;
    int32_t Integer;
    double Float;
    TBytes Little; // the stored values in an "II" file
    TBytes Big;    // and in an "MM" file
};

TEST(TiffHandler, EveryFieldTypeSetAndReadInBothByteOrders)
{
    const std::vector<TTypeCase> cases = {
        {ttByte, int64_t{200}, int64_t{200}, 200, 0, {200}, {200}},
        {ttAscii, std::string("abcd"), std::string("abcd\0", 5), 'a', 0, Text(std::string("abcd\0", 5)),
         Text(std::string("abcd\0", 5))},
        {ttShort, int64_t{60000}, int64_t{60000}, 60000, 0, {0x60, 0xEA}, {0xEA, 0x60}},
        {ttLong,
         int64_t{0x12345678},
         int64_t{0x12345678},
         0x12345678,
         0,
         {0x78, 0x56, 0x34, 0x12},
         {0x12, 0x34, 0x56, 0x78}},
        {ttRational, 0.5, 0.5, 0, 0.5, {0x88, 0x13, 0, 0, 0x10, 0x27, 0, 0}, {0, 0, 0x13, 0x88, 0, 0, 0x27, 0x10}},
        {ttRational,
         0.12345,
         0.1234,
         0,
         0.1234,
         {0xD2, 0x04, 0, 0, 0x10, 0x27, 0, 0},
         {0, 0, 0x04, 0xD2, 0, 0, 0x27, 0x10}},
        {ttSByte, int64_t{-5}, int64_t{-5}, -5, 0, {0xFB}, {0xFB}},
        {ttSShort, int64_t{-2}, int64_t{65534}, 65534, 0, {0xFE, 0xFF}, {0xFF, 0xFE}},
        {ttSLong, int64_t{-7}, int64_t{-7}, -7, 0, {0xF9, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xF9}},
        {ttSRational,
         -0.25,
         -0.25,
         0,
         -0.25,
         {0x3C, 0xF6, 0xFF, 0xFF, 0x10, 0x27, 0, 0},
         {0xFF, 0xFF, 0xF6, 0x3C, 0, 0, 0x27, 0x10}},
        {ttFloat, 1.5, 1.5, 0, 1.5, {0, 0, 0xC0, 0x3F}, {0x3F, 0xC0, 0, 0}},
        {ttDouble, -2.75, -2.75, 0, -2.75, {0, 0, 0, 0, 0, 0, 0x06, 0xC0}, {0xC0, 0x06, 0, 0, 0, 0, 0, 0}},
        // Numbers given as text, and text given as a number.
        {ttShort, std::string("300"), int64_t{300}, 300, 0, {0x2C, 0x01}, {0x01, 0x2C}},
        {ttAscii, int64_t{42}, std::string("42\0", 3), '4', 0, Text(std::string("42\0", 3)),
         Text(std::string("42\0", 3))},
    };
    for (const char* name : {"pages3-strips", "pages3-strips-mm"}) {
        TCVTIFFHandler handler;
        ASSERT_TRUE(handler.ReadFile(kData + name + ".tif"));
        for (const TTypeCase& c : cases) {
            SCOPED_TRACE(std::string(name) + " type " + std::to_string(c.Type));
            const TBytes& stored = handler.GetBigEndian() ? c.Big : c.Little;
            const int32_t tags = handler.GetTagsCount(1);
            handler.SetValue(1, 40000, c.Type, c.Value);
            ASSERT_EQ(handler.GetTagsCount(1), tags + 1);
            ASSERT_EQ(handler.FindTag(1, 40000), tags); // appended
            const int32_t count = static_cast<int32_t>(stored.size()) / TIFFTagTypeSize(c.Type);

            TCVTIFFHandler reread;
            ASSERT_TRUE(ReadBytes(reread, WriteBytes(handler)));
            for (TCVTIFFHandler* h : {&handler, &reread}) {
                const int32_t i = h->FindTag(1, 40000);
                EXPECT_EQ(h->GetTagType(1, i), c.Type);
                EXPECT_EQ(h->GetTagLength(1, i), count);
                EXPECT_EQ(h->GetTagLengthInBytes(1, i), static_cast<int64_t>(stored.size()));
                TCVTagType type = ttUnknown;
                const uint8_t* raw = h->GetValueRAWEx(1, i, 0, type);
                ASSERT_NE(raw, nullptr);
                EXPECT_EQ(type, c.Type);
                EXPECT_EQ(TBytes(raw, raw + stored.size()), stored);
                EXPECT_EQ(h->GetValue(1, i, 0), c.Read);
                EXPECT_EQ(h->GetInteger(1, i, 0), c.Integer);
                EXPECT_EQ(h->GetIntegerByCode(1, 40000, 0), c.Integer);
                EXPECT_DOUBLE_EQ(h->GetFloat(1, i, 0), c.Float);
                // The first count bytes, whatever the type.
                EXPECT_EQ(h->GetString(1, i), std::string(stored.begin(), stored.begin() + count));
            }
            handler.DeleteTag(1, handler.FindTag(1, 40000));
        }
    }
}

TEST(TiffHandler, SetValueReplacesTheTagWhichSortsIntoPlace)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "pages3-strips.tif"));
    const int32_t tags = handler.GetTagsCount(0);
    handler.SetValue(0, 256, ttLong, int64_t{99});
    handler.SetValue(0, 256, ttShort, int64_t{71});
    EXPECT_EQ(handler.GetTagsCount(0), tags);
    EXPECT_EQ(handler.FindTag(0, 256), tags - 1);
    EXPECT_EQ(handler.GetIntegerByCode(0, 256, 0), 71);
    handler.SortTags(0);
    EXPECT_EQ(handler.FindTag(0, 256), 0);
    // Types SetValue does not take, and values that are no number, leave the page as it was.
    handler.SetValue(0, 257, ttUndefined, int64_t{1});
    handler.SetValue(0, 257, ttShort, std::string("tall"));
    handler.SetValue(0, 257, ttShort, TCVTagValue{});
    EXPECT_EQ(handler.GetIntegerByCode(0, 257, 0), 46);
    EXPECT_EQ(handler.GetTagsCount(0), tags);
}

// A rational keeps four decimals while they fit in 32 bits, fewer for larger values (the whole number over 1
// at the last); what no denominator holds, and a negative unsigned value, leave the page as it was.
TEST(TiffHandler, SetValueOfARationalKeepsItsValueOrRefusesIt)
{
    const struct
    {
        TCVTagType Type;
        double Value;
        bool Stored;
        double Read;
    } cases[] = {
        {ttRational, 429496.0, true, 429496.0},    {ttRational, 500000.25, true, 500000.25},
        {ttRational, 3000000.5, true, 3000000.5},  {ttRational, 4294967295.0, true, 4294967295.0},
        {ttRational, 4294967296.0, false, 0},      {ttRational, -1.0, false, 0},
        {ttSRational, -300000.5, true, -300000.5}, {ttSRational, 2147483647.0, true, 2147483647.0},
        {ttSRational, -2147483649.0, false, 0},    {ttRational, 1e300, false, 0},
    };
    for (const bool big : {false, true}) {
        TTiffAppender b(big);
        b.SetFirst(b.Directory({{256, ttShort, 1, b.Short(4)}}));
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.Value) + (big ? " MM" : " II"));
            handler.SetValue(0, 282, c.Type, c.Value);
            const int32_t i = handler.FindTag(0, 282);
            ASSERT_EQ(i >= 0, c.Stored);
            if (!c.Stored)
                continue;
            TCVTIFFHandler reread;
            ASSERT_TRUE(ReadBytes(reread, WriteBytes(handler)));
            EXPECT_DOUBLE_EQ(handler.GetFloat(0, i, 0), c.Read);
            EXPECT_DOUBLE_EQ(reread.GetFloat(0, reread.FindTag(0, 282), 0), c.Read);
            handler.DeleteTag(0, i);
        }
    }
}

// A strip the file cuts short is written with the bytes it holds, and its count says so; strip entries of no
// TIFF type (whatever count they claim) are dropped; a handler without pages writes nothing.
TEST(TiffHandler, WhatIsWrittenIsWhatIsHeld)
{
    TTiffAppender b(false);
    const uint32_t directory = b.Directory({{256, ttShort, 1, b.Short(4)},
                                            {257, ttShort, 1, b.Short(50)},
                                            {258, ttShort, 1, b.Short(8)},
                                            {273, ttLong, 1, b.Long(0)},
                                            {279, ttShort, 1, b.Short(200)}});
    b.SetFirst(directory);
    const uint32_t strip = b.Data(TBytes(10, 0x42));
    std::copy_n(b.Long(strip).begin(), 4, b.Bytes.begin() + directory + 2 + 3 * 12 + 8);
    TCVTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, b.Bytes));
    const TBytes written = WriteBytes(handler);
    TCVTIFFHandler reread;
    ASSERT_TRUE(ReadBytes(reread, written));
    EXPECT_EQ(reread.GetIntegerByCode(0, 279, 0), 10);
    const uint32_t at = static_cast<uint32_t>(reread.GetIntegerByCode(0, 273, 0));
    ASSERT_LE(at + 10, written.size());
    EXPECT_EQ(TBytes(written.begin() + at, written.begin() + at + 10), TBytes(10, 0x42));

    for (const uint32_t count : {0xFFFFFFFFu, 0x03000000u}) {
        TTiffAppender untyped(false);
        untyped.SetFirst(untyped.Directory({{256, ttShort, 1, untyped.Short(4)},
                                            {257, ttShort, 1, untyped.Short(4)},
                                            {273, 0, count, untyped.Long(0)},
                                            {279, 13, count, untyped.Long(0)}}));
        TCVTIFFHandler h;
        ASSERT_TRUE(ReadBytes(h, untyped.Bytes));
        EXPECT_EQ(h.FindTag(0, 273), -1);
        EXPECT_EQ(h.FindTag(0, 279), -1);
        EXPECT_EQ(h.GetTagsCount(0), 2);
    }

    TCVTIFFHandler empty;
    TMemoryStream nothing;
    EXPECT_FALSE(empty.WriteStream(&nothing));
    EXPECT_EQ(nothing.GetSize(), 0);
    handler.DeletePage(0);
    ASSERT_EQ(handler.GetPagesCount(), 0);
    EXPECT_FALSE(handler.WriteStream(&nothing));
    EXPECT_EQ(nothing.GetSize(), 0);
}

TEST(TiffHandler, SetValueRawCopiesArraysInTheFilesOrder)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "pages3-strips-mm.tif"));
    const std::array<uint8_t, 6> shorts = {0, 1, 0, 2, 0x12, 0x34}; // 1, 2, 0x1234 as "MM" stores them
    handler.SetValueRAW(0, 40001, ttShort, 3, shorts.data());
    handler.SetValueRAW(0, 40002, ttUndefined, 2, shorts.data());
    handler.SetValueRAW(0, 40003, ttLong, 4, nullptr);
    handler.SetValueRAW(0, 40004, ttUnknown, 4, shorts.data()); // a type without a size: nothing
    const int32_t s = handler.FindTag(0, 40001);
    EXPECT_EQ(handler.GetInteger(0, s, 2), 0x1234);
    EXPECT_EQ(handler.GetValueRAW(0, s, 1), handler.GetValueRAW(0, s, 0) + 2);
    EXPECT_EQ(handler.GetValueRAW(0, s, 3), nullptr);
    EXPECT_EQ(handler.GetString(0, handler.FindTag(0, 40002)), std::string("\0\1", 2));
    const int32_t zeros = handler.FindTag(0, 40003);
    EXPECT_EQ(handler.GetTagLengthInBytes(0, zeros), 16);
    EXPECT_EQ(handler.GetInteger(0, zeros, 3), 0);
    EXPECT_EQ(handler.FindTag(0, 40004), -1);
    // Writing through the raw pointer changes the value.
    handler.GetValueRAW(0, zeros, 3)[3] = 9;
    EXPECT_EQ(handler.GetInteger(0, zeros, 3), 9);
}

TEST(TiffHandler, PagesAndEntriesAreEdited)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "pages3-strips.tif"));
    // Pages of another file go before page 0, in their order; appending takes the page count.
    ASSERT_TRUE(handler.InsertTIFFFile(kData + "pages.tif", 0));
    ASSERT_TRUE(handler.InsertTIFFFile(kData + "grey16.tif", handler.GetPagesCount()));
    ASSERT_EQ(handler.GetPagesCount(), 7);
    EXPECT_EQ(handler.GetIntegerByCode(0, 259, 0), 8); // pages.tif is deflated
    EXPECT_EQ(handler.GetIntegerByCode(3, 277, 0), 3); // the first page read before
    EXPECT_EQ(handler.GetIntegerByCode(6, 258, 0), 16);
    handler.DeletePage(0);
    handler.DeletePage(0);
    handler.DeletePage(0);
    handler.DeletePage(3);
    ASSERT_EQ(handler.GetPagesCount(), 3);

    const int32_t width = handler.FindTag(2, 256);
    handler.ChangeTagCode(2, width, 40000);
    EXPECT_EQ(handler.GetTagCode(2, width), 40000);
    EXPECT_EQ(handler.GetTagDescription(2, width), "Unknown");
    handler.DeleteTag(2, handler.FindTag(2, 40000));
    handler.SimpleDeleteTag(2, handler.FindTag(2, 262));
    EXPECT_EQ(handler.FindTag(2, 256), -1);
    EXPECT_EQ(handler.FindTag(2, 262), -1);

    TScratchFolder folder;
    ASSERT_TRUE(handler.WriteFile(folder.Prefix() + "edited.tif"));
    const TDump dump = ParseTiffdump(Tiffdump(folder.Prefix() + "edited.tif"));
    const TDump source = ParseTiffdump(Tiffdump(kData + "pages3-strips.tif"));
    ASSERT_EQ(dump.Directories.size(), 3U);
    EXPECT_EQ(StableLines(dump)[0], StableLines(source)[0]);
    EXPECT_EQ(dump.Directories[2].size(), source.Directories[2].size() - 2);

    handler.FreeData();
    EXPECT_EQ(handler.GetPagesCount(), 0);
}

TEST(TiffHandler, InsertionsThatCannotFitChangeNothing)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "pages3-strips.tif"));
    // The other byte order: its values and pixels would have to be swapped.
    EXPECT_FALSE(handler.InsertTIFFFile(kData + "pages3-strips-mm.tif", 0));
    EXPECT_FALSE(handler.InsertTIFFFile(kData + "missing.tif", 0));
    EXPECT_FALSE(handler.InsertTIFFFile(kData + "rgb.ref.pnm", 0));
    EXPECT_FALSE(handler.InsertTIFFFile(kData + "grey.tif", 4));
    EXPECT_FALSE(handler.InsertTIFFFile(kData + "grey.tif", -1));
    EXPECT_EQ(handler.GetPagesCount(), 3);
    EXPECT_FALSE(handler.GetBigEndian());
    // With no page held, the file's order is taken.
    handler.FreeData();
    ASSERT_TRUE(handler.InsertTIFFFile(kData + "pages3-strips-mm.tif", 0));
    EXPECT_TRUE(handler.GetBigEndian());
    EXPECT_FALSE(handler.ReadFile(kData + "missing.tif"));
    EXPECT_FALSE(handler.ReadFile(kData + "rgb.ref.pnm"));
    EXPECT_EQ(handler.GetPagesCount(), 0);
}

TEST(TiffHandler, IndexesOutOfRangeChangeNothingAndAnswerNothing)
{
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "pages3-strips.tif"));
    const TBytes before = WriteBytes(handler);
    const int32_t tags = handler.GetTagsCount(0);
    for (const auto& [page, tag] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {3, 0}, {0, -1}, {0, tags}}) {
        SCOPED_TRACE(std::to_string(page) + "/" + std::to_string(tag));
        TCVTagType type = ttDouble;
        EXPECT_EQ(handler.GetValueRAWEx(page, tag, 0, type), nullptr);
        EXPECT_EQ(type, ttDouble);
        EXPECT_EQ(handler.GetValueRAW(page, tag, 0), nullptr);
        EXPECT_EQ(handler.GetInteger(page, tag, 0), 0);
        EXPECT_EQ(handler.GetFloat(page, tag, 0), 0);
        EXPECT_EQ(handler.GetString(page, tag), "");
        EXPECT_EQ(handler.GetValue(page, tag, 0), TCVTagValue{});
        EXPECT_EQ(handler.GetTagCode(page, tag), -1);
        EXPECT_EQ(handler.GetTagType(page, tag), 0);
        EXPECT_EQ(handler.GetTagLength(page, tag), 0);
        EXPECT_EQ(handler.GetTagLengthInBytes(page, tag), 0);
        EXPECT_EQ(handler.GetTagDescription(page, tag), "");
        EXPECT_FALSE(handler.SaveTagToFile(page, tag, "/nonexistent/never-created"));
        handler.DeleteTag(page, tag);
        handler.SimpleDeleteTag(page, tag);
        handler.ChangeTagCode(page, tag, 1);
    }
    // A value index past the count, and page-level calls on pages that do not exist.
    EXPECT_EQ(handler.GetValueRAW(0, 0, 1), nullptr);
    EXPECT_EQ(handler.GetValueRAW(0, 0, -1), nullptr);
    EXPECT_EQ(handler.GetInteger(0, 0, 1), 0);
    EXPECT_EQ(handler.GetIntegerByCode(0, 40000, 0), 0);
    EXPECT_EQ(handler.GetTagsCount(3), 0);
    EXPECT_EQ(handler.FindTag(3, 256), -1);
    handler.SetValue(3, 256, ttShort, int64_t{1});
    handler.SetValueRAW(-1, 256, ttShort, 1, nullptr);
    handler.SetValueRAW(0, 256, ttShort, -1, nullptr);
    handler.SortTags(5);
    handler.DeletePage(3);
    handler.DeletePage(-1);
    EXPECT_EQ(WriteBytes(handler), before);
}

TEST(TiffHandler, SaveTagToFileWritesImageDataOrValueBytes)
{
    TScratchFolder folder;
    for (const char* name : {"pages3-strips-mm", "pages3-tiles"}) {
        SCOPED_TRACE(name);
        const TBytes file = ReadFileBytes(kData + name + ".tif");
        TCVTIFFHandler handler;
        ASSERT_TRUE(handler.ReadFile(kData + name + ".tif"));
        // The blocks the file's own offsets and sizes name, one after the other.
        TCVMemStream stream(file.data(), static_cast<int32_t>(file.size()));
        TCVTIFTagsReader reader(&stream, 2);
        const uint16_t offsetsTag = reader.TagExists(273) ? 273 : 324;
        std::vector<int32_t> offsets;
        std::vector<int32_t> sizes;
        ASSERT_GT(reader.GetIntegerArray(offsetsTag, offsets), 1);
        ASSERT_EQ(reader.GetIntegerArray(offsetsTag == 273 ? 279 : 325, sizes), static_cast<int32_t>(offsets.size()));
        TBytes blocks;
        for (size_t i = 0; i < offsets.size(); ++i)
            blocks.insert(blocks.end(), file.begin() + offsets[i], file.begin() + offsets[i] + sizes[i]);
        ASSERT_TRUE(handler.SaveTagToFile(2, handler.FindTag(2, offsetsTag), folder.Prefix() + "data"));
        EXPECT_EQ(ReadFileBytes(folder.Prefix() + "data"), blocks);

        // The colour map's values as the file stores them.
        const int32_t map = handler.FindTag(2, 320);
        ASSERT_TRUE(handler.SaveTagToFile(2, map, folder.Prefix() + "map"));
        const uint8_t* raw = handler.GetValueRAW(2, map, 0);
        EXPECT_EQ(ReadFileBytes(folder.Prefix() + "map"), TBytes(raw, raw + handler.GetTagLengthInBytes(2, map)));
        EXPECT_EQ(handler.GetInteger(2, map, 1), reader.GetIntegerIndexed(320, 1));
    }
}

TEST(TiffHandler, TagNames)
{
    const std::vector<std::pair<uint16_t, std::string>> names = {
        {254, "NewSubfileType"},
        {262, "PhotometricInterpretation"},
        {290, "GratResponseUnit"},
        {330, "SubIFDs"},
        {513, "JPEGInterchangeFormat"},
        {700, "XMP"},
        {32932, "Imaging Wang annot."},
        {33723, "IPTC info"},
        {34665, "Sub EXIF"},
        {34675, "ICC Color Profile"},
        {40965, "Interoperability IFD"},
        {50706, "DNGVersion"},
        {0, "Unknown"},
        {253, "Unknown"},
        {294, "Unknown"},
        {40000, "Unknown"},
        {65535, "Unknown"},
    };
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(kData + "grey.tif"));
    for (const auto& [tag, name] : names)
        handler.SetValue(0, tag, ttByte, int64_t{1});
    for (const auto& [tag, name] : names)
        EXPECT_EQ(handler.GetTagDescription(0, handler.FindTag(0, tag)), name) << tag;
}

// A one-entry directory; the entry tells the pages apart.
TTiffAppender::TEntrySpec Marker(const TTiffAppender& B, uint16_t Value)
{
    return {40000, ttShort, 1, B.Short(Value)};
}

TEST(TiffHandler, ChainsThatComeBackEndAndLongChainsLoad)
{
    // 0 -> 1 -> 2 -> 1: the third directory points back at the second, not at itself.
    for (bool big : {false, true}) {
        TTiffAppender b(big);
        std::vector<uint32_t> at;
        for (uint16_t i = 0; i < 3; ++i)
            at.push_back(b.Directory({Marker(b, i)}));
        b.SetNext(at[0], at[1]);
        b.SetNext(at[1], at[2]);
        b.SetNext(at[2], at[1]);
        b.SetFirst(at[0]);
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        ASSERT_EQ(handler.GetPagesCount(), 3);
        for (int32_t page = 0; page < 3; ++page)
            EXPECT_EQ(handler.GetIntegerByCode(page, 40000, 0), page);
    }
    // A chain far longer than any stack could follow one call per page.
    constexpr int32_t kPages = 50000;
    TTiffAppender b(false);
    uint32_t previous = 0;
    for (int32_t i = 0; i < kPages; ++i) {
        const uint32_t here = b.Directory({Marker(b, static_cast<uint16_t>(i))});
        if (i == 0)
            b.SetFirst(here);
        else
            b.SetNext(previous, here);
        previous = here;
    }
    TCVTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, b.Bytes));
    ASSERT_EQ(handler.GetPagesCount(), kPages);
    EXPECT_EQ(handler.GetIntegerByCode(kPages - 1, 40000, 0), (kPages - 1) & 0xFFFF);
    TCVTIFFHandler reread;
    ASSERT_TRUE(ReadBytes(reread, WriteBytes(handler)));
    EXPECT_EQ(reread.GetPagesCount(), kPages);
}

TEST(TiffHandler, ImageDataIsReadOnlyWhereTheStreamHoldsIt)
{
    TTiffAppender b(false);
    const TBytes first = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint32_t firstAt = b.Data(first);
    const uint32_t offsetsAt = b.Data(b.Words({firstAt, 0, 0, 0}, 4));
    const uint32_t sizesAt = b.Data(b.Words({10, 100, 0xFFFFFFFF}, 4)); // three sizes for four offsets
    const uint32_t directory = b.Directory({
        {273, ttLong, 4, b.Long(offsetsAt)},
        {279, ttLong, 3, b.Long(sizesAt)},
        {40001, ttShort, 4, b.Long(0xFFFFFFF0)}, // values past the end: dropped
        {40002, ttByte, 0x7FFFFFFF, b.Long(8)},  // values larger than the stream: dropped
    });
    b.SetFirst(directory);
    const uint32_t tailAt = static_cast<uint32_t>(b.Bytes.size()) - 4;
    const TBytes tail(b.Bytes.end() - 4, b.Bytes.end());
    // The second strip starts 4 bytes before the end and the third past it; a size beyond the file costs nothing.
    std::copy_n(b.Long(tailAt).begin(), 4, b.Bytes.begin() + offsetsAt + 4);
    std::copy_n(b.Long(tailAt + 100).begin(), 4, b.Bytes.begin() + offsetsAt + 8);

    TCVTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, b.Bytes));
    EXPECT_EQ(handler.FindTag(0, 40001), -1);
    EXPECT_EQ(handler.FindTag(0, 40002), -1);
    const int32_t strips = handler.FindTag(0, 273);
    EXPECT_EQ(handler.GetTagLength(0, strips), 3); // paired only as far as the sizes go
    TScratchFolder folder;
    ASSERT_TRUE(handler.SaveTagToFile(0, strips, folder.Prefix() + "strips"));
    EXPECT_EQ(ReadFileBytes(folder.Prefix() + "strips"), Concat({first, tail}));
}

// Entries whose values lie in the file: 1000 of them naming one region of 50,000 bytes hold it once, read and
// written once; 1000 naming regions that overlap, each a byte further on, would copy the file hundreds of times
// over and are refused.
TEST(TiffHandler, EntriesNamingOneRegionHoldItOnceAndOverlappingRegionsAreRefused)
{
    constexpr uint32_t kRegion = 50000;
    constexpr uint16_t kEntries = 1000;
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "overlapping regions" : "one region");
        TTiffAppender b(false);
        const uint32_t region = b.Data(TBytes(kRegion + kEntries, 7));
        std::vector<TTiffAppender::TEntrySpec> entries;
        for (uint16_t i = 0; i < kEntries; ++i)
            entries.push_back(
                {static_cast<uint16_t>(40000 + i), ttUndefined, kRegion, b.Long(region + (overlapping ? i : 0))});
        b.SetFirst(b.Directory(entries));
        ASSERT_GT(int64_t{kRegion} * kEntries,
                  qm::CodecBlockBudget(static_cast<int64_t>(b.Bytes.size()), qm::kCopiedDataExpansion));
        TCVTIFFHandler handler;
        ASSERT_TRUE(handler.ReadFile(kData + "grey.tif"));
        TCVMemStream stream(b.Bytes.data(), static_cast<int32_t>(b.Bytes.size()));
        EXPECT_EQ(handler.InsertTIFFStream(&stream, 0), !overlapping);
        EXPECT_EQ(handler.GetPagesCount(), overlapping ? 1 : 2);
        EXPECT_EQ(ReadBytes(handler, b.Bytes), !overlapping);
        EXPECT_EQ(handler.GetPagesCount(), overlapping ? 0 : 1);
        if (!overlapping) {
            const TBytes written = WriteBytes(handler);
            EXPECT_LE(written.size(), b.Bytes.size());
            EXPECT_EQ(EntryValue(written, 0, 40000), EntryValue(written, 0, 40999));
        }
    }
}

// An old-style JPEG page: its strip and the three tables repeat parts of the interchange stream.
TBytes OldJpegPage(bool Big, TBytes& Interchange)
{
    TTiffAppender b(Big);
    Interchange = {0xFF, 0xD8, 0xFF, 0xDB, 0, 3, 9, 0xFF, 0xDA, 0, 2, 0x55, 0xFF, 0xD9};
    const uint32_t jpeg = b.Data(Interchange);
    const uint32_t tables = b.Data(b.Words({jpeg + 2, jpeg + 2, jpeg + 2}, 4));
    b.SetFirst(b.Directory({
        {256, ttShort, 1, b.Short(8)},
        {257, ttShort, 1, b.Short(8)},
        {259, ttShort, 1, b.Short(6)},
        {273, ttLong, 1, b.Long(jpeg + 7)},
        {279, ttLong, 1, b.Long(7)},
        {513, ttLong, 1, b.Long(jpeg)},
        {514, ttLong, 1, b.Long(static_cast<uint32_t>(Interchange.size()))},
        {519, ttLong, 3, b.Long(tables)},
        {520, ttLong, 1, b.Long(jpeg + 2)},
        {521, ttLong, 1, b.Long(jpeg + 2)},
    }));
    return b.Bytes;
}

TEST(TiffHandler, OldStyleJpegPagesPointTheirStripIntoTheInterchangeStream)
{
    TScratchFolder folder;
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TBytes interchange;
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, OldJpegPage(big, interchange)));
        for (uint16_t tag : {273, 519, 520, 521})
            EXPECT_EQ(handler.FindTag(0, tag), -1) << tag;
        ASSERT_EQ(handler.GetTagsCount(0), 6); // the strip's byte count stays
        ASSERT_TRUE(handler.SaveTagToFile(0, handler.FindTag(0, 513), folder.Prefix() + "jpeg"));
        EXPECT_EQ(ReadFileBytes(folder.Prefix() + "jpeg"), interchange);

        const std::string file = folder.Prefix() + "old-jpeg.tif";
        ASSERT_TRUE(handler.WriteFile(file));
        EXPECT_EQ(handler.GetTagsCount(0), 6); // the strip entry is made for the file only
        const TBytes written = ReadFileBytes(file);
        TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
        TCVTIFTagsReader reader(&stream, 0);
        const int64_t jpegAt = reader.GetInteger(513);
        EXPECT_EQ(reader.TagLength(273), 1);
        EXPECT_EQ(reader.GetInteger(273), jpegAt + 7); // the start-of-scan marker
        EXPECT_EQ(TBytes(written.begin() + jpegAt, written.begin() + jpegAt + static_cast<int64_t>(interchange.size())),
                  interchange);
        const TDump dump = ParseTiffdump(Tiffdump(file));
        ASSERT_EQ(dump.Directories.size(), 1U);
        std::vector<uint32_t> tags;
        for (const TDumpEntry& e : dump.Directories[0])
            tags.push_back(e.Tag);
        EXPECT_EQ(tags, (std::vector<uint32_t>{256, 257, 259, 273, 279, 513, 514}));
    }
}

TEST(TiffHandler, PagesWithStripsAndAnInterchangeStreamWriteBoth)
{
    // Not old-style JPEG: the strips are the picture, the interchange stream something of its own.
    TTiffAppender b(true);
    const TBytes strip = {9, 8, 7, 6, 5};
    const TBytes jpeg = {0xFF, 0xD8, 0xFF, 0xDA, 1, 0xFF, 0xD9};
    const uint32_t stripAt = b.Data(strip);
    const uint32_t jpegAt = b.Data(jpeg);
    b.SetFirst(b.Directory({
        {259, ttShort, 1, b.Short(1)},
        {273, ttLong, 1, b.Long(stripAt)},
        {279, ttShort, 1, b.Short(static_cast<uint16_t>(strip.size()))},
        {513, ttLong, 1, b.Long(jpegAt)},
        {514, ttLong, 1, b.Long(static_cast<uint32_t>(jpeg.size()))},
    }));
    TCVTIFFHandler handler;
    ASSERT_TRUE(ReadBytes(handler, b.Bytes));
    const TBytes written = WriteBytes(handler);
    TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
    TCVTIFTagsReader reader(&stream, 0);
    const int64_t stripOut = reader.GetInteger(273);
    const int64_t jpegOut = reader.GetInteger(513);
    EXPECT_EQ(TBytes(written.begin() + stripOut, written.begin() + stripOut + 5), strip);
    EXPECT_EQ(TBytes(written.begin() + jpegOut, written.begin() + jpegOut + 7), jpeg);
}

TEST(TiffHandler, TagsReaderReadsOneDirectoryAndItsSubDirectories)
{
    TCVTIFTagsReader file(kData + "pages3-strips-mm.tif", 2);
    EXPECT_TRUE(file.IsLoaded());
    EXPECT_EQ(file.GetPagesCount(), 3);
    EXPECT_EQ(file.GetInteger(256), 70);
    EXPECT_EQ(file.GetInteger(262), 3);
    EXPECT_EQ(file.TagLength(320), 48);
    std::vector<int32_t> counts;
    EXPECT_EQ(file.GetIntegerArray(279, counts), 3);
    EXPECT_EQ(file.GetIntegerIndexed(279, 2), counts[2]);
    std::vector<int32_t> untouched = {5};
    EXPECT_EQ(file.GetIntegerArray(40000, untouched), 0);
    EXPECT_EQ(untouched, std::vector<int32_t>{5});
    EXPECT_FALSE(file.TagExists(40000));

    for (bool big : {false, true}) {
        TTiffAppender b(big);
        const uint32_t text = b.Data(Text(std::string("Quillmere\0", 10)));
        const uint32_t rationals = b.Data(b.Words({1, 2, 3, 4}, 4));
        const uint32_t exif = b.Directory({
            {33434, ttRational, 2, b.Long(rationals)},
            {37510, ttUndefined, 3, {'a', 'b', 'c', 0}},
        });
        b.SetFirst(b.Directory({
            {305, ttAscii, 10, b.Long(text)},
            {34665, ttLong, 1, b.Long(exif)},
        }));
        TCVMemStream stream(b.Bytes.data(), static_cast<int32_t>(b.Bytes.size()));
        TCVTIFTagsReader top(&stream, 0);
        EXPECT_EQ(top.GetString(305), "Quillmere");
        EXPECT_EQ(top.GetRawData(305), Text(std::string("Quillmere\0", 10)));
        TCVTIFTagsReader sub(top, 34665);
        EXPECT_DOUBLE_EQ(sub.GetRational(33434), 0.5);
        EXPECT_DOUBLE_EQ(sub.GetRationalIndexed(33434, 1), 0.75);
        EXPECT_EQ(sub.GetMiniString(37510), "abc");
        TCVTIFTagsReader none(top, 34853);
        EXPECT_FALSE(none.IsLoaded());
        EXPECT_FALSE(none.TagExists(33434));
    }
}

// The Exif directory, the Interoperability directory inside it and the GPS directory are written with their
// page wherever the write puts them, in both byte orders: the new file's pointers lead to the same fields.
TEST(TiffHandler, ExifGpsAndInteropDirectoriesMoveWithTheirPage)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TTiffAppender b(big);
        const uint32_t interop = b.Directory({{1, ttAscii, 4, {'R', '9', '8', 0}}});
        const uint32_t exposure = b.Data(b.Words({1, 250}, 4));
        const uint32_t exif = b.Directory({
            {33434, ttRational, 1, b.Long(exposure)},
            {40965, ttLong, 1, b.Long(interop)},
        });
        const uint32_t gps = b.Directory({{1, ttAscii, 2, {'N', 0, 0, 0}}});
        b.SetFirst(b.Directory({
            {256, ttShort, 1, b.Short(1)},
            {34665, ttLong, 1, b.Long(exif)},
            {34853, ttLong, 1, b.Long(gps)},
        }));
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        // A long description moves every block the write makes.
        handler.SetValue(0, 270, ttAscii, std::string(50, 'x'));
        const TBytes written = WriteBytes(handler);
        TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
        TCVTIFTagsReader top(&stream, 0);
        TCVTIFTagsReader camera(top, 34665);
        EXPECT_DOUBLE_EQ(camera.GetRational(33434), 0.004);
        TCVTIFTagsReader interoperability(camera, 40965);
        EXPECT_EQ(interoperability.GetMiniString(1), std::string("R98\0", 4));
        TCVTIFTagsReader position(top, 34853);
        EXPECT_EQ(position.GetMiniString(1), std::string("N\0", 2));
    }
}

// Lists of directories (SubIFDs, DNG's extra camera profiles), of LONG or IFD values, and Kodak's directory move
// with their page: each directory, with its strip, where the written entry points.
TEST(TiffHandler, ListsOfDirectoriesAndKodaksDirectoryMoveWithTheirPage)
{
    const uint16_t kIFD = 13;
    for (bool big : {false, true}) {
        for (const auto& [tag, type, count] : {std::tuple<uint16_t, uint16_t, uint32_t>{330, ttLong, 2},
                                               {330, kIFD, 2},
                                               {330, ttLong, 1},
                                               {50933, ttLong, 2},
                                               {33424, ttLong, 1}}) {
            SCOPED_TRACE(std::string(big ? "MM " : "II ") + std::to_string(tag) + " type " + std::to_string(type) +
                         " count " + std::to_string(count));
            TTiffAppender b(big);
            std::vector<uint32_t> directories;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t strip = b.Data({static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i)});
                directories.push_back(b.Directory({{256, ttShort, 1, b.Short(static_cast<uint16_t>(5 + i))},
                                                   {273, ttLong, 1, b.Long(strip)},
                                                   {279, ttLong, 1, b.Long(2)}}));
            }
            const auto field = count == 1 ? b.Long(directories[0]) : b.Long(b.Data(b.Words(directories, 4)));
            b.SetFirst(b.Directory({{256, ttShort, 1, b.Short(1)}, {tag, type, count, field}}));
            TCVTIFFHandler handler;
            ASSERT_TRUE(ReadBytes(handler, b.Bytes));
            // A long description moves every block the write makes.
            handler.SetValue(0, 270, ttAscii, std::string(50, 'x'));
            const TBytes written = WriteBytes(handler);
            TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
            TCVTIFTagsReader top(&stream, 0);
            ASSERT_EQ(top.TagLength(tag), static_cast<int32_t>(count));
            for (uint32_t i = 0; i < count; ++i) {
                // The directory the written entry names, read through a copy of the file pointing its own first
                // page's entry at it alone.
                const int64_t at = top.GetIntegerIndexed(tag, static_cast<int32_t>(i));
                ASSERT_NE(at, static_cast<int64_t>(directories[i])) << "the directory moved";
                TBytes alone = written;
                alone[4] = alone[5] = alone[6] = alone[7] = 0;
                const auto first = b.Long(static_cast<uint32_t>(at));
                std::copy(first.begin(), first.end(), alone.begin() + 4);
                TCVMemStream subStream(alone.data(), static_cast<int32_t>(alone.size()));
                TCVTIFTagsReader sub(&subStream, 0);
                EXPECT_EQ(sub.GetInteger(256), static_cast<int32_t>(5 + i));
                const int64_t strip = sub.GetInteger(273);
                ASSERT_GE(strip, 0);
                ASSERT_LE(strip + 2, static_cast<int64_t>(written.size()));
                EXPECT_EQ(written[static_cast<size_t>(strip)], 10 + i);
                EXPECT_EQ(written[static_cast<size_t>(strip) + 1], 20 + i);
            }
        }
    }
}

// An entry pointing at bytes the editor does not follow (the global parameters directory, Kodak's KDC directory,
// private data stored as a pointer, an entry of the directory type of another tag) would point at the wrong
// bytes once the page moves: nothing is written, and a file keeps every byte. Without that entry the page is
// written.
TEST(TiffHandler, APagePointingAtBytesTheEditorDoesNotFollowIsNotWritten)
{
    const uint16_t kIFD = 13;
    for (const auto& [tag, type] :
         {std::pair<uint16_t, uint16_t>{400, ttLong}, {65024, ttLong}, {50740, ttLong}, {50000, kIFD}}) {
        SCOPED_TRACE(tag);
        TTiffAppender b(false);
        const uint32_t target = b.Directory({{1, ttShort, 1, b.Short(7)}});
        b.SetFirst(b.Directory({{256, ttShort, 1, b.Short(1)}, {tag, type, 1, b.Long(target)}}));
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        TMemoryStream out;
        EXPECT_FALSE(handler.WriteStream(&out));
        EXPECT_EQ(out.GetSize(), 0);
        TScratchFolder folder;
        const std::string file = folder.Prefix() + "page.tif";
        WriteFileBytes(file, b.Bytes);
        EXPECT_FALSE(handler.WriteFile(file));
        EXPECT_EQ(ReadFileBytes(file), b.Bytes);
        handler.DeleteTag(0, handler.FindTag(0, tag));
        EXPECT_TRUE(handler.WriteStream(&out));
    }
}

// The file of one directory holding N Exif pointers to itself: each would load it again, N times over at each
// of four levels. An entry naming a directory on its own way (its page, or one that leads to it) is a loop and
// is dropped; one naming a directory another entry named too is kept.
TEST(TiffHandler, EntriesPointingBackAlongTheirWayAreDroppedAndSharedDirectoriesKept)
{
    for (const uint16_t n : {2, 32}) {
        SCOPED_TRACE(n);
        // b'II*\0' + pack('<I', 8) + pack('<H', N) + N * pack('<HHII', 34665, 4, 1, 8) + pack('<I', 0)
        TBytes file = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<uint8_t>(n), 0};
        for (uint16_t i = 0; i < n; ++i)
            file.insert(file.end(), {0x69, 0x87, 4, 0, 1, 0, 0, 0, 8, 0, 0, 0});
        file.insert(file.end(), {0, 0, 0, 0});
        EXPECT_EQ(file.size(), 14u + 12u * n);
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, file));
        EXPECT_EQ(handler.GetTagsCount(0), 0);
        EXPECT_EQ(WriteBytes(handler).size(), 14u) << "the header and one empty directory";
    }
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        // The Exif directory points at itself as its Interoperability directory, and the GPS pointer names it too.
        TTiffAppender b(big);
        const uint32_t exif = static_cast<uint32_t>(b.Bytes.size());
        EXPECT_EQ(b.Directory({{1, ttShort, 1, b.Short(7)}, {40965, ttLong, 1, b.Long(exif)}}), exif);
        b.SetFirst(b.Directory({
            {256, ttShort, 1, b.Short(1)},
            {34665, ttLong, 1, b.Long(exif)},
            {34853, ttLong, 1, b.Long(exif)},
        }));
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        EXPECT_EQ(handler.GetTagsCount(0), 3);
        const TBytes written = WriteBytes(handler);
        TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
        TCVTIFTagsReader top(&stream, 0);
        for (const uint16_t pointer : {34665, 34853}) {
            SCOPED_TRACE(pointer);
            TCVTIFTagsReader directory(top, pointer);
            EXPECT_EQ(directory.GetInteger(1), 7);
            EXPECT_FALSE(TCVTIFTagsReader(directory, 40965).IsLoaded());
        }
    }
}

// Pages whose Exif entries name one directory (as tiffset leaves them when told to) hold it once: it is read and
// charged once, and written once with every page pointing at it, in both byte orders.
TEST(TiffHandler, PagesSharingOneExifDirectoryHoldItOnce)
{
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        TTiffAppender b(big);
        const uint32_t date =
            b.Data({'2', '0', '2', '4', ':', '0', '5', ':', '0', '6', ' ', '0', '7', ':', '0', '8', ':', '0', '9', 0});
        const uint32_t exif = b.Directory({{36867, ttAscii, 20, b.Long(date)}});
        const uint32_t second = b.Directory({{256, ttShort, 1, b.Short(2)}, {34665, ttLong, 1, b.Long(exif)}});
        const uint32_t first = b.Directory({{256, ttShort, 1, b.Short(1)}, {34665, ttLong, 1, b.Long(exif)}});
        b.SetNext(first, second);
        b.SetFirst(first);
        TCVTIFFHandler handler;
        ASSERT_TRUE(ReadBytes(handler, b.Bytes));
        ASSERT_EQ(handler.GetPagesCount(), 2);
        const TBytes written = WriteBytes(handler);
        EXPECT_EQ(written.size(), b.Bytes.size());
        std::vector<int32_t> pointers;
        for (int32_t page : {0, 1}) {
            SCOPED_TRACE(page);
            TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
            TCVTIFTagsReader top(&stream, page);
            EXPECT_EQ(top.GetInteger(256), page + 1);
            EXPECT_EQ(TCVTIFTagsReader(top, 34665).GetString(36867), "2024:05:06 07:08:09");
            pointers.push_back(top.GetInteger(34665));
        }
        EXPECT_EQ(pointers[0], pointers[1]);
    }
    // 64 pages sharing 16 KB: a copy for each page would ask for more than the file's bytes allow a read.
    const std::string path = TestDataDir() + "/shared_pages/tiff-shared-exif.tif";
    const TBytes original = ReadFileBytes(path);
    constexpr int64_t kComment = 16384;
    constexpr int64_t kExifTable = 2 + 2 * 12 + 4;
    ASSERT_GT(64 * (kComment + kExifTable),
              qm::CodecBlockBudget(static_cast<int64_t>(original.size()), qm::kCopiedDataExpansion));
    TCVTIFFHandler handler;
    ASSERT_TRUE(handler.ReadFile(path));
    ASSERT_EQ(handler.GetPagesCount(), 64);
    const TBytes written = WriteBytes(handler);
    EXPECT_LE(written.size(), original.size() + 512);
    for (int32_t page : {0, 63}) {
        SCOPED_TRACE(page);
        TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
        TCVTIFTagsReader top(&stream, page);
        EXPECT_EQ(TCVTIFTagsReader(top, 34665).TagLength(37510), kComment);
    }
}

// Pages that each name one metadata block of 500 KB (tests/data/shared_pages/) hold its bytes once: the read
// charges them once (copies for every page would ask for hundreds of times the file's budget), and the write
// puts them down once with every page pointing at them.
TEST(TiffHandler, PagesNamingOneBlockHoldItOnce)
{
    const std::pair<const char*, uint16_t> kFiles[] = {
        {"tiff-shared-xmp.tif", 700},
        {"tiff-shared-iptc.tif", 33723},
        {"tiff-shared-icc.tif", 34675},
        {"tiff-shared-annotations.tif", 32932},
    };
    for (const auto& [name, tag] : kFiles) {
        SCOPED_TRACE(name);
        const std::string path = TestDataDir() + "/shared_pages/" + name;
        const TBytes original = ReadFileBytes(path);
        TCVTIFFHandler handler;
        ASSERT_TRUE(handler.ReadFile(path));
        ASSERT_EQ(handler.GetPagesCount(), 466);
        const TBytes written = WriteBytes(handler);
        EXPECT_LE(written.size(), original.size() + 512);
        const uint32_t first = EntryValue(written, 0, tag);
        EXPECT_EQ(EntryValue(written, 465, tag), first);
        TCVMemStream stream(written.data(), static_cast<int32_t>(written.size()));
        EXPECT_EQ(TCVTIFTagsReader(&stream, 465).GetRawData(tag), TCVTIFTagsReader(path, 0).GetRawData(tag));
    }
}

// Directory tables are charged against the read's budget: a small file whose Exif entries each name another
// place in one long run of bytes that reads as a table of 4096 entries cannot make the read go over them all.
TEST(TiffHandler, DirectoryTablesAreChargedAgainstTheRead)
{
    constexpr uint32_t kEntries = 200;
    constexpr uint32_t kRun = 2 + 12 * 4096 + 4 + 2 * kEntries;
    TBytes file = {'I', 'I', 42, 0, 8, 0, 0, 0, static_cast<uint8_t>(kEntries), 0};
    const uint32_t run = 8 + 2 + 12 * kEntries + 4;
    for (uint32_t i = 0; i < kEntries; ++i) {
        const uint32_t at = run + 2 * i;
        file.insert(file.end(), {0x69, 0x87, 4, 0, 1, 0, 0, 0, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8),
                                 static_cast<uint8_t>(at >> 16), 0});
    }
    file.insert(file.end(), {0, 0, 0, 0});
    for (uint32_t i = 0; i < kRun / 2; ++i)
        file.insert(file.end(), {0x00, 0x10}); // 4096 entries as a count, and as entries of no TIFF type
    ASSERT_LT(int64_t(file.size()) * qm::kCopiedDataExpansion, qm::kSmallPictureBytes);
    TCVTIFFHandler handler;
    EXPECT_FALSE(ReadBytes(handler, file));
    EXPECT_EQ(handler.GetPagesCount(), 0);
}

} // namespace
} // namespace qm::test
