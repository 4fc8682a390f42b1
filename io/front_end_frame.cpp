// The frame every per-format front end of TCorvaneIO runs in: hand-off to a worker, the picture check, the
// progress record and abort flag, the reader or writer, the stream header, the resolution steps, the file name
// and type, the refresh and the finish step.
#include "io/corvane_io.h"

#include "core/base/streams.h"
#include "io/front_ends.h"
#include "platform/base/temp_file.h"
#include "platform/gfx/pen_brush.h"

#include <exception>

bool TCorvaneIO::CanReadBuiltIn(TIOFileTypeCode FileType) const
{
    const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType);
    if (row != nullptr && row->Read != nullptr)
        return true;
    const qm::TCVBuiltInFormat* format = GetBuiltInFormat(FileType);
    return format != nullptr && format->Read != nullptr;
}

// Loads ----------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFileFrontEnd(const TCVIOCall& Call, TIOFileTypeCode FileType)
{
    if (StartAsync(Call))
        return -1;
    if (!CanReadBuiltIn(FileType)) {
        FailAndFinish();  // the format's reader is not built
        return 0;
    }
    if (const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType); row != nullptr && row->BeforeFileLoad != nullptr)
        row->BeforeFileLoad(*this);
    // A file that cannot be opened raises here, with Aborting set and before any finish step.
    FAborting = true;
    TCVWideFileStream file(Call.FileName, qm::kOpenReadDenyWrite);
    return SyncLoadFrontEnd(&file, FileType, &Call.FileName);
}

int32_t TCorvaneIO::LoadStreamFrontEnd(const TCVIOCall& Call, TIOFileTypeCode FileType)
{
    if (StartAsync(Call))
        return -1;
    if (!CanReadBuiltIn(FileType)) {
        FailAndFinish();
        return 0;
    }
    return SyncLoadFrontEnd(Call.Stream, FileType, nullptr);
}

int32_t TCorvaneIO::SyncLoadFrontEnd(TStream* Stream, TIOFileTypeCode FileType, const std::string* FileName)
{
    FAborting = false;
    if (!MakeConsistentBitmap({})) {
        FailAndFinish();  // no picture to load into
        return 0;
    }
    FParams->ResetInfo();
    TProgressRec progress = MakeProgressRec();
    FCVBitmap->RemoveAlphaChannel(false, clWhite);
    std::optional<int32_t> count;
    try {
        count = ReadFrontEnd(Stream, FileType, progress, FileName != nullptr);
    } catch (const std::exception&) {
        // A codec library that raises has failed like one that sets the flag.
        FAborting = true;
        count = 0;
    }
    if (!count) {
        FailAndFinish();  // not the format's stream: nothing was read
        return 0;
    }
    // A failed read goes on like a good one: the parameters and the view learn what the reader left.
    const qm::TCVDPISteps dpi = qm::DPIStepsOf(FileType);
    if (dpi.Check)
        CheckDPI();
    if (dpi.Adjust && FAutoAdjustDPI)
        AdjustDPI();
    if (const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType); row != nullptr && row->AfterLoad != nullptr)
        row->AfterLoad(*this);
    // The file name is known before the finish step, so that its handler sees which file was read.
    FParams->FileName = FileName != nullptr ? *FileName : std::string();
    FParams->FileType = FileType;
    if (FileName != nullptr ? dpi.ViewerFromFile : dpi.ViewerFromStream)
        SetViewerDPI(FParams->GetDpiX(), FParams->GetDpiY());
    Update();
    DoFinishWork();
    return *count;
}

std::optional<int32_t> TCorvaneIO::ReadFrontEnd(TStream* Stream, TIOFileTypeCode FileType, TProgressRec& Progress,
                                                bool FromFile)
{
    if (const qm::TCVFrontEnd* row = qm::FindFrontEnd(FileType); row != nullptr && row->Read != nullptr) {
        qm::TCVLoadStep step{*this, Stream, Progress, !FromFile && FStreamHeaders, FromFile};
        return row->Read(step);
    }
    GetBuiltInFormat(FileType)->Read(Stream, FCVBitmap, *FParams, Progress, false);
    return 0;
}

