/*
 * Converts the protocol's records between packed bytes and plain structures. The record readers
 * take the fields in record order and let Finish decide once at the end, so short input gives no
 * value instead of a half-filled one. The record writers build the whole record in a buffer of
 * their own, and Deliver copies it only when the destination can hold it. Containers live in
 * movable blocks instead: reading locks the block, writing allocates one and returns its handle. A
 * record's read and write functions must keep the same field order and widths.
 */
#include "platform/services/twain/twain_records.h"

#include "platform/base/records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qm::twain {

namespace {

// Takes the whole field from the reader however short the text is, so that the next field is read
// from its right place. The text ends at the first zero; a field without one gives all its bytes.
std::string ReadText(RecordReader& R, size_t FieldSize)
{
    const std::span<const uint8_t> field = R.ReadSpan(FieldSize);
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    return std::string(field.begin(), end);
}

// The text cut so that its terminating zero fits, zero-filled to the field.
void WriteText(RecordWriter& W, const std::string& Text, size_t FieldSize)
{
    // In a 34-byte field a name of 40 characters keeps 33 and gets one zero, a name of 4 gets 30
    // zeros. FieldSize must be at least 1, or the subtraction wraps.
    const size_t n = std::min(Text.size(), FieldSize - 1);
    W.WriteBytes(Text.data(), n);
    for (size_t i = n; i < FieldSize; ++i)
        W.WriteU8(0);
}

// Copies a finished record into the caller's bytes when they hold it.
bool Deliver(const RecordWriter& W, std::span<uint8_t> To)
{
    if (To.size() < W.Size())
        return false;
    std::memcpy(To.data(), W.Bytes().data(), W.Size());
    return true;
}

// The readers do not check field by field, so this relies on the reader staying not Ok once a read
// has run past the end.
template <typename T>
std::optional<T> Finish(const RecordReader& R, T Value)
{
    return R.Ok() ? std::optional<T>(std::move(Value)) : std::nullopt;
}

// Size must be 1, 2 or 4; ReadContainer refuses other sizes first. The bits are zero-extended, so
// a TWTY_INT16 of -1 comes back as 0x0000FFFF and must be narrowed to int16_t to regain its sign.
uint32_t ReadItem(RecordReader& R, size_t Size)
{
    switch (Size) {
    case 1:
        return R.ReadU8();
    case 2:
        return R.ReadU16();
    default:
        return R.ReadU32();
    }
}

// Keeps the low bytes only, so 0xFFFFFFFF and 0x0000FFFF both store a TWTY_INT16 of -1.
void WriteItem(RecordWriter& W, uint32_t Item, size_t Size)
{
    switch (Size) {
    case 1:
        W.WriteU8(static_cast<uint8_t>(Item));
        break;
    case 2:
        W.WriteU16(static_cast<uint16_t>(Item));
        break;
    default:
        W.WriteU32(Item);
    }
}

void WriteFrame(RecordWriter& W, const TFrame& F)
{
    for (const double v : {F.Left, F.Top, F.Right, F.Bottom})
        W.WriteU32(Fix32FromDouble(v));
}

} // namespace

// The 0 for an unknown type is relied on: ReadContainer tests for it before it divides by the
// size.
size_t ItemSize(uint16_t ItemType)
{
    switch (ItemType) {
    case TWTY_INT8:
    case TWTY_UINT8:
        return 1;
    case TWTY_INT16:
    case TWTY_UINT16:
    case TWTY_BOOL:
        return 2;
    case TWTY_INT32:
    case TWTY_UINT32:
    case TWTY_FIX32:
        return 4;
    case TWTY_FRAME:
        return 16;
    case TWTY_STR32:
        return 34;
    case TWTY_STR64:
        return 66;
    case TWTY_STR128:
        return 130;
    case TWTY_STR255:
        return 256;
    default:
        return 0;
    }
}

uint32_t Fix32FromDouble(double Value)
{
    // NaN would pass through the clamp, and converting it to an integer is undefined.
    if (std::isnan(Value))
        return 0;
    // The cast below truncates toward zero, so adding a half away from zero first turns it into
    // rounding. The clamp must come before the cast, which is undefined outside the int32_t range;
    // 40000 ends just under 32768.
    const double scaled = std::clamp(Value * 65536.0 + (Value >= 0 ? 0.5 : -0.5), -2147483648.0, 2147483647.0);
    // n's upper half is the whole part and its lower half the fraction; the record holds the whole part first.
    const auto n = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    // 1.5 is 0x00018000 and becomes 0x80000001; -0.25 is 0xFFFFC000 and becomes 0xC000FFFF.
    return (n >> 16) | (n << 16);
}

