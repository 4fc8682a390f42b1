#include "platform/devices/scanner/scanner.h"

#include "platform/devices/scanner/backend_threads.h"

#include <sane/sane.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>

namespace qm::scanner {

std::optional<double> UnitsPerInch(const TScanOption& Option, double Dpi)
{
    if (Option.Unit == kUnitMm)
        return kMillimetresPerInch;
    if (Option.Unit == kUnitPixel && Dpi > 0)
        return Dpi;
    return std::nullopt;
}

int PageChannels(TFrameKind Frame)
{
    return Frame == TFrameKind::Grey ? 1 : 3;
}

int64_t PageRowBytes(const TScanParameters& Params)
{
    return (int64_t{Params.PixelsPerLine} * PageChannels(Params.Frame) * Params.Depth + 7) / 8;
}

namespace {

// How long a backend's reader is given to reach a blocking call or its end before the backend may cancel it.
constexpr auto kReaderSettleLimit = std::chrono::seconds(2);

SANE_Handle AsHandle(void* Handle)
{
    return static_cast<SANE_Handle>(Handle);
}

double WordValue(SANE_Value_Type Type, SANE_Word Word)
{
    return Type == SANE_TYPE_FIXED ? SANE_UNFIX(Word) : static_cast<double>(Word);
}

SANE_Word ToWord(SANE_Value_Type Type, double Value)
{
    if (Type == SANE_TYPE_FIXED)
        return SANE_FIX(Value);
    return static_cast<SANE_Word>(Value < 0 ? Value - 0.5 : Value + 0.5);
}

TOptionType TypeOf(SANE_Value_Type Type)
{
    switch (Type) {
    case SANE_TYPE_BOOL:
        return TOptionType::Bool;
    case SANE_TYPE_INT:
        return TOptionType::Int;
    case SANE_TYPE_FIXED:
        return TOptionType::Fixed;
    case SANE_TYPE_STRING:
        return TOptionType::String;
    case SANE_TYPE_BUTTON:
        return TOptionType::Button;
    default:
        return TOptionType::Group;
    }
}

TScanOption Describe(const SANE_Option_Descriptor& D)
{
    TScanOption o;
    o.Name = D.name != nullptr ? D.name : "";
    o.Title = D.title != nullptr ? D.title : "";
    o.Type = TypeOf(D.type);
    o.Unit = D.unit;
    o.Active = SANE_OPTION_IS_ACTIVE(D.cap);
    o.Settable = SANE_OPTION_IS_SETTABLE(D.cap);
    switch (D.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        if (D.constraint.range != nullptr) {
            o.Constraint = TOptionConstraint::Range;
            o.Min = WordValue(D.type, D.constraint.range->min);
            o.Max = WordValue(D.type, D.constraint.range->max);
            o.Quant = WordValue(D.type, D.constraint.range->quant);
        }
        break;
    case SANE_CONSTRAINT_WORD_LIST:
        // The first word counts the words after it.
        if (D.constraint.word_list != nullptr) {
            o.Constraint = TOptionConstraint::WordList;
            for (SANE_Int i = 1; i <= D.constraint.word_list[0]; ++i)
                o.Words.push_back(WordValue(D.type, D.constraint.word_list[i]));
        }
        break;
    case SANE_CONSTRAINT_STRING_LIST:
        if (D.constraint.string_list != nullptr) {
            o.Constraint = TOptionConstraint::StringList;
            for (const SANE_String_Const* s = D.constraint.string_list; *s != nullptr; ++s)
                o.Strings.emplace_back(*s);
        }
        break;
    default:
        break;
    }
    return o;
}

TFrameKind FrameOf(SANE_Frame Frame)
{
    switch (Frame) {
    case SANE_FRAME_RGB:
        return TFrameKind::RGB;
    case SANE_FRAME_RED:
        return TFrameKind::Red;
    case SANE_FRAME_GREEN:
        return TFrameKind::Green;
    case SANE_FRAME_BLUE:
        return TFrameKind::Blue;
    default:
        return TFrameKind::Grey;
    }
}

// One frame as read: its parameters (Lines set from the bytes when the backend did not know them) and bytes.
struct TFrame
{
    TScanParameters Params;
    std::vector<uint8_t> Bytes;
};

int ChannelOf(TFrameKind Kind)
{
    switch (Kind) {
    case TFrameKind::Green:
        return 1;
    case TFrameKind::Blue:
        return 2;
    default:
        return 0;
    }
}

// Copies sample From of a packed row into sample To of another, at 1, 8 or 16 bits.
void CopySample(const uint8_t* Src, int64_t From, uint8_t* Dest, int64_t To, int Depth)
{
    if (Depth == 1) {
        const bool set = (Src[From >> 3] & (0x80 >> (From & 7))) != 0;
        if (set)
            Dest[To >> 3] = static_cast<uint8_t>(Dest[To >> 3] | (0x80 >> (To & 7)));
        return;
    }
    const int bytes = Depth / 8;
    std::memcpy(Dest + To * bytes, Src + From * bytes, static_cast<size_t>(bytes));
}

TPageResult Failure(TScanStatus Status)
{
    TPageResult r;
    r.Status = Status;
    r.StatusText = ScanStatusText(Status);
    return r;
}

// Puts the frames of one page together: one RGB or grey frame copied without its line padding, or three
// single-colour frames interleaved.
TPageResult Assemble(std::vector<TFrame>& Frames)
{
    const TScanParameters& first = Frames.front().Params;
    const bool separate = first.Frame != TFrameKind::Grey && first.Frame != TFrameKind::RGB;
    TScannedPage page;
    page.Width = first.PixelsPerLine;
    page.Depth = first.Depth;
    page.Channels = PageChannels(first.Frame);
    if (page.Width <= 0 || (page.Depth != 1 && page.Depth != 8 && page.Depth != 16))
        return Failure(SANE_STATUS_INVAL);
    page.Height = first.Lines;
    for (const TFrame& f : Frames) {
        // Every frame of a page must describe the same picture.
        if (f.Params.PixelsPerLine != page.Width || f.Params.Depth != page.Depth)
            return Failure(SANE_STATUS_INVAL);
        page.Height = std::min(page.Height, f.Params.Lines);
    }
    const int64_t frameSamples = int64_t{page.Width} * (separate ? 1 : page.Channels);
    const int64_t frameRowBytes = (frameSamples * page.Depth + 7) / 8;
    // Each frame copied from must hold a whole row in every line: a later frame of three may be narrower.
    const size_t copied = separate ? Frames.size() : 1;
    for (size_t i = 0; i < copied; ++i)
        if (frameRowBytes > Frames[i].Params.BytesPerLine)
            return Failure(SANE_STATUS_INVAL);
    // Three frames interleave into rows three times a frame's: such a row may not fit the page's int.
    const int64_t rowBytes = PageRowBytes(first);
    if (rowBytes > std::numeric_limits<int>::max())
        return Failure(SANE_STATUS_INVAL);
    page.RowBytes = static_cast<int>(rowBytes);
    const size_t pageBytes = static_cast<size_t>(page.RowBytes) * static_cast<size_t>(std::max(page.Height, 0));
    // Lines without padding in one frame are the page already: they move over without a copy.
    if (!separate && first.BytesPerLine == page.RowBytes && Frames.front().Bytes.size() >= pageBytes) {
        page.Rows = std::move(Frames.front().Bytes);
        page.Rows.resize(pageBytes);
        TPageResult r;
        r.Page = std::move(page);
        return r;
    }
    page.Rows.assign(pageBytes, 0);
    for (int y = 0; y < page.Height; ++y) {
        uint8_t* dest = page.Rows.data() + static_cast<size_t>(y) * static_cast<size_t>(page.RowBytes);
        if (!separate) {
            std::memcpy(dest, Frames.front().Bytes.data() + static_cast<size_t>(y) * first.BytesPerLine,
                        static_cast<size_t>(frameRowBytes));
            continue;
        }
        for (const TFrame& f : Frames) {
            const uint8_t* src = f.Bytes.data() + static_cast<size_t>(y) * static_cast<size_t>(f.Params.BytesPerLine);
            const int channel = ChannelOf(f.Params.Frame);
            for (int64_t x = 0; x < page.Width; ++x)
                CopySample(src, x, dest, x * 3 + channel, page.Depth);
        }
    }
    TPageResult r;
    r.Page = std::move(page);
    return r;
}

} // namespace

bool TPageResult::NoMoreDocuments() const
{
    return Status == SANE_STATUS_NO_DOCS;
}

bool TPageResult::Jammed() const
{
    return Status == SANE_STATUS_JAMMED;
}

TScanner::TScanner(void* Handle, std::string Name) : FHandle(Handle), FName(std::move(Name)) {}

TScanner::~TScanner()
{
    Cancel();
    CloseScanner(FHandle);
}

std::unique_ptr<TScanner> TScanner::Open(const std::string& Name, TScanStatus* Status)
{
    void* handle = nullptr;
    const TScanStatus status = OpenScanner(Name, &handle);
    if (Status != nullptr)
        *Status = status;
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<TScanner>(new TScanner(handle, Name));
}

std::vector<TScanOption> TScanner::Options() const
{
    std::vector<TScanOption> options;
    // Option 0 is the count of options; it has no name.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), i);
        if (d == nullptr)
            break;
        options.push_back(Describe(*d));
    }
    return options;
}

