// Edits of GIF files in place: inserting a frame, deleting a frame, the looping block. Each edit reads the
// file, builds the new content in memory and puts it in the file's place once it is all written.
#include "codecs/gif/gif.h"

#include "codecs/common/codec_io.h"
#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_frame_encoder.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace qm::gif_edit {

using namespace qm::gif;

namespace {

using TBytes = std::vector<uint8_t>;

// Reads the bytes of a GIF held in memory; every read stops at the end of the data.
class TCursor
{
public:
    explicit TCursor(std::span<const uint8_t> Data) : FData(Data) {}

    bool AtEnd() const { return FPos >= FData.size(); }
    size_t Position() const { return FPos; }
    // The next byte, or -1 at the end.
    int32_t Next() { return AtEnd() ? -1 : FData[FPos++]; }
    // Up to Count bytes; fewer at the end.
    std::span<const uint8_t> Take(size_t Count)
    {
        const size_t n = std::min(Count, FData.size() - FPos);
        const std::span<const uint8_t> part = FData.subspan(FPos, n);
        FPos += n;
        return part;
    }
    std::span<const uint8_t> Rest() const { return FData.subspan(FPos); }

private:
    std::span<const uint8_t> FData;
    size_t FPos = 0;
};

void Append(TBytes& Out, std::span<const uint8_t> Part)
{
    Out.insert(Out.end(), Part.begin(), Part.end());
}

// Sub-blocks up to and including the terminator, appended to Out unless it is nil. False when the data ends
// first (what there was of the last block is appended).
bool TakeSubBlocks(TCursor& In, TBytes* Out)
{
    for (;;) {
        const int32_t length = In.Next();
        if (length < 0)
            return false;
        const std::span<const uint8_t> block = In.Take(static_cast<size_t>(length));
        if (Out != nullptr) {
            Out->push_back(static_cast<uint8_t>(length));
            Append(*Out, block);
        }
        if (block.size() < static_cast<size_t>(length))
            return false;
        if (length == 0)
            return true;
    }
}

bool StartsWithSignature(std::span<const uint8_t> Data)
{
    return Data.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), Data.begin());
}

// The header, its version made "89a", and the global colour table; false when the data holds less.
bool TakeHeader(TCursor& In, TBytes& Out)
{
    const std::span<const uint8_t> header = In.Take(kHeaderSize);
    Append(Out, header);
    if (header.size() < kHeaderSize)
        return false;
    std::copy(kVersion89a.begin(), kVersion89a.end(), Out.end() - kHeaderSize + kVersionOffset);
    const uint8_t packed = header[kScreenPackedOffset];
    if ((packed & kHasColourTable) == 0)
        return true;
    const size_t tableSize = static_cast<size_t>(TableEntries(packed)) * 3;
    const std::span<const uint8_t> table = In.Take(tableSize);
    Append(Out, table);
    return table.size() == tableSize;
}

// An image descriptor after its introducer, with its local table, code size byte and data. False when the
// data ends inside it.
bool TakeImage(TCursor& In, TBytes* Out)
{
    const std::span<const uint8_t> descriptor = In.Take(kDescriptorSize);
    if (Out != nullptr)
        Append(*Out, descriptor);
    if (descriptor.size() < kDescriptorSize)
        return false;
    const uint8_t packed = descriptor[8];
    size_t rest = 1; // the code size byte
    if ((packed & kHasColourTable) != 0)
        rest += static_cast<size_t>(TableEntries(packed)) * 3;
    const std::span<const uint8_t> tableAndCodeSize = In.Take(rest);
    if (Out != nullptr)
        Append(*Out, tableAndCodeSize);
    return tableAndCodeSize.size() == rest && TakeSubBlocks(In, Out);
}

// The bytes from the stream's position to its end; nothing past what one read can move (2 GB).
TBytes ReadRest(TStream& Stream)
{
    const int64_t left = std::min<int64_t>(qm::StreamBytesLeft(&Stream), std::numeric_limits<int32_t>::max());
    TBytes bytes(static_cast<size_t>(left));
    bytes.resize(static_cast<size_t>(std::max(0, Stream.Read(bytes.data(), static_cast<int32_t>(bytes.size())))));
    return bytes;
}

