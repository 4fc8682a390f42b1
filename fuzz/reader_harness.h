// The run every picture reader's fuzz target makes, so that a target says only what is its own: how its control
// bytes choose the read, which reader it calls, and how a picture is written back.
//
// A run: control bytes, then the file. The signature tests and counts (probes) must put the stream back; the read
// fails through the abort flag or gives a picture (and alpha) of the size the parameters report; a picture that
// read in full is written, must write without failure, and must read back at its size.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "fuzz/fuzz_support.h"
#include "platform/base/streams.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qm::fuzz {

// The stream's position lies within a file of Size bytes: nothing was read or skipped past its end.
inline void RequireInside(TStream& Stream, size_t Size)
{
    Require(Stream.GetPosition() >= 0 && Stream.GetPosition() <= static_cast<int64_t>(Size));
}

// One read of a target's input: the control bytes, the file behind them, and what the read fills.
struct TReaderRun
{
    TReaderRun(std::span<const uint8_t> Input, size_t ControlBytes)
        : Control(Input.first(ControlBytes)), File(Input.subspan(ControlBytes)),
          Stream(File.data(), static_cast<int32_t>(File.size()))
    {
    }
    TReaderRun(const TReaderRun&) = delete;
    TReaderRun& operator=(const TReaderRun&) = delete;

    uint8_t Flags() const { return Control[0]; }
    int64_t FileSize() const { return static_cast<int64_t>(File.size()); }

    const std::span<const uint8_t> Control;
    const std::span<const uint8_t> File;
    TCVMemStream Stream;
    TCVBitmap Picture;
    TIOParamsVals Params{nullptr};
    TFlaggedProgress Progress;
    std::unique_ptr<TCVMask> Alpha;
    // Set by the read when it reads the parameters only.
    bool Preview = false;
};

// What a reader's target is made of. Read is required; the rest is optional.
struct TReaderTarget
{
    // Bytes ahead of the file that choose how it is read (flags, an index).
    size_t ControlBytes = 1;
    // Inputs larger than this are passed over.
    size_t MaxInput = kMaxInputSize;
    // Signature tests and counts, run on the file before the read.
    std::array<void (*)(TStream&), 2> Probes{};
    // Sets the parameters and Preview from the control bytes and reads Run.Stream into Run.Picture.
    void (*Read)(TReaderRun& Run) = nullptr;
    // The read leaves the stream inside the file.
    bool StaysInFile = false;
    // Further promises of a picture that read in full.
    void (*CheckPicture)(TReaderRun& Run) = nullptr;
    // Whether a picture that read in full is written back (by default it is, when Write is set).
    bool (*WritesBack)(TReaderRun& Run) = nullptr;
    // Writes the picture that was read, with the parameters and alpha the read left.
    void (*Write)(TReaderRun& Run, TStream& Out, TProgressRec& Progress) = nullptr;
    // Reads what Write wrote into Back, with fresh parameters.
    void (*ReadBack)(TStream& In, TCVBitmap& Back, TProgressRec& Progress) = nullptr;
    // Further promises of the picture read back, past its size.
    void (*CheckBack)(TCVBitmap& Back, TCVBitmap& Picture) = nullptr;
};

// Reads the whole of Bytes with Read(Stream, Params, Progress), fresh parameters and progress: the read stays
// inside the bytes. True when it did not fail.
template <typename TRead>
bool ReadWhole(std::span<const uint8_t> Bytes, TRead&& Read)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    TIOParamsVals params(nullptr);
    TFlaggedProgress progress;
    Read(stream, params, progress);
    RequireInside(stream, Bytes.size());
    return !progress.Aborting;
}

// The bytes written into memory by Write(Stream, Progress), which must not fail.
template <typename TWrite>
std::vector<uint8_t> WrittenBytes(TWrite&& Write)
{
    TMemoryStream out;
    TFlaggedProgress progress;
    Write(out, progress);
    Require(!progress.Aborting);
    return std::vector<uint8_t>(out.GetMemory(), out.GetMemory() + out.GetSize());
}

inline void WriteAndReadBack(const TReaderTarget& Target, TReaderRun& Run)
{
    const std::vector<uint8_t> written =
        WrittenBytes([&](TStream& out, TProgressRec& progress) { Target.Write(Run, out, progress); });
    TCVMemStream in(written.data(), static_cast<int32_t>(written.size()));
    TCVBitmap back;
    TFlaggedProgress progress;
    Target.ReadBack(in, back, progress);
    Require(!progress.Aborting);
    Require(back.GetWidth() == Run.Picture.GetWidth() && back.GetHeight() == Run.Picture.GetHeight());
    if (Target.CheckBack != nullptr)
        Target.CheckBack(back, Run.Picture);
}

// LLVMFuzzerTestOneInput of a reader's target.
inline int RunReader(const TReaderTarget& Target, const uint8_t* Data, size_t Size)
{
    if (!AcceptPictureInput(Size, Target.ControlBytes, Target.MaxInput))
        return 0;
    TReaderRun run({Data, Size}, Target.ControlBytes);
    for (const auto probe : Target.Probes)
        if (probe != nullptr) {
            probe(run.Stream);
            Require(run.Stream.GetPosition() == 0);
        }
    Target.Read(run);
    if (Target.StaysInFile)
        RequireInside(run.Stream, run.File.size());
    if (run.Progress.Aborting)
        return 0;
    if (run.Alpha)
        Require(run.Alpha->GetWidth() == run.Params.Width && run.Alpha->GetHeight() == run.Params.Height);
    if (run.Picture.IsEmpty())
        return 0;
    Require(run.Picture.GetWidth() == run.Params.Width && run.Picture.GetHeight() == run.Params.Height);
    if (run.Preview)
        return 0;
    if (Target.CheckPicture != nullptr)
        Target.CheckPicture(run);
    if (Target.Write != nullptr && (Target.WritesBack == nullptr || Target.WritesBack(run)))
        WriteAndReadBack(Target, run);
    return 0;
}

} // namespace qm::fuzz
