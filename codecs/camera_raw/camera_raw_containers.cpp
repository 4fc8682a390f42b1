// Identification of a camera RAW file: the containers it may come in (TIFF-based files with their maker notes,
// the CRW heap, and the other makers' headers), the maker and model they name, and the loader that reads the
// sensor data. Every walk is bounded: directories are read only inside the stream, and a chain or a heap that
// comes back to where it has already been stops there.
#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_cameras.h"
#include "codecs/camera_raw/camera_raw_internal.h"

#include "codecs/common/codec_guard.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <set>
#include <string_view>
#include <unordered_set>

namespace qm::camera_raw {

namespace {

// Identification runs as one pass through recognise_camera: it matches the first bytes of the
// stream against known signatures and hands the stream to the reader of that container, which
// fills in maker, model, sizes, data offset and colour balance. The names are then simplified,
// defaults set, the camera table applied and the result checked, ending with the stream at the
// sensor data. The readers share TCVRawState, above all its stream position and ByteOrder, so a
// reader that enters a block with its own byte order changes how the following numbers are read.
// StreamSize must be set before the first SeekTo, which clamps to it.
constexpr int32_t kHeadLength = 32;
// CRW heaps nest two or three levels in practice; deeper nesting is a damaged or hostile file.
constexpr int32_t kMaxHeapDepth = 8;
// The count in the file is 16 bits wide and could claim 65535 entries; WalkHeapAt cuts it to this.
constexpr uint32_t kMaxHeapDirectoryEntries = 256;
// Entries of all the heaps of one walk together: enough for any real file, and it bounds a file whose heaps share
// one directory under many starts.
constexpr int32_t kMaxHeapEntriesPerWalk = 1 << 16;
// TIFF entries of one identification, all directories together: real files hold a few hundred.
constexpr int32_t kMaxTiffEntries = 1 << 16;

// The two bytes of a byte-order mark, as the state keeps them.
int16_t ReadByteOrderMark(TCVRawState& State)
{
    // The order is not known yet, so the bytes are joined low byte first whatever ByteOrder holds.
    // "II" gives 0x4949, and as both bytes of a mark are equal the joining order does not matter.
    uint8_t b[2];
    ReadBytes(State.Stream, b, 2);
    return static_cast<int16_t>(b[0] | (b[1] << 8));
}

// Reads from the stream's position up to a zero byte and stops just behind it, so two calls in a
// row read two adjacent strings. SetText keeps one character less than the array holds, which
// leaves room for the closing zero.
void ReadTextInto(TCVRawState& State, std::array<char, kTextLength>& Target)
{
    SetText(Target, ReadText(State.Stream, kTextLength));
}

// A Text shorter than Prefix gives a shorter substr and so compares unequal; an empty Text starts
// with no prefix but the empty one.
bool StartsWith(std::string_view Text, std::string_view Prefix)
{
    return Text.substr(0, Prefix.size()) == Prefix;
}

// Target = Numerator / Denominator, left as it was when the denominator is 0: a balance stored as 0 / 0 means
// the camera stated none.
void SetRatio(float& Target, double Numerator, double Denominator)
{
    if (Denominator != 0)
        Target = static_cast<float>(Numerator / Denominator);
}

// TIFF directories ------------------------------------------------------------------------------------------------

struct TTiffEntry
{
    uint16_t Tag = 0;
    uint16_t Type = 0;
    uint32_t Count = 0;
    // Either the value itself or an offset from the base, depending on the tag; the handler has to
    // know which.
    uint32_t Value = 0;
};

// Reads the directory at the stream's position and hands each entry to Handle with the stream at Base + Value;
// the stream is then at the directory's next-directory link. Entries past the end of the stream are not read.
template <typename THandler>
void ForEachTiffEntry(TCVRawState& State, int64_t Base, THandler&& Handle)
{
    // Handlers move the stream freely, even into other directories, so the positions of the
    // entries are computed from this one and not from where the stream happens to be.
    const int64_t directory = Tell(State);
    const uint32_t count = read_u16(State);
    int64_t entry = directory + 2;
    // An entry takes 12 bytes and must lie wholly inside the stream. TiffEntriesLeft is shared
    // with directories that Handle opens, so nesting cannot multiply the work.
    for (uint32_t i = 0; i < count && entry + 12 <= State.StreamSize && State.TiffEntriesLeft > 0; ++i, entry += 12) {
        --State.TiffEntriesLeft;
        SeekTo(State, entry);
        TTiffEntry e;
        e.Tag = read_u16(State);
        e.Type = read_u16(State);
        e.Count = read_u32(State);
        // One or two 16-bit values stand in the first bytes of the four-byte field. In a
        // big-endian file the bytes 00 64 00 00 mean 100, while a 32-bit read would give 6553600.
        e.Value = (e.Type == 3 && e.Count < 3) ? read_u16(State) : read_u32(State);
        // This is done for plain values too, where the position means nothing; SeekTo clamps it,
        // and handlers of such tags use e.Value without reading.
        SeekTo(State, Base + e.Value);
        Handle(e);
    }
    // Uses the stated count even if the loop stopped early, as the link lies behind the whole
    // table. If that is past the end, the next read gives 0, which ends the chain in
    // read_tiff_ifds.
    SeekTo(State, directory + 2 + int64_t{12} * count);
}

// Expects the stream at the directory. Its values go straight into State, so where several
// sub-directories give the same tag the one read last wins.
void read_sub_ifd(TCVRawState& State, int64_t Base)
{
    ForEachTiffEntry(State, Base, [&](const TTiffEntry& e) {
        switch (e.Tag) {
        case 256:
            State.RawWidth = static_cast<int32_t>(e.Value);
            break;
        case 257:
            State.RawHeight = static_cast<int32_t>(e.Value);
            break;
        case 259:
            State.TiffCompression = static_cast<int32_t>(e.Value);
            break;
        case 262:
            State.KodakCompression = static_cast<int32_t>(e.Value);
            break;
        case 273:
            // A single strip has its offset in the entry. With more strips the entry points to a
            // list, where the stream already stands, and the first item is taken.
            State.DataOffset = static_cast<int32_t>(e.Count == 1 ? e.Value : read_u32(State));
            break;
        case 291:
            State.CurveOffset = static_cast<int32_t>(e.Value);
            State.CurveLength = static_cast<int32_t>(e.Count);
            break;
        default:
            break;
        }
    });
}

// Called with the stream at the balance record, whose layout depends on the model. Other models
// leave both factors unchanged.
void ReadNikonBalance(TCVRawState& State)
{
    const std::string_view model = TextOf(State.Model);
    const int64_t at = Tell(State);
    // The names are compared as the file stores them, maker's name and trailing space included,
    // because SimplifyMaker trims them only after the containers are read.
    if (model == "NIKON D100 ") {
        SeekTo(State, at + 72);
        // The words count in steps of 1/256: a stored 384 gives a factor of 1.5.
        State.CameraRed = read_u16(State) / 256.0f;
        State.CameraBlue = read_u16(State) / 256.0f;
    } else if (model == "NIKON D2H") {
        SeekTo(State, at + 10);
        const auto [a, b, c, d] = ReadFourWords(State);
        SetRatio(State.CameraRed, a, b);
        // The second pair is stored the other way round from the D70 branch below, hence d / c
        // here and c / d there.
        SetRatio(State.CameraBlue, d, c);
    } else if (model == "NIKON D70") {
        SeekTo(State, at + 20);
        const auto [a, b, c, d] = ReadFourWords(State);
        SetRatio(State.CameraRed, a, b);
        SetRatio(State.CameraBlue, c, d);
    }
}

// Expects the stream at the start of the note. The first bytes decide where its directory begins
// and what its offsets count from; the directory then runs through ForEachTiffEntry like any
// other.
void read_maker_note(TCVRawState& State, int64_t Base)
{
    // A note with its own header may use another byte order than the file. The directory that led
    // here is still being read, so the file's order has to be put back at the end.
    const int16_t fileOrder = State.ByteOrder;
    const int64_t start = Tell(State);
    char head[10];
    ReadBytes(State.Stream, head, sizeof head);
    int64_t base = Base;
    if (std::memcmp(head, "Nikon", 5) == 0) {
        // A TIFF header of its own follows, and the note's offsets count from it.
        base = start + 10;
        SeekTo(State, base);
        State.ByteOrder = ReadByteOrderMark(State);
        // Steps over the 16-bit number between the byte-order mark and the offset of the first
        // directory.
        read_u16(State);
        SeekTo(State, base + read_u32(State));
    } else {
        // One kind of note has 8 bytes before its directory; otherwise the directory starts at
        // once. In both cases offsets keep counting from the caller's Base.
        SeekTo(State, std::memcmp(head, "OLYMP", 5) == 0 ? start + 8 : start);
    }
    ForEachTiffEntry(State, base, [&](const TTiffEntry& e) {
        switch (e.Tag) {
        case 12: {
            // Two fractions of 32-bit numbers, red then blue, numerator first. The reads must stay
            // in this order, which separate declarations guarantee.
            const double r1 = read_u32(State), r2 = read_u32(State);
            const double b1 = read_u32(State), b2 = read_u32(State);
            SetRatio(State.CameraRed, r1, r2);
            SetRatio(State.CameraBlue, b1, b2);
            break;
        }
        case 140:
            // The entry's value counts from the note's base; adding base turns it into a position
            // in the stream.
            State.CurveOffset = static_cast<int32_t>(e.Value + base + 2112);
            break;
        case 150:
            State.CurveOffset = static_cast<int32_t>(e.Value + base + 2);
            break;
        case 151:
            ReadNikonBalance(State);
            break;
        case 4119:
            State.CameraRed = static_cast<float>(e.Value) / 256.0f;
            break;
        case 4120:
            State.CameraBlue = static_cast<float>(e.Value) / 256.0f;
            break;
        default:
            break;
        }
    });
    State.ByteOrder = fileOrder;
}

// Looks for the maker note, tag 37500. Which makers' notes are read depends on State.Make, so the
// maker tag must come earlier in the main directory; if Make is still empty, the note is skipped.
void read_exif_ifd(TCVRawState& State, int64_t Base)
{
    ForEachTiffEntry(State, Base, [&](const TTiffEntry& e) {
        const std::string_view make = TextOf(State.Make);
        if (e.Tag == 37500 && (StartsWith(make, "NIKON") || StartsWith(make, "OLYMPUS")))
            read_maker_note(State, Base);
    });
}

// What the main directories say that only matters after all of them are read.
struct TTiffScan
{
    // The main directories' sizes are held back here because they often describe something other
    // than the sensor data; only certain makers' files take them over.
    uint32_t ImageWidth = 0;
    uint32_t ImageHeight = 0;
    // The strip tag's value as it stands. Some files use it as the data offset itself, others take
    // StripValue, the number found at that place.
    uint32_t StripOffset = 0;
    uint32_t StripValue = 0; // the 32-bit value stored at the strip offset
    bool Converted = false;  // written by a converter, not a camera
};

// With one sub-directory the entry's value leads directly to it, and the stream is already there.
// With more it leads to a list of 32-bit offsets, which are followed one by one.
void ReadSubDirectories(TCVRawState& State, int64_t Base, const TTiffEntry& e)
{
    if (e.Count < 2) {
        read_sub_ifd(State, Base);
        return;
    }
    // Tests the maker's name as stored, before SimplifyMaker; for an exact match only the first
    // two sub-directories count.
    const uint32_t count = TextOf(State.Make) == "Kodak" ? std::min<uint32_t>(e.Count, 2) : e.Count;
    const int64_t list = Base + e.Value;
    // Each list item costs an entry of the budget: items naming directories past the end read no entries, so
    // many lists sharing one long run of such items would otherwise cost nothing.
    for (uint32_t i = 0; i < count && list + 4 * int64_t{i} + 4 <= State.StreamSize && State.TiffEntriesLeft > 0; ++i) {
        --State.TiffEntriesLeft;
        // Reading a sub-directory moved the stream, so the list item is located anew each time.
        SeekTo(State, list + 4 * int64_t{i});
        SeekTo(State, Base + read_u32(State));
        read_sub_ifd(State, Base);
    }
}

// Handles one entry of a main directory, with the stream at the entry's data. What holds
// regardless of maker goes into State at once, the rest into Scan for read_tiff_ifds to decide on.
void HandleMainEntry(TCVRawState& State, int64_t Base, const TTiffEntry& e, TTiffScan& Scan)
{
    switch (e.Tag) {
    case 17:
        State.CameraRed = static_cast<float>(e.Value) / 256.0f;
        break;
    case 18:
        State.CameraBlue = static_cast<float>(e.Value) / 256.0f;
        break;
    case 256:
        Scan.ImageWidth = e.Value;
        break;
    case 257:
        Scan.ImageHeight = e.Value;
        break;
    case 271:
        ReadTextInto(State, State.Make);
        break;
    case 272:
        ReadTextInto(State, State.Model);
        break;
    case 273:
        Scan.StripOffset = e.Value;
        // The stream already stands at the strip offset, so this reads the first 32 bits stored
        // there.
        Scan.StripValue = read_u32(State);
        break;
    case 291:
        State.CurveOffset = static_cast<int32_t>(e.Value);
        State.CurveLength = static_cast<int32_t>(e.Count);
        break;
    case 305:
        if (StartsWith(ReadText(State.Stream, kTextLength), "Adobe"))
            Scan.Converted = true;
        break;
    case 324:
        // Tile offsets mark this format and replace any maker read so far. The sizes come from
        // Scan, so the width and height tags must have been met before; TIFF sorts entries by tag,
        // which puts 256 and 257 ahead of 324.
        SetText(State.Make, "Leaf");
        State.RawWidth = static_cast<int32_t>(Scan.ImageWidth);
        State.RawHeight = static_cast<int32_t>(Scan.ImageHeight);
        State.DataOffset = static_cast<int32_t>(e.Count < 2 ? e.Value : read_u32(State));
        break;
    case 330:
        ReadSubDirectories(State, Base, e);
        break;
    case 33405:
        ReadTextInto(State, State.Model2);
        break;
    case 34665:
        read_exif_ifd(State, Base);
        break;
    default:
        break;
    }
}

// Reads the byte order at Base, follows the chain of main directories and then settles what
// depends on the maker. ByteOrder stays as this header set it, so callers whose container uses
// another order must set it again.
void read_tiff_ifds(TCVRawState& State, int64_t Base)
{
    SeekTo(State, Base);
    State.ByteOrder = ReadByteOrderMark(State);
    read_u16(State);
    TTiffScan scan;
    std::unordered_set<int64_t> read;
    // ForEachTiffEntry leaves the stream at the link to the next directory, which is what the
    // loop's last expression reads. A link of 0, also what a read past the end gives, ends the
    // chain.
    for (int64_t link = read_u32(State); link != 0 && Base + link < State.StreamSize; link = read_u32(State)) {
        if (!read.insert(Base + link).second)
            break; // the chain came back to a directory already read
        SeekTo(State, Base + link);
        ForEachTiffEntry(State, Base, [&](const TTiffEntry& e) { HandleMainEntry(State, Base, e, scan); });
    }
    // A converter's output is not the camera's file, whichever directory named the maker.
    if (scan.Converted)
        State.Make.fill(0);
    // Both are views into State with a fixed length, so a SetText below changes the characters
    // they show. The later tests still come out right: a name replaced in the first branch is
    // neither empty nor equal to the one tested next.
    const std::string_view make = TextOf(State.Make);
    const std::string_view model = TextOf(State.Model);
    if (StartsWith(make, "OLYMPUS")) {
        SetText(State.Make, "OLYMPUS");
        State.RawWidth = static_cast<int32_t>(scan.ImageWidth);
        // Rounds an odd height up to the next even one: 1711 gives 1712, and 1712 stays.
        State.RawHeight = static_cast<int32_t>((scan.ImageHeight + 1) & ~1u);
        State.DataOffset = static_cast<int32_t>(scan.StripValue);
    }
    if (make == "Canon" && model != "Canon EOS D2000C" && model != "EOS D2000C")
        State.DataOffset = static_cast<int32_t>(scan.StripOffset);
    if (make.empty() && scan.ImageWidth == 680 && scan.ImageHeight == 680) {
        SetText(State.Make, "Imacon");
        SetText(State.Model, "Ixpress");
    }
}

// The CRW heap ----------------------------------------------------------------------------------------------------

struct THeapWalk
{
    // State and the two callbacks are references and must outlive the walk. The other members are
    // shared by all levels of the recursion, so the limits apply to the walk as a whole.
    TCVRawState& State;
    const THeapVisitor& Visit;
    const THeapNesting& SubHeap;
    std::set<std::pair<int64_t, int64_t>> Walked; // start and length: a first sub-heap may start where its parent does
    int32_t EntriesLeft = kMaxHeapEntriesPerWalk;
};

// A heap's last four bytes give the offset of its directory from the heap's start. The directory
// is a 16-bit count followed by entries of 10 bytes: type, length and offset. Damaged bounds make
// the call return without visiting anything, and the parent heap carries on.
void WalkHeapAt(THeapWalk& Walk, int64_t Start, int64_t Length, int32_t Depth)
{
    TCVRawState& state = Walk.State;
    // The outermost heap has depth 0, so eight levels may nest below it. Length must at least
    // cover the directory offset in the last four bytes.
    if (Depth > kMaxHeapDepth || Start < 0 || Length < 4 || Start + Length > state.StreamSize)
        return;
    if (!Walk.Walked.insert({Start, Length}).second)
        return; // a heap that contains itself, or one reached twice
    SeekTo(state, Start + Length - 4);
    const int64_t directory = Start + read_u32(state);
    if (directory + 2 > state.StreamSize)
        return;
    SeekTo(state, directory);
    const uint32_t count = std::min<uint32_t>(read_u16(state), kMaxHeapDirectoryEntries);
    for (uint32_t i = 0; i < count && Walk.EntriesLeft > 0; ++i) {
        THeapEntry entry;
        entry.HeapStart = Start;
        // Computed from the index because the visitor and the nested walk both move the stream:
        // entry 3 lies 32 bytes behind the directory's start.
        entry.EntryPosition = directory + 2 + 10 * int64_t{i};
        if (entry.EntryPosition + 10 > state.StreamSize)
            return;
        --Walk.EntriesLeft;
        SeekTo(state, entry.EntryPosition);
        entry.Type = read_u16(state);
        entry.Length = read_u32(state);
        entry.Offset = read_u32(state);
        // The entry is visited before its contents, so records arrive depth first in file order;
        // the Canon walk relies on seeing some records before others.
        Walk.Visit(entry);
        TSubHeap sub;
        // An empty SubHeap means a flat walk without descent.
        if (Walk.SubHeap && Walk.SubHeap(entry, sub))
            WalkHeapAt(Walk, sub.Start, sub.Length, Depth + 1);
    }
}

// The Canon white-balance stored as four 16-bit values at the stream's position.
void ReadCanonBalance(TCVRawState& State)
{
    // Red is b / a and blue c / d: a = 512 and b = 1024 give red 2. Unlike SetRatio this
    // overwrites earlier factors even if a denominator is 0: red then becomes 0, which the 0x0032
    // record takes as not stated yet, and blue becomes c itself.
    const auto [a, b, c, d] = ReadFourWords(State);
    State.CameraRed = static_cast<float>(a);
    if (a != 0)
        State.CameraRed = static_cast<float>(b / a);
    State.CameraBlue = static_cast<float>(c);
    if (d != 0)
        State.CameraBlue = static_cast<float>(c / d);
}

// The white sample block is stored scrambled with two fixed words that no published camera documentation gives,
// so its samples are not read: WhiteSamples stay 0, and the camera balance then takes the red and blue factors the
// file states elsewhere, or keeps the multipliers when it states none.
void read_canon_white_block(TCVRawState&) {}

// Maps white indices 0 to 5 to the position of a set of four words in record 0x0032, in the branch
// for models other than the D30.
constexpr std::array<int32_t, 6> kD30BalanceSlot = {1, 2, 3, 4, 5, 1};
// Maps white indices 0 to 9 to the set to use in record 0x10A9 for one model; index 2, for
// instance, selects set 3.
constexpr std::array<int32_t, 10> k10DBalanceIndex = {0, 1, 3, 4, 5, 6, 0, 0, 2, 8};

struct TCiffWalk
{
    TCVRawState& State;
    // The white-balance setting from record 0x102A, or -1 until that record is met. Later records
    // choose their position by it, so it has to survive from one entry to the next.
    int32_t WhiteIndex = -1;

