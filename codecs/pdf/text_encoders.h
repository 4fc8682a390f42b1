// The text encoders the PostScript and PDF writers share: ASCII base-85 (with its decoder), the run-length coding
// of the RunLengthDecode filter, and the line writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TStream;

// Encodes Count bytes as one complete base-85 text: groups of four bytes (an all-zero group as "z"), a line
// break (CR LF) once a line holds 75 characters or more, and "~>" CR LF at the end. Both pointers are left
// behind what was read and written; CharCounter grows by the base-85 characters written (not the line breaks
// or the end marker). Returns the bytes written in all. Destination must hold qm::ASCII85EncodedBound(Count).
int64_t CVASCII85EncodeBlock(const uint8_t*& Source, int64_t Count, uint8_t*& Destination, int64_t& CharCounter);

// Decodes base-85 text from at most Count characters of Source into Destination (DestinationSize bytes), skipping
// white space and every other character outside "!".."u" and "z"; "~" followed by ">" ends the text. Malformed
// text (a "~" without ">", a group above 32 bits, a "z" inside a group, a last group of a single digit) or a full
// destination ends decoding there. Both pointers are left behind what was used; returns the bytes written.
int64_t CVASCII85DecodeBlock(const uint8_t*& Source, int64_t Count, uint8_t*& Destination, int64_t DestinationSize);

// Run-length codes Length bytes for the RunLengthDecode filter, ending with the end-of-data byte 128. Returns
// the bytes written, at most 2 × Length + 1.
int64_t CVPSRunLengthEncode(const uint8_t* Source, int64_t Length, uint8_t* Destination);

// Text and a carriage return and line feed; a stream that takes fewer bytes raises EWriteError.
void CVWriteStrLn(TStream* Stream, std::string_view Text);

namespace qm {

// The room CVASCII85EncodeBlock needs for Count bytes.
int64_t ASCII85EncodedBound(int64_t Count);

// Bytes appended at the end, for coders that write in place: room is handed out uncleared, and a capacity asked
// for in advance costs only the pages that are written, so a generous bound is cheap.
class TByteBuffer
{
public:
    explicit TByteBuffer(size_t Capacity = 0);
    // Space for Count more bytes after the end; Commit then says how many were written.
    uint8_t* Room(size_t Count);
    void Commit(size_t Count) { FSize += Count; }
    void Clear() { FSize = 0; }
    const uint8_t* Data() const { return FData.get(); }
    size_t Size() const { return FSize; }
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(Data(), Data() + FSize); }

private:
    std::unique_ptr<uint8_t[]> FData;
    size_t FSize = 0;
    size_t FCapacity = 0;
};

// Appends the base-85 text of Count bytes to Out (see CVASCII85EncodeBlock).
void AppendASCII85(TByteBuffer& Out, const uint8_t* Data, int64_t Count, int64_t& CharCounter);
// Appends the run-length coding of Length bytes to Out.
void AppendRunLength(TByteBuffer& Out, const uint8_t* Data, int64_t Length);

// Writes Count bytes of any size; a stream that takes fewer raises EWriteError.
void WriteAllBytes(TStream* Stream, const void* Data, int64_t Count);

} // namespace qm
