// Writing and reading the raw bitmap block, to and from a buffer or a stream.
#include "core/bitmap/raw_block.h"

#include "core/base/allocators.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/exceptions.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using qm::kRawBlockHeaderSize;
using qm::kRawBlockPaletteEntries;
using qm::TRawBlockHeader;

// Magic, version and palette count: the fields read before the size of the rest is known.
constexpr int64_t kPrefixSize = 20;
// Streams move at most this many bytes per call; their counts are 32-bit.
constexpr int64_t kStreamChunk = int64_t{1} << 30;
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Sizes of pictures that only wrap memory they do not own may claim more than 64 bits hold; they stop at the edge.
int64_t SaturatedProduct(int64_t a, int64_t b)
{
    int64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? kInt64Max : product;
}

int64_t SaturatedSum(int64_t a, int64_t b)
{
    int64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? kInt64Max : sum;
}

// Whether Height rows of RowLen bytes and the one byte after them (the alpha flag, or the alpha channel's Full)
// fit in what remains. Checked before anything is allocated for them.
bool HoldsRows(int64_t RowLen, int32_t Height, int64_t Remaining)
{
    return Remaining >= 1 && RowLen <= (Remaining - 1) / Height;
}

// ---------------------------------------------------------------------------------------------------------------
// Sources and sinks: a block goes to or comes from a buffer or a stream, whole or not at all.

class TRawSource
{
public:
    virtual ~TRawSource() = default;
    // Reads exactly Count bytes into Dest; false when fewer are there.
    virtual bool Read(uint8_t* Dest, int64_t Count) = 0;
    // Bytes still there to be read.
    virtual int64_t Remaining() = 0;
};

class TBufferSource final : public TRawSource
{
public:
    explicit TBufferSource(std::span<const uint8_t> Bytes) : FReader(Bytes) {}

    bool Read(uint8_t* Dest, int64_t Count) override { return FReader.ReadBytes(Dest, static_cast<size_t>(Count)); }
    int64_t Remaining() override { return static_cast<int64_t>(FReader.Remaining()); }

private:
    qm::RecordReader FReader;
};

class TStreamSource final : public TRawSource
{
public:
    explicit TStreamSource(TStream& Stream) : FStream(Stream) {}

    bool Read(uint8_t* Dest, int64_t Count) override
    {
        while (Count > 0) {
            const auto chunk = static_cast<int32_t>(std::min(Count, kStreamChunk));
            if (FStream.Read(Dest, chunk) != chunk)
                return false;
            Dest += chunk;
            Count -= chunk;
        }
        return true;
    }
    int64_t Remaining() override { return std::max<int64_t>(0, FStream.GetSize() - FStream.GetPosition()); }

private:
    TStream& FStream;
};

class TRawSink
{
public:
    virtual ~TRawSink() = default;
    // Writes all Count bytes; false when fewer were taken.
    virtual bool Write(const uint8_t* Data, int64_t Count) = 0;
    // Tells the sink that Extra bytes follow.
    virtual void Reserve(int64_t /*Extra*/) {}
};

class TBufferSink final : public TRawSink
{
public:
    explicit TBufferSink(std::span<uint8_t> Bytes) : FBytes(Bytes) {}

    bool Write(const uint8_t* Data, int64_t Count) override
    {
        if (Count > static_cast<int64_t>(FBytes.size() - FPos))
            return false;
        std::memcpy(FBytes.data() + FPos, Data, static_cast<size_t>(Count));
        FPos += static_cast<size_t>(Count);
        return true;
    }

private:
    std::span<uint8_t> FBytes;
    size_t FPos = 0;
};

class TStreamSink final : public TRawSink
{
public:
    explicit TStreamSink(TStream& Stream) : FStream(Stream) {}

    bool Write(const uint8_t* Data, int64_t Count) override
    {
        while (Count > 0) {
            const auto chunk = static_cast<int32_t>(std::min(Count, kStreamChunk));
            if (FStream.Write(Data, chunk) != chunk)
                return false;
            Data += chunk;
            Count -= chunk;
        }
        return true;
    }

