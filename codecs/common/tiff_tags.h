// TIFF image file directories: the entry record, one parsed directory, the functions that read tag values out of
// it, and the walk along the chain of directories. Every value is read only when the bytes it names lie inside
// the stream; a value that cannot be there counts as missing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TStream;

// Field types of a directory entry; ttUnknown stands for 0 and any type a file gives beyond ttDouble.
enum TCVTagType : uint16_t
{
    ttUnknown,
    ttByte,
    ttAscii,
    ttShort,
    ttLong,
    ttRational,
    ttSByte,
    ttUndefined,
    ttSShort,
    ttSLong,
    ttSRational,
    ttFloat,
    ttDouble,
    // The reader's earlier spellings, kept while code written against them is merged.
    cvtByte = ttByte,
    cvtAscii = ttAscii,
    cvtShort = ttShort,
    cvtLong = ttLong,
    cvtRational = ttRational,
    cvtSByte = ttSByte,
    cvtUndefined = ttUndefined,
    cvtSShort = ttSShort,
    cvtSLong = ttSLong,
    cvtSRational = ttSRational,
    cvtFloat = ttFloat,
    cvtDouble = ttDouble
};

// One directory entry. After the walk, tag, type and count are host numbers and the value field is the file's
// four bytes swapped as one 32-bit number: for a big-endian file a SHORT sits in the high 16 bits.
struct TTIFFTAG
{
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    uint32_t Value = 0;
};

// One parsed directory.
struct TTIFFEnv
{
    bool LittleEndian = true;
    TStream* Stream = nullptr; // not owned
    std::vector<TTIFFTAG> Tags;
    uint16_t TagsCount = 0;
    int64_t StreamBase = 0; // stream position that file offsets are relative to
};

// The directory types: a LONG (IFD) or, in BigTIFF, a LONG8 (IFD8) that names a directory's position.
inline constexpr uint16_t kTIFFTypeIFD = 13, kTIFFTypeIFD8 = 18;

// Byte size of each field type 1..12; 0 for any other type.
int32_t TIFFTagTypeSize(uint16_t Type);

// Entries whose values are positions in the file, as the rewrites of a file's pages see them. The Exif, GPS,
// Interoperability and Kodak directories (one each) and the lists of directories (SubIFDs and DNG's extra camera
// profiles) are followed and move with their page, as LONG or IFD values. An entry of the directory type (IFD or
// IFD8) of another tag, the global parameters directory, free space, old-style JPEG tables, Kodak's KDC directory
// and private data stored as a pointer (a LONG DNGPrivateData) point at bytes no rewrite follows: copied as they
// stand they would point at the wrong bytes, so a rewrite of their page is refused.
bool TIFFIsFollowedSubDirectory(uint16_t Tag);
bool TIFFIsDirectoryList(uint16_t Tag);
bool TIFFIsUnfollowedPointer(uint16_t Tag, uint16_t Type);

int32_t TIFFFindTAG(uint16_t Tag, const TTIFFEnv& Env);
uint32_t TIFFGetDataLength(const TTIFFEnv& Env, uint16_t Tag);
int64_t TIFFReadSingleValDef(const TTIFFEnv& Env, uint16_t Tag, int64_t Default);
double TIFFReadSingleRational(const TTIFFEnv& Env, uint16_t Tag);
double TIFFReadRationalIndex(const TTIFFEnv& Env, uint16_t Tag, uint32_t Index);
int64_t TIFFReadIndexValN(const TTIFFEnv& Env, uint16_t Tag, uint32_t Index);
// The entry's integers (LONG and SHORT; other types give 0s); empty when missing or when the values cannot lie in
// the stream.
std::vector<int64_t> TIFFReadArrayIntegers(const TTIFFEnv& Env, uint16_t Tag);
// The entry's count bytes; empty when missing or when they do not lie in the stream.
std::vector<uint8_t> TIFFReadRawData(const TTIFFEnv& Env, uint16_t Tag);
// Count bytes of text with trailing NULs dropped; Previous when the count is above 1,048,575; empty when missing.
std::string TIFFReadString(const TTIFFEnv& Env, uint16_t Tag, const std::string& Previous = {});
// The value field's bytes as text for counts of 4 or less, else as TIFFReadString.
std::string TIFFReadMiniString(const TTIFFEnv& Env, uint16_t Tag, const std::string& Previous = {});

// Walks the chain from the directory at Offset; loads directory Page (0-based) into Env and counts the
// directories into Count. A chain that returns to any directory already visited ends there. True when the page
// was loaded.
bool TIFFReadIFD(int32_t Page, int64_t Offset, TTIFFEnv& Env, int32_t& Count);
// Reads the 8-byte header at the stream's position: its byte order and the offset of the first directory.
// False, with both unchanged, for a short stream or a mark other than "II" or "MM".
bool TIFFReadHeader(TStream* Stream, bool& LittleEndian, uint32_t& FirstIFD);
// Reads the 8-byte header at the stream's position (offsets count from there) and walks to Page.
bool TIFFLoadTags(TStream* Stream, int32_t& Count, int32_t Page, TTIFFEnv& Env);
void TIFFFreeTags(TTIFFEnv& Env);

// Reads Count bytes at StreamBase + Offset when they lie wholly in the stream.
bool TIFFReadAt(const TTIFFEnv& Env, int64_t Offset, void* Buffer, int64_t Count);
uint16_t TIFFSwap16(uint16_t v, bool LittleEndian);
uint32_t TIFFSwap32(uint32_t v, bool LittleEndian);
