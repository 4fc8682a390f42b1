// The TIFF LZW decoder and encoder as they stood before their loops were restructured for speed (the decoder
// copied its strip and walked each prefix chain twice; the encoder flushed every 254 bytes), kept unchanged as
// the reference the byte-for-byte comparison test holds the current ones to.
#include "tiff_lzw_reference.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "codecs/compression/ccitt_rows.h"
#include "core/base/streams.h"

namespace qm::test::reference {
namespace {

// Two table-driven coders keep their state behind the opaque Id handle that LzwDecompress and
// LzwCompress create on the first call with data and delete on the call with null data. The
// decoder takes the whole strip at once and turns codes into strings in an output buffer from
// which NextRow hands out one row per call. The encoder grows one string across calls, looks up
// each extension in a hash and packs codes into a small buffer written to the stream. Both must
// change code width and clear the table at the same code, or the rest of the stream is misread.
constexpr int32_t kClearCode = 256;
constexpr int32_t kEndCode = 257;
constexpr int32_t kFirstFree = 258;
constexpr int32_t kTableSize = 4097;
constexpr int32_t kLongestString = 4096;

class TLZWDecoder
{
public:
    TLZWDecoder(const uint8_t* Data, int32_t Size, int32_t RowLength, int32_t FillOrder)
        : FData(Data, Data + std::max(Size, 0)), FRowLength(std::max(RowLength, 0)),
          FOutput(static_cast<size_t>(FRowLength) + kLongestString, 0)
    {
        if (FillOrder == 2)
            for (uint8_t& b : FData)
                b = qm::ccitt::ReverseBits(b);
        for (int32_t i = 0; i < 256; ++i)
            FEntries[static_cast<size_t>(i)] = {-1, static_cast<uint8_t>(i), 1};
    }

    uint8_t* NextRow();

private:
    struct TEntry
    {
        int32_t Prefix; // the string without its last byte; -1 for single bytes
        uint8_t Last;
        // Kept so that Emit can reserve the string's room first and fill it backwards while
        // following prefixes.
        int32_t Length;
    };

    int32_t ReadCode();
    void Clear()
    {
        FNextCode = kFirstFree;
        FWidth = 9;
    }
    uint8_t FirstByte(int32_t Code) const;
    void Emit(int32_t Code);
    void AddEntry(int32_t Prefix, uint8_t Last);