int TScanner::FindIndex(const std::string& Name) const
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), i);
        if (d == nullptr)
            return -1;
        if (d->name != nullptr && Name == d->name)
            return i;
    }
}

std::optional<TScanOption> TScanner::FindOption(const std::string& Name) const
{
    const int index = FindIndex(Name);
    if (index < 0)
        return std::nullopt;
    return Describe(*sane_get_option_descriptor(AsHandle(FHandle), index));
}

std::optional<double> TScanner::GetNumber(const std::string& Name) const
{
    const int index = FindIndex(Name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), index);
    if (!SANE_OPTION_IS_ACTIVE(d->cap) ||
        (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size <= 0)
        return std::nullopt;
    // An option may hold a vector of words; room for all of them, the first is the value.
    std::vector<SANE_Word> words(static_cast<size_t>(d->size) / sizeof(SANE_Word) + 1, 0);
    if (sane_control_option(AsHandle(FHandle), index, SANE_ACTION_GET_VALUE, words.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return WordValue(d->type, words[0]);
}

std::optional<std::string> TScanner::GetText(const std::string& Name) const
{
    const int index = FindIndex(Name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), index);
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || d->type != SANE_TYPE_STRING || d->size <= 0)
        return std::nullopt;
    std::vector<char> text(static_cast<size_t>(d->size) + 1, '\0');
    if (sane_control_option(AsHandle(FHandle), index, SANE_ACTION_GET_VALUE, text.data(), nullptr) != SANE_STATUS_GOOD)
        return std::nullopt;
    return std::string(text.data());
}

