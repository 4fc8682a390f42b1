// A read-only view of one TIFF directory of a file or stream, through the tag-access functions.
#pragma once

#include "codecs/tiff_tags.h"
#include "platform/base/types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TStream;

class TCVTIFTagsReader : public TObject
{
public:
    // Opens the file for reading (raising the file stream's exception when it cannot) and loads directory
    // ImageIndex.
    TCVTIFTagsReader(const std::string& FileName, int32_t ImageIndex);
    // Loads directory ImageIndex of the TIFF file at the stream's position; the stream must outlive the reader.
    TCVTIFTagsReader(TStream* Stream, int32_t ImageIndex);
    // The sub-directory (Exif, GPS, ...) whose offset is the value of Tag in Reader, over the same stream and
    // byte order, its offsets counted from the stream's start. Empty when Reader has no such tag.
    TCVTIFTagsReader(const TCVTIFTagsReader& Reader, uint16_t Tag);
    ~TCVTIFTagsReader() override;
    TCVTIFTagsReader(const TCVTIFTagsReader&) = delete;
    TCVTIFTagsReader& operator=(const TCVTIFTagsReader&) = delete;

    // The directories in the file's chain (0 for a sub-directory reader).
    int32_t GetPagesCount() const { return FPagesCount; }
    // True when the wanted directory was found and loaded.
    bool IsLoaded() const { return !FEnv.Tags.empty(); }

    std::string GetMiniString(uint16_t Tag) const { return TIFFReadMiniString(FEnv, Tag); }
    std::string GetString(uint16_t Tag) const { return TIFFReadString(FEnv, Tag); }
    std::vector<uint8_t> GetRawData(uint16_t Tag) const { return TIFFReadRawData(FEnv, Tag); }
    // The number of integers read into Array; a missing tag leaves Array as it was and answers 0.
    int32_t GetIntegerArray(uint16_t Tag, std::vector<int64_t>& Array) const;
    int64_t GetIntegerIndexed(uint16_t Tag, uint32_t Index) const { return TIFFReadIndexValN(FEnv, Tag, Index); }
    double GetRationalIndexed(uint16_t Tag, uint32_t Index) const { return TIFFReadRationalIndex(FEnv, Tag, Index); }
    double GetRational(uint16_t Tag) const { return TIFFReadSingleRational(FEnv, Tag); }
    int64_t GetInteger(uint16_t Tag) const { return TIFFReadSingleValDef(FEnv, Tag, 0); }
    uint32_t TagLength(uint16_t Tag) const { return TIFFGetDataLength(FEnv, Tag); }
    bool TagExists(uint16_t Tag) const { return TIFFFindTAG(Tag, FEnv) >= 0; }

private:
    std::unique_ptr<TStream> FOwnedStream;
    TTIFFEnv FEnv;
    int32_t FPagesCount = 0;
};
