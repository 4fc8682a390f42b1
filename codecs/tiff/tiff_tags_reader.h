// A read-only view of one TIFF directory of a file or stream, through the tag getters every loaded directory
// shares.
#pragma once

#include "codecs/params/tiff_tags_handler.h"

#include <cstdint>
#include <memory>
#include <string>

class TStream;

class TCVTIFTagsReader : public TCVTIFFTagGetters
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

private:
    std::unique_ptr<TStream> FOwnedStream;
    int32_t FPagesCount = 0;
};