    // Handles one heap entry by its type. Model names are compared in full, with the maker's name
    // in front, as SimplifyMaker has not run yet; tests on the model need record 0x080A to come
    // first.
    void Entry(const THeapEntry& e)
    {
        SeekTo(State, e.HeapStart + e.Offset);
        // Taken from the stream and not from the sum, so that it is the clamped position if the
        // offset points outside.
        const int64_t data = Tell(State);
        const std::string_view model = TextOf(State.Model);
        switch (e.Type) {
        case 0x080A:
            ReadTextInto(State, State.Make);
            // The model follows directly behind the zero that ended the maker.
            ReadTextInto(State, State.Model);
            break;
        case 0x102A:
            SeekTo(State, data + 14);
            WhiteIndex = read_u16(State);
            if (WhiteIndex == 6 && (model == "Canon EOS DIGITAL REBEL" || model == "Canon EOS 300D DIGITAL"))
                WhiteIndex = 7;
            break;
        case 0x102C:
            if (model == "Canon PowerShot G1" || model == "Canon PowerShot Pro90 IS") {
                SeekTo(State, data + 120);
                const auto v = ReadFourWords(State);
                auto& w = State.WhiteSamples;
                // The first two words are stored in swapped order, the last two straight. The
                // shift multiplies by 16, so values up to 4095 fit the 16-bit sample: 1000 becomes
                // 16000.
                w[0][1] = static_cast<uint16_t>(static_cast<uint32_t>(v[0]) << 4);
                w[0][0] = static_cast<uint16_t>(static_cast<uint32_t>(v[1]) << 4);
                w[1][0] = static_cast<uint16_t>(static_cast<uint32_t>(v[2]) << 4);
                w[1][1] = static_cast<uint16_t>(static_cast<uint32_t>(v[3]) << 4);
            } else {
                SeekTo(State, data + 100);
                // Index 6 with a zero at this place means the record holds no balance. Index 15
                // then stands for this case and satisfies the test above 14 in record 0x1030.
                if (WhiteIndex == 6 && read_u32(State) == 0) {
                    WhiteIndex = 15;
                } else {
                    // The test above may have read four bytes, so the balance is read from the
                    // start again.
                    SeekTo(State, data + 100);
                    ReadCanonBalance(State);
                }
            }
            break;
        case 0x0032:
            if (model == "Canon EOS D30") {
                SeekTo(State, data + 72);
                // The fallback is used only while red is still 0, so it does not replace a balance
                // from an earlier record.
                ReadCanonBalance(State);
            } else if (State.CameraRed == 0 && WhiteIndex >= 0) {
                // An index not yet read gives no defined position: nothing is read then.
                const int64_t slot = WhiteIndex < 6 ? kD30BalanceSlot[static_cast<size_t>(WhiteIndex)] : 0;
                // A set takes 8 bytes. Index 3 maps to slot 4 and so to data + 112; indices from 6
                // up use slot 0 at data + 80.
                SeekTo(State, data + 80 + 8 * slot);
                ReadCanonBalance(State);
            }
            break;
        case 0x10A9: {
            int32_t index = WhiteIndex;
            if (model == "Canon EOS 10D")
                index = index >= 0 && index < 10 ? k10DBalanceIndex[static_cast<size_t>(index)] : -1;
            if (index < 0)
                break; // no defined position
            // Two bytes precede the sets of four words: set 3 starts at data + 26.
            SeekTo(State, data + 2 + 8 * int64_t{index});
            const auto [a, b, c, d] = ReadFourWords(State);
            SetRatio(State.CameraRed, a, b);
            SetRatio(State.CameraBlue, d, c);
            break;
        }
        case 0x1030:
            if (WhiteIndex > 14)
                read_canon_white_block(State);
            break;
        case 0x1031:
            SeekTo(State, data + 2);
            State.RawWidth = read_u16(State);
            State.RawHeight = read_u16(State);
            break;
        case 0x1835:
            State.CanonTableSet = static_cast<int32_t>(read_u32(State));
            break;
        default:
            break;
        }
    }
};

void walk_ciff(TCVRawState& State, int64_t Start, int64_t Length)
{
    // One object serves the whole walk, so that the white index read in one heap is known in the
    // others.
    TCiffWalk walk{State};
    WalkHeap(
        State, Start, Length, [&](const THeapEntry& e) { walk.Entry(e); },
        [](const THeapEntry& e, TSubHeap& Sub) {
            // The high byte of the type tells heaps from data: 0x300A nests, 0x102A does not.
            if ((e.Type >> 8) != 0x28 && (e.Type >> 8) != 0x30)
                return false;
            Sub = {e.HeapStart + e.Offset, e.Length};
            return true;
        });
    // Applied after the walk so that it replaces whatever red the records gave for this setting.
    if (walk.WhiteIndex == 0 && TextOf(State.Model) == "Canon EOS D30")
        State.CameraRed = -1;
}

// Other containers ------------------------------------------------------------------------------------------------

// A 32-bit value at Position.
uint32_t ReadU32At(TCVRawState& State, int64_t Position)
{
    SeekTo(State, Position);
    return read_u32(State);
}

uint16_t ReadU16At(TCVRawState& State, int64_t Position)
{
    SeekTo(State, Position);
    return read_u16(State);
}

// Signature is where the mark was found in the head, not necessarily 0, and offsets count from it.
// With a mark at 0 and v = 1000 the width is at 1148 and the height at 1160. The sums are 64-bit,
// so a large v cannot wrap.
void ReadPhaseOne(TCVRawState& State, int64_t Signature)
{
    SetText(State.Make, "Phase One");
    State.DataOffset = static_cast<int32_t>(Signature);
    const int64_t v = ReadU32At(State, Signature + 8);
    const int64_t width = Signature + 12 + 136 + v;
    State.RawWidth = static_cast<int32_t>(ReadU32At(State, width));
    State.RawHeight = static_cast<int32_t>(ReadU32At(State, width + 12));
}

// Takes maker and model from the TIFF block at 48, then data offset, sizes and balance from the
// container's own fields, which override what the TIFF block set.
void ReadMinoltaMRW(TCVRawState& State)
{
    read_tiff_ifds(State, 48);
    // The TIFF block has just set its own byte order, while the container's fields are big-endian.
    State.ByteOrder = kBigEndian;
    State.DataOffset = static_cast<int32_t>(int64_t{ReadU32At(State, 4)} + 8);
    State.RawHeight = ReadU16At(State, 24);
    State.RawWidth = ReadU16At(State, 26);
    // Two blocks of stated length lie between the picture block and the white balance.
    SeekTo(State, 12);
    int64_t length = read_u32(State);
    // With stated lengths of 100 and 200, the first length is read at 12, the second at 120, and
    // the balance at 336.
    SeekTo(State, Tell(State) + length + 4);
    length = read_u32(State);
    SeekTo(State, Tell(State) + length + 12);
    const auto [a, b, c, d] = ReadFourWords(State);
    SetRatio(State.CameraRed, a, b);
    SetRatio(State.CameraBlue, d, c);
}

// Adds the stored offset to the DataOffset the caller left, 0 or 4096, so the caller must set that
// first. ReadU32At leaves the stream at 14; four bytes are skipped, and width and height follow at
// 18 and 22.
void ReadNucoreHeader(TCVRawState& State)
{
    SetText(State.Make, "Nucore");
    State.DataOffset = static_cast<int32_t>(State.DataOffset + int64_t{ReadU32At(State, 10)});
    read_u32(State);
    State.RawWidth = static_cast<int32_t>(read_u32(State));
    State.RawHeight = static_cast<int32_t>(read_u32(State));
    if (TextOf(State.Model).starts_with('B') && State.RawWidth == 2597) {
        // For this one width the line is a pixel longer and the data does not start after the
        // extra 4096 bytes, so the caller's offset is taken back: a stored 54 gives 4150 and then
        // 54.
        State.RawWidth = 2598;
        State.DataOffset -= 4096;
    }
}

// Skips spaces, takes a sign and reads digits up to the first other character, so " -12x" gives
// -12 and text without digits gives 0. The loop stops once the value reaches INT32_MAX; the 64-bit
// sum cannot overflow before that, and the result is clamped.
int32_t ParseInt(std::string_view Text)
{
    int64_t value = 0;
    bool negative = false;
    size_t i = 0;
    while (i < Text.size() && Text[i] == ' ')
        ++i;
    if (i < Text.size() && (Text[i] == '-' || Text[i] == '+'))
        negative = Text[i++] == '-';
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && value < INT32_MAX; ++i)
        value = value * 10 + (Text[i] - '0');
    value = std::min<int64_t>(value, INT32_MAX);
    return static_cast<int32_t>(negative ? -value : value);
}

// The header consists of 128-byte records of the form key=value, ended by one that starts with
// EOHD or by the end of the stream. Records without an equals sign are skipped.
void read_rollei_header(TCVRawState& State)
{
    constexpr int32_t kLine = 128;
    int64_t thumbWidth = 0, thumbHeight = 0;
    SeekTo(State, 0);
    for (int64_t at = 0; at < State.StreamSize; at += kLine) {
        // The spare byte and the zero fill of ReadBytes keep a short last record free of stray
        // characters.
        char line[kLine + 1] = {};
        ReadBytes(State.Stream, line, kLine);
        const std::string_view text(line, strnlen(line, kLine));
        if (StartsWith(text, "EOHD"))
            break;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = text.substr(0, equals);
        const int32_t value = ParseInt(text.substr(equals + 1));
        if (key == "HDR")
            State.DataOffset = value;
        else if (key == "X  ")
            State.RawWidth = value;
        else if (key == "Y  ")
            State.RawHeight = value;
        else if (key == "TX ")
            thumbWidth = value;
        else if (key == "TY ")
            thumbHeight = value;
    }
    // The thumbnail lies between the header and the sensor data at two bytes a pixel: 100 by 80
    // moves the offset on by 16000.
    State.DataOffset = static_cast<int32_t>(State.DataOffset + thumbWidth * thumbHeight * 2);
    SetText(State.Make, "Rollei");
    SetText(State.Model, "d530flex");
}

// The last four bytes of the stream locate the directory, which leads to the section holding the
// camera's properties as text. Maker and model come from there, the sizes from fixed places in the
// file's header. If the section cannot be found, State.Make stays empty and identification fails.
void parse_foveon(TCVRawState& State)
{
    constexpr uint32_t kCAMF = 0x464D4143; // "CAMF" read little-endian
    State.ByteOrder = kLittleEndian;
    const int64_t directory = ReadU32At(State, State.StreamSize - 4);
    SeekTo(State, directory);
    for (;;) {
        // Ends the search, which moves on four bytes a time, when no whole word is left.
        if (Tell(State) + 4 > State.StreamSize)
            return;
        if (read_u32(State) == kCAMF)
            break;
    }
    const int64_t section = read_u32(State);
    const int64_t count = ReadU32At(State, section + 8);
    // Skips three units of 8 bytes and one for each counted item: a count of 10 puts the text 104
    // bytes into the section.
    const int64_t text = section + (count + 3) * 8;
    // The text must begin before the directory, which is taken as its end; this also keeps the
    // size below from being zero or negative through that difference.
    if (text < 0 || text >= directory || directory > State.StreamSize)
        return;
    // The block is read whole, and a damaged file may name one nearly as large as itself: no more is taken than
    // a reader may hold, nor than one read can move.
    const int64_t size = std::min<int64_t>({directory - text, CodecBlockBudget(State.StreamSize), INT32_MAX});
    std::vector<uint8_t> block;
    try {
        block.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw ECVCameraRawError(": Out of memory in parse_foveon()");
    }
    SeekTo(State, text);
    ReadBytes(State.Stream, block.data(), static_cast<int32_t>(block.size()));
    // 16-bit characters, of which only the low bytes carry text: zero-separated keys and values.
    std::string chars;
    for (size_t i = 0; i + 1 < block.size(); i += 2)
        chars.push_back(static_cast<char>(block[i]));
    // The words are views into chars, so chars must not change from here on.
    std::vector<std::string_view> words;
    for (size_t at = 0; at < chars.size();) {
        const size_t end = std::min(chars.find('\0', at), chars.size());
        words.emplace_back(chars.data() + at, end - at);
        // Two zeros in a row yield an empty word. It is kept, as dropping it would shift the
        // pairing of keys and values behind it.
        at = end + 1;
    }
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        if (words[i] == "CAMMANUF")
            SetText(State.Make, words[i + 1]);
        else if (words[i] == "CAMMODEL")
            SetText(State.Model, words[i + 1]);
    }
    State.RawWidth = static_cast<int32_t>(ReadU32At(State, 248));
    State.RawHeight = static_cast<int32_t>(ReadU32At(State, 252));
}