double Fix32ToDouble(uint32_t Fix)
{
    // Only the whole part is signed; the fraction always adds upward. 0xC000FFFF gives -1 + 49152
    // / 65536 = -0.25.
    const auto whole = static_cast<int16_t>(static_cast<uint16_t>(Fix & 0xFFFFu));
    const auto frac = static_cast<uint16_t>(Fix >> 16);
    return whole + frac / 65536.0;
}

std::optional<TIdentity> ReadIdentity(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TIdentity i;
    i.Id = r.ReadU32();
    i.MajorNum = r.ReadU16();
    i.MinorNum = r.ReadU16();
    i.Language = r.ReadU16();
    i.Country = r.ReadU16();
    i.Info = ReadText(r, kStr32Size);
    i.ProtocolMajor = r.ReadU16();
    i.ProtocolMinor = r.ReadU16();
    i.SupportedGroups = r.ReadU32();
    i.Manufacturer = ReadText(r, kStr32Size);
    i.ProductFamily = ReadText(r, kStr32Size);
    i.ProductName = ReadText(r, kStr32Size);
    return Finish(r, std::move(i));
}

// Needs the complete record although it uses one field. An empty result may also mean a record
// whose name is empty.
std::string ReadProductName(std::span<const uint8_t> Bytes)
{
    const std::optional<TIdentity> id = ReadIdentity(Bytes);
    return id ? id->ProductName : std::string();
}

bool WriteIdentity(const TIdentity& I, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(I.Id);
    w.WriteU16(I.MajorNum);
    w.WriteU16(I.MinorNum);
    w.WriteU16(I.Language);
    w.WriteU16(I.Country);
    WriteText(w, I.Info, kStr32Size);
    w.WriteU16(I.ProtocolMajor);
    w.WriteU16(I.ProtocolMinor);
    w.WriteU32(I.SupportedGroups);
    WriteText(w, I.Manufacturer, kStr32Size);
    WriteText(w, I.ProductFamily, kStr32Size);
    WriteText(w, I.ProductName, kStr32Size);
    return Deliver(w, Bytes);
}

std::optional<TUserInterface> ReadUserInterface(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TUserInterface u;
    u.ShowUI = r.ReadU16();
    u.ModalUI = r.ReadU16();
    u.hParent = r.ReadU32();
    return Finish(r, u);
}

bool WriteUserInterface(const TUserInterface& U, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU16(U.ShowUI);
    w.WriteU16(U.ModalUI);
    w.WriteU32(U.hParent);
    return Deliver(w, Bytes);
}

std::optional<TPendingXfers> ReadPendingXfers(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TPendingXfers p;
    p.Count = r.ReadU16();
    p.Reserved = r.ReadU32();
    return Finish(r, p);
}

bool WritePendingXfers(const TPendingXfers& P, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU16(P.Count);
    w.WriteU32(P.Reserved);
    return Deliver(w, Bytes);
}

bool WriteStatus(uint16_t ConditionCode, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU16(ConditionCode);
    w.WriteU16(0);
    return Deliver(w, Bytes);
}

std::optional<uint16_t> ReadStatus(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    const uint16_t code = r.ReadU16();
    // The value is not used, but reading it makes input of only two bytes fail instead of passing
    // for a status record.
    r.ReadU16();
    return Finish(r, code);
}

// Gives only the handle of the window message; the caller must lock that block itself and pass its
// bytes to ReadWindowMessage.
std::optional<TEvent> ReadEvent(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TEvent e;
    e.pEvent = r.ReadU32();
    e.TWMessage = r.ReadU16();
    return Finish(r, e);
}

bool WriteEvent(const TEvent& E, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(E.pEvent);
    w.WriteU16(E.TWMessage);
    return Deliver(w, Bytes);
}

std::optional<TWindowMessage> ReadWindowMessage(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TWindowMessage m;
    m.hwnd = r.ReadU32();
    m.message = r.ReadU32();
    m.wParam = r.ReadU32();
    m.lParam = r.ReadI32();
    m.time = r.ReadU32();
    m.x = r.ReadI32();
    m.y = r.ReadI32();
    return Finish(r, m);
}

bool WriteWindowMessage(const TWindowMessage& M, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(M.hwnd);
    w.WriteU32(M.message);
    w.WriteU32(M.wParam);
    w.WriteI32(M.lParam);
    w.WriteU32(M.time);
    w.WriteI32(M.x);
    w.WriteI32(M.y);
    return Deliver(w, Bytes);
}

std::optional<TCapability> ReadCapability(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TCapability c;
    c.Cap = r.ReadU16();
    c.ConType = r.ReadU16();
    c.hContainer = r.ReadU32();
    return Finish(r, c);
}

bool WriteCapability(const TCapability& C, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU16(C.Cap);
    w.WriteU16(C.ConType);
    w.WriteU32(C.hContainer);
    return Deliver(w, Bytes);
}

