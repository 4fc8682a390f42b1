// The TIFF LZW decoder (a table of strings copied from where they were last decoded) and encoder (an
// open-addressing hash of (byte, prefix) pairs, coding into a buffer of its own).
#include "codecs/compression/tiff_lzw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "codecs/compression/ccitt_rows.h"
#include "core/base/io_globals.h"
#include "core/base/streams.h"

namespace {

constexpr int32_t kClearCode = 256;
constexpr int32_t kEndCode = 257;
constexpr int32_t kFirstFree = 258;
constexpr int32_t kTableSize = 4097;
constexpr int32_t kLongestString = 4096;

// Strings are written forwards by copying: each new entry is the previous string followed by one byte, and both
// were just written one after the other, so the entry is found in the output where the previous string starts.
// The output keeps a window of what was decoded before the current row; an entry whose place has left it is
// written backwards along its prefix chain instead.
class TLZWDecoder
{
public:
    TLZWDecoder(const uint8_t* Data, int32_t Size, int32_t RowLength, int32_t FillOrder)
        : FData(Data), FSize(std::max(Size, 0)), FReversed(FillOrder == 2), FRowLength(std::max(RowLength, 0)),
          FCapacity(static_cast<size_t>(FRowLength) + kLongestString + 4 * kHistory),
          FOutput(std::make_unique_for_overwrite<uint8_t[]>(FCapacity))
    {
        for (int32_t i = 0; i < 256; ++i) {
            const auto byte = static_cast<uint8_t>(i);
            FEntries[static_cast<size_t>(i)] = {-1, 1, byte, byte, -1};
        }
    }

    uint8_t* NextRow();

private:
    // Bytes of output kept before the row being decoded when the buffer's contents move to its front.
    static constexpr size_t kHistory = size_t{1} << 17;

    struct TEntry
    {
        int32_t Prefix; // the string without its last byte; -1 for single bytes
        int32_t Length;
        uint8_t First;
        uint8_t Last;
        int64_t At; // where the string starts in the strip's output
    };

    int32_t ReadCode();
    void Clear()
    {
        FNextCode = kFirstFree;
        FWidth = 9;
    }
    void Emit(int32_t Code);
    void AddEntry(int32_t Prefix, uint8_t Last);
    void StartRow();