// Reads Text.size() bytes from Head + At without a check, so the two together must not exceed
// kHeadLength.
bool HeadHas(const uint8_t* Head, int32_t At, std::string_view Text)
{
    return std::memcmp(Head + At, Text.data(), Text.size()) == 0;
}

// The first matching signature wins, so the order counts: the MMMMRawT mark and the CRW heap can
// also begin with a TIFF byte-order mark and have to be tested before plain TIFF. The farthest
// test, 7 bytes at 25, uses the head exactly to its end at 32.
void RecogniseContainer(TCVRawState& State, const uint8_t* Head, int64_t HeaderLength)
{
    const std::string_view head(reinterpret_cast<const char*>(Head), kHeadLength);
    const bool tiffMark = HeadHas(Head, 0, "II") || HeadHas(Head, 0, "MM");
    if (const size_t phase = head.find("MMMMRawT"); phase != std::string_view::npos) {
        ReadPhaseOne(State, static_cast<int64_t>(phase));
    } else if (tiffMark && HeadHas(Head, 6, "HEAPCCDR")) {
        State.DataOffset = static_cast<int32_t>(HeaderLength);
        walk_ciff(State, HeaderLength, State.StreamSize - HeaderLength);
    } else if (tiffMark) {
        read_tiff_ifds(State, 0);
        if (StartsWith(TextOf(State.Make), "NIKON") && State.RawWidth == 0)
            State.Make.fill(0); // a NIKON TIFF without sensor data
    } else if (HeadHas(Head, 0, std::string_view("\0MRM", 4))) {
        ReadMinoltaMRW(State);
    } else if (HeadHas(Head, 0, "\xFF\xD8\xFF\xE1") && HeadHas(Head, 6, "Exif")) {
        // The segment's length is counted from offset 4, which puts the next marker there: a
        // length of 1000 leads to 1004. An 0xFF at that place means an ordinary JPEG continues,
        // and the file is left without a maker.
        const int64_t end = int64_t{ReadU16At(State, 4)} + 4;
        SeekTo(State, end);
        uint8_t marker = 0xFF;
        // Past the end ReadBytes would deliver 0, which would pass for a non-JPEG continuation;
        // the preset 0xFF keeps such a file out.
        if (end < State.StreamSize)
            ReadBytes(State.Stream, &marker, 1);
        if (marker != 0xFF)
            read_tiff_ifds(State, 12);
    } else if (HeadHas(Head, 0, "BR")) {
        SetText(State.Model, "RAW");
        ReadNucoreHeader(State);
    } else if (HeadHas(Head, 0, "BM")) {
        State.DataOffset = 4096;
        State.ByteOrder = kLittleEndian;
        // ReadU32At leaves the stream at 42, so the second read takes the neighbouring field.
        if (ReadU32At(State, 38) == 2834 && read_u32(State) == 2834) {
            SetText(State.Model, "BMQ");
            ReadNucoreHeader(State);
        }
    } else if (HeadHas(Head, 25, "ARECOYK")) {
        SetText(State.Make, "CONTAX");
        SetText(State.Model, "N DIGITAL");
    } else if (HeadHas(Head, 0, "FUJIFILM")) {
        read_tiff_ifds(State, int64_t{ReadU32At(State, 84)} + 12);
        // The TIFF block may have switched the byte order; the container's own offset at 100 is
        // big-endian.
        State.ByteOrder = kBigEndian;
        State.DataOffset = static_cast<int32_t>(ReadU32At(State, 100));
    } else if (HeadHas(Head, 0, "DSC-Image")) {
        read_rollei_header(State);
    } else if (HeadHas(Head, 0, "FOVb")) {
        parse_foveon(State);
    } else {
        identify_by_file_size(State);
    }
}

