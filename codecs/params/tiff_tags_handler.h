// The in-memory EXIF maker-note directory, and the getters it shares with every reader of one loaded TIFF
// directory.
#pragma once

#include "codecs/common/tiff_tags.h"
#include "platform/base/streams.h"
#include "platform/base/types.h"

#include <cstdint>
#include <string>
#include <vector>

// The values of one loaded directory, each read through the tag-access functions: a tag that is missing, or
// whose values cannot lie in the stream, reads as empty or 0.
class TCVTIFFTagGetters : public TObject
{
public:
    std::string GetMiniString(uint16_t Tag) const;
    std::string GetString(uint16_t Tag) const;
    // The tag's bytes.
    std::vector<uint8_t> GetRawData(uint16_t Tag) const;
    // Fills Array with the tag's integers and returns their count; 0 (Array untouched) when the tag is missing.
    int32_t GetIntegerArray(uint16_t Tag, std::vector<int32_t>& Array) const;
    int32_t GetIntegerIndexed(uint16_t Tag, int32_t Index) const;
    double GetRationalIndexed(uint16_t Tag, int32_t Index) const;
    double GetRational(uint16_t Tag) const;
    // The first value; 0 when missing.
    int32_t GetInteger(uint16_t Tag) const;
    // The tag's count of values; 0 when missing.
    int32_t TagLength(uint16_t Tag) const;
    bool TagExists(uint16_t Tag) const;

    const TTIFFEnv& GetEnv() const { return FEnv; }

protected:
    TTIFFEnv FEnv;
};

// One little-endian directory in a memory stream: a 16-bit entry count, 12-byte entries, then the value data,
// offsets counted from the stream's start. The I/O parameters keep the maker note of a picture in one.
class TCVTagsHandler : public TCVTIFFTagGetters
{
public:
    TCVTagsHandler();
    TCVTagsHandler(const TCVTagsHandler&) = delete;
    TCVTagsHandler& operator=(const TCVTagsHandler&) = delete;

    // The directory bytes. Reading them moves only the stream's position, so a constant handler hands out its
    // stream too.
    TMemoryStream* GetData() const { return &FData; }
    // Re-reads the entry table from the stream. An empty stream leaves the entries as they were; a table longer
    // than the stream keeps only the entries the stream holds whole.
    void Update();
    // Empties the stream and the entries alike, so nothing of an earlier directory can be read afterwards.
    void Clear();

private:
    mutable TMemoryStream FData;
};
