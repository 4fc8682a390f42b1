// The metadata heap of a Canon CRW file: its texts and records as EXIF fields and maker-note tags, and the JPEG
// pictures embedded in it (the smallest becomes the EXIF thumbnail; the largest is the camera's preview).
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "codecs/params/tiff_tags_handler.h"
#include "codecs/tiff/tiff_entries.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>

using qm::tiff::PutLE16;
using qm::tiff::PutLE32;

namespace qm::camera_raw_crw {

using namespace qm::camera_raw;

namespace {

constexpr uint16_t kTypeMask = 0x3FFF;

// Where an entry's data lies: types of 0x4000 and above keep 8 bytes inside the entry itself.
TSubHeap EntryData(const THeapEntry& Entry)
{
    if (Entry.Type >= 0x4000)
        return {Entry.EntryPosition + 2, 8};
    return {Entry.HeapStart + Entry.Offset, Entry.Length};
}

bool IsJpegEntry(uint16_t Type)
{
    return Type == 0x2007 || Type == 0x2008;
}

// Reads the JPEG picture at Position into Bitmap and Params: its size only (Preview) or the whole picture. True
// when it read without failure.
bool ReadJpegAt(TStream* Stream, int64_t Position, bool Preview, TCVBitmap& Bitmap, TIOParamsVals& Params)
{
    Stream->SetPosition(Position);
    std::atomic<bool> aborted{false};
    TProgressRec progress;
    progress.AbortFlag = &aborted;
    ReadJPegStream(Stream, nullptr, Bitmap, Params, progress, {.Preview = Preview, .DropAppliedICC = true});
    return !aborted;
}

// The size of the JPEG picture at Position; false when it does not read as one.
bool ReadJpegSize(TStream* Stream, int64_t Position, int32_t& Width, int32_t& Height)
{
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    const bool read = ReadJpegAt(Stream, Position, true, bitmap, params);
    Width = params.Width;
    Height = params.Height;
    return read && Width > 0 && Height > 0;
}

// Decodes the JPEG picture at Position into Target; Target is left as it was when it does not decode.
void LoadJpegAt(TStream* Stream, int64_t Position, TCVBitmap& Target)
{
    TCVBitmap bitmap;
    TIOParamsVals params(nullptr);
    if (ReadJpegAt(Stream, Position, false, bitmap, params) && !bitmap.IsEmpty())
        Target.Assign(&bitmap);
}

// What the texts and picture probes of one heap walk may read together, in multiples of the file's size. A
// camera's heap holds a few texts and pictures, read in a pass or two over the file; entries that all point at
// one long block would otherwise each read it again, tens of thousands of times over.
constexpr int64_t kHeapReadsPerFile = 8;

// The bytes one heap walk may still read for its texts and picture probes. Both read forward from where they
// start, so the distance the stream moved is what they cost.
struct TReadBudget
{
    int64_t BytesLeft;

    explicit TReadBudget(int64_t StreamSize) : BytesLeft(kHeapReadsPerFile * StreamSize) {}

    void Spend(TStream* Stream, int64_t From) { BytesLeft -= std::max<int64_t>(0, Stream->GetPosition() - From); }
};

// Picks one of the heap's JPEG pictures by its size. Once the walk's budget is spent no picture is probed.
struct TJpegChoice
{
    bool Smallest; // else the largest
    int64_t Position = -1;
    int32_t Width = 0;
    int32_t Height = 0;

    void Consider(TStream* Stream, int64_t At, TReadBudget& Budget)
    {
        if (Budget.BytesLeft <= 0)
            return;
        int32_t w = 0, h = 0;
        const bool read = ReadJpegSize(Stream, At, w, h);
        Budget.Spend(Stream, At);
        if (!read)
            return;
        const bool better = Position < 0 || (Smallest ? (w < Width && h < Height) : (w > Width && h > Height));
        if (better) {
            Position = At;
            Width = w;
            Height = h;
        }
    }
};

bool IsExifSubHeap(uint16_t Type)
{
    switch (Type & kTypeMask) {
    case 0x2800:
    case 0x2807:
    case 0x3000:
    case 0x3002:
    case 0x3003:
    case 0x3004:
    case 0x300A:
    case 0x300B:
        return true;
    default:
        return false;
    }
}

bool ExifSubHeap(const THeapEntry& Entry, TSubHeap& Sub)
{
    if (!IsExifSubHeap(Entry.Type))
        return false;
    Sub = EntryData(Entry);
    return true;
}

struct TMakerNoteEntry
{
    uint16_t Tag;
    std::vector<uint16_t> Values;
};

// The values of all maker-note records together: far above what a camera writes, and a bound on what records that
// all point at the same large block may ask for.
constexpr int64_t kMaxMakerNoteValues = 1 << 20;

std::vector<uint16_t> ReadWords(TCVRawState& State, const TSubHeap& Data, int64_t& ValuesLeft)
{
    const int64_t available = std::max<int64_t>(0, State.StreamSize - Data.Start);
    const int64_t count = std::min(std::min(Data.Length, available) / 2, ValuesLeft);
    ValuesLeft -= count;
    std::vector<uint16_t> words(static_cast<size_t>(count));
    for (uint16_t& w : words)
        w = read_u16(State);
    return words;
}

// One little-endian directory of 16-bit entries whose values follow the entries; no next-directory link. A
// record of one or two values sits in the entry itself, where every reader of the directory looks for it.
void WriteMakerNote(TCVTagsHandler& Handler, const std::vector<TMakerNoteEntry>& Entries)
{
    const auto inlined = [](const TMakerNoteEntry& e) { return e.Values.size() <= 2; };
    std::vector<uint8_t> bytes;
    PutLE16(bytes, static_cast<uint32_t>(Entries.size()));
    uint32_t valueOffset = static_cast<uint32_t>(2 + 12 * Entries.size());
    for (const TMakerNoteEntry& e : Entries) {
        PutLE16(bytes, e.Tag);
        PutLE16(bytes, 3);
        PutLE32(bytes, static_cast<uint32_t>(e.Values.size()));
        if (inlined(e)) {
            PutLE16(bytes, e.Values.empty() ? 0 : e.Values[0]);
            PutLE16(bytes, e.Values.size() < 2 ? 0 : e.Values[1]);
        } else {
            PutLE32(bytes, valueOffset);
            valueOffset += static_cast<uint32_t>(2 * e.Values.size());
        }
    }
    for (const TMakerNoteEntry& e : Entries)
        if (!inlined(e))
            for (uint16_t v : e.Values)
                PutLE16(bytes, v);
    Handler.Clear();
    Handler.GetData()->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    Handler.Update();
}

struct TExifWalk
{
    TCVRawState& State;
    TIOParamsVals& Params;
    TJpegChoice Thumbnail{true, -1, 0, 0};
    std::vector<TMakerNoteEntry> MakerNote{};
    int64_t MakerNoteValuesLeft = kMaxMakerNoteValues;
    TReadBudget Budget{State.StreamSize};