TBytes ReadWholeFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return ReadRest(file);
}

// The file's bytes changed by Change (empty for nothing to write), held against other edits from the read to the
// write. The new content goes beside the file and takes its place only once complete: a write that fails raises
// EWriteError and leaves the user's file as it was.
void EditWholeFile(const std::string& FileName, const std::function<TBytes(const TBytes&)>& Change)
{
    qm::EditFileWhole(FileName, [&Change](TMemoryStream& File) {
        const TBytes out = Change(ReadRest(File));
        if (out.empty())
            return false;
        File.SetSize(0);
        File.WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
        return true;
    });
}

// The new frame of an insertion: graphic control extension, descriptor with a local table, data.
bool AppendFrame(TBytes& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame, TProgressRec& Progress)
{
    TMemoryStream stream;
    TGIFWriter writer(stream, Progress);
    WriteGraphicControl(writer, Params, Frame);
    WriteDescriptor(writer, Params, Frame, true);
    writer.ColourTable(Frame.Palette);
    if (!WriteImageData(writer, Params, Frame))
        return false;
    Append(Out, std::span<const uint8_t>(stream.GetMemory(), static_cast<size_t>(stream.GetSize())));
    return true;
}

class TFrameInsertion
{
public:
    TFrameInsertion(TIOParamsVals& Params, TProgressRec& Progress, const TEncodedFrame& Frame)
        : FParams(Params), FProgress(Progress), FFrame(Frame)
    {
    }

    // Copies the blocks of In after its header into Out with the new frame placed; false when the edit is
    // to be given up (damaged data, no encoder, the abort flag).
    bool Copy(TCursor& In, TBytes& Out)
    {
        const int32_t index = FParams.GIF_ImageIndex;
        while (!In.AtEnd()) {
            const auto introducer = static_cast<uint8_t>(In.Next());
            if (introducer == kExtension) {
                const int32_t label = In.Next();
                if (label == kGraphicControl && FFrames == index && !Place(Out))
                    return false;
                Out.push_back(kExtension);
                if (label >= 0)
                    Out.push_back(static_cast<uint8_t>(label));
                if (label < 0 || !TakeSubBlocks(In, &Out))
                    return Damaged();
            } else if (introducer == kImage) {
                // A frame without a graphic control extension at the insertion place.
                if (FFrames == index && !Place(Out))
                    return false;
                Out.push_back(kImage);
                if (!TakeImage(In, &Out))
                    return Damaged();
                if (++FFrames == index && !FPlaced) {
                    if (qm::ReportProgress(FProgress, 70) || !Place(Out))
                        return false;
                }
            } else if (introducer == kTrailer) {
                // Past the last frame (an index beyond the frame count appends).
                if (!Place(Out))
                    return false;
                Out.push_back(kTrailer);
                return true;
            }
        }
        return Place(Out);
    }

    int32_t Frames() const { return FFrames; }

private:
    bool Place(TBytes& Out)
    {
        if (FPlaced)
            return true;
        FPlaced = true;
        if (AppendFrame(Out, FParams, FFrame, FProgress))
            return !qm::IsAborted(FProgress);
        qm::SetAborted(FProgress);
        return false;
    }

    bool Damaged()
    {
        qm::SetAborted(FProgress);
        return false;
    }

    TIOParamsVals& FParams;
    TProgressRec& FProgress;
    const TEncodedFrame& FFrame;
    int32_t FFrames = 0;
    bool FPlaced = false;
};

} // namespace
} // namespace qm::gif_edit