// Saves ----------------------------------------------------------------------------------------------------------

const qm::TCVBuiltInFormat* TCorvaneIO::WritableFormat(TIOFileTypeCode FileType)
{
    const qm::TCVBuiltInFormat* format = GetBuiltInFormat(FileType);
    if (HasPictureToSave() && format != nullptr && format->Write != nullptr)
        return format;
    FailAndFinish();  // nothing to write, or no writer to write it
    return nullptr;
}

void TCorvaneIO::SaveFileFrontEnd(const TCVIOCall& Call, TIOFileTypeCode FileType)
{
    if (StartAsync(Call))
        return;
    // The picture is looked for before any file is created: a save that has nothing to write, or no writer,
    // leaves an existing file as it was.
    const qm::TCVBuiltInFormat* format = WritableFormat(FileType);
    if (format == nullptr)
        return;
    {
        // A file that cannot be created raises here, with Aborting set and before any finish step.
        FAborting = true;
        // The writer writes a new file beside the old one, which it replaces only once complete: a writer that
        // fails, raises or is stopped leaves an existing file untouched.
        qm::TReplacingFileStream file(Call.FileName);
        SyncSaveFrontEnd(&file, *format, true);
        if (!FAborting && !file.Commit())
            FAborting = true;
        FParams->FileName = Call.FileName;
        FParams->FileType = FileType;
    }
    DoFinishWork();
}

void TCorvaneIO::SaveStreamFrontEnd(const TCVIOCall& Call, TIOFileTypeCode FileType)
{
    if (StartAsync(Call))
        return;
    if (const qm::TCVBuiltInFormat* format = WritableFormat(FileType)) {
        SyncSaveFrontEnd(Call.Stream, *format, false);
        DoFinishWork();
    }
}

void TCorvaneIO::SyncSaveFrontEnd(TStream* Stream, const qm::TCVBuiltInFormat& Format, bool ToFile)
{
    FAborting = false;
    TCVPixelFormatSet keeps;
    if (Format.SaveFormats != qm::sfAny) {
        keeps = {cv24RGB, cv1g};
        if (ToFile && Format.SaveFormats == qm::sf24Or1FileAnd48)
            keeps.Include(cv48RGB);
    }
    // The writer gets the picture in a format it takes; the conversion happens in place, as callers expect.
    if (!keeps.IsEmpty() && !keeps.Contains(FCVBitmap->GetPixelFormat()) && !FCVBitmap->SetPixelFormat(cv24RGB)) {
        FAborting = true;
        return;
    }
    const qm::TCVSaveHeader header = qm::SaveHeaderOf(Format.FileType);
    const bool withHeader = !ToFile && FStreamHeaders && header.Tag != nullptr;
    const int64_t start = Stream->GetPosition();
    if (withHeader)
        qm::WriteStreamHeader(Stream, "", 0);  // a placeholder, patched once the data length is known
    TProgressRec progress = MakeProgressRec();
    WriteFrontEnd(Stream, Format, progress);
    if (!withHeader || (header.PatchOnlyOnSuccess && FAborting))
        return;
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start);
    qm::WriteStreamHeader(Stream, header.Tag, static_cast<int32_t>(end - start - qm::kStreamHeaderSize));
    Stream->SetPosition(end);
}

void TCorvaneIO::WriteFrontEnd(TStream* Stream, const qm::TCVBuiltInFormat& Format, TProgressRec& Progress)
{
    try {
        Format.Write(Stream, FCVBitmap, *FParams, Progress);
    } catch (const std::exception&) {
        // A codec library that raises has failed like one that sets the flag.
        FAborting = true;
    }
}
