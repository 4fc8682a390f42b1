// Writes camera RAW containers from their published layouts, for the tests, the fuzz seeds and the bench: byte
// blocks placed at chosen offsets in either byte order, TIFF directories, and CRW heaps with their sub-heaps.
// No camera's file is copied; what a test needs of a container it writes here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::test::camera_raw {

// A file built by placing values at offsets; it grows to fit what is placed, zero between.
class TRawFile
{
public:
    explicit TRawFile(bool BigEndian = false) : FBig(BigEndian) {}

    TRawFile& U8At(size_t At, uint8_t Value)
    {
        Fit(At + 1);
        Bytes[At] = Value;
        return *this;
    }
    TRawFile& U16At(size_t At, uint32_t Value)
    {
        return FBig ? U8At(At, static_cast<uint8_t>(Value >> 8)).U8At(At + 1, static_cast<uint8_t>(Value))
                    : U8At(At, static_cast<uint8_t>(Value)).U8At(At + 1, static_cast<uint8_t>(Value >> 8));
    }
    TRawFile& U32At(size_t At, uint32_t Value)
    {
        return FBig ? U16At(At, Value >> 16).U16At(At + 2, Value & 0xFFFF)
                    : U16At(At, Value & 0xFFFF).U16At(At + 2, Value >> 16);
    }
    // The bytes of Text as they stand (no zero added).
    TRawFile& TextAt(size_t At, std::string_view Text)
    {
        for (size_t i = 0; i < Text.size(); ++i)
            U8At(At + i, static_cast<uint8_t>(Text[i]));
        return *this;
    }
    TRawFile& BytesAt(size_t At, const std::vector<uint8_t>& Data)
    {
        Fit(At + Data.size());
        std::copy(Data.begin(), Data.end(), Bytes.begin() + static_cast<std::ptrdiff_t>(At));
        return *this;
    }
    // Makes the file at least Size bytes long.
    TRawFile& Fit(size_t Size)
    {
        if (Bytes.size() < Size)
            Bytes.resize(Size, 0);
        return *this;
    }

    // A TIFF header at At: the byte-order mark, 42 and the first directory's offset (relative to At).
    TRawFile& TiffHeaderAt(size_t At, uint32_t FirstDirectory)
    {
        return TextAt(At, FBig ? "MM" : "II").U16At(At + 2, 42).U32At(At + 4, FirstDirectory);
    }

    struct TEntry
    {
        uint16_t Tag;
        uint16_t Type;
        uint32_t Count;
        uint32_t Value; // the value itself, or the offset of the values
    };
    // A directory at At: the entry count, 12-byte entries, the next-directory link. A short (type 3) value of one
    // or two counts sits in the first two bytes of the value field, as TIFF stores it.
    TRawFile& DirectoryAt(size_t At, std::initializer_list<TEntry> Entries, uint32_t Next = 0)
    {
        return DirectoryAt(At, std::vector<TEntry>(Entries), Next);
    }
    TRawFile& DirectoryAt(size_t At, const std::vector<TEntry>& Entries, uint32_t Next = 0)
    {
        U16At(At, static_cast<uint32_t>(Entries.size()));
        size_t e = At + 2;
        for (const TEntry& entry : Entries) {
            U16At(e, entry.Tag).U16At(e + 2, entry.Type).U32At(e + 4, entry.Count);
            if (entry.Type == 3 && entry.Count < 3)
                U16At(e + 8, entry.Value).U16At(e + 10, 0);
            else
                U32At(e + 8, entry.Value);
            e += 12;
        }
        return U32At(e, Next);
    }

    bool BigEndian() const { return FBig; }

    std::vector<uint8_t> Bytes;

private:
    bool FBig;
};

// The bytes of a text with its terminating zero.
inline std::vector<uint8_t> TextBytes(std::string_view Text)
{
    std::vector<uint8_t> bytes(Text.begin(), Text.end());
    bytes.push_back(0);
    return bytes;
}

// 16-bit values in the given byte order.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> Values, bool BigEndian = false)
{
    TRawFile f(BigEndian);
    size_t at = 0;
    for (uint32_t v : Values) {
        f.U16At(at, v);
        at += 2;
    }
    return f.Bytes;
}

// A CRW heap: its entries' data one after the other from the heap's start, then the directory (entry count and
// 10-byte entries of type, length and offset), then the directory's offset in the last 4 bytes. A type of 0x4000
// and above keeps its 8 bytes in the entry itself.
class TCiffHeap
{
public:
    TCiffHeap& Add(uint16_t Type, std::vector<uint8_t> Data)
    {
        FEntries.push_back({Type, std::move(Data)});
        return *this;
    }
    TCiffHeap& AddHeap(uint16_t Type, const TCiffHeap& Sub, bool BigEndian = false)
    {
        return Add(Type, Sub.Build(BigEndian));
    }
    // An entry whose offset is given rather than its data: for heaps that point at themselves or elsewhere.
    TCiffHeap& AddAt(uint16_t Type, uint32_t Length, uint32_t Offset)
    {
        FEntries.push_back({Type, {}, true, Length, Offset});
        return *this;
    }