int32_t _InsertGIFImStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    Progress.PercentFactor = 1.0;
    if (qm::ReportProgress(Progress, 0) || Stream == nullptr)
        return 0;
    const int64_t start = Stream->GetPosition();
    const qm::gif_edit::TBytes input = qm::gif_edit::ReadRest(*Stream);
    Stream->SetPosition(start);
    if (!qm::gif_edit::StartsWithSignature(input)) {
        if (Progress.AbortFlag != nullptr)
            Progress.AbortFlag->store(false);
        return 0;
    }
    qm::gif_edit::TCursor in(input);
    qm::gif_edit::TBytes out;
    qm::gif::TEncodedFrame frame;
    if (!qm::gif_edit::TakeHeader(in, out) || Bitmap.IsEmpty() || Bitmap.GetWidth() > qm::gif::kMaxDimension ||
        Bitmap.GetHeight() > qm::gif::kMaxDimension ||
        !qm::gif::PrepareFrame(Bitmap, Params, qm::gif::TOneBitRule::KeepColours, frame)) {
        qm::SetAborted(Progress);
        return 0;
    }
    if (frame.HasAlpha)
        Params.GIF_Transparent = true;
    if (qm::ReportProgress(Progress, 30))
        return 0;
    qm::gif_edit::TFrameInsertion insertion(Params, Progress, frame);
    if (!insertion.Copy(in, out))
        return 0;
    Stream->SetPosition(start);
    qm::TCodecWriter(Stream, Progress).Write(out.data(), static_cast<int64_t>(out.size()));
    Stream->SetSize(start + static_cast<int64_t>(out.size()));
    if (qm::IsAborted(Progress))
        return 0;
    qm::ReportProgress(Progress, 100);
    return insertion.Frames() + 1;
}

int32_t _InsertGIFIm(const std::string& FileName, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    int32_t frames = 0;
    qm::EditFileWhole(FileName, [&](TMemoryStream& Edited) {
        frames = _InsertGIFImStream(&Edited, Bitmap, Params, Progress);
        return frames > 0;
    });
    return frames;
}

namespace qm::gif_edit {
namespace {

// Data without frame Index (and its graphic control extension); Kept gets the frames left. Empty when Data is no
// GIF.
TBytes WithoutFrame(std::span<const uint8_t> Data, int32_t Index, int32_t& Kept)
{
    Kept = 0;
    if (!StartsWithSignature(Data))
        return {};
    TCursor in(Data);
    TBytes out;
    int32_t seen = 0;
    bool complete = TakeHeader(in, out);
    while (complete && !in.AtEnd()) {
        const auto introducer = static_cast<uint8_t>(in.Next());
        if (introducer == kExtension) {
            const int32_t label = in.Next();
            const bool drop = label == kGraphicControl && seen == Index;
            if (!drop) {
                out.push_back(kExtension);
                if (label >= 0)
                    out.push_back(static_cast<uint8_t>(label));
            }
            complete = label >= 0 && TakeSubBlocks(in, drop ? nullptr : &out);
        } else if (introducer == kImage) {
            const bool drop = seen++ == Index;
            if (!drop) {
                out.push_back(kImage);
                ++Kept;
            }
            complete = TakeImage(in, drop ? nullptr : &out);
        } else if (introducer == kTrailer) {
            out.push_back(kTrailer);
            break;
        }
    }
    return out;
}

} // namespace
} // namespace qm::gif_edit

int32_t _DeleteGIFIm(const std::string& FileName, int32_t Index, bool Save)
{
    int32_t kept = 0;
    if (!Save) {
        qm::gif_edit::WithoutFrame(qm::gif_edit::ReadWholeFile(FileName), Index, kept);
        return kept;
    }
    qm::gif_edit::EditWholeFile(FileName, [Index, &kept](const qm::gif_edit::TBytes& Data) {
        return qm::gif_edit::WithoutFrame(Data, Index, kept);
    });
    return kept;
}

int32_t _DeleteGIFImStream(TStream* Stream, int32_t Index)
{
    const int64_t start = Stream->GetPosition();
    int32_t kept = 0;
    const qm::gif_edit::TBytes out = qm::gif_edit::WithoutFrame(qm::gif_edit::ReadRest(*Stream), Index, kept);
    Stream->SetPosition(start);
    if (out.empty())
        return 0;
    Stream->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
    Stream->SetSize(start + static_cast<int64_t>(out.size()));
    Stream->SetPosition(start);
    return kept;
}