    // Grows the stream by Extra bytes beyond its present size before they are written, when the grown size stays
    // below the available physical memory; a stream that cannot grow stays as it is. The position is kept: a file
    // stream's SetSize moves it to the new end, and the bytes would then land after the space made for them.
    void Reserve(int64_t Extra) override
    {
        const int64_t size = FStream.GetSize();
        if (Extra <= 0 || size < 0 || size > kInt64Max - Extra)
            return;
        const int64_t target = size + Extra;
        if (static_cast<uint64_t>(target) >= CVGetMemory(true))
            return;
        const int64_t position = FStream.GetPosition();
        try {
            FStream.SetSize(target);
        } catch (const Exception&) {
            // Growing first only spares the stream reallocations; the writes that follow grow it as well.
        }
        FStream.Seek(position, soBeginning);
    }

private:
    TStream& FStream;
};

// ---------------------------------------------------------------------------------------------------------------
// Writing.

// What the block of a picture holds, taken from the picture as it is now.
struct TRawShape
{
    int32_t PaletteCount = 0;
    int32_t Alignment = 32;
    int32_t Width = 0;
    int32_t Height = 0;
    int64_t RowLen = 0;
    int64_t AlphaRowLen = 0;
    bool HasAlpha = false;

    int64_t BlockSize() const
    {
        int64_t size = SaturatedSum(SaturatedProduct(RowLen, Height), kRawBlockHeaderSize + 3 * PaletteCount + 1);
        if (HasAlpha)
            size = SaturatedSum(size, SaturatedSum(SaturatedProduct(AlphaRowLen, Height), 1));
        return size;
    }
};

TRawShape ShapeOf(TCVBitmap& Bitmap)
{
    TRawShape shape;
    shape.PaletteCount = Bitmap.GetPixelFormat() == cv8p ? kRawBlockPaletteEntries : 0;
    // Rows at an alignment of no whole number of bytes cannot be described by the block; they are stored at 32.
    // A wrapped bitmap's rows have 32-bit alignment whatever BitAlignment says; the block stores the alignment
    // BitAlignment asks for, with the row bytes both lengths have.
    const int32_t alignment = Bitmap.GetBitAlignment();
    shape.Alignment = qm::IsRawBlockAlignment(alignment) ? alignment : 32;
    shape.Width = Bitmap.GetWidth();
    shape.Height = Bitmap.GetHeight();
    shape.RowLen = CVBitmapRowLen(shape.Width, Bitmap.GetBitCount(), shape.Alignment);
    shape.AlphaRowLen = qm::RawBlockAlphaRowLen(shape.Width);
    shape.HasAlpha = Bitmap.GetHasAlphaChannel();
    return shape;
}

std::vector<uint8_t> HeaderBytes(TCVBitmap& Bitmap, const TRawShape& Shape)
{
    qm::RecordWriter w;
    w.WriteBytes(qm::kRawBlockMagic.data(), qm::kRawBlockMagic.size());
    w.WriteI32(0); // version
    w.WriteI32(Shape.PaletteCount);
    for (int32_t i = 0; i < Shape.PaletteCount; ++i) {
        const TRGB c = Bitmap.GetPalette(i);
        w.WriteU8(c.b);
        w.WriteU8(c.g);
        w.WriteU8(c.r);
    }
    w.WriteI32(Shape.Width);
    w.WriteI32(Shape.Height);
    w.WriteU8(Bitmap.GetPixelFormat());
    w.WriteBool(Bitmap.GetFull());
    w.WriteI32(Bitmap.GetPaletteColors());
    w.WriteDouble(Bitmap.GetRenderBlack());
    w.WriteDouble(Bitmap.GetRenderWhite());
    for (int32_t i = 0; i < 4; ++i)
        w.WriteI32(Bitmap.GetChannelOffset(i));
    w.WriteBool(Bitmap.GetChannelOffsetActive());
    w.WriteI32(Bitmap.GetRenderContrast());
    w.WriteI32(Shape.Alignment);
    return w.Take();
}