// The maker's name as the camera table knows it, and the model without the maker's name in front.
void SimplifyMaker(TCVRawState& State)
{
    // The word may stand anywhere in the name, so a longer company name shrinks to it. The
    // comparison is case-sensitive, and the first hit in the list's order ends the search.
    for (const std::string_view word : {"Canon", "NIKON", "Kodak", "PENTAX", "MINOLTA", "Minolta", "Konica"}) {
        if (TextOf(State.Make).find(word) != std::string_view::npos) {
            SetText(State.Make, word);
            break;
        }
    }
    if (StartsWith(TextOf(State.Make), "KODAK")) {
        State.Make[16] = 0;
        State.Model[16] = 0;
    }
    for (auto* text : {&State.Make, &State.Model}) {
        const std::string_view t = TextOf(*text);
        const size_t kept = t.find_last_not_of(' ');
        // A text of spaces only has no last character to keep and becomes empty, which for the
        // maker means the file is not recognised.
        SetText(*text, kept == std::string_view::npos ? std::string_view{} : t.substr(0, kept + 1));
    }
    const std::string_view make = TextOf(State.Make);
    const std::string_view model = TextOf(State.Model);
    // Drops the maker's name and the character behind it. The min covers a model equal to the
    // maker's name, where substr would otherwise start past the end and throw.
    if (!make.empty() && StartsWith(model, make))
        SetText(State.Model, model.substr(std::min(model.size(), make.size() + 1)));
}

