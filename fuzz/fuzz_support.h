// What the fuzz targets share: the check that ends a run when the code under test breaks a promise, a progress
// record with its abort flag, the limits that keep each run within the fuzzer's time and memory budget, and the
// start-up of the targets that drive the components.
#pragma once

#include "codecs/common/codec_guard.h"
#include "core/base/component_hooks.h"
#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "startup/startup.h"

#include <atomic>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace qm::fuzz {

// Larger inputs only slow the fuzzer down: every path of a reader is reached by small files.
inline constexpr size_t kMaxInputSize = size_t{1} << 20;
// Pictures past this many bytes would only test the allocator within the fuzzer's memory budget.
inline constexpr int64_t kPictureLimit = int64_t{64} << 20;

// Pictures written back and read again stay within this many pixels: past it a run re-encodes instead of
// exploring the reader.
inline constexpr int64_t kMaxWriteBackPixels = 65536;

inline bool SmallEnoughToWriteBack(int64_t Width, int64_t Height)
{
    return Width * Height <= kMaxWriteBackPixels;
}

// Ends the run as a crash the fuzzer records.
inline void Require(bool Condition)
{
    if (!Condition)
        std::abort();
}

// A progress record with its own abort flag, as the I/O component hands one to a reader or a writer.
struct TFlaggedProgress : TProgressRec
{
    std::atomic<bool> Aborting{false};

    TFlaggedProgress() { AbortFlag = &Aborting; }
    TFlaggedProgress(const TFlaggedProgress&) = delete;
    TFlaggedProgress& operator=(const TFlaggedProgress&) = delete;
};

// For targets that read pictures: lowers the readers' picture limit below the fuzzer's budget (once per process)
// and tells whether an input of Size bytes is worth a run, from MinSize to MaxSize bytes.
inline bool AcceptPictureInput(size_t Size, size_t MinSize = 0, size_t MaxSize = kMaxInputSize)
{
    static const bool limited = [] {
        SetPictureLimit(kPictureLimit);
        return true;
    }();
    static_cast<void>(limited);
    return Size >= MinSize && Size <= MaxSize;
}

// A picture read back after a write: cv24RGB, of the written picture's size, with the same pixels.
inline void RequireSameRGB(TCVBitmap& Back, TCVBitmap& Picture)
{
    Require(Back.GetPixelFormat() == cv24RGB && Back.GetWidth() == Picture.GetWidth() &&
            Back.GetHeight() == Picture.GetHeight());
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        Require(std::memcmp(Back.GetScanLine(y), Picture.GetScanLine(y), size_t(Picture.GetWidth()) * 3) == 0);
}

// The input as a file of its own in the temporary folder, for readers that take a file name; removed when the
// run ends.
class TInputFile
{
public:
    TInputFile(const uint8_t* Data, size_t Size)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") + "/qm-fuzz-XXXXXX";
        const int fd = mkstemp(pattern.data());
        Require(fd >= 0);
        FName = pattern;
        for (size_t done = 0; done < Size;) {
            const ssize_t n = write(fd, Data + done, Size - done);
            Require(n > 0);
            done += static_cast<size_t>(n);
        }
        close(fd);
    }
    ~TInputFile() { unlink(FName.c_str()); }
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    const std::string& Name() const { return FName; }

private:
    std::string FName;
};

// For targets that drive the components, from LLVMFuzzerInitialize: the Qt application they need (TApplication:
// QGuiApplication for fonts and screen metrics, QApplication where widgets are made) on the offscreen platform
// unless one is named, "C" numbers, and the library started with the components' units. All of it stays for the
// life of the process. The result is LLVMFuzzerInitialize's.
template <typename TApplication>
int StartComponents(int* Argc, char*** Argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static TApplication* application = new TApplication(*Argc, *Argv);
    static_cast<void>(application);
    std::setlocale(LC_NUMERIC, "C");
    CVRegisterComponentUnits();
    CVInitializeCorvane();
    return 0;
}

} // namespace qm::fuzz
