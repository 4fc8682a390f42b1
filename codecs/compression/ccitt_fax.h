// Fax coding of bilevel rows: modified Huffman, Group 3 one- and two-dimensional, and Group 4, one row per call.
//
// Rows hold one bit per pixel, the leftmost pixel in the most significant bit, ceil(width / 8) bytes. The decoders
// produce 1 for white and 0 for black; the encoders read 0 for white and 1 for black. Coded data is read and
// written from each byte's most significant bit with fill order 1 and from its least significant bit with fill
// order 2. Bit positions count from the first bit of the data; bits at or past its end read as 0.
//
// The decoders need the decoding trees that the library start-up builds (CVInitialize_tifccitt); without them
// a row comes out white and nothing is consumed. They never fail: unknown patterns are skipped, runs are clipped
// to the row, nothing outside the row or the data is touched, and data that ends early leaves the rest white.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "codecs/compression/ccitt_tables.h"

class TStream;

// Decodes one modified-Huffman row from the start of Data into Row; returns the bytes it took (rows of this
// coding start on byte boundaries).
int32_t CCITTHuffmanGetLine(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, int32_t FillOrder);

// Decodes one one-dimensional row starting at bit StartBit; returns the bit position after it. Decoding stops at
// the end of the data; an end of line before the first code is skipped, one after it ends the row and is left
// for the next row.
int64_t CCITTHuffmanGetLineAt(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, int64_t StartBit,
                              int32_t FillOrder);

// Decodes one two-dimensional row (or, after an end of line with a 1 tag bit, a one-dimensional one) against
// ReferenceRow, which the caller fills with white (all ones) before a strip's first row; the decoded row is
// copied into ReferenceRow. FillBits: a run of twelve or more zero bits ending in a 1 is an end of line. Returns
// the bit position after the row; an end of line that ends the row early is left for the next row.
int64_t CCITT3_2D_GetLine(uint8_t* Row, const uint8_t* Data, int32_t DataSize, int32_t Width, uint8_t* ReferenceRow,
                          int64_t StartBit, int32_t FillOrder, bool FillBits);

// What an encoder keeps between the rows of one strip: bits produced but not yet a whole byte (at the top of
// PendingByte) and, for the two-dimensional encoders, the reference row. The caller owns it, so an encoder that
// is never finished leaks nothing.
struct TCCITTEncoderState
{
    uint8_t PendingByte = 0;
    int32_t PendingBits = 0;
    std::vector<uint8_t> ReferenceRow;
};

// A growing bit string, most significant bit first, continuing from the pending bits of an encoder state.
class TFaxBitWriter
{
public:
    TFaxBitWriter() = default;
    explicit TFaxBitWriter(const TCCITTEncoderState& State);

    void Put(uint32_t Value, int32_t Length);
    void PutCode(const qm::ccitt::TCode& Code) { Put(Code.Value, Code.Length); }
    // A run of one colour: make-up codes while it is 64 or more, then its terminating code.
    void PutRun(bool Black, int32_t Run);
    // Adds zero bits up to a byte boundary.
    void PadToByte();
    // Writes the whole bytes (bit-reversed for fill order 2) and keeps the rest in State.
    void WriteWholeBytes(TStream* Stream, TCCITTEncoderState& State, std::atomic<bool>& Aborting, int32_t FillOrder);
    const std::vector<uint8_t>& Bytes() const { return FBytes; }

private:
    std::vector<uint8_t> FBytes;
    uint8_t FCurrent = 0;
    int32_t FCurrentBits = 0;
};

// Codes the runs of one row (1 = black), alternating white and black from a white run, into Writer.
void CCITTHuffmanPutRuns(const uint8_t* Row, int32_t Width, TFaxBitWriter& Writer);

// One modified-Huffman row, padded with zero bits to a whole byte and written.
void CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, TStream* Stream, std::atomic<bool>& Aborting,
                         int32_t FillOrder);

// The streaming encoders: one call per row, then one with Row nil to finish the strip. Whole bytes are written as
// they are made; every write goes through SafeStreamWrite, so a short write sets Aborting.
// Group 3 one-dimensional rows, no end-of-line codes; finishing pads the last bits to a byte.
void CCITTHuffmanPutLineG3(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                           std::atomic<bool>& Aborting, int32_t FillOrder);
// Group 3 two-dimensional: each row after an end of line and a tag bit (the first one-dimensional, the others
// two-dimensional); finishing adds one end of line and pads.
void CCITTHuffmanPutLineG32D(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                             std::atomic<bool>& Aborting, int32_t FillOrder);
// Group 4: every row two-dimensional against the previous one (an all-white row before the first); finishing
// adds the end of block (two ends of line) and pads.
void CCITTHuffmanPutLineG4(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                           std::atomic<bool>& Aborting, int32_t FillOrder);