    // The text at the stream's position, of at most Length bytes and of no more than the budget has left.
    std::string Text(int64_t Length)
    {
        const int64_t from = State.Stream->GetPosition();
        std::string text = ReadText(State.Stream, std::min(Length, Budget.BytesLeft));
        Budget.Spend(State.Stream, from);
        return text;
    }

    void Entry(const THeapEntry& e)
    {
        const TSubHeap data = EntryData(e);
        State.Stream->SetPosition(std::min(data.Start, State.StreamSize));
        const int64_t length = data.Length;
        switch (e.Type & kTypeMask) {
        case 0x0805:
            Params.EXIF_ImageDescription = Text(length);
            break;
        case 0x080A:
            Params.EXIF_Make = Text(length);
            Params.EXIF_Model = Text(length - static_cast<int64_t>(Params.EXIF_Make.size()) - 1);
            break;
        case 0x080B:
            Params.EXIF_Software = Text(length);
            break;
        case 0x102A:
            MakerNote.push_back({4, ReadWords(State, data, MakerNoteValuesLeft)});
            break;
        case 0x102D:
            MakerNote.push_back({1, ReadWords(State, data, MakerNoteValuesLeft)});
            break;
        case 0x1810:
            Params.EXIF_ExifImageWidth = static_cast<int32_t>(read_u32(State));
            Params.EXIF_ExifImageHeight = static_cast<int32_t>(read_u32(State));
            break;
        case 0x2007:
        case 0x2008:
            Thumbnail.Consider(State.Stream, data.Start, Budget);
            break;
        default:
            break; // other texts are read and dropped, other records ignored
        }
    }
};

} // namespace
} // namespace qm::camera_raw_crw

void CVCRWGetCIFFAsExif(TStream* Stream, TIOParamsVals& Params)
{
    const auto state = qm::camera_raw::MakeRawState();
    state->Stream = Stream;
    int64_t headerLength = 0;
    if (!qm::camera_raw::ReadCRWHeader(*state, headerLength))
        return;
    qm::camera_raw_crw::TExifWalk walk{*state, Params};
    qm::camera_raw::WalkHeap(
        *state, headerLength, state->StreamSize - headerLength,
        [&](const qm::camera_raw::THeapEntry& e) { walk.Entry(e); }, qm::camera_raw_crw::ExifSubHeap);
    if (!Params.EXIF_Bitmap)
        Params.EXIF_Bitmap = std::make_unique<TCVBitmap>();
    Params.EXIF_Bitmap->FreeImage(true);
    if (walk.Thumbnail.Position >= 0)
        qm::camera_raw_crw::LoadJpegAt(Stream, walk.Thumbnail.Position, *Params.EXIF_Bitmap);
    qm::camera_raw_crw::WriteMakerNote(Params.EXIF_MakerNote, walk.MakerNote);
}

void CVCRWGetJpeg(TCVBitmap& Bitmap, TStream* Stream)
{
    const auto state = qm::camera_raw::MakeRawState();
    state->Stream = Stream;
    int64_t headerLength = 0;
    if (!qm::camera_raw::ReadCRWHeader(*state, headerLength))
        return;
    qm::camera_raw_crw::TJpegChoice largest{false, -1, 0, 0};
    qm::camera_raw_crw::TReadBudget budget(state->StreamSize);
    qm::camera_raw::WalkHeap(
        *state, headerLength, state->StreamSize - headerLength,
        [&](const qm::camera_raw::THeapEntry& e) {
            if (qm::camera_raw_crw::IsJpegEntry(e.Type & qm::camera_raw_crw::kTypeMask))
                largest.Consider(Stream, qm::camera_raw_crw::EntryData(e).Start, budget);
        },
        qm::camera_raw_crw::ExifSubHeap);
    if (largest.Position >= 0)
        qm::camera_raw_crw::LoadJpegAt(Stream, largest.Position, Bitmap);
}
