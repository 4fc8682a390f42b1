// Stored layers: the layer info record (SaveInfo, LoadInfo), the layers file's header and records, and its
// signature test. Every length, ordinal and offset read is checked against the stream before it is used.
#include "core/bitmap/layer_stream.h"

#include "core/base/streams.h"
#include "core/bitmap/raw_block.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstring>
#include <limits>

using qm::RecordReader;
using qm::RecordWriter;

using qm::ReadExactly;

namespace {

// The highest filter number the two record readers accept; a stored value above it makes them
// refuse the record.
constexpr int32_t kMaxResampleFilter = rfProjectWB;
// Fields of the info record before the name, after the length: GUID to UseResampleFilter.
constexpr int64_t kInfoFixedHead = 92;
// After the name: IsMask, DrawOuter, Rotate, the rotation centre, the bitmap flag.
constexpr int64_t kInfoFixedTail = 1 + 1 + 8 + 8 + 8 + 1;

void WriteAll(TStream& Stream, const std::vector<uint8_t>& Bytes)
{
    if (!Bytes.empty())
        Stream.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

// Reads little-endian fields straight from a stream; a short read marks it failed, and later reads yield zero.
class TStreamFields
{
public:
    // The failure flag is sticky, so a caller can read a whole run of fields and test Ok once at
    // the end. It must do so before trusting a value, because the zeros that stand in after a
    // failure look like valid fields.
    explicit TStreamFields(TStream& Stream) : FStream(Stream) {}
    bool Ok() const { return FOk; }
    void Fail() { FOk = false; }

    // Takes any non-zero byte as true, unlike LoadInfo, which refuses flag bytes above 1.
    bool Bool() { return U8() != 0; }
    uint8_t U8() { return static_cast<uint8_t>(Take(1).ReadU8()); }
    int32_t I32() { return Take(4).ReadI32(); }
    double F64() { return Take(8).ReadDouble(); }
    int64_t Offset64()
    {
        // The low half is stored first: a low word of 0 and a high word of 1 give 4294967296. A
        // set top bit makes the result negative, which ReadLayerFileRecord refuses.
        RecordReader r = Take(8);
        const uint64_t low = r.ReadU32();
        const uint64_t high = r.ReadU32();
        return static_cast<int64_t>((high << 32) | low);
    }
    // An int32 length, then that many bytes; the length is checked against what the stream still holds.
    std::vector<uint8_t> Block()
    {
        // After a failed read the length is 0 and FOk is already false, so the stream is not
        // touched again.
        const int32_t n = I32();
        std::vector<uint8_t> bytes;
        if (FOk && !ReadExactly(FStream, bytes, n))
            FOk = false;
        return FOk ? bytes : std::vector<uint8_t>{};
    }

private:
    // Fetches Count bytes into the shared buffer and returns a reader over them. Each caller
    // finishes with that reader before the next Take refills the buffer.
    RecordReader Take(size_t Count)
    {
        if (FOk && !ReadExactly(FStream, FBuffer, static_cast<int64_t>(Count)))
            FOk = false;
        // The buffer still gets Count bytes, so the reader has enough to return zeros whatever the
        // field's width.
        if (!FOk)
            FBuffer.assign(Count, 0);
        return RecordReader(FBuffer);
    }

    TStream& FStream;
    std::vector<uint8_t> FBuffer;
    bool FOk = true;
};

// Takes 16 bytes: 4, 2 and 2 for the numbers, then the 8 bytes of D4 in memory order. ReadGuid
// must keep the same order.
void WriteGuid(RecordWriter& W, const TGUID& G)
{
    W.WriteU32(G.D1);
    W.WriteU16(G.D2);
    W.WriteU16(G.D3);
    W.WriteBytes(G.D4, sizeof G.D4);
}

TGUID ReadGuid(RecordReader& R)
{
    TGUID g{};
    g.D1 = R.ReadU32();
    g.D2 = R.ReadU16();
    g.D3 = R.ReadU16();
    R.ReadBytes(g.D4, sizeof g.D4);
    return g;
}

// Used to detect damage: a flag byte other than 0 or 1 means the record is not one that SaveInfo
// wrote.
bool IsFlagByte(uint8_t V)
{
    return V <= 1;
}

// The raw block of an empty picture: the writer stores one, with a width or height of 0, that the block reader
// refuses. Its palette count is 0, so the size fields follow the fixed head.
bool IsEmptyRawBlock(std::span<const uint8_t> Block)
{
    RecordReader r(Block);
    std::array<uint8_t, 12> magic{};
    r.ReadBytes(magic.data(), magic.size());
    // The four bytes between the magic and the palette count play no part in this test.
    r.Skip(4);
    const int32_t palette = r.ReadI32();
    const int32_t width = r.ReadI32();
    const int32_t height = r.ReadI32();
    // Ok is part of the test because a block too short for these fields must not pass as an empty
    // picture.
    return r.Ok() && magic == qm::kRawBlockMagic && palette == 0 && (width == 0 || height == 0);
}

} // namespace

// The layer info record -----------------------------------------------------------------------------------------

void TCVLayer::SaveInfo(TStream* Stream, bool WithBitmap) const
{
    // The record is built in memory first, since its length stands at the front but is known only
    // when the name and pixels are in. The order and widths of the fields are a contract with
    // LoadInfo: a change here needs the same change there, in the fixed sizes it checks and in
    // LayerInfoSize.
    RecordWriter w;
    w.WriteI32(0); // the length, known at the end
    WriteGuid(w, GUID);
    w.WriteI32(Width);
    w.WriteI32(Height);
    w.WriteBool(Visible);
    w.WriteBool(VisibleBox);
    w.WriteBool(Selectable);
    w.WriteI32(Transparency);
    w.WriteI32(PosX);
    w.WriteI32(PosY);
    w.WriteI32(ClientAreaBox.Left);
    w.WriteI32(ClientAreaBox.Top);
    w.WriteI32(ClientAreaBox.Right);
    w.WriteI32(ClientAreaBox.Bottom);
    w.WriteBool(ClipToBackground);
    w.WriteBool(Locked);
    // The magnifier takes 24 bytes: the flag with 7 zeros, 8 for the rate, then style and source
    // with 6 zeros. LoadInfo skips the same gaps without looking at them.
    const uint8_t zeros[7]{};
    w.WriteBool(Magnify.Enabled);
    w.WriteBytes(zeros, 7);
    w.WriteDouble(Magnify.Rate);
    w.WriteU8(Magnify.Style);
    w.WriteU8(Magnify.Source);
    w.WriteBytes(zeros, 6);
    w.WriteU8(Operation);
    // The application's word as it stands: the pointer's low 32 bits. What it points to is not stored.
    w.WriteU32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(UserData)));
    w.WriteU8(ResampleFilter);
    w.WriteBool(UseResampleFilter);
    w.WriteString(Name);
    w.WriteBool(IsMask);
    w.WriteBool(DrawOuter);
    w.WriteDouble(FRotate);
    w.WriteDouble(RotateCenterX);
    w.WriteDouble(RotateCenterY);
    // The stored flag tells whether pixels follow, so a layer without a bitmap writes false even
    // when pixels were asked for.
    const bool withPixels = WithBitmap && Bitmap != nullptr;
    w.WriteBool(withPixels);
    std::vector<uint8_t> bytes = w.Take();
    if (withPixels) {
        TMemoryStream pixels;
        // The pixels have no length field of their own: they run from the bitmap flag to the end
        // of the record.
        Bitmap->SaveRAWToBufferOrStream({}, &pixels);
        const auto* p = static_cast<const uint8_t*>(pixels.GetMemory());
        bytes.insert(bytes.end(), p, p + pixels.GetSize());
    }
    // The length counts its own four bytes and replaces the placeholder, lowest byte first.
    // Without pixels, a three-byte name gives 126, stored as 7E 00 00 00.
    const uint64_t length = bytes.size();
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(length >> (8 * i));
    WriteAll(*Stream, bytes);
}