// Writes a stored row of StoredLen bytes from a row of RowLen bytes (none: a row the picture lacks): the bytes
// both lengths have, then Fill.
bool WriteRow(TRawSink& Sink, const uint8_t* Row, int64_t RowLen, int64_t StoredLen, uint8_t Fill,
              std::vector<uint8_t>& Scratch)
{
    if (Row != nullptr && RowLen == StoredLen)
        return Sink.Write(Row, StoredLen);
    Scratch.assign(static_cast<size_t>(StoredLen), Fill);
    if (Row != nullptr)
        std::memcpy(Scratch.data(), Row, static_cast<size_t>(std::min(RowLen, StoredLen)));
    return Sink.Write(Scratch.data(), StoredLen);
}

// The alpha rows and the alpha channel's Full. A channel has the picture's size, except for a while after
// AssignImage: the rows and columns it lacks are then stored opaque.
bool WriteAlpha(TRawSink& Sink, TCVBitmap& Alpha, const TRawShape& Shape, std::vector<uint8_t>& Scratch)
{
    Sink.Reserve(SaturatedProduct(Shape.AlphaRowLen, Shape.Height));
    const int32_t rows = std::min(Shape.Height, Alpha.GetHeight());
    const int64_t rowLen =
        Alpha.GetWidth() == Shape.Width ? Alpha.GetRowLen() : std::min<int64_t>(Alpha.GetWidth(), Alpha.GetRowLen());
    for (int32_t y = 0; y < Shape.Height; ++y)
        if (!WriteRow(Sink, y < rows ? Alpha.GetScanLine(y) : nullptr, rowLen, Shape.AlphaRowLen, 255, Scratch))
            return false;
    const uint8_t full = Alpha.GetFull() ? 1 : 0;
    return Sink.Write(&full, 1);
}

bool WriteRaw(TCVBitmap& Bitmap, TRawSink& Sink)
{
    const TRawShape shape = ShapeOf(Bitmap);
    const std::vector<uint8_t> header = HeaderBytes(Bitmap, shape);
    if (!Sink.Write(header.data(), static_cast<int64_t>(header.size())))
        return false;
    Sink.Reserve(SaturatedProduct(shape.RowLen, shape.Height));
    std::vector<uint8_t> scratch;
    if (shape.RowLen > 0) {
        const int64_t rowLen = Bitmap.GetRowLen();
        for (int32_t y = 0; y < shape.Height; ++y)
            if (!WriteRow(Sink, Bitmap.GetScanLine(y), rowLen, shape.RowLen, 0, scratch))
                return false;
    }
    const uint8_t flag = shape.HasAlpha ? 1 : 0;
    if (!Sink.Write(&flag, 1))
        return false;
    return !shape.HasAlpha || WriteAlpha(Sink, *Bitmap.GetAlphaChannel(), shape, scratch);
}

// ---------------------------------------------------------------------------------------------------------------
// Reading.

bool IsFlag(uint8_t value)
{
    return value <= 1;
}

std::optional<int32_t> ReadInt32(TRawSource& Source)
{
    std::array<uint8_t, 4> bytes{};
    if (!Source.Read(bytes.data(), bytes.size()))
        return std::nullopt;
    return qm::RecordReader(bytes).ReadI32();
}

