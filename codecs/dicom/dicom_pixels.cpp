// The DICOM frame decoders: native samples, the frames of encapsulated pixel data, run-length segments and
// baseline or lossless JPEG, each into the pixel format the samples and bits give.
#include "codecs/dicom/dicom_internal.h"

#include "codecs/common/codec_guard.h"
#include "codecs/common/codec_io.h"
#include "codecs/common/page_walks.h"
#include "codecs/compression/lossless_jpeg.h"
#include "codecs/compression/packbits.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "core/base/progress.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <array>
#include <optional>

namespace qm::dicom {
namespace {

// Turns one frame of the pixel data element into bitmap rows. DecodePixelData picks the path by
// transfer syntax: native samples are read straight from their computed place in the stream, while
// encapsulated ones are first gathered from their fragments into one block and passed to the
// run-length, lossless or baseline decoder. The native, run-length and lossless paths choose a
// layout from samples and bits, allocate only after the data size is checked, and write colour as
// blue, green, red. Grey frames end in the shared tone steps. Failures travel through the abort
// flag in Progress, not through exceptions or results.
constexpr uint32_t kUndefinedLength = 0xFFFFFFFF;
// Group in the high half, element in the low half, the order a tag has after its two 16-bit halves
// are swapped.
constexpr uint32_t kItemTag = 0xFFFEE000;
// A 32-bit segment count followed by 15 offsets of 32 bits: 4 + 15 * 4 = 64 bytes.
constexpr int32_t kRunLengthHeaderSize = 64;
constexpr int32_t kRunLengthSegmentSlots = 15;

enum class TLayout
{
    // Samples and bits that have no decoder here; callers return on it before allocating.
    None,
    Grey8,
    Grey16,
    Rgb24
};

// The choice rests on bits stored, not bits allocated: one sample of 12 bits gives Grey16, three
// samples of 12 bits give None.
TLayout LayoutOf(const TImageAttributes& A)
{
    if (A.BitsStored < 1 || A.BitsStored > 16)
        return TLayout::None;
    if (A.SamplesPerPixel == 1)
        return A.BitsStored <= 8 ? TLayout::Grey8 : TLayout::Grey16;
    if (A.SamplesPerPixel == 3 && A.BitsStored <= 8)
        return TLayout::Rgb24;
    return TLayout::None;
}

// None would fall through to cv24RGB, so callers must have ruled it out first.
TCVPixelFormat FormatOf(TLayout Layout)
{
    return Layout == TLayout::Grey8 ? cv8g : Layout == TLayout::Grey16 ? cv16g : cv24RGB;
}

uint32_t Le32(const uint8_t* P)
{
    // The top byte is widened to unsigned before its shift, since 0x80 or more moved up 24 places
    // would not fit a signed int.
    return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24);
}

// Allocates the frame's picture once the stream's data (BytesLeft, packed or not) can back it.
bool AllocateFrame(TCVBitmap& Bitmap, const TImageAttributes& A, TLayout Layout, int64_t BytesLeft, int64_t Expansion,
                   TProgressRec& Progress)
{
    TCodecAllocation request;
    request.Width = A.Columns;
    request.Height = A.Rows;
    request.BitsPerPixel = CVPixelFormatBitCount[FormatOf(Layout)];
    request.BytesLeft = BytesLeft;
    request.MaxExpansion = Expansion;
    // The size check runs before Allocate, so dimensions that the data cannot back are refused
    // before memory is requested for them.
    if (!CheckCodecAllocation(Progress, request) || !Bitmap.Allocate(A.Columns, A.Rows, FormatOf(Layout))) {
        SetAborted(Progress);
        return false;
    }
    return true;
}

void FinishGrey(TCVBitmap& Bitmap, const TImageAttributes& A)
{
    // The order matters: the window and slope apply to the stored values, and the inversion then
    // flips the stretched result, 0 becoming 255 in an 8-bit picture.
    RescaleGrey(Bitmap, A);
    InvertMonochrome1(Bitmap, A);
}

// --- native samples ---

// Sample I of Frame, Width bytes wide in the file's byte order, as its low 16 bits.
uint32_t NativeSample(const std::vector<uint8_t>& Frame, size_t I, int32_t Width, bool Little)
{
    const uint8_t* p = Frame.data() + I * static_cast<size_t>(Width);
    if (Width == 1)
        return p[0];
    // The low 16 bits sit in the first two bytes when little-endian and in the last two when
    // big-endian; with a width of 4 the big-endian case reads bytes 2 and 3.
    return Little ? p[0] | (p[1] << 8) : (p[Width - 2] << 8) | p[Width - 1];
}

void FillNative(TCVBitmap& Bitmap, const TImageAttributes& A, TLayout Layout, const std::vector<uint8_t>& Frame)
{
    const int32_t width = A.BitsAllocated / 8;
    const size_t plane = static_cast<size_t>(A.Columns) * static_cast<size_t>(A.Rows);
    // Moves samples of fewer than 8 bits to the top of the byte: with 6 bits stored the shift is
    // 2, so 63 becomes 252. It is negative for layouts above 8 bits, and Grey16 does not use it.
    const int32_t shift = 8 - A.BitsStored;
    for (int32_t y = 0; y < A.Rows; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < A.Columns; ++x) {
            const size_t pixel = static_cast<size_t>(y) * static_cast<size_t>(A.Columns) + static_cast<size_t>(x);
            if (Layout == TLayout::Grey16) {
                reinterpret_cast<uint16_t*>(row)[x] =
                    static_cast<uint16_t>(NativeSample(Frame, pixel, width, A.LittleEndian));
            } else if (Layout == TLayout::Grey8) {
                row[x] = static_cast<uint8_t>(NativeSample(Frame, pixel, width, A.LittleEndian) << shift);
            } else {
                for (int32_t s = 0; s < 3; ++s) {
                    // Planar data hold all of one colour before the next, interleaved data hold
                    // three samples per pixel. In a 10 by 10 frame, green of pixel 5 is sample 105
                    // when planar and 16 when interleaved.
                    const size_t at = A.PlanarConfiguration == 1 ? plane * static_cast<size_t>(s) + pixel
                                                                 : pixel * 3 + static_cast<size_t>(s);
                    // Rows hold blue, green, red.
                    row[x * 3 + 2 - s] = static_cast<uint8_t>(NativeSample(Frame, at, width, A.LittleEndian) << shift);
                }
            }
        }
    }
}