// Resets what the camera table and the loaders build on, taking the raw size as the visible one.
// It runs after SimplifyMaker, since IsCanon needs the short name, and before the steps that set
// loaders or patterns, which it would undo.
void SetDefaults(TCVRawState& State)
{
    State.LoadRaw = nullptr;
    State.Height = State.RawHeight;
    State.Width = State.RawWidth;
    State.TopMargin = State.LeftMargin = 0;
    State.Colors = 3;
    State.FilterPattern = 0x94949494;
    State.BlackLevel = 0;
    State.IsFoveon = State.UseMatrix = 0;
    State.Multipliers = {1, 1, 1, 1};
    State.XMag = State.YMag = 1;
    State.WhiteLevel = 0x4000;
    State.IsCanon = TextOf(State.Make) == "Canon";
}

// Picks a loader for two makers; for others LoadRaw stays null, and unless the camera table sets
// one recognise_camera gives up. Ciff tells the heap container from the TIFF-based files of the
// same maker.
void SetMakerDefaults(TCVRawState& State, bool Ciff)
{
    const std::string_view make = TextOf(State.Make);
    if (make == "Canon") {
        if (!Ciff) {
            State.FilterPattern = 0x61616161;
            State.LoadRaw = ljpeg_huffman_load_raw;
        } else if (State.RawWidth != 0) {
            State.LoadRaw = canon_compressed_load_raw;
        }
    } else if (make == "NIKON") {
        State.LoadRaw = nikon_compressed_test(State) ? nikon_compressed_load_raw : bits12_nikon_load_raw;
    }
}

