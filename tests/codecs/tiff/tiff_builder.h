// TIFF files built entry by entry for the reader's metadata tests, in either byte order: directory 0 is the
// page, the others are reached through pointer entries (Exif, GPS, SubIFDs, a maker note).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {

struct TTiffEntry
{
    uint16_t Tag = 0;
    uint16_t Type = 0;
    // Numbers of the entry's type; RATIONAL as numerator, denominator pairs; ASCII, BYTE and UNDEFINED a byte each.
    std::vector<uint32_t> Values;
    // When set, the values are the offsets of these directories; with CountIsSize the one directory's bytes are
    // the entry's data (a maker note): the count is its size and the value its offset.
    std::vector<int32_t> Targets;
    bool CountIsSize = false;
    // When not empty: bytes placed after the last directory, the entry (one LONG) holding their offset, as
    // StripOffsets does.
    std::vector<uint8_t> Block;
};

using TTiffDirectory = std::vector<TTiffEntry>;

inline TTiffEntry Entry(uint16_t Tag, uint16_t Type, std::vector<uint32_t> Values)
{
    TTiffEntry e;
    e.Tag = Tag;
    e.Type = Type;
    e.Values = std::move(Values);
    return e;
}

inline TTiffEntry Ascii(uint16_t Tag, const std::string& Text)
{
    TTiffEntry e = Entry(Tag, 2, {});
    for (const char c : Text)
        e.Values.push_back(static_cast<uint8_t>(c));
    e.Values.push_back(0);
    return e;
}

inline TTiffEntry Pointer(uint16_t Tag, std::vector<int32_t> Directories, uint16_t Type = 4)
{
    TTiffEntry e = Entry(Tag, Type, {});
    e.Targets = std::move(Directories);
    return e;
}

inline TTiffEntry Strip(const std::vector<uint8_t>& Bytes)
{
    TTiffEntry e = Entry(273, 4, {});
    e.Block = Bytes;
    return e;
}

class TTiffBuilder
{
public:
    // Base: what every offset adds, for a file that counts its offsets from bytes before its header.
    explicit TTiffBuilder(bool LittleEndian, uint32_t Base = 0) : FLittle(LittleEndian), FBase(Base) {}

    // The file: header, then each directory followed by its values, then the blocks. Directory 0 is the page.
    std::vector<uint8_t> Build(std::vector<TTiffDirectory> Directories)
    {
        std::vector<uint32_t> at(Directories.size());
        uint32_t position = 8;
        for (size_t d = 0; d < Directories.size(); ++d) {
            at[d] = position + FBase;
            position += DirectorySize(Resolved(Directories[d], at));
        }
        for (TTiffDirectory& d : Directories)
            for (TTiffEntry& e : d)
                if (!e.Block.empty()) {
                    e.Values = {position + FBase};
                    position += static_cast<uint32_t>(e.Block.size());
                }
        FOut.clear();
        FOut.push_back(FLittle ? 'I' : 'M');
        FOut.push_back(FLittle ? 'I' : 'M');
        Put(42, 2);
        Put(8 + FBase, 4);
        for (size_t d = 0; d < Directories.size(); ++d)
            Emit(Resolved(Directories[d], at), at, Directories);
        for (const TTiffDirectory& d : Directories)
            for (const TTiffEntry& e : d)
                FOut.insert(FOut.end(), e.Block.begin(), e.Block.end());
        return FOut;
    }

private:
    // Pointer entries with their offsets as values.
    static TTiffDirectory Resolved(TTiffDirectory D, const std::vector<uint32_t>& At)
    {
        for (TTiffEntry& e : D)
            if (!e.CountIsSize)
                for (const int32_t t : e.Targets)
                    e.Values.push_back(At[static_cast<size_t>(t)]);
        return D;
    }

    static uint32_t Width(uint16_t Type)
    {
        switch (Type) {
        case 3:
        case 8:
            return 2;
        case 4:
        case 5:
        case 9:
        case 10:
        case 11:
        case 13:
            return 4;
        default:
            return 1;
        }
    }
    static uint32_t Count(const TTiffEntry& E)
    {
        return (E.Type == 5 || E.Type == 10) ? static_cast<uint32_t>(E.Values.size() / 2)
                                             : static_cast<uint32_t>(E.Values.size());
    }
    static uint32_t DataSize(const TTiffEntry& E)
    {
        const uint32_t bytes = static_cast<uint32_t>(E.Values.size()) * Width(E.Type);
        return bytes <= 4 ? 0 : (bytes + 1) & ~1U;
    }
    static uint32_t DirectorySize(const TTiffDirectory& D)
    {
        uint32_t size = 2 + 12 * static_cast<uint32_t>(D.size()) + 4;
        for (const TTiffEntry& e : D)
            size += DataSize(e);
        return size;
    }

    void Put(uint32_t V, uint32_t Bytes)
    {
        for (uint32_t i = 0; i < Bytes; ++i) {
            const uint32_t shift = FLittle ? 8 * i : 8 * (Bytes - 1 - i);
            FOut.push_back(static_cast<uint8_t>(V >> shift));
        }
    }

    void Emit(const TTiffDirectory& D, const std::vector<uint32_t>& At, const std::vector<TTiffDirectory>& All)
    {
        const uint32_t start = static_cast<uint32_t>(FOut.size());
        uint32_t data = start + 2 + 12 * static_cast<uint32_t>(D.size()) + 4;
        Put(static_cast<uint32_t>(D.size()), 2);
        for (const TTiffEntry& e : D) {
            Put(e.Tag, 2);
            Put(e.Type, 2);
            if (e.CountIsSize) {
                const auto target = static_cast<size_t>(e.Targets.at(0));
                Put(DirectorySize(All[target]), 4);
                Put(At[target], 4);
                continue;
            }
            Put(Count(e), 4);
            if (DataSize(e) == 0) {
                const size_t before = FOut.size();
                for (const uint32_t v : e.Values)
                    Put(v, Width(e.Type));
                FOut.resize(before + 4, 0);
            } else {
                Put(data + FBase, 4);
                data += DataSize(e);
            }
        }
        Put(0, 4);
        for (const TTiffEntry& e : D) {
            if (e.CountIsSize || DataSize(e) == 0)
                continue;
            const size_t before = FOut.size();
            for (const uint32_t v : e.Values)
                Put(v, Width(e.Type));
            FOut.resize(before + DataSize(e), 0);
        }
    }

    bool FLittle;
    uint32_t FBase;
    std::vector<uint8_t> FOut;
};

} // namespace qm::test