void DecodeNative(TStream* Stream, const TImageAttributes& A, const TPixelData& P, TCVBitmap& Bitmap,
                  TProgressRec& Progress)
{
    const TLayout layout = LayoutOf(A);
    const bool widthKnown = A.BitsAllocated == 8 || A.BitsAllocated == 16 || A.BitsAllocated == 32;
    // Combinations without a decoder return with no picture and no abort flag, unlike the damaged
    // data below.
    if (layout == TLayout::None || !widthKnown || A.BitsAllocated < A.BitsStored || A.Columns < 1 || A.Rows < 1)
        return;
    // The sample width follows bits allocated: 8 bits stored in 16 allocated still take two bytes each.
    const int64_t frameBytes = int64_t{A.Columns} * A.Rows * A.SamplesPerPixel * (A.BitsAllocated / 8);
    // Native frames lie back to back: at 512 by 512 with one 16-bit sample a frame takes 524288
    // bytes, so frame 2 starts 1048576 bytes after P.Start.
    const int64_t start = P.Start + frameBytes * P.Frame;
    // The data end at the element's declared length or at the end of the stream, whichever comes
    // first, so a frame is not read from the elements that follow.
    const int64_t available = std::min<int64_t>(Stream->GetSize(), P.Start + int64_t{P.Length}) - start;
    // An undefined length has to be refused by name, because as a number it would pass for an
    // element of almost 4 GB.
    if (P.Length == kUndefinedLength || available < frameBytes) {
        SetAborted(Progress);
        return;
    }
    if (!SeekWithin(Stream, start, Progress) ||
        !AllocateFrame(Bitmap, A, layout, frameBytes, kRawDataExpansion, Progress))
        return;
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes));
    if (!ReadExact(Stream, frame.data(), frameBytes, Progress))
        return;
    FillNative(Bitmap, A, layout, frame);
    if (layout != TLayout::Rgb24)
        FinishGrey(Bitmap, A);
}

// --- encapsulated frames ---