    std::vector<uint8_t> Build(bool BigEndian = false) const
    {
        TRawFile f(BigEndian);
        std::vector<std::pair<uint32_t, uint32_t>> placed; // length, offset
        size_t at = 0;
        for (const TEntry& e : FEntries) {
            if (e.Fixed) {
                placed.emplace_back(e.Length, e.Offset);
            } else if (e.Type >= 0x4000) {
                placed.emplace_back(0, 0);
            } else {
                f.BytesAt(at, e.Data);
                placed.emplace_back(static_cast<uint32_t>(e.Data.size()), static_cast<uint32_t>(at));
                at += e.Data.size();
            }
        }
        const size_t directory = at;
        f.U16At(directory, static_cast<uint32_t>(FEntries.size()));
        for (size_t i = 0; i < FEntries.size(); ++i) {
            const size_t entry = directory + 2 + 10 * i;
            f.U16At(entry, FEntries[i].Type);
            if (FEntries[i].Type >= 0x4000 && !FEntries[i].Fixed) {
                std::vector<uint8_t> held = FEntries[i].Data;
                held.resize(8, 0);
                f.BytesAt(entry + 2, held);
            } else {
                f.U32At(entry + 2, placed[i].first).U32At(entry + 6, placed[i].second);
            }
        }
        const size_t end = directory + 2 + 10 * FEntries.size();
        f.U32At(end, static_cast<uint32_t>(directory));
        return f.Bytes;
    }

private:
    struct TEntry
    {
        uint16_t Type;
        std::vector<uint8_t> Data;
        bool Fixed = false;
        uint32_t Length = 0;
        uint32_t Offset = 0;
    };
    std::vector<TEntry> FEntries;
};

inline constexpr uint32_t kCrwHeaderLength = 26;

// A CRW file: the 26-byte header (byte order, header length, "HEAPCCDR", version, reserved) and the root heap.
inline std::vector<uint8_t> MakeCRW(const TCiffHeap& Root, bool BigEndian = false)
{
    TRawFile f(BigEndian);
    f.TextAt(0, BigEndian ? "MM" : "II").U32At(2, kCrwHeaderLength).TextAt(6, "HEAPCCDR").U32At(14, 0x00010002);
    f.BytesAt(kCrwHeaderLength, Root.Build(BigEndian));
    return f.Bytes;
}

// The make and model record of a CRW heap: two zero-terminated texts.
inline std::vector<uint8_t> MakeModel(std::string_view Make, std::string_view Model)
{
    std::vector<uint8_t> bytes = TextBytes(Make);
    const std::vector<uint8_t> model = TextBytes(Model);
    bytes.insert(bytes.end(), model.begin(), model.end());
    return bytes;
}

// The sensor-size record of a CRW heap: RawWidth and RawHeight after a first 16-bit value.
inline std::vector<uint8_t> SensorSize(uint32_t Width, uint32_t Height, bool BigEndian = false)
{
    return Words({0, Width, Height, 0}, BigEndian);
}

// A TIFF-based Canon file: make, model and strip offset in the main directory, the sensor size in a sub-directory.
inline std::vector<uint8_t> MakeCanonTIFF(std::string_view Model)
{
    TRawFile f;
    f.TiffHeaderAt(0, 8)
        .DirectoryAt(8, {{271, 2, 6, 200}, {272, 2, 32, 216}, {273, 4, 1, 1000}, {330, 4, 1, 300}})
        .TextAt(200, "Canon")
        .TextAt(216, Model)
        .DirectoryAt(300, {{256, 3, 1, 64}, {257, 3, 1, 48}, {259, 3, 1, 6}, {273, 4, 1, 1000}})
        .Fit(1000 + 64 * 48 * 2);
    return f.Bytes;
}

// A TIFF-based camera file: make, model (and Model2 when given) in the main directory, the sensor's stored size,
// compression and data offset in a sub-directory, and DataBytes of sensor data at offset 1000.
struct TTiffCamera
{
    std::string_view Make;
    std::string_view Model;
    uint32_t RawWidth = 0;
    uint32_t RawHeight = 0;
    uint32_t Compression = 1;
    size_t DataBytes = 0;
    uint32_t KodakCompression = 0; // tag 262 of the sub-directory when not 0
    std::string_view Model2 = {};
};
inline constexpr uint32_t kTiffCameraData = 1000;

