// The fax encoders: runs of one row, two-dimensional coding against a reference row, and the streaming
// encoders that keep their pending bits and reference row in the caller's state.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "codecs/compression/ccitt_fax.h"
#include "codecs/compression/ccitt_rows.h"
#include "core/base/streams.h"

// Copies the pending bits but leaves State as it was, so the writer's bits reach the next call
// only through WriteWholeBytes. The clamp keeps the shift 7 - FCurrentBits in Put from going
// negative.
TFaxBitWriter::TFaxBitWriter(const TCCITTEncoderState& State)
    : FCurrent(State.PendingByte), FCurrentBits(std::clamp(State.PendingBits, 0, 7))
{
}

void TFaxBitWriter::Put(uint32_t Value, int32_t Length)
{
    // Bits are only ORed in, so the unused low bits of FCurrent must be zero. With 101 pending
    // (0xA0, 3 bits), Put(3, 3) adds 011 and leaves 0xAC with 6 bits.
    for (int32_t i = Length - 1; i >= 0; --i) {
        FCurrent = static_cast<uint8_t>(FCurrent | (((Value >> i) & 1U) << (7 - FCurrentBits)));
        if (++FCurrentBits == 8) {
            FBytes.push_back(FCurrent);
            FCurrent = 0;
            FCurrentBits = 0;
        }
    }
}

void TFaxBitWriter::PutRun(bool Black, int32_t Run)
{
    const qm::ccitt::TCodeTable& codes = qm::ccitt::CodesOf(Black);
    while (Run >= 64) {
        // A run of 200 goes out as make-up 192 and then terminating 8; one above kLongestRunCode
        // takes several make-up codes.
        const int32_t makeUp = std::min(Run - Run % 64, qm::ccitt::kLongestRunCode);
        PutCode(codes[static_cast<size_t>(qm::ccitt::MakeUpEntry(makeUp))]);
        Run -= makeUp;
    }
    // Needed even when 0 pixels remain, as after a run of 128: the decoders keep adding to the
    // same colour until a terminating code arrives.
    PutCode(codes[static_cast<size_t>(Run)]);
}

void TFaxBitWriter::PadToByte()
{
    // Put moves the completed byte into FBytes. On a byte boundary nothing is added; without the
    // test a whole zero byte would be.
    if (FCurrentBits > 0)
        Put(0, 8 - FCurrentBits);
}

void TFaxBitWriter::WriteWholeBytes(TStream* Stream, TCCITTEncoderState& State, std::atomic<bool>& Aborting,
                                    int32_t FillOrder)
{
    // Only whole bytes are reversed. The partial byte stays most significant bit first in State,
    // where the next writer's Put continues it.
    if (FillOrder == 2)
        for (uint8_t& b : FBytes)
            b = qm::ccitt::ReverseBits(b);
    size_t done = 0;
    while (done < FBytes.size() && !Aborting.load()) {
        // Pieces of at most 1 MiB keep the length within int32_t and let Aborting stop a long
        // write between them.
        const int32_t piece = static_cast<int32_t>(std::min<size_t>(FBytes.size() - done, 1 << 20));
        SafeStreamWrite(Stream, Aborting, FBytes.data() + done, piece);
        done += static_cast<size_t>(piece);
    }
    FBytes.clear();
    State.PendingByte = FCurrent;
    State.PendingBits = FCurrentBits;
}

namespace qm::ccitt_fax_encode {

using namespace qm::ccitt;

namespace {

// The mode codes of two-dimensional coding.
void PutMode(TFaxBitWriter& Writer, TMode Mode)
{
    Writer.PutCode(ModeCodes()[Mode]);
}

void PutEndOfLine(TFaxBitWriter& Writer)
{
    PutMode(Writer, mdEndOfLine);
}

// Codes Row against Reference (both 1 = black) with the pass, vertical and horizontal modes.
void PutTwoDimensional(const uint8_t* Row, const uint8_t* Reference, int32_t Width, TFaxBitWriter& Writer)
{
    const TRowView row{Row, Width, true};
    const TRowView reference{Reference, Width, true};
    int32_t a0 = -1;
    bool colour = false;
    while (a0 < Width) {
        const int32_t a1 = row.NextOther(a0, colour);
        int32_t b1 = 0;
        int32_t b2 = 0;
        reference.ChangesAfter(a0, colour, b1, b2);
        // The colour stays the same after a pass, as the run goes on beyond b2. When b2 equals a1
        // the change is coded by one of the other modes.
        if (b2 < a1) {
            PutMode(Writer, mdPass);
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            // Relies on the vertical modes being consecutive around mdVertical0: a1 = 10 with b1 =
            // 12 gives mdVertical0 - 2, and the decoder gets 10 back as b1 - 2.
            PutMode(Writer, static_cast<TMode>(mdVertical0 + (a1 - b1)));
            a0 = a1;
            colour = !colour;
        } else {
            // NextOther(Width, ...) would return Width + 1 and make the second run one pixel too
            // long, so a first run that reaches the row's end is followed by a run of 0.
            const int32_t a2 = a1 < Width ? row.NextOther(a1, !colour) : Width;
            PutMode(Writer, mdHorizontal);
            // At the row's start a0 is -1, the imaginary pixel, which must not count: a1 = 20
            // gives a run of 20, not 21. Two runs are coded, so colour is unchanged afterwards.
            Writer.PutRun(colour, a1 - std::max(a0, 0));
            Writer.PutRun(!colour, a2 - a1);
            a0 = a2;
        }
    }
}

// Keeps Row as the next reference row, in the state's buffer of whole 32-bit words.
void KeepReference(TCCITTEncoderState& State, const uint8_t* Row, int32_t Width)
{
    State.ReferenceRow.assign(static_cast<size_t>((Width + 31) / 32 * 4), 0);
    std::memcpy(State.ReferenceRow.data(), Row, static_cast<size_t>(RowBytes(Width)));
}

// Writes what a finishing call leaves: the pending bits padded to a byte; the state starts afresh.
void Finish(TFaxBitWriter& Writer, TStream* Stream, TCCITTEncoderState& State, std::atomic<bool>& Aborting,
            int32_t FillOrder)
{
    // Padding has to come before the write, or the last bits would only go into State and be lost
    // in the reset below. The reset also empties ReferenceRow, so the next row starts a new strip.
    Writer.PadToByte();
    Writer.WriteWholeBytes(Stream, State, Aborting, FillOrder);
    State = TCCITTEncoderState{};
}

} // namespace
} // namespace qm::ccitt_fax_encode