struct TFragment
{
    int64_t Offset; // of its item tag, from the first item after the offset table
    int64_t Start;  // of its data in the stream
    int64_t Length;
};

bool ReadLe32(TStream* Stream, uint32_t& Value, TProgressRec& Progress)
{
    std::array<uint8_t, 4> bytes{};
    if (!ReadExact(Stream, bytes.data(), 4, Progress))
        return false;
    Value = Le32(bytes.data());
    return true;
}

// The items after the offset table, up to the first tag that is not an item (the sequence delimiter) or the end
// of the stream; a fragment the cut stream does not hold whole keeps what is there.
std::vector<TFragment> ReadFragments(TStream* Stream, TProgressRec& Progress)
{
    std::vector<TFragment> fragments;
    const int64_t first = Stream->GetPosition();
    const int64_t size = Stream->GetSize();
    // Asking for a whole 8-byte item header lets a stream without a closing delimiter end the loop
    // quietly instead of failing in a read.
    while (size - Stream->GetPosition() >= 8) {
        const int64_t offset = Stream->GetPosition() - first;
        uint32_t tag = 0, length = 0;
        if (!ReadLe32(Stream, tag, Progress) || !ReadLe32(Stream, length, Progress))
            break;
        // A tag is two little-endian 16-bit numbers, so the 32-bit read has its halves reversed:
        // bytes FE FF 00 E0 read as 0xE000FFFE and become 0xFFFEE000.
        tag = (tag << 16) | (tag >> 16);
        if (tag != kItemTag)
            break;
        const int64_t start = Stream->GetPosition();
        // Limits the length to what the stream holds, which also bounds the buffer sized from it
        // later.
        const int64_t held = std::min<int64_t>(length, size - start);
        fragments.push_back({offset, start, held});
        Stream->SetPosition(start + held);
    }
    return fragments;
}

// The offset table and the fragments of encapsulated pixel data.
struct TItems
{
    // Set only together with a full table and fragment list, so a failed read leaves the items
    // incomplete and the next call reads them again.
    bool Complete = false;
    std::vector<uint8_t> Table;
    std::vector<TFragment> Fragments;
};

// Reads the items of the pixel data P names; false (abort flag set) when there is no offset table or no fragment.
bool ReadItems(TStream* Stream, const TPixelData& P, TItems& Items, TProgressRec& Progress)
{
    // The first item is the offset table and must be present, though its length may be 0. Its
    // length is checked against the stream before the vector is sized from it.
    uint32_t tag = 0, length = 0;
    if (!SeekWithin(Stream, P.Start, Progress) || !ReadLe32(Stream, tag, Progress) ||
        ((tag << 16) | (tag >> 16)) != kItemTag || !ReadLe32(Stream, length, Progress) ||
        length > StreamBytesLeft(Stream)) {
        SetAborted(Progress);
        return false;
    }
    std::vector<uint8_t> table(length);
    if (!ReadExact(Stream, table.data(), length, Progress))
        return false;
    std::vector<TFragment> fragments = ReadFragments(Stream, Progress);
    if (fragments.empty()) {
        SetAborted(Progress);
        return false;
    }
    Items = TItems{true, std::move(table), std::move(fragments)};
    return true;
}