// Three TWTY_UINT16 items make an enumeration of 16 + 6 = 22 bytes, though the items start at 14
// and end at 20: the padding of the fixed part ends up behind them. A range or a single value has
// one size whatever its items, and an unknown container type counts as a single value, as in
// WriteContainer.
size_t ContainerSize(const TContainer& C)
{
    const size_t items = C.Items.size() * ItemSize(C.ItemType);
    switch (C.ConType) {
    case TWON_ARRAY:
        return kArrayFixedSize + items;
    case TWON_ENUMERATION:
        return kEnumerationFixedSize + items;
    case TWON_RANGE:
        return kRangeSize;
    default:
        return kOneValueSize;
    }
}

std::optional<TContainer> ReadContainer(TBlockHandle Block, uint16_t ConType)
{
    const TLockedBlock locked(Block);
    if (!locked)
        return std::nullopt;
    // The reader looks straight into the locked block, so the lock must last until the end of the
    // function. The result holds copies and stays valid afterwards.
    RecordReader r(locked.Bytes());
    TContainer c;
    c.ConType = ConType;
    c.ItemType = r.ReadU16();
    const size_t size = ItemSize(c.ItemType);
    // Items of more than 4 bytes do not fit the 32-bit slots of Items, and a size of 0 would be a
    // divisor below.
    if (!r.Ok() || size == 0 || size > 4)
        return std::nullopt;
    switch (ConType) {
    case TWON_ONEVALUE:
        c.Items.push_back(ReadItem(r, size));
        r.Skip(4 - size); // the Item field is four bytes whatever the type
        break;
    case TWON_RANGE:
        // These fields are 32 bits wide whatever the item type, so ReadItem is not used here.
        c.Min = r.ReadU32();
        c.Max = r.ReadU32();
        c.Step = r.ReadU32();
        c.Default = r.ReadU32();
        c.Current = r.ReadU32();
        break;
    case TWON_ARRAY:
    case TWON_ENUMERATION: {
        const uint32_t count = r.ReadU32();
        if (ConType == TWON_ENUMERATION) {
            c.CurrentIndex = r.ReadU32();
            c.DefaultIndex = r.ReadU32();
        }
        // The items start right after the fields above, not at the padded end of the fixed part.
        r.Seek(ConType == TWON_ARRAY ? kArrayItemsOffset : kEnumerationItemsOffset);
        // The count must fit in the block before anything is reserved for it.
        if (!r.Ok() || count > r.Remaining() / size)
            return std::nullopt;
        // A 22-byte enumeration of TWTY_UINT16 has 8 bytes from offset 14 on, so a count of 4
        // passes and 5 fails. Dividing the remaining bytes, instead of multiplying the count,
        // cannot overflow.
        c.Items.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            c.Items.push_back(ReadItem(r, size));
        break;
    }
    default:
        return std::nullopt;
    }
    return Finish(r, std::move(c));
}

TBlockHandle WriteContainer(const TContainer& C)
{
    const size_t size = ItemSize(C.ItemType);
    RecordWriter w;
    w.WriteU16(C.ItemType);
    switch (C.ConType) {
    case TWON_RANGE:
        for (const uint32_t v : {C.Min, C.Max, C.Step, C.Default, C.Current})
            w.WriteU32(v);
        break;
    case TWON_ARRAY:
    case TWON_ENUMERATION:
        w.WriteU32(static_cast<uint32_t>(C.Items.size()));
        if (C.ConType == TWON_ENUMERATION) {
            w.WriteU32(C.CurrentIndex);
            w.WriteU32(C.DefaultIndex);
        }
        for (const uint32_t item : C.Items)
            WriteItem(w, item, size);
        break;
    default:
        // An empty Items stores 0. A TWTY_UINT16 fills 4 of the container's 6 bytes.
        WriteItem(w, C.Items.empty() ? 0 : C.Items[0], size);
        break;
    }
    // The writer may produce fewer bytes than ContainerSize, which counts the padding. The rest
    // keeps what AllocateBlock put there, so the block must come zero-filled. The caller takes
    // over the returned handle.
    const TBlockHandle block = AllocateBlock(ContainerSize(C));
    const TLockedBlock locked(block);
    if (!locked || !Deliver(w, locked.Bytes())) {
        FreeBlock(block);
        return 0;
    }
    return block;
}

std::optional<TImageLayout> ReadImageLayout(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TImageLayout l;
    l.Frame.Left = Fix32ToDouble(r.ReadU32());
    l.Frame.Top = Fix32ToDouble(r.ReadU32());
    l.Frame.Right = Fix32ToDouble(r.ReadU32());
    l.Frame.Bottom = Fix32ToDouble(r.ReadU32());
    l.DocumentNumber = r.ReadU32();
    l.PageNumber = r.ReadU32();
    l.FrameNumber = r.ReadU32();
    return Finish(r, l);
}

