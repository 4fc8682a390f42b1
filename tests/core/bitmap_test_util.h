// Shared helpers of the TCVBitmap tests: the storage places, putting a picture into one, and byte patterns.
#pragma once

#include "core/base/io_globals.h"
#include "core/bitmap/bitmap.h"
#include "core/pixel_format_names.h"
#include "platform/base/system_info.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace qm::test {

inline constexpr TCVPixelFormat kAllFormats[] = {cv1g,  cv8p,   cv8g,    cv16g,    cv24RGB,
                                                 cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

// Formats a wrapped class-library bitmap holds as they are.
inline bool WrappedHolds(TCVPixelFormat f)
{
    return f == cv1g || f == cv8p || f == cv8g || f == cv24RGB || f == cv32RGB;
}

enum class TPlace
{
    Memory,
    Fragments,
    File,
    Wrapped
};

inline const char* PlaceName(TPlace p)
{
    switch (p) {
    case TPlace::Memory:
        return "Memory";
    case TPlace::Fragments:
        return "Fragments";
    case TPlace::File:
        return "File";
    default:
        return "Wrapped";
    }
}

inline void PrintTo(TPlace p, std::ostream* os)
{
    *os << PlaceName(p);
}

// Temporary files go to a scratch folder, and the seams the tests set are undone afterwards.
class BitmapTest : public testing::Test
{
protected:
    BitmapTest() { DefTEMPPATH = FFolder.Prefix(); }
    ~BitmapTest() override
    {
        DefTEMPPATH.clear();
        qm::SetPixelBlockLimit(-1);
        qm::ResetSystemQueries();
    }

    TScratchFolder FFolder;
};

// While it lives no new picture finds room: no block of memory, no fragments (the system says almost no memory is
// left) and no disk space for a file. Pictures made before keep theirs.
class TNoRoomForPictures
{
public:
    TNoRoomForPictures()
    {
        qm::SetPixelBlockLimit(0);
        qm::SetMemoryStatusQuery([]() -> std::optional<qm::TMemoryStatus> { return qm::TMemoryStatus{4, 4}; });
        qm::SetDiskFreeQuery([](const std::string&) -> std::optional<uint64_t> { return 0; });
    }
    ~TNoRoomForPictures()
    {
        qm::SetPixelBlockLimit(-1);
        qm::ResetSystemQueries();
    }
    TNoRoomForPictures(const TNoRoomForPictures&) = delete;
    TNoRoomForPictures& operator=(const TNoRoomForPictures&) = delete;
};

// Moves a picture into a place: the place asked for, with the size threshold and block limit that keep it there.
inline void MoveTo(TCVBitmap& b, TPlace place)
{
    qm::SetPixelBlockLimit(place == TPlace::Fragments ? 0 : -1);
    switch (place) {
    case TPlace::Memory:
    case TPlace::Fragments:
        b.SetMinFileSize(std::numeric_limits<int64_t>::max());
        if (b.GetLocation() == cvMemory)
            b.SetLocation(cvFile); // the size rule sends it straight back to memory, in the layout asked for
        b.SetLocation(cvMemory);
        break;
    case TPlace::File:
        b.SetMinFileSize(0);
        b.SetLocation(cvFile);
        break;
    case TPlace::Wrapped:
        b.SetLocation(cvTBitmap);
        break;
    }
    qm::SetPixelBlockLimit(-1);
}

// A new picture made in a place.
inline void AllocateIn(TCVBitmap& b, TPlace place, int32_t width, int32_t height, TCVPixelFormat format)
{
    qm::SetPixelBlockLimit(place == TPlace::Fragments ? 0 : -1);
    if (place == TPlace::File) {
        b.SetMinFileSize(0);
        b.SetLocation(cvFile);
    } else if (place == TPlace::Wrapped) {
        b.SetLocation(cvTBitmap);
    } else {
        b.SetMinFileSize(std::numeric_limits<int64_t>::max());
        b.SetLocation(cvMemory);
    }
    b.Allocate(width, height, format);
    qm::SetPixelBlockLimit(-1);
}

inline bool IsIn(TCVBitmap& b, TPlace place)
{
    switch (place) {
    case TPlace::Memory:
        return b.GetLocation() == cvMemory && b.GetFragmentCount() == 0;
    case TPlace::Fragments:
        return b.GetLocation() == cvMemory && b.GetFragmentCount() > 0;
    case TPlace::File:
        return b.GetLocation() == cvFile;
    default:
        return b.GetLocation() == cvTBitmap;
    }
}

inline uint8_t PatternByte(int32_t y, int64_t i, uint8_t seed)
{
    return static_cast<uint8_t>(y * 31 + i * 7 + seed);
}

// Every byte of every row, alignment bytes included.
inline void WritePattern(TCVBitmap& b, uint8_t seed)
{
    const int64_t rowLen = b.GetRowLen();
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        uint8_t* row = b.GetScanLine(y);
        for (int64_t i = 0; i < rowLen; ++i)
            row[i] = PatternByte(y, i, seed);
    }
}

inline testing::AssertionResult HasPattern(TCVBitmap& b, uint8_t seed)
{
    const int64_t rowLen = b.GetRowLen();
    for (int32_t y = 0; y < b.GetHeight(); ++y) {
        const uint8_t* row = b.GetScanLine(y);
        for (int64_t i = 0; i < rowLen; ++i)
            if (row[i] != PatternByte(y, i, seed))
                return testing::AssertionFailure() << "row " << y << " byte " << i << " is " << int{row[i]}
                                                   << ", expected " << int{PatternByte(y, i, seed)};
    }
    return testing::AssertionSuccess();
}

} // namespace qm::test