TOptionSetResult TScanner::SetRaw(int Index, void* Value)
{
    TOptionSetResult r;
    SANE_Int info = 0;
    r.Status = sane_control_option(AsHandle(FHandle), Index, SANE_ACTION_SET_VALUE, Value, &info);
    r.Inexact = (info & SANE_INFO_INEXACT) != 0;
    r.ReloadOptions = (info & SANE_INFO_RELOAD_OPTIONS) != 0;
    r.ReloadParams = (info & SANE_INFO_RELOAD_PARAMS) != 0;
    return r;
}

TOptionSetResult TScanner::SetNumber(const std::string& Name, double Value)
{
    const int index = FindIndex(Name);
    if (index < 0)
        return {SANE_STATUS_INVAL};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), index);
    if (d->type != SANE_TYPE_BOOL && d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
        return {SANE_STATUS_INVAL};
    // A vector option takes the value in every word.
    std::vector<SANE_Word> words(std::max<size_t>(1, static_cast<size_t>(d->size) / sizeof(SANE_Word)),
                                 ToWord(d->type, Value));
    return SetRaw(index, words.data());
}

TOptionSetResult TScanner::SetText(const std::string& Name, const std::string& Value)
{
    const int index = FindIndex(Name);
    if (index < 0)
        return {SANE_STATUS_INVAL};
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(AsHandle(FHandle), index);
    if (d->type != SANE_TYPE_STRING || Value.size() >= static_cast<size_t>(std::max(d->size, 0)))
        return {SANE_STATUS_INVAL};
    std::vector<char> text(static_cast<size_t>(d->size), '\0');
    std::memcpy(text.data(), Value.data(), Value.size());
    return SetRaw(index, text.data());
}