// Makes the second green of each 2 x 2 cell a colour of its own.
void SplitSecondGreen(TCVRawState& State)
{
    // A cell of 4 bits holds two 2-bit colours. Value 9 is colour 1 beside colour 2, low bits
    // first, and becomes 11, turning the 1 into a 3; value 6 is the reverse and becomes 14. Cells
    // with colour 0 stay, so 0x94949494 becomes 0xB4B4B4B4.
    uint32_t pattern = State.FilterPattern;
    for (int32_t shift = 0; shift < 32; shift += 4) {
        const uint32_t cell = (pattern >> shift) & 15;
        if (cell == 9)
            pattern |= 2u << shift;
        else if (cell == 6)
            pattern |= 8u << shift;
    }
    State.FilterPattern = pattern;
    State.Colors = 4;
    State.Multipliers[3] = State.Multipliers[1];
    if (State.UseMatrix)
        for (auto& row : State.Matrix)
            row[1] = row[3] = row[1] / 2;
}

// Sizes that no sensor has, or more pixels than the file could hold, fail here rather than at the allocation.
bool SizesCanBeReal(TCVRawState& State)
{
    TCodecAllocation allocation;
    allocation.Width = State.Width;
    allocation.Height = State.Height;
    allocation.BitsPerPixel = 64;
    // A data offset past the end counts as no bytes left, not as a negative number.
    allocation.BytesLeft = std::max<int64_t>(0, State.StreamSize - State.DataOffset);
    return CheckCodecAllocation(State.Progress, allocation);
}

} // namespace