    std::vector<uint8_t> FData;
    int32_t FRowLength;
    std::vector<uint8_t> FOutput;
    size_t FOutputLength = 0;
    // Counted in bits, so a strip of 256 MB or more would already overflow 32 bits.
    int64_t FBitPosition = 0;
    int32_t FWidth = 9;
    int32_t FNextCode = kFirstFree;
    // Stays -1 until the first string. Clear() leaves it alone because NextRow reads the code
    // after a Clear itself and adds no entry for it.
    int32_t FPrevious = -1;
    bool FEnded = false;
    bool FError = false;
    std::array<TEntry, kTableSize> FEntries{};
};

// The next code, or the end code when it would run past the strip.
int32_t TLZWDecoder::ReadCode()
{
    // The position does not advance here, so a cut strip reports the end code again on every
    // further read.
    if (FBitPosition + FWidth > static_cast<int64_t>(FData.size()) * 8)
        return kEndCode;
    // Four bytes suffice: up to 7 bits already used in the first byte plus a 12-bit code make 19.
    // Bytes past the strip count as zero.
    uint32_t window = 0;
    const size_t first = static_cast<size_t>(FBitPosition >> 3);
    for (size_t i = 0; i < 4; ++i)
        window = (window << 8) | (first + i < FData.size() ? FData[first + i] : 0U);
    window <<= (FBitPosition & 7);
    FBitPosition += FWidth;
    return static_cast<int32_t>(window >> (32 - FWidth));
}

uint8_t TLZWDecoder::FirstByte(int32_t Code) const
{
    while (FEntries[static_cast<size_t>(Code)].Prefix >= 0)
        Code = FEntries[static_cast<size_t>(Code)].Prefix;
    return FEntries[static_cast<size_t>(Code)].Last;
}

void TLZWDecoder::Emit(int32_t Code)
{
    // Entries from before a Clear are still in the array, so the comparison with FNextCode is what
    // keeps them from being used. It also rejects a second Clear directly after the first.
    if (Code >= FNextCode || Code == kClearCode || Code == kEndCode) {
        FError = true;
        return;
    }
    // Always fits: the buffer holds a row plus the longest string, and emitting only starts below a full row.
    int32_t length = FEntries[static_cast<size_t>(Code)].Length;
    uint8_t* out = FOutput.data() + FOutputLength;
    FOutputLength += static_cast<size_t>(length);
    while (Code >= 0) {
        out[--length] = FEntries[static_cast<size_t>(Code)].Last;
        Code = FEntries[static_cast<size_t>(Code)].Prefix;
    }
}

void TLZWDecoder::AddEntry(int32_t Prefix, uint8_t Last)
{
    // Without a Clear the table takes entries up to 4096; the next string after that fails the
    // strip.
    if (Prefix >= FNextCode || Prefix == kClearCode || Prefix == kEndCode || FNextCode >= kTableSize) {
        FError = true;
        return;
    }
    const int32_t length = FEntries[static_cast<size_t>(Prefix)].Length + 1;
    // The spare room behind the row in FOutput depends on this bound.
    if (length > kLongestString) {
        FError = true;
        return;
    }
    FEntries[static_cast<size_t>(FNextCode)] = {Prefix, Last, length};
    ++FNextCode;
    // The width grows one code early: once entry 510 is stored FNextCode is 511, and the next code
    // is read with ten bits. Testing for equality is enough because FNextCode rises by one at a
    // time.
    if (FNextCode == 511)
        FWidth = 10;
    else if (FNextCode == 1023)
        FWidth = 11;
    else if (FNextCode == 2047)
        FWidth = 12;
}

// Returns a pointer into FOutput that holds until the next call, which first drops the row handed
// out before. An error is permanent: this call and all later ones return null, even if part of the
// row was decoded. After the end code, rows are filled up with zeros and never fail.
uint8_t* TLZWDecoder::NextRow()
{
    if (FError)
        return nullptr;
    const size_t row = static_cast<size_t>(FRowLength);
    if (FOutputLength > row) {
        // The bytes left over from a long string can outnumber a row, so source and destination
        // may overlap.
        std::memmove(FOutput.data(), FOutput.data() + row, FOutputLength - row);
        FOutputLength -= row;
    } else {
        FOutputLength = 0;
    }
    while (FOutputLength < row && !FEnded && !FError) {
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
            // The new entry is the previous string plus the first byte of this one, so it can only
            // be made now, one code after the encoder made it.
            AddEntry(FPrevious, FirstByte(code));
            Emit(code);
        } else if (code > FNextCode) {
            FError = true;
        } else {
            // The string being defined: the previous one followed by its own first byte.
            AddEntry(FPrevious, FirstByte(FPrevious));
            // Codes 65, 258 after a Clear: 258 equals FNextCode, so "A" plus its own first byte is
            // stored as 258 and "AA" is written.
            Emit(FNextCode - 1);
        }
        FPrevious = code;
    }
    if (FError)
        return nullptr;
    // The buffer still holds bytes of earlier rows here, so the tail has to be cleared.
    if (FOutputLength < row)
        std::memset(FOutput.data() + FOutputLength, 0, row - FOutputLength);
    return FOutput.data();
}

// The encoder's hash: shift 4 over 5,003 slots, probing backwards by a step that depends on the slot.
constexpr int32_t kHashSize = 5003;
constexpr int32_t kHashShift = 4;
constexpr int32_t kClearAbove = 4093;
constexpr size_t kByteBufferSize = 254;

class TLZWEncoder
{
public:
    TLZWEncoder(TStream* Stream, std::atomic<bool>& Aborting) : FStream(Stream), FAborting(&Aborting)
    {
        ResetTable();
        PutCode(kClearCode);
    }

    void Code(const uint8_t* Data, int32_t Count, std::atomic<bool>& Aborting);
    void Finish(std::atomic<bool>& Aborting);

private:
    void ResetTable()
    {
        FHashKeys.fill(-1);
        FNextCode = kFirstFree;
    }
    void PutCode(int32_t Code);
    void Flush();

