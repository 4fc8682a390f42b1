// Reference-counted start-up and shut-down of the library's units under one lock, and the utilities unit's globals.
#include "startup/startup.h"

#include "codecs/tiff/tiff.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"
#include "core/words/words.h"
#include "startup/library_units.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

constinit TCVOpSys cvgOpSys = cvosUnknown;
constinit TCVDialogCenter CVDefDialogCenter = nullptr;

void CVInitialize_qucvutils()
{
    // No Windows version to detect on this platform.
    cvgOpSys = cvosUnknown;
    CVSetDefaultTranslationWords();
    CVDefDialogCenter = nullptr;
    CVDefMinFileSize = -1;
    qm::BuildCosineBlendTable();
    // The EXIF code reads and writes its blocks through the TIFF codec's slots.
    CVInstallTIFFPageCodec();
}

void CVFinalize_qucvutils()
{
    // Nothing to release: colour management holds no library handle on this platform.
}

namespace {

// Guards the start count and every run of the initialisers and finalisers. A function-local static is made safely
// however many threads reach it first.
std::mutex& StartupLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by StartupLock: the start count and the slots whose initialisers ran, so that shut-down stops exactly
// the units that start-up started, whatever the table holds by then.
constinit int32_t gStartCount = 0;
constinit qm::TUnitHookTable gStartedUnits{};
// Set while the library runs; read without the lock, so that a shut-down without a start-up touches nothing.
constinit std::atomic<bool> gRunning{false};

// Runs the finalisers of the first Count slots, last first. Each one runs even when an earlier one threw; the
// first exception passes on afterwards.
void FinalizeUnits(const qm::TUnitHookTable& units, int32_t count)
{
    std::exception_ptr failure;
    for (int32_t i = count - 1; i >= 0; --i) {
        const TCVUnitProc finalize = units[static_cast<size_t>(i)].Finalize;
        if (finalize == nullptr)
            continue;
        try {
            finalize();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void InitializeUnits(const qm::TUnitHookTable& units)
{
    int32_t started = 0;
    try {
        for (; started < qm::kLibraryUnitCount; ++started)
            if (const TCVUnitProc initialize = units[static_cast<size_t>(started)].Initialize)
                initialize();
    } catch (...) {
        // The failed unit cleaned up after itself; the ones before it stop again.
        try {
            FinalizeUnits(units, started);
        } catch (...) {
            // The start-up failure is the one to report.
        }
        throw;
    }
}

} // namespace

void CVInitializeCorvane()
{
    const std::lock_guard guard(StartupLock());
    if (gStartCount == 0) {
        const qm::TUnitHookTable units = qm::UnitHookTable();
        InitializeUnits(units);
        gStartedUnits = units;
        gRunning = true;
    }
    ++gStartCount;
}

void CVFinalizeCorvane()
{
    if (!gRunning)
        return;
    const std::lock_guard guard(StartupLock());
    // Another thread's shut-down may have stopped the library since the check above.
    if (gStartCount == 0 || --gStartCount > 0)
        return;
    gRunning = false;
    FinalizeUnits(std::exchange(gStartedUnits, {}), qm::kLibraryUnitCount);
}

namespace qm {

int32_t LibraryStartCount()
{
    const std::lock_guard guard(StartupLock());
    return gStartCount;
}

} // namespace qm