// Works in three stages: fetch the whole record, parse and check it in local variables, then store
// it in the layer. Each refusal puts the stream back at the start of the record, and none of them
// comes after the first assignment to a member.
bool TCVLayer::LoadInfo(TStream* Stream)
{
    const int64_t start = Stream->GetPosition();
    std::vector<uint8_t> bytes;
    if (!ReadExactly(*Stream, bytes, 4)) {
        Stream->SetPosition(start);
        return false;
    }
    const int64_t length = RecordReader(bytes).ReadI32();
    // The length includes the four bytes just read, so the record is read again from its
    // beginning.
    Stream->SetPosition(start);
    // The smallest record is 92 + 4 + 27 = 123 bytes, the size for an empty name; the 92 already
    // include the name's length field. This also turns away zero and negative lengths.
    if (length < kInfoFixedHead + 4 + kInfoFixedTail || !ReadExactly(*Stream, bytes, length)) {
        Stream->SetPosition(start);
        return false;
    }
    RecordReader r(bytes);
    r.Skip(4);
    const TGUID guid = ReadGuid(r);
    const int32_t width = r.ReadI32();
    const int32_t height = r.ReadI32();
    const uint8_t visible = r.ReadU8(), visibleBox = r.ReadU8(), selectable = r.ReadU8();
    const int32_t transparency = r.ReadI32();
    const int32_t posX = r.ReadI32();
    const int32_t posY = r.ReadI32();
    TRect box;
    box.Left = r.ReadI32();
    box.Top = r.ReadI32();
    box.Right = r.ReadI32();
    box.Bottom = r.ReadI32();
    const uint8_t clip = r.ReadU8(), locked = r.ReadU8(), enabled = r.ReadU8();
    r.Skip(7);
    const double rate = r.ReadDouble();
    const uint8_t style = r.ReadU8(), source = r.ReadU8();
    r.Skip(6);
    const uint8_t operation = r.ReadU8();
    r.Skip(4); // the user-data word: no pointer can be made from it
    const uint8_t filter = r.ReadU8(), useFilter = r.ReadU8();
    // The name's length comes from the record; if it runs past the end, the reader is no longer Ok
    // and the check below refuses the record.
    std::string name = r.ReadString();
    const uint8_t isMask = r.ReadU8(), drawOuter = r.ReadU8();
    const double rotate = r.ReadDouble();
    const double centerX = r.ReadDouble();
    const double centerY = r.ReadDouble();
    const uint8_t withBitmap = r.ReadU8();
    const bool flagsOk = IsFlagByte(visible) && IsFlagByte(visibleBox) && IsFlagByte(selectable) && IsFlagByte(clip) &&
                         IsFlagByte(locked) && IsFlagByte(enabled) && IsFlagByte(useFilter) && IsFlagByte(isMask) &&
                         IsFlagByte(drawOuter) && IsFlagByte(withBitmap);
    // The bytes are compared as plain numbers before being cast to their enums further down.
    // Without pixels nothing may follow the flag, so leftover bytes mean that the length and the
    // fields disagree.
    if (!r.Ok() || !flagsOk || style > cvmEllipse || source > cvmCanvas || operation >= kCVRenderOperationCount ||
        filter > kMaxResampleFilter || (withBitmap == 0 && r.Remaining() != 0)) {
        Stream->SetPosition(start);
        return false;
    }
    // The pixels are read before anything changes, so that a damaged block leaves the layer as it was.
    TCVBitmap pixels;
    // Everything after the flag is handed over as the raw block. A stored empty picture is
    // accepted here and leaves the local bitmap empty.
    if (withBitmap != 0 && !qm::LoadLayerRawBlock(pixels, r.ReadSpan(r.Remaining()))) {
        Stream->SetPosition(start);
        return false;
    }
    // From here on nothing is refused, so the layer changes as a whole or not at all.
    GUID = guid;
    Width = width;
    Height = height;
    Visible = visible != 0;
    VisibleBox = visibleBox != 0;
    Selectable = selectable != 0;
    Transparency = transparency;
    PosX = posX;
    PosY = posY;
    ClientAreaBox = box;
    ClipToBackground = clip != 0;
    Locked = locked != 0;
    Magnify = {enabled != 0, rate, static_cast<TCVMagnifyStyle>(style), static_cast<TCVMagnifySource>(source)};
    Operation = static_cast<TCVRenderOperation>(operation);
    ResampleFilter = static_cast<TResampleFilter>(filter);
    UseResampleFilter = useFilter != 0;
    Name = std::move(name);
    IsMask = isMask != 0;
    DrawOuter = drawOuter != 0;
    // Goes through the setter so that a stored whole turn becomes 0 here too.
    SetRotate(rotate);
    RotateCenterX = centerX;
    RotateCenterY = centerY;
    // A layer without a bitmap takes the settings and drops the pixels, and the call still
    // succeeds.
    if (withBitmap != 0 && Bitmap != nullptr)
        Bitmap->Assign(&pixels);
    Stream->SetPosition(start + length);
    return true;
}

