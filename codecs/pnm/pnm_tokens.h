// The text side of PNM files: a buffered byte source over a stream and the header tokeniser that TryPXM and
// the reader share.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TStream;

namespace qm::pnm {

// Bytes of a stream one at a time, read in blocks; Sync puts the stream where the last byte taken ends.
class TByteSource
{
public:
    explicit TByteSource(TStream* Stream);
    // The next byte, or -1 at the end of the stream.
    int32_t Get();
    // Up to Count bytes into Buffer (the rest zeroed); the bytes read.
    int64_t Read(uint8_t* Buffer, int64_t Count);
    int64_t Position() const { return FBase + FNext; }
    bool AtEnd();
    // The stream's position set to Position().
    void Sync();

private:
    bool Fill();

    TStream* FStream;
    int64_t FBase;
    int32_t FNext = 0;
    int32_t FCount = 0;
    std::array<uint8_t, 4096> FBuffer{};
};

// One header or sample token: a run of letters and digits, or a comment ("#" and the rest of its line, trimmed
// of blanks). The separator that ends a run is consumed with it.
struct TToken
{
    std::string Text;
    bool Comment = false;
};

// The next token; false at the end of the stream with no token begun.
bool NextToken(TByteSource& Source, TToken& Token);

// A token as a non-negative integer; Otherwise when it is not all digits or does not fit in 31 bits.
int32_t TokenNumber(const std::string& Text, int32_t Otherwise);

} // namespace qm::pnm
