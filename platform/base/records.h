// The little-endian record reader and writer over byte buffers, for every stored layout.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace qm {

// Reads little-endian fields from a byte buffer it does not own. A read that would pass the end of the
// buffer reads nothing, yields zero (or an empty string) and marks the reader failed; the failure is sticky,
// so a caller may read a whole record and check Ok() once.
class RecordReader
{
public:
    explicit RecordReader(std::span<const uint8_t> bytes) : FBytes(bytes) {}
    RecordReader(const uint8_t* data, size_t size) : FBytes(data, size) {}

    bool Ok() const { return !FFailed; }
    size_t Position() const { return FPos; }
    size_t Remaining() const { return FBytes.size() - FPos; }

    // Moves to an absolute offset; an offset past the end fails.
    bool Seek(size_t offset)
    {
        if (offset > FBytes.size())
            return Fail();
        FPos = offset;
        return true;
    }
    bool Skip(size_t count) { return Take(count) != nullptr || count == 0; }

    uint8_t ReadU8() { return static_cast<uint8_t>(ReadLE(1)); }
    uint16_t ReadU16() { return static_cast<uint16_t>(ReadLE(2)); }
    uint32_t ReadU32() { return static_cast<uint32_t>(ReadLE(4)); }
    int8_t ReadI8() { return static_cast<int8_t>(ReadU8()); }
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    uint64_t ReadU64() { return ReadLE(8); }
    int64_t ReadI64() { return static_cast<int64_t>(ReadLE(8)); }
    float ReadFloat() { return std::bit_cast<float>(ReadU32()); }
    double ReadDouble() { return std::bit_cast<double>(ReadU64()); }
    // A Boolean is one byte; anything but 0 is true.
    bool ReadBool() { return ReadU8() != 0; }

    // Copies count bytes out; on a short buffer nothing is copied, the destination is zeroed and the reader fails.
    bool ReadBytes(void* dest, size_t count)
    {
        const uint8_t* p = Take(count);
        if (p == nullptr) {
            if (count != 0)
                std::memset(dest, 0, count);
            return count == 0;
        }
        std::memcpy(dest, p, count);
        return true;
    }
    // A view of the next count bytes (empty and failed when fewer remain).
    std::span<const uint8_t> ReadSpan(size_t count)
    {
        const uint8_t* p = Take(count);
        return p == nullptr ? std::span<const uint8_t>{} : std::span<const uint8_t>(p, count);
    }

    // int32 byte length, then the bytes, kept byte for byte. A negative length or one past the end fails.
    std::string ReadString()
    {
        const auto bytes = ReadSpan(CheckedLength(1));
        return std::string(bytes.begin(), bytes.end());
    }
    // int32 count of UTF-16 code units, then 2 x count bytes, little-endian.
    std::u16string ReadWideString()
    {
        const size_t count = CheckedLength(2);
        const auto bytes = ReadSpan(count * 2);
        std::u16string s(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return s;
    }

private:
    bool Fail()
    {
        FFailed = true;
        return false;
    }
    const uint8_t* Take(size_t count)
    {
        if (FFailed || count > Remaining()) {
            Fail();
            return nullptr;
        }
        const uint8_t* p = FBytes.data() + FPos;
        FPos += count;
        return p;
    }
    uint64_t ReadLE(size_t width)
    {
        const uint8_t* p = Take(width);
        uint64_t v = 0;
        if (p != nullptr)
            for (size_t i = width; i-- > 0;)
                v = (v << 8) | p[i];
        return v;
    }
    // Reads a stored length and refuses one that cannot fit in what remains, before anything is allocated.
    size_t CheckedLength(size_t unitSize)
    {
        const int32_t n = ReadI32();
        if (n < 0 || static_cast<size_t>(n) > Remaining() / unitSize) {
            Fail();
            return 0;
        }
        return static_cast<size_t>(n);
    }

    std::span<const uint8_t> FBytes;
    size_t FPos = 0;
    bool FFailed = false;
};

// Appends little-endian fields to a byte buffer it owns.
class RecordWriter
{
public:
    const std::vector<uint8_t>& Bytes() const { return FBytes; }
    std::vector<uint8_t> Take() { return std::move(FBytes); }
    size_t Size() const { return FBytes.size(); }

    void WriteU8(uint8_t v) { WriteLE(v, 1); }
    void WriteU16(uint16_t v) { WriteLE(v, 2); }
    void WriteU32(uint32_t v) { WriteLE(v, 4); }
    void WriteI8(int8_t v) { WriteU8(static_cast<uint8_t>(v)); }
    void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
    void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
    void WriteU64(uint64_t v) { WriteLE(v, 8); }
    void WriteI64(int64_t v) { WriteLE(static_cast<uint64_t>(v), 8); }
    void WriteFloat(float v) { WriteU32(std::bit_cast<uint32_t>(v)); }
    void WriteDouble(double v) { WriteU64(std::bit_cast<uint64_t>(v)); }
    void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
    void WriteBytes(const void* data, size_t count)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        FBytes.insert(FBytes.end(), p, p + count);
    }
    void WriteString(const std::string& s)
    {
        WriteI32(static_cast<int32_t>(s.size()));
        WriteBytes(s.data(), s.size());
    }
    void WriteWideString(const std::u16string& s)
    {
        WriteI32(static_cast<int32_t>(s.size()));
        for (char16_t c : s)
            WriteU16(static_cast<uint16_t>(c));
    }
    // Overwrites four bytes already written (an offset or length known only later).
    void PatchU32(size_t offset, uint32_t v)
    {
        for (size_t i = 0; i < 4; ++i)
            FBytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
    }

private:
    void WriteLE(uint64_t v, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            FBytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }

    std::vector<uint8_t> FBytes;
};

} // namespace qm