// The layers file -------------------------------------------------------------------------------------------------

namespace qm {

// Loads into a temporary first, so a block that cannot be read leaves Bitmap as it was. The empty
// picture is tested beforehand because the block reader would refuse it, although it is a valid
// stored state; Bitmap is then emptied and the result is true.
bool LoadLayerRawBlock(TCVBitmap& Bitmap, std::span<const uint8_t> Block)
{
    if (IsEmptyRawBlock(Block)) {
        Bitmap.FreeImage(true);
        return true;
    }
    TCVBitmap read;
    if (!read.LoadRAWFromBufferOrStream(Block, nullptr))
        return false;
    Bitmap.Assign(&read);
    return true;
}

// Moves the stream past the header, which is 13 bytes of magic and three 32-bit numbers. Header is
// filled in before the magic is compared, so its values mean something only when the result is
// true. The version is not judged here; CVTryLYR adds its own test.
bool ReadLayersFileHeader(TStream& Stream, TLayersFileHeader& Header)
{
    std::vector<uint8_t> bytes;
    if (!ReadExactly(Stream, bytes, kLayersFileHeaderSize))
        return false;
    RecordReader r(bytes);
    std::array<uint8_t, 13> magic{};
    r.ReadBytes(magic.data(), magic.size());
    Header.Version = r.ReadI32();
    Header.Compression = r.ReadI32();
    Header.Count = r.ReadI32();
    return r.Ok() && magic == kLayersFileMagic;
}

// The version is fixed to the one this code writes, so the records that follow need the full set
// of fields that LayerFileRecordBytes produces.
void WriteLayersFileHeader(TStream& Stream, int32_t Compression, int32_t Count)
{
    RecordWriter w;
    w.WriteBytes(kLayersFileMagic.data(), kLayersFileMagic.size());
    w.WriteI32(kLayersFileVersion);
    w.WriteI32(Compression);
    w.WriteI32(Count);
    WriteAll(Stream, w.Bytes());
}

// Lays out the fields in the order ReadLayerFileRecord takes them from version 6 on, but without
// the image offset. The reader expects those 8 bytes directly behind, so the caller has to add
// them. With no name and no user data the result is 49 bytes, 57 with the offset.
std::vector<uint8_t> LayerFileRecordBytes(const TCVLayer& Layer)
{
    RecordWriter w;
    w.WriteBool(Layer.Visible);
    w.WriteBool(Layer.VisibleBox);
    w.WriteI32(Layer.Transparency);
    w.WriteI32(Layer.PosX);
    w.WriteI32(Layer.PosY);
    w.WriteBool(Layer.ClipToBackground);
    w.WriteBool(Layer.Locked);
    w.WriteBool(Layer.Magnify.Enabled);
    w.WriteDouble(Layer.Magnify.Rate);
    w.WriteU8(Layer.Magnify.Style);
    w.WriteU8(Layer.Magnify.Source);
    w.WriteU8(Layer.Operation);
    w.WriteI32(Layer.Width);
    w.WriteI32(Layer.Height);
    w.WriteU8(Layer.ResampleFilter);
    w.WriteBool(Layer.UseResampleFilter);
    w.WriteString(Layer.Name);
    // Only data the layer owns is stored: a borrowed pointer has length 0 and is written as an
    // empty block, and so is a null pointer whatever its length.
    const int32_t userLen = Layer.UserData != nullptr ? std::max(Layer.UserDataLen, 0) : 0;
    w.WriteI32(userLen);
    if (userLen > 0)
        w.WriteBytes(Layer.UserData, static_cast<size_t>(userLen));
    w.WriteBool(Layer.IsMask);
    w.WriteBool(Layer.Selectable);
    w.WriteBool(Layer.DrawOuter);
    return w.Take();
}

// Reads one record whose set of fields depends on the file's version, so Version must come from
// the header of the same file. On false, Record may be partly filled and should be dropped.
bool ReadLayerFileRecord(TStream& Stream, int32_t Version, TLayerFileRecord& Record)
{
    TStreamFields f(Stream);
    Record.Visible = f.Bool();
    Record.VisibleBox = f.Bool();
    Record.Transparency = f.I32();
    Record.PosX = f.I32();
    Record.PosY = f.I32();
    Record.ClipToBackground = f.Bool();
    Record.Locked = f.Bool();
    Record.Magnify.Enabled = f.Bool();
    Record.Magnify.Rate = f.F64();
    const uint8_t style = f.U8();
    // Files before version 3 have no such byte; the record's preset value stands in, so the range
    // check below works for every version.
    const uint8_t source = Version >= 3 ? f.U8() : static_cast<uint8_t>(Record.Magnify.Source);
    const uint8_t operation = f.U8();
    Record.Width = f.I32();
    Record.Height = f.I32();
    // Starts from the record's preset for the same reason: older files store no filter.
    uint8_t filter = Record.ResampleFilter;
    if (Version >= 3) {
        filter = f.U8();
        Record.UseResampleFilter = f.Bool();
        const std::vector<uint8_t> name = f.Block();
        Record.Name.assign(name.begin(), name.end());
        Record.UserData = f.Block();
        Record.IsMask = f.Bool();
    }
    if (Version >= 4)
        Record.Selectable = f.Bool();
    if (Version >= 6)
        Record.DrawOuter = f.Bool();
    // The offset closes the record in every version, so a field added later has to be read before
    // it.
    Record.ImageOffset = f.Offset64();
    // Ok is needed besides the ranges, since the zeros of a failed read would pass them. The
    // offset must point at a byte inside the stream: in a stream of 1000 bytes, 999 is accepted
    // and 1000 is not.
    if (!f.Ok() || style > cvmEllipse || source > cvmCanvas || operation >= kCVRenderOperationCount ||
        filter > kMaxResampleFilter || Record.ImageOffset < 0 || Record.ImageOffset >= Stream.GetSize())
        return false;
    Record.Magnify.Style = static_cast<TCVMagnifyStyle>(style);
    Record.Magnify.Source = static_cast<TCVMagnifySource>(source);
    Record.Operation = static_cast<TCVRenderOperation>(operation);
    Record.ResampleFilter = static_cast<TResampleFilter>(filter);
    return true;
}

// Copies only what the file's version stores; for older files the layer keeps its own values for
// the remaining settings. Version must be the one the record was read with, or preset values would
// overwrite the layer's. Bitmap, GUID and rotation are not part of the record and stay as they
// are.
void ApplyLayerFileRecord(const TLayerFileRecord& Record, int32_t Version, TCVLayer& Layer)
{
    Layer.Visible = Record.Visible;
    Layer.VisibleBox = Record.VisibleBox;
    Layer.Transparency = Record.Transparency;
    Layer.PosX = Record.PosX;
    Layer.PosY = Record.PosY;
    Layer.ClipToBackground = Record.ClipToBackground;
    Layer.Locked = Record.Locked;
    Layer.Magnify.Enabled = Record.Magnify.Enabled;
    Layer.Magnify.Rate = Record.Magnify.Rate;
    Layer.Magnify.Style = Record.Magnify.Style;
    Layer.Operation = Record.Operation;
    Layer.Width = Record.Width;
    Layer.Height = Record.Height;
    if (Version >= 3) {
        Layer.Magnify.Source = Record.Magnify.Source;
        Layer.ResampleFilter = Record.ResampleFilter;
        Layer.UseResampleFilter = Record.UseResampleFilter;
        Layer.Name = Record.Name;
        // The layer gets a copy of its own, so the record can go afterwards. An empty block frees
        // what the layer owned and leaves UserData nil.
        Layer.SetOwnedUserData(Record.UserData.data(), static_cast<int32_t>(Record.UserData.size()));
        Layer.IsMask = Record.IsMask;
    }
    if (Version >= 4)
        Layer.Selectable = Record.Selectable;
    if (Version >= 6)
        Layer.DrawOuter = Record.DrawOuter;
    // The file holds no client area, so the box from before is cleared rather than kept beside a
    // new position and size.
    Layer.ClientAreaBox = {};
}

} // namespace qm

// Tests the header only: the magic and a version above 0. The records behind it are not looked at,
// so a file that passes can still be refused when it is read.
bool CVTryLYR(TStream* Stream)
{
    if (Stream == nullptr)
        return false;
    const int64_t start = Stream->GetPosition();
    qm::TLayersFileHeader header;
    const bool ok = qm::ReadLayersFileHeader(*Stream, header) && header.Version > 0;
    // The position is restored whatever the outcome, so that another format's test or the real
    // reader can start from the same place.
    Stream->SetPosition(start);
    return ok;
}
