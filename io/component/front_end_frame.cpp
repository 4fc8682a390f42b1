// The frame every per-format front end of TCorvaneIO runs in: hand-off to a worker, the picture check, the
// progress record and abort flag, the reader or writer, the stream header, the resolution steps, the file name
// and type, the refresh and the finish step.
#include "io/component/corvane_io.h"

#include "core/base/streams.h"
#include "io/component/component_format_host.h"
#include "io/formats/format_descriptor.h"
#include "io/formats/stream_header.h"
#include "platform/base/temp_file.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pen_brush.h"

#include <exception>
#include <optional>

namespace {

bool CanRead(const qm::TCVFormatDescriptor& Format)
{
    return Format.ReadStep != nullptr || Format.Read != nullptr;
}

// Empties the picture a load reads into, a wrapped class-library bitmap included (its wrapping stays).
void EmptyPicture(TCVBitmap& Picture)
{
    if (Picture.GetLocation() == cvTBitmap) {
        Picture.RemoveAlphaChannel(false, clWhite);
        if (TBitmap* wrapped = Picture.GetVclBitmap(); wrapped != nullptr)
            wrapped->SetSize(0, 0);
        return;
    }
    Picture.FreeImage(true);
}

} // namespace

// Loads ----------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFileFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format)
{
    if (StartAsync(Call))
        return -1;
    if (!CanRead(Format)) {
        FailAndFinish(); // the format's reader is not built
        return 0;
    }
    if (Format.BeforeFileLoad != nullptr) {
        TCVComponentFormatHost host(*this);
        Format.BeforeFileLoad(host);
    }
    // A file that cannot be opened raises here, with Aborting set and before any finish step.
    FAborting = true;
    TCVWideFileStream file(Call.FileName, qm::kOpenReadDenyWrite);
    return SyncLoadFrontEnd(&file, Format, &Call.FileName);
}

int32_t TCorvaneIO::LoadStreamFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format)
{
    if (StartAsync(Call))
        return -1;
    if (!CanRead(Format)) {
        FailAndFinish();
        return 0;
    }
    return SyncLoadFrontEnd(Call.Stream, Format, nullptr);
}

int32_t TCorvaneIO::SyncLoadFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format,
                                     const std::string* FileName)
{
    FAborting = false;
    if (!MakeConsistentBitmap({})) {
        FailAndFinish(); // no picture to load into
        return 0;
    }
    FParams->ResetInfo();
    TProgressRec progress = MakeProgressRec();
    TCVComponentFormatHost host(*this);
    // The reader starts from no picture, so that one which finds no page leaves nothing of the earlier picture.
    const bool keepsPicture = Format.KeepsPicture != nullptr && Format.KeepsPicture(host);
    if (keepsPicture)
        FPictures.Picture()->RemoveAlphaChannel(false, clWhite);
    else
        EmptyPicture(*FPictures.Picture());
    std::optional<int32_t> count;
    try {
        // A spent budget is a failed read, whatever the reader made of it; what it read stays.
        if (ReadWithinBudget(qm::StreamBytesLeft(*Stream),
                             [&] { count = ReadFrontEnd(host, Stream, Format, progress, FileName != nullptr); }))
            count = count.value_or(0);
    } catch (const std::exception&) {
        if (Format.RaisesToCaller) {
            FailAndFinish();
            throw;
        }
        // A codec library that raises has failed like one that sets the flag.
        FAborting = true;
        count = 0;
    }
    if (!count) {
        FailAndFinish(); // not the format's stream: nothing was read
        return 0;
    }
    // A reader that ends well without a picture found no page: for the caller that is a failed load.
    if (!keepsPicture && FPictures.Picture()->IsEmpty())
        FAborting = true;
    // A failed read goes on like a good one: the parameters and the view learn what the reader left.
    const qm::TCVDPISteps& dpi = Format.DPI;
    if (dpi.Check)
        CheckDPI();
    if (dpi.Adjust && FAutoAdjustDPI)
        AdjustDPI();
    if (Format.AfterLoad != nullptr)
        Format.AfterLoad(host);
    // The file name is known before the finish step, so that its handler sees which file was read.
    FParams->FileName = FileName != nullptr ? *FileName : std::string();
    FParams->FileType = Format.FileType;
    if (FileName != nullptr ? dpi.ViewerFromFile : dpi.ViewerFromStream)
        SetViewerDPI(FParams->GetDpiX(), FParams->GetDpiY());
    Update();
    DoFinishWork();
    return *count;
}