// The fields before the rows, each refused as soon as it is read and found out of range; what was read stays
// consumed.
std::optional<TRawBlockHeader> ReadHeader(TRawSource& Source)
{
    std::array<uint8_t, qm::kRawBlockMagic.size()> magic{};
    if (!Source.Read(magic.data(), magic.size()) || magic != qm::kRawBlockMagic)
        return std::nullopt;
    const std::optional<int32_t> version = ReadInt32(Source);
    if (!version || *version < 0)
        return std::nullopt;
    const std::optional<int32_t> count = ReadInt32(Source);
    if (!count || (*count != 0 && *count != kRawBlockPaletteEntries))
        return std::nullopt;

    TRawBlockHeader h;
    h.Version = *version;
    h.PaletteCount = *count;
    std::vector<uint8_t> fields(static_cast<size_t>(h.Size() - kPrefixSize));
    if (!Source.Read(fields.data(), static_cast<int64_t>(fields.size())))
        return std::nullopt;
    qm::RecordReader r(fields);
    for (int32_t i = 0; i < h.PaletteCount; ++i) {
        TRGB& c = h.Palette[static_cast<size_t>(i)];
        c.b = r.ReadU8();
        c.g = r.ReadU8();
        c.r = r.ReadU8();
    }
    h.Width = r.ReadI32();
    h.Height = r.ReadI32();
    const uint8_t format = r.ReadU8();
    const uint8_t full = r.ReadU8();
    h.PaletteColors = r.ReadI32();
    h.RenderBlack = r.ReadDouble();
    h.RenderWhite = r.ReadDouble();
    for (int32_t& offset : h.ChannelOffset)
        offset = r.ReadI32();
    const uint8_t active = r.ReadU8();
    h.RenderContrast = r.ReadI32();
    h.BitAlignment = r.ReadI32();

    if (format == cvnull || format >= kCVPixelFormatCount || !IsFlag(full) || !IsFlag(active) || h.Width < 1 ||
        h.Height < 1 || !qm::IsRawBlockAlignment(h.BitAlignment))
        return std::nullopt;
    h.PixelFormat = static_cast<TCVPixelFormat>(format);
    if (h.PaletteCount != (h.PixelFormat == cv8p ? kRawBlockPaletteEntries : 0))
        return std::nullopt;
    h.Full = full != 0;
    h.ChannelOffsetActive = active != 0;
    return h;
}

// Allocates the stored picture; false when this bitmap cannot hold it. The stored alignment takes effect only in
// memory; a wrapped class-library bitmap holds 16-bit grey as 8-bit grey and nothing else differently.
bool PlaceRaw(TCVBitmap& Bitmap, const TRawBlockHeader& h)
{
    Bitmap.SetBitAlignment(h.BitAlignment);
    if (!Bitmap.Allocate(h.Width, h.Height, h.PixelFormat))
        return false;
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    return Bitmap.GetWidth() == h.Width && Bitmap.GetHeight() == h.Height &&
           (format == h.PixelFormat || (h.PixelFormat == cv16g && format == cv8g));
}

// Reads a stored row of StoredLen bytes into a row of RowLen bytes: the bytes both lengths have; the rest of the
// row (alignment bytes only, the widths being equal) is cleared.
bool ReadRow(TRawSource& Source, uint8_t* Row, int64_t RowLen, int64_t StoredLen, std::vector<uint8_t>& Scratch)
{
    if (RowLen == StoredLen)
        return Source.Read(Row, RowLen);
    Scratch.resize(static_cast<size_t>(StoredLen));
    if (!Source.Read(Scratch.data(), StoredLen))
        return false;
    const int64_t common = std::min(RowLen, StoredLen);
    std::memcpy(Row, Scratch.data(), static_cast<size_t>(common));
    std::memset(Row + common, 0, static_cast<size_t>(RowLen - common));
    return true;
}

// A 16-bit grey row into an 8-bit grey row: the high byte of each sample.
bool ReadNarrowedRow(TRawSource& Source, uint8_t* Row, int64_t RowLen, int32_t Width, int64_t StoredLen,
                     std::vector<uint8_t>& Scratch)
{
    Scratch.resize(static_cast<size_t>(StoredLen));
    if (!Source.Read(Scratch.data(), StoredLen))
        return false;
    for (int32_t x = 0; x < Width; ++x)
        Row[x] = Scratch[2 * static_cast<size_t>(x) + 1];
    std::memset(Row + Width, 0, static_cast<size_t>(RowLen - Width));
    return true;
}

bool ReadRows(TCVBitmap& Bitmap, const TRawBlockHeader& h, TRawSource& Source)
{
    const int64_t stored = h.RowLen();
    const int64_t rowLen = Bitmap.GetRowLen();
    const bool narrowed = h.PixelFormat == cv16g && Bitmap.GetPixelFormat() != cv16g;
    std::vector<uint8_t> scratch;
    for (int32_t y = 0; y < h.Height; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        if (!(narrowed ? ReadNarrowedRow(Source, row, rowLen, h.Width, stored, scratch)
                       : ReadRow(Source, row, rowLen, stored, scratch)))
            return false;
    }
    return true;
}