bool WriteImageLayout(const TImageLayout& L, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    WriteFrame(w, L.Frame);
    w.WriteU32(L.DocumentNumber);
    w.WriteU32(L.PageNumber);
    w.WriteU32(L.FrameNumber);
    return Deliver(w, Bytes);
}

std::optional<TImageInfo> ReadImageInfo(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TImageInfo i;
    i.XResolution = Fix32ToDouble(r.ReadU32());
    i.YResolution = Fix32ToDouble(r.ReadU32());
    i.ImageWidth = r.ReadI32();
    i.ImageLength = r.ReadI32();
    i.SamplesPerPixel = r.ReadI16();
    // The record has all eight depths even when SamplesPerPixel is 1; reading fewer would shift
    // every field after them.
    for (int16_t& b : i.BitsPerSample)
        b = r.ReadI16();
    i.BitsPerPixel = r.ReadI16();
    i.Planar = r.ReadU16();
    i.PixelType = r.ReadI16();
    i.Compression = r.ReadU16();
    return Finish(r, i);
}

bool WriteImageInfo(const TImageInfo& I, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(Fix32FromDouble(I.XResolution));
    w.WriteU32(Fix32FromDouble(I.YResolution));
    w.WriteI32(I.ImageWidth);
    w.WriteI32(I.ImageLength);
    w.WriteI16(I.SamplesPerPixel);
    for (const int16_t b : I.BitsPerSample)
        w.WriteI16(b);
    w.WriteI16(I.BitsPerPixel);
    w.WriteU16(I.Planar);
    w.WriteI16(I.PixelType);
    w.WriteU16(I.Compression);
    return Deliver(w, Bytes);
}

std::optional<TSetupMemXfer> ReadSetupMemXfer(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TSetupMemXfer s;
    s.MinBufSize = r.ReadU32();
    s.MaxBufSize = r.ReadU32();
    s.Preferred = r.ReadU32();
    return Finish(r, s);
}

bool WriteSetupMemXfer(const TSetupMemXfer& S, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(S.MinBufSize);
    w.WriteU32(S.MaxBufSize);
    w.WriteU32(S.Preferred);
    return Deliver(w, Bytes);
}

// The first field takes 2 bytes, so the 32-bit fields start at offset 2 and TheMem lies at 34. An
// ordinarily aligned structure laid over these bytes would miss them.
std::optional<TImageMemXfer> ReadImageMemXfer(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TImageMemXfer m;
    m.Compression = r.ReadU16();
    m.BytesPerRow = r.ReadU32();
    m.Columns = r.ReadU32();
    m.Rows = r.ReadU32();
    m.XOffset = r.ReadU32();
    m.YOffset = r.ReadU32();
    m.BytesWritten = r.ReadU32();
    m.Flags = r.ReadU32();
    m.Length = r.ReadU32();
    m.TheMem = r.ReadU32();
    return Finish(r, m);
}

bool WriteImageMemXfer(const TImageMemXfer& M, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU16(M.Compression);
    // The order of this list is the order in the record and must match ReadImageMemXfer.
    for (const uint32_t v :
         {M.BytesPerRow, M.Columns, M.Rows, M.XOffset, M.YOffset, M.BytesWritten, M.Flags, M.Length, M.TheMem})
        w.WriteU32(v);
    return Deliver(w, Bytes);
}

std::optional<TSetupFileXfer> ReadSetupFileXfer(std::span<const uint8_t> Bytes)
{
    RecordReader r(Bytes);
    TSetupFileXfer s;
    s.FileName = ReadText(r, kStr255Size);
    s.Format = r.ReadU16();
    s.VRefNum = r.ReadI16();
    return Finish(r, std::move(s));
}

bool WriteSetupFileXfer(const TSetupFileXfer& S, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    // A name longer than 255 characters is cut here and the write can still return true, so its
    // length must be checked beforehand.
    WriteText(w, S.FileName, kStr255Size);
    w.WriteU16(S.Format);
    w.WriteI16(S.VRefNum);
    return Deliver(w, Bytes);
}

std::optional<uint32_t> ReadHandle(std::span<const uint8_t> Bytes)
{
    // Only the first four bytes count; a longer span is accepted and its rest ignored.
    RecordReader r(Bytes);
    const uint32_t h = r.ReadU32();
    return Finish(r, h);
}

bool WriteHandle(uint32_t Handle, std::span<uint8_t> Bytes)
{
    RecordWriter w;
    w.WriteU32(Handle);
    return Deliver(w, Bytes);
}

} // namespace qm::twain
