// Hidden data in the low bits of a cv24RGB picture.
#include "processing/effects/hidden_data.h"

#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// One bit into a colour byte, moving it by one level at most (up, except that 255 goes down).
uint8_t WithLowBit(uint8_t Value, uint8_t Bit)
{
    if ((Value & 1) == Bit)
        return Value;
    if (Bit == 1)
        return static_cast<uint8_t>(Value + 1);
    return Value == 255 ? uint8_t{254} : static_cast<uint8_t>(Value + 1);
}

// The stream to hide: the header, then the data; the erase form's last header byte is left out.
std::vector<uint8_t> HiddenStream(const uint8_t* Data, int32_t Size)
{
    if (Size == kHiddenEraseSize)
        return std::vector<uint8_t>(kHiddenHeaderSize - 1, 255);
    // Sized once and filled in place: one allocation, and no growth of the header for GCC 12 at -O2 to take for a
    // memmove out of bounds.
    std::vector<uint8_t> stream(static_cast<size_t>(kHiddenHeaderSize + std::max(Size, 0)), 0);
    const auto length = static_cast<uint32_t>(Size);
    for (int i = 0; i < 4; ++i)
        stream[static_cast<size_t>(4 + i)] = static_cast<uint8_t>(length >> (8 * i));
    std::copy_n(Data, std::max(Size, 0), stream.begin() + kHiddenHeaderSize);
    return stream;
}

int64_t CarrierRowBytes(TCVBitmap& Bitmap)
{
    return int64_t{Bitmap.GetWidth()} * 3;
}

// Collects carrier bits into stream bytes and hands out the data bytes.
class THiddenReader
{
public:
    THiddenReader(int64_t Capacity, uint8_t* Buffer, int32_t Size)
        : FCapacity(Capacity), FBuffer(Buffer), FSize(Buffer == nullptr ? 0 : std::max(Size, 0))
    {
    }

    // Takes one carrier bit; false once reading is to stop.
    bool Take(uint8_t Bit)
    {
        FCurrent = static_cast<uint8_t>(FCurrent | (Bit << FBits));
        if (++FBits < 8)
            return true;
        const uint8_t byte = FCurrent;
        FCurrent = 0;
        FBits = 0;
        if (FRead < kHiddenHeaderSize) {
            FHeader[static_cast<size_t>(FRead++)] = byte;
            return true;
        }
        if (Finished())
            return false;
        *FBuffer++ = byte;
        --FSize;
        ++FRead;
        return true;
    }

    // Whether nothing more is to be stored: no room, the length reached, or a header that is not valid.
    bool Finished() const
    {
        return FSize == 0 || FRead < kHiddenHeaderSize || !Valid() || FRead >= int64_t{Length()} + kHiddenHeaderSize;
    }

    int32_t Result() const { return FRead >= kHiddenHeaderSize && Valid() ? Length() : 0; }

private:
    int32_t Length() const
    {
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i)
            length |= uint32_t{FHeader[static_cast<size_t>(4 + i)]} << (8 * i);
        return static_cast<int32_t>(length);
    }
    bool Valid() const
    {
        const bool marked = FHeader[0] == 0 && FHeader[1] == 0 && FHeader[2] == 0 && FHeader[3] == 0;
        return marked && Length() >= 0 && Length() < FCapacity;
    }

    int64_t FCapacity;
    uint8_t* FBuffer;
    int32_t FSize;
    std::array<uint8_t, kHiddenHeaderSize> FHeader{};
    int64_t FRead = 0;
    uint8_t FCurrent = 0;
    int FBits = 0;
};

} // namespace

int64_t CVHiddenDataSpace(int32_t Width, int32_t Height)
{
    return std::max<int64_t>(int64_t{Width} * Height * 3 / 8 - kHiddenHeaderSize, 0);
}

bool _WriteHiddenData(TCVBitmap& Bitmap, const uint8_t* Data, int32_t Size)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Size < kHiddenEraseSize || (Data == nullptr && Size > 0))
        return false;
    const std::vector<uint8_t> stream = HiddenStream(Data, Size);
    const int64_t bits = static_cast<int64_t>(stream.size()) * 8;
    const int64_t rowBytes = CarrierRowBytes(Bitmap);
    int64_t bit = 0;
    for (int32_t y = 0; y < Bitmap.GetHeight() && bit < bits; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int64_t i = 0; i < rowBytes && bit < bits; ++i, ++bit) {
            const uint8_t value = (stream[static_cast<size_t>(bit / 8)] >> (bit % 8)) & 1;
            row[i] = WithLowBit(row[i], value);
        }
    }
    return true;
}

int32_t _ReadHiddenData(TCVBitmap& Bitmap, uint8_t* Buffer, int32_t Size)
{
    if (Bitmap.GetPixelFormat() != cv24RGB || Bitmap.GetWidth() < kHiddenMinWidth)
        return 0;
    const int64_t rowBytes = CarrierRowBytes(Bitmap);
    THiddenReader reader(rowBytes * Bitmap.GetHeight(), Buffer, Size);
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int64_t i = 0; i < rowBytes; ++i)
            if (!reader.Take(row[i] & 1))
                return reader.Result();
        if (reader.Finished())
            break;
    }
    return reader.Result();
}