// The bytes of the frame P names, its fragments joined without their item headers; nothing (abort flag set)
// when the data hold no item for it.
std::optional<std::vector<uint8_t>> ReadEncapsulatedFrame(TStream* Stream, const TImageAttributes& A,
                                                          const TPixelData& P, TProgressRec& Progress)
{
    // A load of many frames reads the offset table and the items once, for its first frame.
    TItems own;
    // Null when no walk is kept for this stream and position; the items then live in the local
    // variable for this call only.
    TItems* kept = qm::TPageWalkScope::KeptWalk<TItems>(Stream, P.Start);
    TItems& items = kept != nullptr ? *kept : own;
    if (!items.Complete && !ReadItems(Stream, P, items, Progress))
        return std::nullopt;
    const std::vector<uint8_t>& table = items.Table;
    const std::vector<TFragment>& fragments = items.Fragments;
    // The half-open range of item offsets belonging to the frame. Left as it is, for a single
    // frame without a table, it takes in every fragment.
    int64_t from = 0, to = INT64_MAX;
    const size_t entries = table.size() / 4;
    if (entries > 0) {
        // With table entries 0, 1000 and 2500, frame 1 takes the fragments from offset 1000 up to
        // but not including 2500, and frame 2 all from 2500 on. A frame past the table is limited
        // to its last entry.
        const size_t frame = std::min<size_t>(static_cast<size_t>(P.Frame), entries - 1);
        from = Le32(table.data() + frame * 4);
        if (frame + 1 < entries)
            to = Le32(table.data() + (frame + 1) * 4);
    } else if (A.NumberOfFrames > 1) {
        // Without an offset table each frame is taken to be one fragment.
        const size_t frame = std::min<size_t>(static_cast<size_t>(P.Frame), fragments.size() - 1);
        from = fragments[frame].Offset;
        // Item offsets differ by at least the 8 header bytes, so a range of one matches exactly
        // this fragment.
        to = from + 1;
    }
    std::vector<uint8_t> bytes;
    for (const TFragment& f : fragments) {
        if (f.Offset < from || f.Offset >= to)
            continue;
        const size_t at = bytes.size();
        bytes.resize(at + static_cast<size_t>(f.Length));
        Stream->SetPosition(f.Start);
        ReadOrZero(Stream, bytes.data() + at, f.Length);
    }
    // Reached when no fragment falls in the range or when those that do are empty.
    if (bytes.empty()) {
        SetAborted(Progress);
        return std::nullopt;
    }
    return bytes;
}

// --- run-length ---

void DecodeRunLength(const std::vector<uint8_t>& Data, const TImageAttributes& A, TCVBitmap& Bitmap,
                     TProgressRec& Progress)
{
    const TLayout layout = LayoutOf(A);
    if (layout == TLayout::None || A.Columns < 1 || A.Rows < 1)
        return;
    // One segment per byte plane: one for Grey8, two for Grey16, three for colour.
    const uint32_t wanted = layout == TLayout::Grey8 ? 1 : layout == TLayout::Grey16 ? 2 : 3;
    // The size test must come first, since the count is read from the header. More segments than
    // wanted are accepted and the extra ones ignored.
    if (Data.size() < static_cast<size_t>(kRunLengthHeaderSize) || Le32(Data.data()) < wanted ||
        Le32(Data.data()) > static_cast<uint32_t>(kRunLengthSegmentSlots)) {
        SetAborted(Progress);
        return;
    }
    const uint32_t count = Le32(Data.data());
    if (!AllocateFrame(Bitmap, A, layout, static_cast<int64_t>(Data.size()), kPackedDataExpansion, Progress))
        return;
    const size_t plane = static_cast<size_t>(A.Columns) * static_cast<size_t>(A.Rows);
    std::vector<std::vector<uint8_t>> segments(wanted, std::vector<uint8_t>(plane));
    for (uint32_t s = 0; s < wanted; ++s) {
        const size_t start = Le32(Data.data() + 4 + s * 4);
        // A segment runs to the start of the next, whose offset is in the following header slot:
        // segment 0 reads its start at byte 4 and its end at byte 8. The last one runs to the end
        // of the data.
        size_t end = s + 1 < count ? Le32(Data.data() + 8 + s * 4) : Data.size();
        end = std::min(end, Data.size());
        // Offsets count from the start of the header, so one below 64 would point into the header
        // itself.
        if (start < static_cast<size_t>(kRunLengthHeaderSize) || start >= end) {
            SetAborted(Progress);
            return;
        }
        // Each plane starts zero, so what a segment lacks stays zero.
        UnpackBits({Data.data() + start, end - start}, segments[s]);
    }
    // Planes are merged pixel by pixel; in 16-bit grey the first segment holds the high byte, so
    // 0x12 and 0x34 give 0x1234.
    for (int32_t y = 0; y < A.Rows; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < A.Columns; ++x) {
            const size_t i = static_cast<size_t>(y) * static_cast<size_t>(A.Columns) + static_cast<size_t>(x);
            if (layout == TLayout::Grey8)
                row[x] = segments[0][i];
            else if (layout == TLayout::Grey16)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>((segments[0][i] << 8) | segments[1][i]);
            else
                for (int32_t c = 0; c < 3; ++c)
                    row[x * 3 + 2 - c] = segments[static_cast<size_t>(c)][i];
        }
    }
    if (layout != TLayout::Rgb24)
        FinishGrey(Bitmap, A);
}