inline std::vector<uint8_t> MakeCameraTIFF(const TTiffCamera& C)
{
    std::vector<TRawFile::TEntry> main = {{271, 2, static_cast<uint32_t>(C.Make.size() + 1), 200},
                                          {272, 2, static_cast<uint32_t>(C.Model.size() + 1), 264},
                                          {273, 4, 1, kTiffCameraData},
                                          {330, 4, 1, 400}};
    if (!C.Model2.empty())
        main.push_back({33405, 2, static_cast<uint32_t>(C.Model2.size() + 1), 328});
    std::vector<TRawFile::TEntry> sub = {
        {256, 4, 1, C.RawWidth}, {257, 4, 1, C.RawHeight}, {259, 3, 1, C.Compression}, {273, 4, 1, kTiffCameraData}};
    if (C.KodakCompression != 0)
        sub.push_back({262, 3, 1, C.KodakCompression});
    TRawFile f;
    f.TiffHeaderAt(0, 8).DirectoryAt(8, main).TextAt(200, C.Make).TextAt(264, C.Model).TextAt(328, C.Model2);
    f.DirectoryAt(400, sub).Fit(kTiffCameraData + C.DataBytes);
    return f.Bytes;
}

// A Fuji RAF: its TIFF directories (make "FUJIFILM" and Model) and the data offset in the header, then Size bytes.
inline std::vector<uint8_t> MakeFujiRAF(std::string_view Model, uint32_t DataOffset, size_t Size)
{
    TRawFile f(true);
    f.TextAt(0, "FUJIFILMCCD-RAW ").U32At(84, 100).U32At(100, DataOffset);
    f.TiffHeaderAt(112, 8).DirectoryAt(120, {{271, 2, 9, 100}, {272, 2, static_cast<uint32_t>(Model.size() + 1), 120}});
    f.TextAt(212, "FUJIFILM").TextAt(232, Model).Fit(Size);
    return f.Bytes;
}

// A Minolta MRW: the picture block's length (so the data starts at 208), the stored size, and TIFF directories
// with make "MINOLTA CO.,LTD" and Model; Size bytes long.
inline std::vector<uint8_t> MakeMinoltaMRW(std::string_view Model, uint32_t RawWidth, uint32_t RawHeight, size_t Size)
{
    TRawFile f(true);
    f.TextAt(0, std::string_view("\0MRM", 4)).U32At(4, 200).U32At(12, 16).U16At(24, RawHeight).U16At(26, RawWidth);
    f.U32At(36, 4).TiffHeaderAt(48, 100).DirectoryAt(148, {{271, 2, 16, 200}, {272, 2, 32, 220}});
    f.TextAt(248, "MINOLTA CO.,LTD").TextAt(268, Model).Fit(Size);
    return f.Bytes;
}

// A Phase One file: the signature at 0, and the stored width and height where its header keeps them.
inline std::vector<uint8_t> MakePhaseOne(uint32_t RawWidth, uint32_t RawHeight, size_t Size)
{
    TRawFile f(true);
    f.TextAt(0, "MMMMRawT").U32At(8, 10).U32At(158, RawWidth).U32At(170, RawHeight).Fit(Size);
    return f.Bytes;
}

// A three-layer sensor's X3F file: the stored size, and a property block naming the make "SIGMA" and Model,
// reached through the directory whose offset is in the file's last 4 bytes; Size bytes long (at least 1024).
inline std::vector<uint8_t> MakeFoveon(std::string_view Model, uint32_t RawWidth, uint32_t RawHeight, size_t Size)
{
    TRawFile f;
    f.TextAt(0, "FOVb").U32At(248, RawWidth).U32At(252, RawHeight).U32At(308, 1);
    const std::string text = "CAMMANUF" + std::string(1, '\0') + "SIGMA" + std::string(1, '\0') + "CAMMODEL" +
                             std::string(1, '\0') + std::string(Model) + std::string(1, '\0');
    for (size_t i = 0; i < text.size(); ++i)
        f.U16At(332 + 2 * i, static_cast<uint8_t>(text[i]));
    f.TextAt(600, "SECdCAMF").U32At(608, 300).Fit(Size).U32At(Size - 4, 600);
    return f.Bytes;
}

