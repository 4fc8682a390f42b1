// Filter files: the 43 bytes written, reading them back, refused and short files; and the text form of filters.
#include "processing/filters/filter_file.h"

#include "platform/base/exceptions.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    // Stream buffer iterators pass each byte through unchanged. Formatted iterators skip
    // whitespace and would lose bytes such as the 9 of the divisor, which is a tab character.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // The stream closes when the function returns, so the bytes are in the file before the next
    // call opens it by name.
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Flattens a filter to ten numbers, the nine weights row by row and then the divisor, so that one
// comparison covers each field and a failure prints them.
std::vector<int32_t> Fields(const TGraphFilter& f)
{
    std::vector<int32_t> v;
    for (const auto& row : f.Values)
        v.insert(v.end(), std::begin(row), std::end(row));
    v.push_back(f.Divisor);
    return v;
}

constexpr TGraphFilter kBlur{{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 9};
// Holds 7 in each field, a value that none of the test files stores, so a field still at 7 after a
// load was not written.
constexpr TGraphFilter kMarker{{{7, 7, 7}, {7, 7, 7}, {7, 7, 7}}, 7};

TEST(FilterFile, SavingBlurWritesFortyThreeBytesThatReadBack)
{
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "blur.flt";
    WriteAll(name, std::vector<uint8_t>(100, 0xEE)); // an existing longer file is truncated
    SaveFilterToFile(name, kBlur);
    // Three header bytes, nine weights and a divisor of four bytes each, lowest byte first: 3 + 9
    // * 4 + 4 = 43.
    std::vector<uint8_t> expected{1, 3, 3};
    for (int32_t i = 0; i < 9; ++i)
        expected.insert(expected.end(), {1, 0, 0, 0});
    expected.insert(expected.end(), {9, 0, 0, 0});
    EXPECT_EQ(ReadAll(name), expected);

    TGraphFilter loaded = kMarker;
    EXPECT_TRUE(LoadFilterFromFile(name, loaded));
    EXPECT_EQ(Fields(loaded), Fields(kBlur));

    // The lowest int32_t is written as a difference because 2147483648 does not fit an int, so
    // negating it would not give an int constant.
    const TGraphFilter negative{{{-1, 0, 1}, {-2, 0, 2}, {-1, 0, 1}}, -2147483647 - 1};
    SaveFilterToFile(name, negative);
    EXPECT_TRUE(LoadFilterFromFile(name, loaded));
    EXPECT_EQ(Fields(loaded), Fields(negative)) << "signed little-endian fields round-trip";
}

TEST(FilterFile, WrongHeadersAndShortFilesLeaveTheRestOfTheDestination)
{
    qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "f.flt";
    struct Case
    {
        std::vector<uint8_t> Bytes;
        bool Accepted;
        std::vector<int32_t> Expected;
        const char* Why;
    };
    std::vector<uint8_t> tooLong{1, 3, 3};
    // After the header come 36 bytes of weights, so index 36 is the low byte of the divisor and
    // gives 5. The record ends at index 39, which leaves ten surplus bytes.
    for (int32_t i = 0; i < 50; ++i)
        tooLong.push_back(static_cast<uint8_t>(i == 36 ? 5 : 0));
    // In the fourth case 2, 0, 0, 0 is the first weight. The bytes 3, 1 replace only the low half
    // of the second, turning 07 00 00 00 into 03 01 00 00, which is 0x103.
    const Case cases[] = {
        {{1, 3, 4, 1, 0, 0, 0}, false, Fields(kMarker), "01 03 04 is not a filter file"},
        {{1, 3}, false, Fields(kMarker), "shorter than the header"},
        {{}, false, Fields(kMarker), "empty"},
        {{1, 3, 3, 2, 0, 0, 0, 3, 1}, true, {2, 0x103, 7, 7, 7, 7, 7, 7, 7, 7}, "only the bytes present replace"},
        {tooLong, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 5}, "bytes after the record are ignored"},
    };
    for (const Case& c : cases) {
        WriteAll(name, c.Bytes);
        // Starts from the marker again in each case, or fields loaded by an earlier case would
        // pass for kept ones.
        TGraphFilter f = kMarker;
        EXPECT_EQ(LoadFilterFromFile(name, f), c.Accepted) << c.Why;
        EXPECT_EQ(Fields(f), c.Expected) << c.Why;
    }
}

TEST(FilterFile, FilesThatCannotBeOpenedRaise)
{
    qm::test::TScratchFolder folder;
    TGraphFilter f = kMarker;
    EXPECT_THROW(LoadFilterFromFile(folder.Prefix() + "missing.flt", f), EFOpenError);
    EXPECT_THROW(SaveFilterToFile(folder.Prefix() + "no/such/folder.flt", kBlur), EFCreateError);
}

TEST(GraphFilterText, WeightAndDivisorNineTimesWithoutSeparator)
{
    // Each weight is followed by a slash and the divisor, and nothing parts one pair from the
    // next: "1/9" nine times.
    EXPECT_EQ(CVGraphFilterToString(kBlur), "1/91/91/91/91/91/91/91/91/9");
    // The divisor is only printed, not divided by, so 0 is allowed here. The fifth pair, 1/0, is
    // the centre weight.
    EXPECT_EQ(CVGraphFilterToString(*CVGetFilter(0)), "0/00/00/00/01/00/00/00/00/0");
    EXPECT_EQ(CVGraphFilterToString({{{-1, 0, 1}, {-1, 1, 1}, {-1, 0, 1}}, -3}),
              "-1/-30/-31/-3-1/-31/-31/-3-1/-30/-31/-3");
}

} // namespace