// Returns doubles so that callers' ratios are not cut to whole numbers.
std::array<double, 4> ReadFourWords(TCVRawState& State)
{
    std::array<double, 4> v{};
    for (double& x : v)
        x = read_u16(State);
    return v;
}

// Positions computed from file values may lie anywhere. A negative one goes to the start, one too
// large to the end, where ReadBytes then delivers zeros.
void SeekTo(TCVRawState& State, int64_t Position)
{
    State.Stream->SetPosition(std::clamp<int64_t>(Position, 0, State.StreamSize));
}

int64_t Tell(const TCVRawState& State)
{
    return State.Stream->GetPosition();
}

// Fills what the stream could not deliver with zeros, so the number readers get defined values
// from a truncated file. Callers that must tell the difference use the returned count.
int32_t ReadBytes(TStream* Stream, void* Buffer, int32_t Count)
{
    const int32_t got = Stream->Read(Buffer, Count);
    std::memset(static_cast<uint8_t*>(Buffer) + got, 0, static_cast<size_t>(Count - got));
    return got;
}

void SetText(std::array<char, kTextLength>& Target, std::string_view Value)
{
    const std::string copy(Value.substr(0, Target.size() - 1)); // Value may lie in Target itself
    Target.fill(0);
    std::copy(copy.begin(), copy.end(), Target.begin());
}