// A big-endian Nikon file with the balance in a maker note that carries its own little-endian TIFF header; with
// CurveAt, the note also names a curve at that file position (its tag 150 counts from 2 past the note's header).
inline std::vector<uint8_t> MakeNikonTIFF(std::string_view Model, uint32_t Compression, size_t TestByte = 0,
                                          uint32_t CurveAt = 0)
{
    TRawFile f(true);
    f.TiffHeaderAt(0, 8)
        .DirectoryAt(8, {{271, 2, 18, 200}, {272, 2, 12, 232}, {330, 4, 1, 300}, {34665, 4, 1, 400}})
        .TextAt(200, "NIKON CORPORATION")
        .TextAt(232, Model)
        .DirectoryAt(300, {{256, 4, 1, 80}, {257, 4, 1, 60}, {259, 3, 1, Compression}, {273, 4, 1, 2000}})
        .DirectoryAt(400, {{37500, 7, 200, 500}})
        .TextAt(500, std::string_view("Nikon\0\x02\x10\0\0", 10))
        .Fit(2000 + 80 * 60 * 2);
    TRawFile note(false);
    std::vector<TRawFile::TEntry> noteEntries = {{151, 7, 40, 100}};
    if (CurveAt != 0)
        noteEntries.push_back({150, 7, 8, CurveAt - 512});
    note.TiffHeaderAt(0, 8).DirectoryAt(8, noteEntries);
    note.BytesAt(120, Words({512, 256, 300, 200}));
    f.BytesAt(510, note.Bytes);
    if (TestByte != 0)
        f.U8At(2000 + TestByte, 1);
    return f.Bytes;
}

// A CRW whose root heap names itself as a sub-heap, after Entries.
inline std::vector<uint8_t> MakeSelfContainingCRW(TCiffHeap Entries)
{
    TCiffHeap probe = Entries;
    const uint32_t rootLength = static_cast<uint32_t>(MakeCRW(probe.AddAt(0x300A, 0, 0)).size() - kCrwHeaderLength);
    return MakeCRW(Entries.AddAt(0x300A, rootLength, 0));
}

// TIFF directories whose next-directory links run 8 -> 40 -> 8, with the sensor size in a sub-directory.
inline std::vector<uint8_t> MakeLoopedTIFF()
{
    TRawFile f;
    f.TiffHeaderAt(0, 8).DirectoryAt(8, {{271, 2, 6, 100}}, 40).DirectoryAt(40, {{330, 4, 1, 200}}, 8);
    f.TextAt(100, "Canon").DirectoryAt(200, {{256, 3, 1, 16}, {257, 3, 1, 12}}).Fit(600);
    return f.Bytes;
}

// Size bytes that start a JPEG picture and hold no marker after the start: a probe of them reads on to the end of
// the file.
inline std::vector<uint8_t> JpegStartOnly(size_t Size)
{
    std::vector<uint8_t> bytes(std::max<size_t>(Size, 3), 0);
    bytes[0] = 0xFF;
    bytes[1] = 0xD8;
    bytes[2] = 0xFF;
    return bytes;
}

// A CRW whose root heap holds Last and Block, then Readers entries of Type that all point at Block, and last an
// entry of LastType that points at Last: entries sharing one block read it once each, ahead of the last one.
inline std::vector<uint8_t> MakeSharedBlockCRW(const std::vector<uint8_t>& Block, uint16_t Type, uint32_t Readers,
                                               uint16_t LastType, const std::vector<uint8_t>& Last)
{
    constexpr uint16_t kHeld = 0x0001; // a record no walk reads: it only places the data
    TCiffHeap root;
    root.Add(kHeld, Last).Add(kHeld, Block);
    for (uint32_t i = 0; i < Readers; ++i)
        root.AddAt(Type, static_cast<uint32_t>(Block.size()), static_cast<uint32_t>(Last.size()));
    root.AddAt(LastType, static_cast<uint32_t>(Last.size()), 0);
    return MakeCRW(root);
}

// A Canon TIFF whose main directory holds Lists sub-directory entries that share one list of Items offsets, all
// past the end of the file, and then an ordinary sub-directory entry that gives the sensor size (16 x 12).
inline std::vector<uint8_t> MakeSharedSubDirectoryListTIFF(uint32_t Lists, uint32_t Items)
{
    const size_t directory = 8;
    const size_t make = directory + 2 + 12 * (Lists + 2) + 4;
    const size_t sub = make + 8;
    const size_t list = sub + 2 + 12 * 2 + 4;
    std::vector<TRawFile::TEntry> entries{{271, 2, 6, static_cast<uint32_t>(make)}};
    entries.insert(entries.end(), Lists, {330, 4, 0xFFFFFFFF, static_cast<uint32_t>(list)});
    entries.push_back({330, 4, 1, static_cast<uint32_t>(sub)});
    TRawFile f;
    f.TiffHeaderAt(0, directory).DirectoryAt(directory, entries).TextAt(make, "Canon");
    f.DirectoryAt(sub, {{256, 3, 1, 16}, {257, 3, 1, 12}});
    for (uint32_t i = 0; i < Items; ++i)
        f.U32At(list + 4 * i, 0xFFFFFFFF);
    return f.Bytes;
}

} // namespace qm::test::camera_raw