    const uint8_t* FData;
    int32_t FSize;
    bool FReversed;
    int32_t FNextByte = 0;
    uint64_t FBits = 0; // the low FBitCount bits are the next ones of the strip
    int32_t FBitCount = 0;
    int32_t FRowLength;
    size_t FCapacity;
    std::unique_ptr<uint8_t[]> FOutput;
    int64_t FBase = 0;     // the strip's output position of FOutput[0]
    size_t FRowStart = 0;  // the row being decoded
    size_t FEnd = 0;       // the end of what was decoded
    bool FStarted = false; // a row was handed out before
    int32_t FWidth = 9;
    int32_t FNextCode = kFirstFree;
    int32_t FPrevious = -1;
    int64_t FPreviousAt = 0;
    bool FEnded = false;
    bool FError = false;
    std::array<TEntry, kTableSize> FEntries{};
};

// The next code, or the end code when it would run past the strip.
int32_t TLZWDecoder::ReadCode()
{
    if (FBitCount < FWidth) {
        while (FBitCount <= 56 && FNextByte < FSize) {
            const uint8_t byte = FData[FNextByte++];
            FBits = (FBits << 8) | (FReversed ? qm::ccitt::ReverseBits(byte) : byte);
            FBitCount += 8;
        }
        if (FBitCount < FWidth)
            return kEndCode;
    }
    FBitCount -= FWidth;
    return static_cast<int32_t>((FBits >> FBitCount) & ((1U << FWidth) - 1));
}

void TLZWDecoder::Emit(int32_t Code)
{
    if (Code >= FNextCode || Code == kClearCode || Code == kEndCode) {
        FError = true;
        return;
    }
    // Always fits: the buffer holds the row plus the longest string, and emitting only starts below a full row.
    const TEntry& entry = FEntries[static_cast<size_t>(Code)];
    const auto length = static_cast<size_t>(entry.Length);
    uint8_t* out = FOutput.get() + FEnd;
    if (length == 1) {
        *out = entry.Last;
    } else if (entry.At >= FBase) {
        const uint8_t* from = FOutput.get() + (entry.At - FBase);
        if (from + length <= out) {
            std::memcpy(out, from, length);
        } else {
            // The entry made of the previous string and its own first byte, written just now: the copy runs
            // into the bytes it writes.
            for (size_t i = 0; i < length; ++i)
                out[i] = from[i];
        }
    } else {
        for (int32_t code = Code, i = entry.Length; code >= 0;) {
            const TEntry& e = FEntries[static_cast<size_t>(code)];
            out[--i] = e.Last;
            code = e.Prefix;
        }
    }
    FPreviousAt = FBase + static_cast<int64_t>(FEnd);
    FEnd += length;
}

void TLZWDecoder::AddEntry(int32_t Prefix, uint8_t Last)
{
    if (Prefix >= FNextCode || Prefix == kClearCode || Prefix == kEndCode || FNextCode >= kTableSize) {
        FError = true;
        return;
    }
    const TEntry& prefix = FEntries[static_cast<size_t>(Prefix)];
    const int32_t length = prefix.Length + 1;
    if (length > kLongestString) {
        FError = true;
        return;
    }
    FEntries[static_cast<size_t>(FNextCode)] = {Prefix, length, prefix.First, Last, FPreviousAt};
    ++FNextCode;
    if (FNextCode == 511)
        FWidth = 10;
    else if (FNextCode == 1023)
        FWidth = 11;
    else if (FNextCode == 2047)
        FWidth = 12;
}

// Moves past the row handed out last; when the next row and the longest string might not fit behind it, the
// bytes from a little before the row on move to the front of the buffer.
void TLZWDecoder::StartRow()
{
    if (FStarted)
        FRowStart = std::min(FRowStart + static_cast<size_t>(FRowLength), FEnd);
    FStarted = true;
    if (FRowStart + static_cast<size_t>(FRowLength) + kLongestString <= FCapacity)
        return;
    const size_t keep = std::min(FRowStart, kHistory);
    const size_t from = FRowStart - keep;
    std::memmove(FOutput.get(), FOutput.get() + from, FEnd - from);
    FBase += static_cast<int64_t>(from);
    FEnd -= from;
    FRowStart = keep;
}

uint8_t* TLZWDecoder::NextRow()
{
    if (FError)
        return nullptr;
    StartRow();
    const size_t row = static_cast<size_t>(FRowLength);
    const size_t full = FRowStart + row;
    while (FEnd < full && !FEnded && !FError) {
        int32_t code = ReadCode();
        if (code == kClearCode) {
            Clear();
            code = ReadCode();
            if (code == kEndCode) {
                FEnded = true;
                break;
            }
            Emit(code);
        } else if (code == kEndCode) {
            FEnded = true;
            break;
        } else if (FPrevious < 0) {
            Emit(code);
        } else if (code < FNextCode) {
            AddEntry(FPrevious, FEntries[static_cast<size_t>(code)].First);
            Emit(code);
        } else if (code > FNextCode) {
            FError = true;
        } else {
            // The string being defined: the previous one followed by its own first byte.
            AddEntry(FPrevious, FEntries[static_cast<size_t>(FPrevious)].First);
            Emit(FNextCode - 1);
        }
        FPrevious = code;
    }
    if (FError)
        return nullptr;
    // The rest of a row the strip ended in is zero; it lies past FEnd, where nothing is decoded any more.
    if (FEnd < full)
        std::memset(FOutput.get() + FEnd, 0, full - FEnd);
    return FOutput.get() + FRowStart;
}

// The encoder's hash: shift 4 over 5,003 slots, probing backwards by a step that depends on the slot. A slot
// holds the key (the byte above the prefix's 12 bits) in its low 20 bits and the string's code above them, so a
// look-up reads one word; codes stay below 4,094, so no key fills all 20 bits as an empty slot does.
constexpr int32_t kHashSize = 5003;
constexpr int32_t kHashShift = 4;
constexpr uint32_t kEmptySlot = ~0U;
constexpr uint32_t kKeyBits = 20;
constexpr uint32_t kKeyMask = (1U << kKeyBits) - 1;
constexpr int32_t kClearAbove = 4093;
// Codes go into a memory buffer and out to the stream in pieces of this size (and at the end of the strip).
constexpr size_t kFlushBytes = size_t{1} << 16;
// Input bytes coded between two looks at the buffer. A byte puts out at most two 12-bit codes (its string's
// and a Clear), so the buffer keeps room for three bytes each past the flush size.
constexpr int32_t kPieceBytes = 4096;
constexpr size_t kBufferBytes = kFlushBytes + 3 * kPieceBytes + 8;

class TLZWEncoder
{
public:
    TLZWEncoder(TStream* Stream, std::atomic<bool>& Aborting)
        : FStream(Stream), FAborting(&Aborting), FBuffer(std::make_unique_for_overwrite<uint8_t[]>(kBufferBytes))
    {
        FSlots.fill(kEmptySlot);
        FOut = FBuffer.get();
        PutCode(kClearCode);
    }

    void Code(const uint8_t* Data, int32_t Count, std::atomic<bool>& Aborting);
    void Finish(std::atomic<bool>& Aborting);

private:
    // Appends Code at the current width, then widens one code early: once the next code to assign no longer
    // fits the width.
    void PutCode(int32_t Code)
    {
        FBits = (FBits << FWidth) | static_cast<uint32_t>(Code);
        FBitCount += FWidth;
        // 9 to 19 bits are pending: both bytes they reach are stored without a branch, and the buffer moves on by
        // the whole ones (a partial second byte is stored again, complete, by the next code).
        const auto pending = static_cast<uint32_t>(FBits << (32 - FBitCount));
        FOut[0] = static_cast<uint8_t>(pending >> 24);
        FOut[1] = static_cast<uint8_t>(pending >> 16);
        FOut += FBitCount >> 3;
        FBitCount &= 7;
        if (FNextCode >= FLargest && FWidth < 12) {
            ++FWidth;
            FLargest = FWidth == 12 ? 4095 : (1 << FWidth) - 1;
        }
    }
    void CodePiece(const uint8_t* Data, int32_t Count);
    void Flush();