// The alpha flag and, when it is set, the alpha rows and the alpha channel's Full.
bool ReadAlpha(TCVBitmap& Bitmap, const TRawBlockHeader& h, TRawSource& Source)
{
    uint8_t flag = 0;
    if (!Source.Read(&flag, 1) || !IsFlag(flag))
        return false;
    if (flag == 0)
        return true;
    const int64_t stored = h.AlphaRowLen();
    if (!HoldsRows(stored, h.Height, Source.Remaining()))
        return false;
    // A bitmap that serves as another's alpha channel has none of its own to receive the rows.
    TCVBitmap* alpha = Bitmap.GetAlphaChannel();
    if (alpha == nullptr)
        return false;
    // A channel kept from before the allocation may have another size (AssignImage leaves it so).
    if ((alpha->GetWidth() != h.Width || alpha->GetHeight() != h.Height) && !alpha->Allocate(h.Width, h.Height, cv8g))
        return false;
    std::vector<uint8_t> scratch;
    const int64_t rowLen = alpha->GetRowLen();
    for (int32_t y = 0; y < h.Height; ++y)
        if (!ReadRow(Source, alpha->GetScanLine(y), rowLen, stored, scratch))
            return false;
    uint8_t full = 0;
    if (!Source.Read(&full, 1) || !IsFlag(full))
        return false;
    alpha->SetFull(full != 0);
    return true;
}

} // namespace

namespace qm {

int64_t TRawBlockHeader::RowLen() const
{
    return CVBitmapRowLen(Width, BitCountOf(PixelFormat), BitAlignment);
}

int64_t TRawBlockHeader::AlphaRowLen() const
{
    return RawBlockAlphaRowLen(Width);
}

int64_t RawBlockAlphaRowLen(int64_t Width)
{
    return CVBitmapRowLen(Width, 8, 32);
}

std::optional<TRawBlockHeader> ReadRawBlockHeader(std::span<const uint8_t> Bytes)
{
    TBufferSource source(Bytes);
    return ReadHeader(source);
}

} // namespace qm

int64_t TCVBitmap::CalcRAWSize()
{
    return ShapeOf(*this).BlockSize();
}

bool TCVBitmap::SaveRAWToBufferOrStream(std::span<uint8_t> Buffer, TStream* Stream)
{
    if (Buffer.data() != nullptr) {
        // The whole block or nothing: a buffer too small for it is left as it was.
        if (CalcRAWSize() > static_cast<int64_t>(Buffer.size()))
            return false;
        TBufferSink sink(Buffer);
        return WriteRaw(*this, sink);
    }
    if (Stream == nullptr)
        return false;
    TStreamSink sink(*Stream);
    return WriteRaw(*this, sink);
}

bool TCVBitmap::LoadRAWFromBufferOrStream(std::span<const uint8_t> Buffer, TStream* Stream)
{
    const auto load = [this](TRawSource& Source) {
        // Everything before the rows is checked, and the rows are known to be there, before the bitmap changes.
        const std::optional<TRawBlockHeader> h = ReadHeader(Source);
        if (!h || !HoldsRows(h->RowLen(), h->Height, Source.Remaining()))
            return false;
        if (!PlaceRaw(*this, *h)) {
            FreeImage(true);
            return false;
        }
        FImage.Full = h->Full;
        FPaletteColors = h->PaletteColors;
        FRenderBlack = h->RenderBlack;
        FRenderWhite = h->RenderWhite;
        FChannelOffset = h->ChannelOffset;
        FChannelOffsetActive = h->ChannelOffsetActive;
        FRenderContrast = h->RenderContrast;
        for (int32_t i = 0; i < std::min(h->PaletteCount, GetPaletteLen()); ++i)
            SetPalette(i, h->Palette[static_cast<size_t>(i)]);
        if (!ReadRows(*this, *h, Source) || !ReadAlpha(*this, *h, Source)) {
            // A stream that ends early, or alpha data that is missing or out of range.
            FreeImage(true);
            return false;
        }
        return true;
    };
    if (Buffer.data() != nullptr) {
        TBufferSource source(Buffer);
        return load(source);
    }
    if (Stream == nullptr)
        return false;
    TStreamSource source(*Stream);
    return load(source);
}