// --- baseline JPEG ---

void DecodeBaselineJpeg(const std::vector<uint8_t>& Data, const TImageAttributes& A, TCVBitmap& Bitmap,
                        TProgressRec& Progress)
{
    // The memory stream takes a 32-bit length, so the size is limited before the cast.
    TCVMemStream stream(Data.data(), static_cast<int32_t>(std::min<size_t>(Data.size(), INT32_MAX)));
    TIOParamsVals params(nullptr);
    ReadJPegStream(&stream, nullptr, Bitmap, params, Progress, {.NativePixelFormat = true});
    // A frame of another size than the data set gives is refused, as a lossless one is.
    if (Bitmap.GetWidth() != A.Columns || Bitmap.GetHeight() != A.Rows)
        SetAborted(Progress);
    // The tone steps are skipped once the abort flag is set, be it by the decoder or by the size
    // test above.
    if (!IsAborted(Progress) && A.SamplesPerPixel == 1)
        FinishGrey(Bitmap, A);
}

// --- lossless JPEG ---

void DecodeLossless(const std::vector<uint8_t>& Data, const TImageAttributes& A, TCVBitmap& Bitmap,
                    TProgressRec& Progress)
{
    const TLayout layout = LayoutOf(A);
    if (layout == TLayout::None || A.Columns < 1 || A.Rows < 1)
        return;
    // The precision is the layout's, 8 or 16, rather than bits stored: a 12-bit frame asks for 16.
    const ljpeg::TShape shape{A.Columns, A.Rows, layout == TLayout::Rgb24 ? 3 : 1, layout == TLayout::Grey16 ? 16 : 8};
    if (!AllocateFrame(Bitmap, A, layout, static_cast<int64_t>(Data.size()), kPackedDataExpansion, Progress))
        return;
    std::vector<uint16_t> samples;
    if (!ljpeg::Decode(Data.data(), Data.size(), shape, samples)) {
        SetAborted(Progress);
        return;
    }
    // Samples are taken in one running sequence, row by row, with the three colours of a pixel
    // side by side, so the index must advance once per sample.
    size_t i = 0;
    for (int32_t y = 0; y < A.Rows; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < A.Columns; ++x) {
            if (layout == TLayout::Grey16) {
                reinterpret_cast<uint16_t*>(row)[x] = samples[i++];
            } else if (layout == TLayout::Grey8) {
                row[x] = static_cast<uint8_t>(samples[i++]);
            } else {
                for (int32_t c = 0; c < 3; ++c)
                    row[x * 3 + 2 - c] = static_cast<uint8_t>(samples[i++]);
            }
        }
    }
    if (layout != TLayout::Rgb24)
        FinishGrey(Bitmap, A);
}

} // namespace

void DecodePixelData(TStream* Stream, const TImageAttributes& A, const TPixelData& P, TCVBitmap& Bitmap,
                     TProgressRec& Progress)
{
    // The match is exact, and a syntax not named here is decoded as native samples; padding left
    // on the string would therefore send a compressed frame down the native path.
    const bool runLength = A.TransferSyntax == kRunLengthSyntax;
    const bool baseline = A.TransferSyntax == kBaselineJpegSyntax;
    const bool lossless =
        A.TransferSyntax == kLosslessJpegSyntax || A.TransferSyntax == kLosslessJpegAnyPredictorSyntax;
    if (!runLength && !baseline && !lossless) {
        DecodeNative(Stream, A, P, Bitmap, Progress);
        return;
    }
    // An empty result has already raised the abort flag, so returning is enough.
    const std::optional<std::vector<uint8_t>> frame = ReadEncapsulatedFrame(Stream, A, P, Progress);
    if (!frame)
        return;
    if (runLength)
        DecodeRunLength(*frame, A, Bitmap, Progress);
    else if (lossless)
        DecodeLossless(*frame, A, Bitmap, Progress);
    else
        DecodeBaselineJpeg(*frame, A, Bitmap, Progress);
}

} // namespace qm::dicom
