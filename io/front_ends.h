// The per-format part of TCorvaneIO's load and save front ends: the formats with named methods, the resolution
// steps every format's loads take, and the 12-byte stream header some formats put before their data in streams.
//
// A format's front end is one row of the table in io/front_ends.cpp (its named methods, and a reader step or
// hooks where it differs from the frame) plus its named methods in io/corvane_io_front_ends.cpp. The frame
// itself (io/front_end_frame.cpp) is the same for every format.
#pragma once

#include "io/format_registry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class TCorvaneIO;
class TStream;

namespace qm {

// The resolution steps a format's loads take after its reader.
struct TCVDPISteps
{
    bool Check;             // CheckDPI: a resolution below 2 becomes the default one
    bool Adjust;            // AdjustDPI, when the component's AutoAdjustDPI is set
    bool ViewerFromFile;    // SetViewerDPI in the file form
    bool ViewerFromStream;  // SetViewerDPI in the stream form
};

// The steps of the code's loads; a code without a row of its own takes all four.
TCVDPISteps DPIStepsOf(TIOFileTypeCode FileType);

// The stream header: a 4-letter tag, four zero bytes, and the number of data bytes that follow (int32,
// little-endian).
inline constexpr int32_t kStreamHeaderSize = 12;

struct TCVStreamHeader
{
    std::array<uint8_t, kStreamHeaderSize> Bytes{};

    // The tag read as a zero-terminated text of at most five bytes (the four letters and the first zero).
    bool TagIs(std::string_view Tag) const;
    int32_t DataLength() const;
};

// Reads the 12 bytes at the stream's position; false (the position moved by what was there) when the stream
// ends first.
bool ReadStreamHeader(TStream* Stream, TCVStreamHeader& Header);
void WriteStreamHeader(TStream* Stream, std::string_view Tag, int32_t DataLength);

// How a format's stream saves use the stream header when the component's StreamHeaders is set.
struct TCVSaveHeader
{
    const char* Tag;        // nil: the format has none
    bool PatchOnlyOnSuccess;  // a failed writer leaves the 12 placeholder bytes as they are
};

TCVSaveHeader SaveHeaderOf(TIOFileTypeCode FileType);

// What a format's own reader step works with. StreamHeaders is the component's setting for stream loads and
// false for file loads.
struct TCVLoadStep
{
    TCorvaneIO& IO;
    TStream* Stream;
    TProgressRec& Progress;
    bool StreamHeaders;
    bool FromFile;  // Stream is the file a file load opened
};

// A format's own front end: its named methods, through which the generic loads and saves dispatch, and what
// its loads do besides calling the codec's reader.
struct TCVFrontEnd
{
    TIOFileTypeCode FileType;
    void (*LoadFile)(TCorvaneIO& IO, const std::string& FileName);
    void (*LoadStream)(TCorvaneIO& IO, TStream* Stream);
    void (*SaveFile)(TCorvaneIO& IO, const std::string& FileName);
    void (*SaveStream)(TCorvaneIO& IO, TStream* Stream);
    // The reader step: the frame or page count for formats that count them (else 0), or nothing when the
    // stream is not the format's (a wrong stream header), which ends the load with Aborting set. Nil: the
    // format's codec reader is called with Preview false.
    std::optional<int32_t> (*Read)(TCVLoadStep& Step);
    // Before a file load opens its file.
    void (*BeforeFileLoad)(TCorvaneIO& IO);
    // After the resolution steps of a load, before the file type is set.
    void (*AfterLoad)(TCorvaneIO& IO);
};

// The row of a format that has named methods, else nil.
const TCVFrontEnd* FindFrontEnd(TIOFileTypeCode FileType);

} // namespace qm
