// Format detection: the fixed stream headers, then the codecs' content tests in the fixed order, the plug-ins'
// tests and camera RAW last; the file form corrects the result by the file's extension.
#include "io/format_detection.h"

#include "core/base/streams.h"
#include "core/base/text_utils.h"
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

// The headers recognised by their first bytes: each needs a stream larger than MinSize, reads Length bytes and
// gives the format when Matches holds.
struct THeaderTest
{
    int64_t MinSize;
    int32_t Length;
    TIOFileTypeCode FileType;
    bool (*Matches)(const uint8_t* head);
};

// The 12-byte stream header: a four-letter tag then a zero byte.
bool IsTaggedHeader(const uint8_t* head, const char* tag)
{
    return StartsWith(head, tag) && head[4] == 0;
}

constexpr std::array<THeaderTest, 7> kHeaderTests = {{
    {12, 12, ioJPEG, [](const uint8_t* h) { return IsTaggedHeader(h, "JFIF"); }},
    {13, 13, ioGIF, [](const uint8_t* h) { return StartsWith(h, "GIF"); }},
    {12, 12, ioPCX, [](const uint8_t* h) { return IsTaggedHeader(h, "PCX2"); }},
    {4, 4, ioPCX, [](const uint8_t* h) { return StartsWith(h, "PCX") && h[3] == 0; }},  // the older stream header
    {14, 14, ioBMP, [](const uint8_t* h) { return StartsWith(h, "BM"); }},
    {128, 128, ioPCX, [](const uint8_t* h) { return h[0] == 0x0A && h[1] <= 5; }},  // manufacturer byte, version
    {12, 12, ioTIFF, [](const uint8_t* h) { return IsTaggedHeader(h, "TIFF"); }},
}};

// The content tests after the fixed headers, in their order. MinSize as above (only PNG has one).
struct TContentTest
{
    TIOFileTypeCode FileType;
    int64_t MinSize;
};
constexpr std::array<TContentTest, 18> kContentTests = {{
    {ioTIFF, 0},  // a TIFF container that is not a DNG (DNG files end up as camera RAW)
    {ioPNG, 8},   {ioDICOM, 0}, {ioICO, 0},  {ioCUR, 0}, {ioTGA, 0}, {ioPXM, 0}, {ioJPEG, 0}, {ioJP2, 0},
    {ioJ2K, 0},   {ioAVI, 0},   {ioDCX, 0},  {ioWMF, 0}, {ioEMF, 0}, {ioPSD, 0}, {ioCVV, 0},  {ioLYR, 0},
    {ioALL, 0},
}};

bool BuiltInTest(TStream& stream, TIOFileTypeCode fileType)
{
    const qm::TCVBuiltInFormat* format = qm::FindBuiltInFormat(fileType);
    return format != nullptr && format->Try != nullptr && format->Try(&stream, fileType);
}

TIOFileTypeCode DetectHeaders(TStream& stream, TPositionGuard& guard, int64_t size)
{
    std::array<uint8_t, 128> head{};
    for (const THeaderTest& test : kHeaderTests) {
        if (size <= test.MinSize)
            continue;
        const int32_t got = stream.Read(head.data(), test.Length);
        guard.Restore();
        if (got == test.Length && test.Matches(head.data()))
            return test.FileType;
    }
    return ioUnknown;
}

TIOFileTypeCode Detect(TStream& stream, TPositionGuard& guard)
{
    const int64_t size = stream.GetSize();
    if (const TIOFileTypeCode found = DetectHeaders(stream, guard, size))
        return found;
    for (const TContentTest& test : kContentTests) {
        if (size <= test.MinSize)
            continue;
        const bool found = BuiltInTest(stream, test.FileType);
        guard.Restore();
        if (found)
            return test.FileType;
    }
    // Plug-in formats: the built-in entries' placeholders never answer yes.
    for (int32_t i = 0; i < CVFileFormatCount(); ++i) {
        const TCVFileFormatInfo* entry = CVFileFormatAt(i);
        if (entry->TryFunction == nullptr)
            continue;
        guard.Restore();
        if (entry->TryFunction(&stream, entry->FileType))
            return entry->FileType;
    }
    guard.Restore();
    return BuiltInTest(stream, ioRAW) ? ioRAW : ioUnknown;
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
    try {
        TPositionGuard guard(*Stream);
        return Detect(*Stream, guard);
    } catch (const std::exception&) {
        // A test that raises ends the detection with nothing found; the guard has put the stream back.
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