std::optional<TScanParameters> TScanner::Parameters() const
{
    SANE_Parameters p{};
    if (sane_get_parameters(AsHandle(FHandle), &p) != SANE_STATUS_GOOD)
        return std::nullopt;
    TScanParameters r;
    r.Frame = FrameOf(p.format);
    r.LastFrame = p.last_frame != SANE_FALSE;
    r.BytesPerLine = p.bytes_per_line;
    r.PixelsPerLine = p.pixels_per_line;
    r.Lines = p.lines;
    r.Depth = p.depth;
    return r;
}

TPageResult TScanner::ReadPage()
{
    std::vector<TFrame> frames;
    std::array<SANE_Byte, 65536> strip{};
    for (;;) {
        FThreadsBeforeStart = ProcessThreads();
        const SANE_Status started = sane_start(AsHandle(FHandle));
        if (started != SANE_STATUS_GOOD)
            return Failure(started);
        FScanning = true;
        const std::optional<TScanParameters> params = Parameters();
        if (!params || params->BytesPerLine <= 0) {
            Cancel();
            return Failure(SANE_STATUS_INVAL);
        }
        TFrame frame{*params, std::move(FSpare)};
        FSpare = {};
        frame.Bytes.clear();
        const int64_t expected = params->Lines > 0 ? int64_t{params->Lines} * params->BytesPerLine : 0;
        if (expected > 0)
            frame.Bytes.reserve(static_cast<size_t>(std::min<int64_t>(expected, int64_t{1} << 26)));
        for (;;) {
            // The read that finds the page's end is where a backend ends its reader, by cancelling it where it
            // stands: with the whole page read, the reader is finishing on its own (freeing its buffers), so it is
            // let reach its end or a blocking call first, as before a cancel.
            if (expected > 0 && static_cast<int64_t>(frame.Bytes.size()) >= expected)
                WaitForNewThreadsAtRest(FThreadsBeforeStart, kReaderSettleLimit);
            SANE_Int got = 0;
            const SANE_Status status = sane_read(AsHandle(FHandle), strip.data(), strip.size(), &got);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD) {
                Cancel();
                return Failure(status);
            }
            // A count outside the strip would read past it.
            if (got < 0 || static_cast<size_t>(got) > strip.size()) {
                Cancel();
                return Failure(SANE_STATUS_IO_ERROR);
            }
            frame.Bytes.insert(frame.Bytes.end(), strip.begin(), strip.begin() + got);
        }
        // A hand-scanner learns its length at the end: whole lines read.
        const int lines = static_cast<int>(frame.Bytes.size() / static_cast<size_t>(params->BytesPerLine));
        frame.Params.Lines = frame.Params.Lines < 0 ? lines : std::min(frame.Params.Lines, lines);
        const bool last = frame.Params.LastFrame;
        frames.push_back(std::move(frame));
        if (last || frames.size() >= 3)
            break;
    }
    return Assemble(frames);
}

void TScanner::Recycle(std::vector<uint8_t>&& Rows)
{
    if (Rows.capacity() > FSpare.capacity())
        FSpare = std::move(Rows);
}

void TScanner::Cancel()
{
    if (!FScanning) {
        sane_cancel(AsHandle(FHandle));
        return;
    }
    FScanning = false;
    // The backend may stop its reader where it stands: let it first reach a blocking call or its end. A reader
    // still busy at the limit is cancelled all the same, as a scan cannot be left running.
    WaitForNewThreadsAtRest(FThreadsBeforeStart, kReaderSettleLimit);
    sane_cancel(AsHandle(FHandle));
    // A cancelled scan ends when a read says so: the backend reaps its reader there. A backend that goes on
    // handing out data is read out for a bounded while.
    constexpr int kMaxReadsAfterCancel = 4096;
    std::array<SANE_Byte, 4096> sink{};
    for (int i = 0; i < kMaxReadsAfterCancel; ++i) {
        SANE_Int got = 0;
        if (sane_read(AsHandle(FHandle), sink.data(), sink.size(), &got) != SANE_STATUS_GOOD)
            break;
    }
}

} // namespace qm::scanner
