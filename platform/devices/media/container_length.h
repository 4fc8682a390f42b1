// Whether a media file's container states how long it is, read from the container's own header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qm::media {

// What the start of a file says of its length.
enum class TStatedLength : uint8_t
{
    Container, // not a Matroska or WebM file: its demuxer's duration is the container's own
    Stated,    // a Matroska or WebM segment whose information states its duration
    NotStated, // a Matroska or WebM segment without a duration (a recorder's streamed file)
};

// Reads the EBML header and the segment's elements up to its first cluster from the first Size bytes of a file.
// Only what the bytes hold is read: a size that runs past them ends the walk, and what was not found by then is
// not stated.
TStatedLength StatedLengthOf(const uint8_t* Data, size_t Size);
// The same for the start of the file FileName; Container when it cannot be read.
TStatedLength StatedLengthOfFile(const std::string& FileName);

} // namespace qm::media
