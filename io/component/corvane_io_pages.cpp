// TCorvaneIO's page edits: the picture inserted as a frame of a GIF or a page of a TIFF, or put in place of one.
// Each edit is made in memory on a copy of the file and takes the file's place whole, or not at all.
#include "io/component/corvane_io.h"

#include "codecs/gif/gif.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/streams.h"
#include "io/files/page_files.h"
#include "platform/base/exceptions.h"
#include "platform/base/replacing_file.h"
#include "platform/base/streams.h"

#include <algorithm>
#include <functional>

int32_t TCorvaneIO::InsertToFileGIF(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFileRetInt(&TCorvaneIO::InsertToFileGIF, FileName)))
        return -1;
    return EditFileGIF(FileName, false);
}

int32_t TCorvaneIO::InsertToFileTIFF(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFileRetInt(&TCorvaneIO::InsertToFileTIFF, FileName)))
        return -1;
    return EditFileTIFF(FileName, false);
}

int32_t TCorvaneIO::InsertToStreamTIFF(TStream* Stream)
{
    if (StartAsync(TCVIOCall::ForStreamRetInt(&TCorvaneIO::InsertToStreamTIFF, Stream)))
        return -1;
    return EditStreamTIFF(Stream, false);
}

int32_t TCorvaneIO::ReplaceFileGIF(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFileRetInt(&TCorvaneIO::ReplaceFileGIF, FileName)))
        return -1;
    return EditFileGIF(FileName, true);
}

// A GIF edit is made whole on a copy of the file in memory: for a replacement the old frame deleted, the picture
// inserted at GIF_ImageIndex (so the new frame takes the old one's place) and the looping block set. Only a
// complete edit goes back, so an insertion the codec refuses (a picture too large for a GIF, a damaged file)
// loses no frame.
int32_t TCorvaneIO::EditFileGIF(const std::string& FileName, bool Replace)
{
    FAborting = false;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    TCVBitmap& picture = *FPictures.Picture();
    // The logical screen grows to hold the new frame where it is placed.
    FParams->GIF_WinWidth = std::max(FParams->GIF_WinWidth, picture.GetWidth() + FParams->GIF_XPos);
    FParams->GIF_WinHeight = std::max(FParams->GIF_WinHeight, picture.GetHeight() + FParams->GIF_YPos);
    int32_t result = 0;
    RunFileEdit(FileName, [&](TMemoryStream& file) {
        if (Replace) {
            _DeleteGIFImStream(&file, FParams->GIF_ImageIndex);
            file.SetPosition(0);
        }
        TProgressRec progress = MakeProgressRec();
        result = _InsertGIFImStream(&file, picture, *FParams, progress);
        // The codec reports a file that is no GIF by its result alone; for the caller that is a failed insertion.
        if (result == 0 || FAborting)
            return false;
        file.SetPosition(0);
        _GIFMakeAnimateStream(&file, 0, FParams->GIF_WinWidth, FParams->GIF_WinHeight);
        return true;
    });
    return FAborting ? 0 : result;
}

int32_t TCorvaneIO::ReplaceFileTIFF(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFileRetInt(&TCorvaneIO::ReplaceFileTIFF, FileName)))
        return -1;
    return EditFileTIFF(FileName, true);
}

int32_t TCorvaneIO::ReplaceStreamTIFF(TStream* Stream)
{
    if (StartAsync(TCVIOCall::ForStreamRetInt(&TCorvaneIO::ReplaceStreamTIFF, Stream)))
        return -1;
    return EditStreamTIFF(Stream, true);
}

// A TIFF page edit is made on a copy of the file in memory: for a replacement the old page deleted first, then the
// picture inserted at TIFF_ImageIndex. Only a complete edit goes back, so a file the insertion refuses (a
// big-endian one), a stop from the progress handler or a write that fails leaves every byte as it was. Returns
// the page count, 0 with Aborting set on failure.
int32_t TCorvaneIO::EditPagesTIFF(TMemoryStream& Edited, bool Replace)
{
    FAborting = false;
    bool ready = true;
    if (Replace) {
        const int32_t index = FParams->TIFF_ImageIndex;
        Edited.SetPosition(0);
        const int32_t pages = _EnumTIFFImStream(&Edited);
        const int32_t left = pages > 0 ? _DeleteTIFFImStream(&Edited, index) : -1;
        ready = left == (index >= 0 && index < pages ? pages - 1 : pages);
    }
    int32_t result = 0;
    if (ready) {
        Edited.SetPosition(0);
        TProgressRec progress = MakeProgressRec();
        result = TIFFWriteStream(&Edited, true, FPictures.Picture(), *FParams, progress);
    }
    if (result == 0)
        FAborting = true;
    return FAborting ? 0 : result;
}

int32_t TCorvaneIO::EditFileTIFF(const std::string& FileName, bool Replace)
{
    FAborting = true;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    int32_t result = 0;
    RunFileEdit(FileName, [&](TMemoryStream& file) {
        result = EditPagesTIFF(file, Replace);
        return result > 0;
    });
    return FAborting ? 0 : result;
}

int32_t TCorvaneIO::EditStreamTIFF(TStream* Stream, bool Replace)
{
    FAborting = true;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    TMemoryStream edited;
    edited.LoadFromStream(Stream);
    int32_t result = EditPagesTIFF(edited, Replace);
    if (result > 0) {
        // The stream is written once, at the end, with the whole result.
        try {
            Stream->SetPosition(0);
            Stream->WriteBuffer(edited.GetMemory(), static_cast<int32_t>(edited.GetSize()));
            Stream->SetSize(edited.GetSize());
        } catch (...) {
            FailAndFinish();
            throw;
        }
    }
    DoFinishWork();
    return result;
}

void TCorvaneIO::RunFileEdit(const std::string& FileName, const std::function<bool(TMemoryStream&)>& Edit)
{
    RunFileChange([&] {
        if (!qm::EditFileWhole(FileName, Edit))
            FAborting = true;
    });
}

void TCorvaneIO::RunFileChange(const std::function<void()>& Change)
{
    try {
        Change();
    } catch (const EFOpenError&) {
        // A file that cannot be opened was never edited: it raises before any finish step, as a load does.
        FAborting = true;
        throw;
    } catch (...) {
        // The file could not be replaced, or a write failed: it keeps every byte.
        FailAndFinish();
        throw;
    }
    DoFinishWork();
}