void CCITTHuffmanPutRuns(const uint8_t* Row, int32_t Width, TFaxBitWriter& Writer)
{
    const qm::ccitt::TRowView row{Row, Width, true};
    bool black = false;
    int32_t x = 0;
    while (x < Width) {
        // Searching from x - 1 tests pixel x itself, so a row that begins black first yields a
        // white run of 0. Eight pixels of 0x1F give white 3, black 5.
        const int32_t next = row.NextOther(x - 1, black);
        Writer.PutRun(black, next - x);
        x = next;
        black = !black;
    }
    if (Width <= 0)
        Writer.PutRun(false, 0);
}

void CCITTHuffmanPutLine(const uint8_t* Row, int32_t Width, TStream* Stream, std::atomic<bool>& Aborting,
                         int32_t FillOrder)
{
    // A fresh state for the row means no bits carry over from the previous one, so its code starts
    // on a byte boundary.
    TCCITTEncoderState state;
    TFaxBitWriter writer(state);
    CCITTHuffmanPutRuns(Row, Width, writer);
    qm::ccitt_fax_encode::Finish(writer, Stream, state, Aborting, FillOrder);
}

void CCITTHuffmanPutLineG3(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                           std::atomic<bool>& Aborting, int32_t FillOrder)
{
    TFaxBitWriter writer(State);
    if (Row == nullptr) {
        qm::ccitt_fax_encode::Finish(writer, Stream, State, Aborting, FillOrder);
        return;
    }
    CCITTHuffmanPutRuns(Row, Width, writer);
    // The row is not padded: its last bits wait in State and the next row's codes follow them
    // directly.
    writer.WriteWholeBytes(Stream, State, Aborting, FillOrder);
}

void CCITTHuffmanPutLineG32D(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                             std::atomic<bool>& Aborting, int32_t FillOrder)
{
    TFaxBitWriter writer(State);
    // Placed ahead of the nil test so that the same line supplies the finishing call's end of
    // line.
    qm::ccitt_fax_encode::PutEndOfLine(writer);
    if (Row == nullptr) {
        qm::ccitt_fax_encode::Finish(writer, Stream, State, Aborting, FillOrder);
        return;
    }
    // An empty reference marks the strip's first row; KeepReference fills it below for the rows
    // that follow.
    if (State.ReferenceRow.empty()) {
        writer.Put(1, 1);
        CCITTHuffmanPutRuns(Row, Width, writer);
    } else {
        writer.Put(0, 1);
        qm::ccitt_fax_encode::PutTwoDimensional(Row, State.ReferenceRow.data(), Width, writer);
    }
    // Must follow the coding, which still reads the previous row from this buffer.
    qm::ccitt_fax_encode::KeepReference(State, Row, Width);
    writer.WriteWholeBytes(Stream, State, Aborting, FillOrder);
}

void CCITTHuffmanPutLineG4(const uint8_t* Row, int32_t Width, TStream* Stream, TCCITTEncoderState& State,
                           std::atomic<bool>& Aborting, int32_t FillOrder)
{
    TFaxBitWriter writer(State);
    if (Row == nullptr) {
        qm::ccitt_fax_encode::PutEndOfLine(writer);
        qm::ccitt_fax_encode::PutEndOfLine(writer);
        qm::ccitt_fax_encode::Finish(writer, Stream, State, Aborting, FillOrder);
        return;
    }
    // Zero bits are white here, so an all-white first row has a1 and b1 both at Width and takes a
    // single mdVertical0 code.
    if (State.ReferenceRow.empty())
        State.ReferenceRow.assign(static_cast<size_t>((Width + 31) / 32 * 4), 0);
    qm::ccitt_fax_encode::PutTwoDimensional(Row, State.ReferenceRow.data(), Width, writer);
    qm::ccitt_fax_encode::KeepReference(State, Row, Width);
    writer.WriteWholeBytes(Stream, State, Aborting, FillOrder);
}
