// TIFF files for the tag editor's tests: one put together entry by entry in either byte order, and tiffdump's
// listing of a file taken apart by directory.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

using TBytes = std::vector<uint8_t>;

// A TIFF file grown at its end: data blocks and directories land where they are appended.
class TTiffAppender
{
public:
    struct TEntrySpec
    {
        uint16_t Tag;
        uint16_t Type;
        uint32_t Count;
        std::array<uint8_t, 4> Field;
    };

    explicit TTiffAppender(bool BigEndian) : FBig(BigEndian)
    {
        Bytes = {FBig ? uint8_t{'M'} : uint8_t{'I'}, FBig ? uint8_t{'M'} : uint8_t{'I'}};
        Put16(42);
        Put32(8);
    }

    // The value field of one SHORT, of one LONG or offset, and of up to four bytes, in the file's order.
    std::array<uint8_t, 4> Short(uint16_t V) const
    {
        return FBig ? std::array<uint8_t, 4>{uint8_t(V >> 8), uint8_t(V), 0, 0}
                    : std::array<uint8_t, 4>{uint8_t(V), uint8_t(V >> 8), 0, 0};
    }
    std::array<uint8_t, 4> Long(uint32_t V) const
    {
        return FBig ? std::array<uint8_t, 4>{uint8_t(V >> 24), uint8_t(V >> 16), uint8_t(V >> 8), uint8_t(V)}
                    : std::array<uint8_t, 4>{uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)};
    }
    // SHORT or LONG values as the file stores them.
    TBytes Words(const std::vector<uint32_t>& Values, int Size) const
    {
        TBytes out;
        for (uint32_t v : Values) {
            const auto field = Size == 2 ? Short(static_cast<uint16_t>(v)) : Long(v);
            out.insert(out.end(), field.begin(), field.begin() + Size);
        }
        return out;
    }

    uint32_t Data(const TBytes& Block)
    {
        if (Bytes.size() % 2 != 0)
            Bytes.push_back(0);
        const auto at = static_cast<uint32_t>(Bytes.size());
        Bytes.insert(Bytes.end(), Block.begin(), Block.end());
        return at;
    }
    // Appends a directory with a next pointer of 0 and returns its offset.
    uint32_t Directory(const std::vector<TEntrySpec>& Entries)
    {
        if (Bytes.size() % 2 != 0)
            Bytes.push_back(0);
        const auto at = static_cast<uint32_t>(Bytes.size());
        Put16(static_cast<uint16_t>(Entries.size()));
        for (const TEntrySpec& e : Entries) {
            Put16(e.Tag);
            Put16(e.Type);
            Put32(e.Count);
            Bytes.insert(Bytes.end(), e.Field.begin(), e.Field.end());
        }
        Put32(0);
        return at;
    }
    void SetFirst(uint32_t Offset) { Patch(4, Offset); }
    void SetNext(uint32_t DirectoryOffset, uint32_t Next)
    {
        const uint32_t count = FBig ? (Bytes[DirectoryOffset] << 8 | Bytes[DirectoryOffset + 1])
                                    : (Bytes[DirectoryOffset] | Bytes[DirectoryOffset + 1] << 8);
        Patch(DirectoryOffset + 2 + count * 12, Next);
    }

    TBytes Bytes;

private:
    void Put16(uint16_t V)
    {
        const auto f = Short(V);
        Bytes.insert(Bytes.end(), f.begin(), f.begin() + 2);
    }
    void Put32(uint32_t V)
    {
        const auto f = Long(V);
        Bytes.insert(Bytes.end(), f.begin(), f.end());
    }
    void Patch(size_t At, uint32_t V)
    {
        const auto f = Long(V);
        std::copy(f.begin(), f.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(At));
    }

    bool FBig;
};

// One entry line of tiffdump: its tag number and the whole line.
struct TDumpEntry
{
    uint32_t Tag = 0;
    std::string Line;
};

struct TDump
{
    std::string Magic; // the byte-order line
    std::vector<std::vector<TDumpEntry>> Directories;
};

// tiffdump's listing: "Directory N: ..." starts a directory, each following "<name> (<tag>) ..." or
// "<tag> (0x..) ..." line is an entry.
inline TDump ParseTiffdump(const std::string& Text)
{
    TDump dump;
    std::istringstream lines(Text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Magic:", 0) == 0)
            dump.Magic = line;
        else if (line.rfind("Directory ", 0) == 0)
            dump.Directories.emplace_back();
        else if (!dump.Directories.empty() && !line.empty()) {
            TDumpEntry e;
            e.Line = line;
            const size_t space = line.find(' ');
            const std::string first = line.substr(0, space);
            if (!first.empty() && first.find_first_not_of("0123456789") == std::string::npos)
                e.Tag = static_cast<uint32_t>(std::stoul(first));
            else {
                const size_t open = line.find(" (");
                e.Tag = static_cast<uint32_t>(std::stoul(line.substr(open + 2)));
            }
            dump.Directories.back().push_back(e);
        }
    }
    return dump;
}

} // namespace qm::test