std::optional<int32_t> TCorvaneIO::ReadFrontEnd(qm::TCVFormatHost& Host, TStream* Stream,
                                                const qm::TCVFormatDescriptor& Format, TProgressRec& Progress,
                                                bool FromFile)
{
    if (Format.ReadStep != nullptr) {
        qm::TCVLoadStep step{Host, Stream, Progress, !FromFile && FStreamHeaders, FromFile};
        return Format.ReadStep(step);
    }
    Format.Read(Stream, FPictures.Picture(), *FParams, Progress, false);
    return 0;
}

// Saves ----------------------------------------------------------------------------------------------------------

bool TCorvaneIO::CanSave(const qm::TCVFormatDescriptor& Format)
{
    if (HasPictureToSave() && Format.Write != nullptr)
        return true;
    FailAndFinish(); // nothing to write, or no writer to write it
    return false;
}

void TCorvaneIO::SaveFileFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format)
{
    if (StartAsync(Call))
        return;
    // The picture is looked for before any file is created: a save that has nothing to write, or no writer,
    // leaves an existing file as it was.
    if (!CanSave(Format))
        return;
    {
        // The writer writes a new file beside the old one, which it replaces only once complete: a writer that
        // fails, raises or is stopped leaves an existing file untouched. A file that cannot be created or replaced
        // (its folder takes no new file), and a write the system refused (a full disk), raise here, after the
        // finish step, with Aborting set and the system's reason.
        std::optional<qm::TReplacingFileStream> file;
        try {
            file.emplace(Call.FileName);
            SyncSaveFrontEnd(&*file, Format, true);
            if (!file->Complete(!FAborting))
                FAborting = true;
        } catch (...) {
            FailAndFinish();
            throw;
        }
        FParams->FileName = Call.FileName;
        FParams->FileType = Format.FileType;
    }
    DoFinishWork();
}

void TCorvaneIO::SaveStreamFrontEnd(const TCVIOCall& Call, const qm::TCVFormatDescriptor& Format)
{
    if (StartAsync(Call))
        return;
    if (CanSave(Format)) {
        SyncSaveFrontEnd(Call.Stream, Format, false);
        DoFinishWork();
    }
}

void TCorvaneIO::SyncSaveFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format, bool ToFile)
{
    FAborting = false;
    TCVPixelFormatSet keeps;
    if (Format.SaveFormats != qm::sfAny) {
        keeps = {cv24RGB, cv1g};
        if (ToFile && Format.SaveFormats == qm::sf24Or1FileAnd48)
            keeps.Include(cv48RGB);
    }
    if (!ConvertForWriter(keeps))
        return;
    const bool withHeader = !ToFile && FStreamHeaders && Format.StreamHeaderTag != nullptr;
    const int64_t start = Stream->GetPosition();
    if (withHeader)
        qm::WriteStreamHeader(Stream, "", 0); // a placeholder, patched once the data length is known
    TProgressRec progress = MakeProgressRec();
    WriteFrontEnd(Stream, Format, progress);
    if (!withHeader || (Format.PatchHeaderOnlyOnSuccess && FAborting))
        return;
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start);
    qm::WriteStreamHeader(Stream, Format.StreamHeaderTag, static_cast<int32_t>(end - start - qm::kStreamHeaderSize));
    Stream->SetPosition(end);
}

void TCorvaneIO::WriteFrontEnd(TStream* Stream, const qm::TCVFormatDescriptor& Format, TProgressRec& Progress)
{
    RunWriter([&] {
        if (Format.WriteStep != nullptr) {
            TCVComponentFormatHost host(*this);
            qm::TCVSaveStep step{host, Stream, Progress};
            Format.WriteStep(step);
            return;
        }
        Format.Write(Stream, FPictures.Picture(), *FParams, Progress);
    });
}

bool TCorvaneIO::ConvertForWriter(const TCVPixelFormatSet& Keeps)
{
    // The writer gets the picture in a format it takes; the conversion happens in place, as callers expect.
    if (Keeps.IsEmpty())
        return true;
    TCVBitmap& picture = *FPictures.Picture();
    if (Keeps.Contains(picture.GetPixelFormat()) || picture.SetPixelFormat(cv24RGB))
        return true;
    FAborting = true;
    return false;
}

void TCorvaneIO::RunWriter(const std::function<void()>& Write)
{
    try {
        Write();
    } catch (const std::exception&) {
        FAborting = true;
    }
}