namespace qm::gif_edit {
namespace {

// Where the first block after the global colour table starts, or 0 when the data is shorter than that.
size_t FirstBlockOffset(std::span<const uint8_t> Data)
{
    if (!StartsWithSignature(Data) || Data.size() < kHeaderSize)
        return 0;
    const uint8_t packed = Data[kScreenPackedOffset];
    const size_t offset =
        kHeaderSize + ((packed & kHasColourTable) != 0 ? static_cast<size_t>(TableEntries(packed)) * 3 : 0);
    return offset <= Data.size() ? offset : 0;
}

bool IsLoopBlockAt(std::span<const uint8_t> Data, size_t Offset)
{
    const std::span<const uint8_t> rest = Data.subspan(Offset);
    return rest.size() >= 3 + kLoopIdentifier.size() && rest[0] == kExtension && rest[1] == kApplication &&
           rest[2] == kLoopIdentifier.size() &&
           std::equal(kLoopIdentifier.begin(), kLoopIdentifier.end(), rest.begin() + 3);
}

} // namespace
} // namespace qm::gif_edit

namespace qm::gif_edit {
namespace {

// Data with the looping block put after its global colour table and its screen made at least Width x Height;
// empty when Data is not a GIF.
TBytes WithLoopBlock(TBytes Data, uint16_t Iterations, int32_t Width, int32_t Height)
{
    const size_t offset = FirstBlockOffset(Data);
    if (offset == 0)
        return {};
    std::copy(kVersion89a.begin(), kVersion89a.end(), Data.begin() + kVersionOffset);
    const std::span<uint8_t> header(Data.data(), kHeaderSize);
    PutWord(header, kScreenWidthOffset,
            static_cast<uint32_t>(
                std::clamp<int32_t>(std::max<int32_t>(GetWord(header, kScreenWidthOffset), Width), 0, kMaxDimension)));
    PutWord(header, kScreenHeightOffset,
            static_cast<uint32_t>(std::clamp<int32_t>(std::max<int32_t>(GetWord(header, kScreenHeightOffset), Height),
                                                      0, kMaxDimension)));

    TBytes out(Data.begin(), Data.begin() + static_cast<std::ptrdiff_t>(offset));
    const uint8_t loop[kLoopBlockSize] = {kExtension,
                                          kApplication,
                                          11,
                                          'N',
                                          'E',
                                          'T',
                                          'S',
                                          'C',
                                          'A',
                                          'P',
                                          'E',
                                          '2',
                                          '.',
                                          '0',
                                          3,
                                          1,
                                          static_cast<uint8_t>(Iterations & 0xFF),
                                          static_cast<uint8_t>(Iterations >> 8),
                                          0};
    Append(out, loop);
    TCursor in(std::span<const uint8_t>(Data).subspan(offset));
    if (IsLoopBlockAt(Data, offset)) {
        // The looping block already there is replaced whole, whatever the length of its data.
        in.Take(2);
        TakeSubBlocks(in, nullptr);
    }
    Append(out, in.Rest());
    return out;
}

} // namespace
} // namespace qm::gif_edit

void _GIFMakeAnimate(const std::string& FileName, uint16_t Iterations, int32_t Width, int32_t Height)
{
    qm::gif_edit::EditWholeFile(FileName, [Iterations, Width, Height](const qm::gif_edit::TBytes& Data) {
        return qm::gif_edit::WithLoopBlock(Data, Iterations, Width, Height);
    });
}

void _GIFMakeAnimateStream(TStream* Stream, uint16_t Iterations, int32_t Width, int32_t Height)
{
    const int64_t start = Stream->GetPosition();
    const qm::gif_edit::TBytes out =
        qm::gif_edit::WithLoopBlock(qm::gif_edit::ReadRest(*Stream), Iterations, Width, Height);
    Stream->SetPosition(start);
    if (out.empty())
        return;
    Stream->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
    Stream->SetSize(start + static_cast<int64_t>(out.size()));
    Stream->SetPosition(start);
}

bool _CheckGIFAnimate(const std::string& FileName)
{
    const qm::gif_edit::TBytes data = qm::gif_edit::ReadWholeFile(FileName);
    const size_t offset = qm::gif_edit::FirstBlockOffset(data);
    return offset != 0 && qm::gif_edit::IsLoopBlockAt(data, offset);
}
