// Base-85 text, run-length coding and the line writers of the PostScript and PDF documents.
#include "codecs/pdf/text_encoders.h"

#include <algorithm>
#include <limits>

#include "platform/base/streams.h"

namespace {

// Tested only after a whole group has been written, so a broken line holds 75 to 79 characters: 74
// may still take a group of five.
constexpr int32_t kLineCharacters = 75;
// Powers of 85 from the fourth down to the zeroth, so the first digit written is the most
// significant.
constexpr uint32_t kPowers[5] = {52200625, 614125, 7225, 85, 1};

// The base-85 digits of one group of 1 to 4 bytes (missing bytes zero): k bytes give k + 1 digits, a full zero
// group the single "z". Returns the characters written.
int32_t EncodeGroup(const uint8_t* Bytes, int32_t Size, uint8_t* Out)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < 4; ++i)
        value = (value << 8) | (i < Size ? Bytes[i] : 0u);
    // The size test matters: "z" decodes to four bytes, so a single zero byte has to become "!!"
    // instead.
    if (Size == 4 && value == 0) {
        *Out = 'z';
        return 1;
    }
    // The byte 77 alone gives the value 77 × 2^24 = 1291845632, whose first two digits are 24 and
    // 63, written as "9`".
    for (int32_t i = 0; i <= Size; ++i) {
        Out[i] = static_cast<uint8_t>(value / kPowers[i] + 33);
        value %= kPowers[i];
    }
    return Size + 1;
}

void PutBytes(uint8_t*& Out, std::string_view Text)
{
    Out = std::copy(Text.begin(), Text.end(), Out);
}

// The value of a group of five digits, false when it does not fit 32 bits.
bool GroupValue(const uint8_t* Digits, uint32_t& Value)
{
    // Five digits reach 85^5 - 1 = 4437053124, which is more than 32 bits hold, so the sum needs
    // 64 bits for the range test below.
    uint64_t value = 0;
    for (int32_t i = 0; i < 5; ++i)
        value = value * 85 + (Digits[i] - 33u);
    Value = static_cast<uint32_t>(value);
    return value <= std::numeric_limits<uint32_t>::max();
}

// The length of the run of equal bytes at Data, at most 128.
int64_t RunLength(const uint8_t* Data, int64_t Left)
{
    // Left must be at least 1. The cap keeps the caller's length byte 257 - run at 129 or more,
    // clear of the end mark 128.
    const int64_t most = std::min<int64_t>(Left, 128);
    int64_t run = 1;
    while (run < most && Data[run] == Data[0])
        ++run;
    return run;
}

// A literal ends before a byte that equals its predecessor, so the predecessor is the literal's last byte and
// the pair's second byte starts what follows; at most 128 bytes.
int64_t LiteralLength(const uint8_t* Data, int64_t Left)
{
    const int64_t most = std::min<int64_t>(Left, 128);
    int64_t length = 1;
    while (length < most && Data[length] != Data[length - 1])
        ++length;
    return length;
}

} // namespace

int64_t CVASCII85EncodeBlock(const uint8_t*& Source, int64_t Count, uint8_t*& Destination, int64_t& CharCounter)
{
    uint8_t* const start = Destination;
    int32_t line = 0;
    // A Count of zero or less skips the loop and yields just the four bytes of the end marker.
    for (int64_t left = Count; left > 0;) {
        const auto size = static_cast<int32_t>(std::min<int64_t>(left, 4));
        const int32_t written = EncodeGroup(Source, size, Destination);
        Source += size;
        left -= size;
        Destination += written;
        CharCounter += written;
        line += written;
        // The line count starts afresh with each call, unlike CharCounter, which carries on from
        // the caller's value.
        if (line >= kLineCharacters) {
            PutBytes(Destination, "\r\n");
            line = 0;
        }
    }
    PutBytes(Destination, "~>\r\n");
    return Destination - start;
}

