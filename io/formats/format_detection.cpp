// Format detection: the fixed stream headers, then the codecs' content tests in the fixed order, the plug-ins'
// tests and camera RAW last; the file form corrects the result by the file's extension.
#include "io/formats/format_detection.h"

#include "codecs/common/page_walks.h"
#include "core/base/streams.h"
#include "core/base/text_utils.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/stream_header.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"

#include <array>
#include <cstring>

namespace {

// Puts the stream back where detection found it, however detection ends.
class TPositionGuard
{
public:
    explicit TPositionGuard(TStream& stream) : FStream(stream), FPosition(stream.GetPosition()) {}
    ~TPositionGuard()
    {
        try {
            FStream.SetPosition(FPosition);
        } catch (const std::exception&) {
            // A stream that cannot even seek back has nothing left to restore.
        }
    }
    TPositionGuard(const TPositionGuard&) = delete;
    TPositionGuard& operator=(const TPositionGuard&) = delete;

    int64_t Position() const { return FPosition; }
    void Restore() { FStream.SetPosition(FPosition); }

private:
    TStream& FStream;
    int64_t FPosition;
};

// Reads the first bytes at the detection position and puts the position back. A stream that holds fewer bytes
// there than asked for does not match.
template <size_t N>
bool ReadHead(TStream& stream, TPositionGuard& guard, std::array<uint8_t, N>& head)
{
    const int32_t got = stream.Read(head.data(), static_cast<int32_t>(N));
    guard.Restore();
    return got == static_cast<int32_t>(N);
}

bool StartsWith(const uint8_t* bytes, const char* text)
{
    return std::memcmp(bytes, text, std::strlen(text)) == 0;
}

// The 12-byte stream header with the format's tag: the four letters, then a zero byte.
bool IsTaggedHeader(const uint8_t* head, const char* tag)
{
    return StartsWith(head, tag) && head[4] == 0;
}

// Reads Length bytes from the detection position, puts the position back, and answers whether they match.
bool HeadMatches(TStream& stream, TPositionGuard& guard, int32_t length, auto&& matches)
{
    std::array<uint8_t, qm::kMaxSignatureLength> head{};
    const int32_t got = stream.Read(head.data(), length);
    guard.Restore();
    return got == length && matches(head.data());
}

// The plug-in formats' tests, in registry order; the built-in entries have none.
TIOFileTypeCode DetectPlugins(TStream& stream, TPositionGuard& guard)
{
    for (int32_t i = 0; i < CVFileFormatCount(); ++i) {
        const TCVFileFormatInfo* entry = CVFileFormatAt(i);
        if (entry->TryFunction == nullptr)
            continue;
        guard.Restore();
        if (entry->TryFunction(&stream, entry->FileType))
            return entry->FileType;
    }
    return ioUnknown;
}

// Whether the step recognises the stream; the position is back where detection found it afterwards.
bool StepMatches(const qm::TCVDetectionStep& step, const qm::TCVFormatDescriptor& format, TStream& stream,
                 TPositionGuard& guard, int64_t size)
{
    using qm::TCVDetectBy;
    switch (step.By) {
    case TCVDetectBy::StreamHeader:
        return size > qm::kStreamHeaderSize && format.StreamHeaderTag != nullptr &&
               HeadMatches(stream, guard, qm::kStreamHeaderSize,
                           [&format](const uint8_t* head) { return IsTaggedHeader(head, format.StreamHeaderTag); });
    case TCVDetectBy::Signature: {
        const qm::TCVSignature& signature = format.Signatures[step.Signature];
        return size > signature.MinSize && HeadMatches(stream, guard, signature.Length, signature.Matches);
    }
    case TCVDetectBy::Content: {
        if (size <= format.TryMinSize || format.Try == nullptr)
            return false;
        const bool found = format.Try(&stream, format.FileType);
        guard.Restore();
        return found;
    }
    case TCVDetectBy::Plugins:
        break;
    }
    return false;
}

TIOFileTypeCode Detect(TStream& stream, TPositionGuard& guard)
{
    const int64_t size = stream.GetSize();
    for (const qm::TCVDetectionStep& step : qm::DetectionOrder()) {
        if (step.By == qm::TCVDetectBy::Plugins) {
            if (const TIOFileTypeCode found = DetectPlugins(stream, guard))
                return found;
            guard.Restore();
            continue;
        }
        if (StepMatches(step, *qm::FindFormatDescriptor(step.FileType), stream, guard, size))
            return step.FileType;
    }
    return ioUnknown;
}

} // namespace

bool AVITryStream(TStream* Stream)
{
    TPositionGuard guard(*Stream);
    std::array<uint8_t, 12> head{};
    return ReadHead(*Stream, guard, head) && StartsWith(head.data(), "RIFF") && StartsWith(head.data() + 8, "AVI ");
}

TIOFileTypeCode FindStreamFormat(TStream* Stream)
{
    if (Stream == nullptr)
        return ioUnknown;
    // Some tests walk the file's whole table (a DCX's offsets, an ICO's directory): the pages of one file read one
    // after another take the answer the first of them found, or n pages would cost the square of n.
    struct TFound
    {
        bool Known = false;
        TIOFileTypeCode Format = ioUnknown;
    };
    TFound* kept = qm::TPageWalkScope::KeptWalk<TFound>(Stream, Stream->GetPosition());
    if (kept != nullptr && kept->Known)
        return kept->Format;
    try {
        TPositionGuard guard(*Stream);
        const TIOFileTypeCode found = Detect(*Stream, guard);
        if (kept != nullptr)
            *kept = {true, found};
        return found;
    } catch (const std::exception&) {
        // A test that raises ends the detection with nothing found; the guard has put the stream back. What
        // raised (a spent budget, a read that failed) may not hold for the next page, so nothing is kept.
        return ioUnknown;
    }
}

TIOFileTypeCode FindFileFormat(const std::string& FileName, bool VerifyExtension)
{
    if (FileName.empty() || !FileExists(FileName))
        return ioUnknown;
    TIOFileTypeCode result = ioUnknown;
    try {
        TCVWideFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
        result = FindStreamFormat(&stream);
    } catch (const std::exception&) {
        result = ioUnknown;
    }
    const TCVFileFormatInfo* entry = CVFileFormatGetInfo2(CVExtractFileExtS(FileName, true));
    if (entry != nullptr && entry->FileType == ioRAW && result == ioTIFF)
        return ioRAW;
    if (entry != nullptr && !entry->InternalFormat)
        return entry->FileType;
    if (!VerifyExtension || result == ioUnknown)
        return result;
    if (entry == nullptr)
        return ioUnknown;
    if (result == ioICO || result == ioCUR)
        return entry->FileType;
    return result == entry->FileType ? result : ioUnknown;
}