std::unique_ptr<TCVRawState> MakeRawState()
{
    return std::make_unique<TCVRawState>();
}

// Any ByteOrder other than kLittleEndian is read as big-endian, which also covers containers whose
// first two bytes are no byte-order mark.
uint16_t read_u16(TCVRawState& State)
{
    uint8_t b[2];
    ReadBytes(State.Stream, b, 2);
    return State.ByteOrder == kLittleEndian ? static_cast<uint16_t>(b[0] | b[1] << 8)
                                            : static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Two separate statements fix the order of the reads. The bytes 12 34 56 78 give 0x78563412 in
// little-endian order and 0x12345678 otherwise.
uint32_t read_u32(TCVRawState& State)
{
    const uint32_t first = read_u16(State);
    const uint32_t second = read_u16(State);
    return State.ByteOrder == kLittleEndian ? first | second << 16 : first << 16 | second;
}

// The view points into the array and lasts only as long as it; a text without a closing zero ends
// at the array's size.
std::string_view TextOf(const std::array<char, kTextLength>& Text)
{
    return {Text.data(), strnlen(Text.data(), Text.size())};
}

// Reads byte by byte so that the stream stops right behind the zero, or after Limit characters if
// none comes.
std::string ReadText(TStream* Stream, int64_t Limit)
{
    std::string text;
    for (int64_t i = 0; i < Limit; ++i) {
        char c = 0;
        if (Stream->Read(&c, 1) != 1 || c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

void WalkHeap(TCVRawState& State, int64_t Start, int64_t Length, const THeapVisitor& Visit, const THeapNesting& SubHeap)
{
    THeapWalk walk{State, Visit, SubHeap, {}};
    WalkHeapAt(walk, Start, Length, 0);
}

// Expects the stream at its start, as it does not seek. ByteOrder has to be set before
// HeaderLength is read. Either a known byte-order mark or the signature is enough for true.
bool ReadCRWHeader(TCVRawState& State, int64_t& HeaderLength)
{
    State.StreamSize = State.Stream->GetSize();
    uint8_t mark[2];
    ReadBytes(State.Stream, mark, 2);
    State.ByteOrder = static_cast<int16_t>(mark[0] | mark[1] << 8);
    HeaderLength = read_u32(State);
    char signature[8];
    ReadBytes(State.Stream, signature, 8);
    const bool orderMark = State.ByteOrder == kLittleEndian || State.ByteOrder == kBigEndian;
    return orderMark || std::memcmp(signature, "HEAPCCDR", 8) == 0;
}

// Returns 0 with the stream at the sensor data, or 1 if the camera is unknown or its sizes are not
// plausible. The fields reset first would otherwise carry over from an earlier file.
int32_t recognise_camera(TCVRawState& State)
{
    State.RawHeight = State.RawWidth = 0;
    State.Make.fill(0);
    State.Model.fill(0);
    State.Model2.fill(0);
    State.WhiteSamples = {};
    State.CameraRed = State.CameraBlue = 0;
    State.DataOffset = State.CurveOffset = State.TiffCompression = 0;
    State.SkipAfterFF = 0;
    State.StreamSize = State.Stream->GetSize();
    State.TiffEntriesLeft = kMaxTiffEntries;

    SeekTo(State, 0);
    State.ByteOrder = ReadByteOrderMark(State);
    const int64_t headerLength = read_u32(State);
    uint8_t head[kHeadLength];
    SeekTo(State, 0);
    ReadBytes(State.Stream, head, kHeadLength);

    RecogniseContainer(State, head, headerLength);
    SimplifyMaker(State);
    if (State.Make[0] == 0)
        return 1;
    SetDefaults(State);
    // Follows SetDefaults, which clears the loader, and precedes the camera table, which so has
    // the last word.
    SetMakerDefaults(State, HeadHas(head, 6, "HEAPCCDR"));
    apply_camera_table(State);

    if (State.LoadRaw == nullptr || State.Height == 0)
        return 1;
    // A size the container did not state is filled from the visible size, which may have come from
    // the table.
    if (State.RawHeight == 0)
        State.RawHeight = State.Height;
    if (State.RawWidth == 0)
        State.RawWidth = State.Width;
    // Four filter colours need a matrix to become RGB; a camera whose row gives none gets the one computed from
    // the complementary filters' typical sensitivities.
    if (State.Colors == 4 && !State.UseMatrix)
        cmyg_matrix(State);
    if (State.UseMatrix) {
        // Row 0 yields red and row 2 blue. Scaling comes after cmyg_matrix so that a computed
        // matrix gets the manual factors too.
        for (float& m : State.Matrix[0])
            m *= State.RedScale;
        for (float& m : State.Matrix[2])
            m *= State.BlueScale;
    }
    // Comes after the matrix is complete because it splits the green column; a pattern of 0 has no
    // cells to split.
    if (State.FourColorRGB && State.Colors == 3 && State.FilterPattern != 0)
        SplitSecondGreen(State);
    if (!SizesCanBeReal(State))
        return 1;
    SeekTo(State, State.DataOffset);
    return 0;
}

} // namespace qm::camera_raw