    TStream* FStream;
    std::atomic<bool>* FAborting;
    uint32_t FBits = 0;
    int32_t FBitCount = 0;
    int32_t FWidth = 9;
    int32_t FLargest = 511;
    int32_t FNextCode = kFirstFree;
    // Set just before the Clear code is put, so that code still goes out at the old width and only
    // the ones after it use nine bits.
    bool FClearPending = false;
    // The code of the string matched so far, or -1 before the first byte. It survives between Code
    // calls, so strings run across row ends.
    int32_t FCurrent = -1;
    std::array<int32_t, kHashSize> FHashKeys{};
    std::array<uint16_t, kHashSize> FHashCodes{};
    std::vector<uint8_t> FBuffer;
};

void TLZWEncoder::Flush()
{
    // Once the abort flag is set, the buffered bytes are dropped instead of written.
    if (!FBuffer.empty() && !FAborting->load())
        SafeStreamWrite(FStream, *FAborting, FBuffer.data(), static_cast<int32_t>(FBuffer.size()));
    FBuffer.clear();
}

void TLZWEncoder::PutCode(int32_t Code)
{
    // Pending bits sit at the top of FBits. At most 7 are left from the code before, so 12 more
    // always fit.
    FBits |= static_cast<uint32_t>(Code) << (32 - FWidth - FBitCount);
    FBitCount += FWidth;
    while (FBitCount >= 8) {
        FBuffer.push_back(static_cast<uint8_t>(FBits >> 24));
        FBits <<= 8;
        FBitCount -= 8;
        if (FBuffer.size() >= kByteBufferSize)
            Flush();
    }
    if (FClearPending) {
        FClearPending = false;
        FWidth = 9;
        FLargest = 511;
    } else if (FNextCode > FLargest - 1 && FWidth < 12) {
        ++FWidth;
        FLargest = FWidth == 12 ? 4095 : (1 << FWidth) - 1;
    }
}

void TLZWEncoder::Code(const uint8_t* Data, int32_t Count, std::atomic<bool>& Aborting)
{
    FAborting = &Aborting;
    for (int32_t n = 0; n < Count; ++n) {
        const int32_t c = Data[n];
        if (FCurrent < 0) {
            FCurrent = c;
            continue;
        }
        // The string's code fits in 12 bits, so each pair of byte and string has its own key. The
        // first slot is at most 4095, inside the table.
        const int32_t key = (c << 12) + FCurrent;
        int32_t i = (c << kHashShift) ^ FCurrent;
        bool found = FHashKeys[static_cast<size_t>(i)] == key;
        if (!found && FHashKeys[static_cast<size_t>(i)] >= 0) {
            // 5003 is prime, so any step reaches every slot, and at most 3,836 entries are stored
            // before a reset, so the probe ends.
            const int32_t step = i == 0 ? 1 : kHashSize - i;
            for (;;) {
                i -= step;
                if (i < 0)
                    i += kHashSize;
                if (FHashKeys[static_cast<size_t>(i)] == key) {
                    found = true;
                    break;
                }
                if (FHashKeys[static_cast<size_t>(i)] <= 0)
                    break;
            }
        }
        if (found) {
            FCurrent = FHashCodes[static_cast<size_t>(i)];
            continue;
        }
        PutCode(FCurrent);
        FCurrent = c;
        // The pair is not stored in this case, but its byte c is already the start of the next
        // string, so no input is lost.
        if (FNextCode > kClearAbove) {
            ResetTable();
            FClearPending = true;
            PutCode(kClearCode);
        } else {
            FHashKeys[static_cast<size_t>(i)] = key;
            FHashCodes[static_cast<size_t>(i)] = static_cast<uint16_t>(FNextCode);
            ++FNextCode;
        }
    }
}

void TLZWEncoder::Finish(std::atomic<bool>& Aborting)
{
    FAborting = &Aborting;
    if (FCurrent >= 0)
        PutCode(FCurrent);
    PutCode(kEndCode);
    // The last bits are padded with zeros in the low end of the byte.
    if (FBitCount > 0)
        FBuffer.push_back(static_cast<uint8_t>(FBits >> 24));
    FBits = 0;
    FBitCount = 0;
    Flush();
}

} // namespace

void* LzwDecompress(void* Data, int32_t DataSize, int32_t RowLength, void*& Id, int32_t FillOrder)
{
    if (Data == nullptr) {
        delete static_cast<TLZWDecoder*>(Id);
        Id = nullptr;
        return nullptr;
    }
    // Size, row length and fill order count only on the call that creates the decoder, which
    // copies the strip; later calls use Data just as a non-null mark.
    if (Id == nullptr)
        Id = new TLZWDecoder(static_cast<const uint8_t*>(Data), DataSize, RowLength, FillOrder);
    return static_cast<TLZWDecoder*>(Id)->NextRow();
}

void LzwCompress(void* Data, int32_t Count, TStream* Stream, void*& Id, std::atomic<bool>& Aborting)
{
    auto* encoder = static_cast<TLZWEncoder*>(Id);
    if (Data == nullptr) {
        // With no earlier data call there is no encoder, and nothing is written, not even Clear
        // and End codes.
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

} // namespace qm::test::reference
