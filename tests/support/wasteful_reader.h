// A reader that allocates a gigabyte and weighs nothing, registered as a plug-in format for a test's life: a
// reader that trusts a size it read and forgets the guard. The budget of the load that runs it must stop it.
#pragma once

#include "core/bitmap/bitmap.h"
#include "io/formats/format_registry.h"
#include "platform/base/streams.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

inline constexpr TIOFileTypeCode kWastefulCode = ioPluginBase + 41;
// The extension and the first bytes of its files.
inline constexpr const char* kWastefulExtension = "QWG";
inline constexpr std::array<uint8_t, 4> kWastefulMagic = {'Q', 'W', 'G', '!'};

// How the reader spends the gigabyte: as one block, or as a container; or not at all, as a control that shows the
// way reaches it.
enum class TWaste : uint8_t
{
    Block,
    Container,
    Nothing,
};
inline TWaste gWaste = TWaste::Block;
// Where the last gigabyte was: the block escapes, so that no optimiser drops its allocation as unused.
inline uint8_t* volatile gWasted = nullptr;

inline void ReadWastefully(TStream*, TCVBitmap* Bitmap, TIOParamsVals&, TProgressRec&, bool ParamsOnly)
{
    constexpr size_t kGigabyte = size_t{1} << 30;
    if (gWaste == TWaste::Block) {
        const std::unique_ptr<uint8_t[]> rows(new uint8_t[kGigabyte]);
        gWasted = rows.get();
    } else if (gWaste == TWaste::Container) {
        std::vector<uint8_t> rows(kGigabyte);
        gWasted = rows.data();
    }
    // Reached only where nothing stopped it: the load then reads as a good one.
    if (!ParamsOnly)
        Bitmap->Allocate(4, 4, cv24RGB);
}

inline bool TryWasteful(TStream* Stream, TIOFileTypeCode)
{
    std::array<uint8_t, 4> head{};
    const int64_t start = Stream->GetPosition();
    const bool found = Stream->Read(head.data(), 4) == 4 && head == kWastefulMagic;
    Stream->SetPosition(start);
    return found;
}

// The format, registered from construction to destruction.
class TWastefulFormat
{
public:
    TWastefulFormat()
    {
        auto entry = std::make_unique<TCVFileFormatInfo>();
        entry->FileType = kWastefulCode;
        entry->FullName = "Wasteful test pictures";
        entry->Extension = kWastefulExtension;
        entry->ReadFunction = &ReadWastefully;
        entry->TryFunction = &TryWasteful;
        CVFileFormatAdd(std::move(entry));
    }
    ~TWastefulFormat() { CVFileFormatRemove(kWastefulCode); }
    TWastefulFormat(const TWastefulFormat&) = delete;
    TWastefulFormat& operator=(const TWastefulFormat&) = delete;

    // The bytes of a file of the format: its magic and a little more.
    static std::vector<uint8_t> FileBytes() { return {'Q', 'W', 'G', '!', 0, 0, 0, 0, 0, 0, 0, 0}; }
};

} // namespace qm::test