int64_t CVASCII85DecodeBlock(const uint8_t*& Source, int64_t Count, uint8_t*& Destination, int64_t DestinationSize)
{
    uint8_t* const start = Destination;
    const uint8_t* const end = Source + std::max<int64_t>(Count, 0);
    auto room = [&] { return DestinationSize - (Destination - start); };
    auto put = [&](uint32_t Value, int32_t Bytes) {
        // A group is written whole or not at all, so a full destination never receives part of
        // one.
        if (room() < Bytes)
            return false;
        for (int32_t i = 0; i < Bytes; ++i)
            *Destination++ = static_cast<uint8_t>(Value >> (24 - 8 * i));
        return true;
    };
    uint8_t group[5];
    int32_t digits = 0;
    bool ended = false;
    while (Source < end && !ended) {
        const uint8_t c = *Source;
        if (c >= '!' && c <= 'u') {
            // The digit is consumed before its group is checked: when a fifth digit fails, Source
            // already stands behind it, whereas a refused "z" stays unread.
            group[digits++] = c;
            ++Source;
            if (digits == 5) {
                uint32_t value = 0;
                if (!GroupValue(group, value) || !put(value, 4))
                    return Destination - start;
                digits = 0;
            }
        } else if (c == 'z') {
            if (digits != 0 || !put(0, 4))
                return Destination - start;
            ++Source;
        } else if (c == '~') {
            const uint8_t* next = Source + 1;
            // White space may separate "~" from ">". The loop stops at ">" because that character
            // lies within "!".."u".
            while (next < end && !(*next >= '!' && *next <= 'u') && *next != 'z' && *next != '~')
                ++next;
            if (next == end || *next != '>')
                return Destination - start;
            Source = next + 1;
            ended = true;
        } else {
            ++Source;
        }
    }
    // A short last group stands for its digits completed with "u": k digits give k - 1 bytes.
    if (digits >= 2) {
        // Also reached when the input runs out without an end marker. Filling with the highest
        // digit makes up for what the encoder cut off: "9`" becomes 1292118999, whose top byte is
        // 77 again, while filling with zero digits would give 76.
        for (int32_t i = digits; i < 5; ++i)
            group[i] = 'u';
        uint32_t value = 0;
        if (GroupValue(group, value))
            put(value, digits - 1);
    }
    return Destination - start;
}

int64_t CVPSRunLengthEncode(const uint8_t* Source, int64_t Length, uint8_t* Destination)
{
    uint8_t* out = Destination;
    for (int64_t at = 0; at < Length;) {
        const int64_t run = RunLength(Source + at, Length - at);
        // A run of 2 is stored as 255 and the byte, a run of 128 as 129 and the byte.
        if (run >= 2) {
            *out++ = static_cast<uint8_t>(257 - run);
            *out++ = Source[at];
            at += run;
            continue;
        }
        // Here the next byte differs or there is none. The bytes 1 2 2 2 become 1, 1, 2 (a literal
        // of two), then 255, 2 (a run of two), then 128.
        const int64_t literal = LiteralLength(Source + at, Length - at);
        *out++ = static_cast<uint8_t>(literal - 1);
        out = std::copy(Source + at, Source + at + literal, out);
        at += literal;
    }
    *out++ = 128;
    return out - Destination;
}

void CVWriteStrLn(TStream* Stream, std::string_view Text)
{
    qm::WriteAllBytes(Stream, Text.data(), static_cast<int64_t>(Text.size()));
    qm::WriteAllBytes(Stream, "\r\n", 2);
}

namespace qm {

int64_t ASCII85EncodedBound(int64_t Count)
{
    // A group takes at most five characters, so a line holds at least 15 groups before its break.
    // For 60 bytes the bound is 75 + 4 + 4 = 83, and at most 81 are written.
    const int64_t groups = (Count + 3) / 4;
    return groups * 5 + (groups / 15 + 1) * 2 + 4;
}

TByteBuffer::TByteBuffer(size_t Capacity)
    : FData(Capacity > 0 ? std::make_unique_for_overwrite<uint8_t[]>(Capacity) : nullptr), FCapacity(Capacity)
{
}

uint8_t* TByteBuffer::Room(size_t Count)
{
    // Subtracting cannot wrap, since FSize stays within FCapacity as long as no more is committed
    // than was asked for.
    if (FCapacity - FSize < Count) {
        // Growing by at least half keeps repeated small appends from copying each time: capacity
        // 100 with 90 used and 20 wanted becomes 150. Growth moves the data, so pointers from
        // earlier calls become invalid.
        const size_t capacity = std::max(FSize + Count, FCapacity + FCapacity / 2);
        auto data = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        std::copy_n(FData.get(), FSize, data.get());
        FData = std::move(data);
        FCapacity = capacity;
    }
    return FData.get() + FSize;
}

void AppendASCII85(TByteBuffer& Out, const uint8_t* Data, int64_t Count, int64_t& CharCounter)
{
    uint8_t* const start = Out.Room(static_cast<size_t>(ASCII85EncodedBound(Count)));
    uint8_t* destination = start;
    Out.Commit(static_cast<size_t>(CVASCII85EncodeBlock(Data, Count, destination, CharCounter)));
}

void AppendRunLength(TByteBuffer& Out, const uint8_t* Data, int64_t Length)
{
    // The worst case is a literal of one byte, which costs two, plus the end mark.
    uint8_t* const start = Out.Room(static_cast<size_t>(2 * Length + 1));
    Out.Commit(static_cast<size_t>(CVPSRunLengthEncode(Data, Length, start)));
}

void WriteAllBytes(TStream* Stream, const void* Data, int64_t Count)
{
    // WriteBuffer is given a 32-bit count, so larger data go out in pieces of 2^30 bytes; 3 GiB
    // takes three calls.
    constexpr int64_t kPiece = 1 << 30;
    const auto* bytes = static_cast<const uint8_t*>(Data);
    for (int64_t done = 0; done < Count; done += kPiece)
        Stream->WriteBuffer(bytes + done, static_cast<int32_t>(std::min(kPiece, Count - done)));
}

} // namespace qm