    TStream* FStream;
    std::atomic<bool>* FAborting;
    uint64_t FBits = 0; // the low FBitCount bits are not yet written
    int32_t FBitCount = 0;
    int32_t FWidth = 9;
    int32_t FLargest = 511;
    int32_t FNextCode = kFirstFree;
    int32_t FCurrent = -1;
    std::array<uint32_t, kHashSize> FSlots{};
    std::unique_ptr<uint8_t[]> FBuffer;
    uint8_t* FOut = nullptr;
};

void TLZWEncoder::Flush()
{
    const auto bytes = static_cast<int32_t>(FOut - FBuffer.get());
    if (bytes > 0 && !FAborting->load())
        SafeStreamWrite(FStream, *FAborting, FBuffer.get(), bytes);
    FOut = FBuffer.get();
}

void TLZWEncoder::Code(const uint8_t* Data, int32_t Count, std::atomic<bool>& Aborting)
{
    FAborting = &Aborting;
    for (int32_t at = 0; at < Count; at += kPieceBytes) {
        CodePiece(Data + at, std::min(kPieceBytes, Count - at));
        if (static_cast<size_t>(FOut - FBuffer.get()) >= kFlushBytes)
            Flush();
    }
}

void TLZWEncoder::CodePiece(const uint8_t* Data, int32_t Count)
{
    int32_t n = 0;
    if (FCurrent < 0 && Count > 0)
        FCurrent = Data[n++];
    int32_t current = FCurrent;
    uint32_t* const slots = FSlots.data();
    for (; n < Count; ++n) {
        const int32_t c = Data[n];
        const auto key = static_cast<uint32_t>((c << 12) + current);
        int32_t i = (c << kHashShift) ^ current;
        uint32_t slot = slots[i];
        if ((slot & kKeyMask) == key) {
            current = static_cast<int32_t>(slot >> kKeyBits);
            continue;
        }
        // The probe stops at an empty slot, and also at one holding key 0 (byte 0 after string 0), which the
        // next new string then takes over: the code stream has always been made that way.
        if (slot != kEmptySlot) {
            const int32_t step = i == 0 ? 1 : kHashSize - i;
            for (;;) {
                i -= step;
                if (i < 0)
                    i += kHashSize;
                slot = slots[i];
                if ((slot & kKeyMask) == key || slot == kEmptySlot || (slot & kKeyMask) == 0)
                    break;
            }
            if ((slot & kKeyMask) == key) {
                current = static_cast<int32_t>(slot >> kKeyBits);
                continue;
            }
        }
        PutCode(current);
        current = c;
        if (FNextCode > kClearAbove) {
            FSlots.fill(kEmptySlot);
            FNextCode = kFirstFree;
            PutCode(kClearCode);
            FWidth = 9;
            FLargest = 511;
        } else {
            slots[i] = key | static_cast<uint32_t>(FNextCode) << kKeyBits;
            ++FNextCode;
        }
    }
    FCurrent = current;
}

void TLZWEncoder::Finish(std::atomic<bool>& Aborting)
{
    FAborting = &Aborting;
    if (FCurrent >= 0)
        PutCode(FCurrent);
    PutCode(kEndCode);
    if (FBitCount > 0)
        *FOut++ = static_cast<uint8_t>(FBits << (8 - FBitCount));
    FBits = 0;
    FBitCount = 0;
    Flush();
}

} // namespace

void* TIFFLZWDecompress(void* Data, int32_t DataSize, int32_t RowLength, void*& Id, int32_t FillOrder)
{
    if (Data == nullptr) {
        delete static_cast<TLZWDecoder*>(Id);
        // Cleared rather than left dangling, so a second finishing call is harmless.
        Id = nullptr;
        return nullptr;
    }
    if (Id == nullptr)
        Id = new TLZWDecoder(static_cast<const uint8_t*>(Data), DataSize, RowLength, FillOrder);
    return static_cast<TLZWDecoder*>(Id)->NextRow();
}

void TIFFLZWCompress(void* Data, int32_t Count, TStream* Stream, void*& Id, std::atomic<bool>& Aborting)
{
    auto* encoder = static_cast<TLZWEncoder*>(Id);
    if (Data == nullptr) {
        if (encoder != nullptr)
            encoder->Finish(Aborting);
        delete encoder;
        Id = nullptr;
        return;
    }
    if (encoder == nullptr) {
        encoder = new TLZWEncoder(Stream, Aborting);
        Id = encoder;
    }
    encoder->Code(static_cast<const uint8_t*>(Data), std::max(Count, 0), Aborting);
}

void CVInstallTIFFLZW()
{
    DefTIFF_LZWDECOMPFUNC = &TIFFLZWDecompress;
    DefTIFF_LZWCOMPFUNC = &TIFFLZWCompress;
}
