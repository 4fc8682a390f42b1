// TCorvaneIO's page edits: the picture inserted as a frame of a GIF or a page of a TIFF, or put in place of one.
// GIF edits work on the files where they are, through the codecs' page routines; a TIFF edit is made in memory
// and takes the file's place whole.
#include "io/component/corvane_io.h"

#include "codecs/gif/gif.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/streams.h"
#include "io/files/page_files.h"
#include "platform/base/temp_file.h"

#include <algorithm>
#include <exception>

int32_t TCorvaneIO::InsertToFileGIF(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFileRetInt(&TCorvaneIO::InsertToFileGIF, FileName)))
        return -1;
    FAborting = false;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    TCVBitmap& picture = *FPictures.Picture();
    // The logical screen grows to hold the new frame where it is placed.
    FParams->GIF_WinWidth = std::max(FParams->GIF_WinWidth, picture.GetWidth() + FParams->GIF_XPos);
    FParams->GIF_WinHeight = std::max(FParams->GIF_WinHeight, picture.GetHeight() + FParams->GIF_YPos);
    TProgressRec progress = MakeProgressRec();
    int32_t result = 0;
    try {
        result = _InsertGIFIm(FileName, picture, *FParams, progress);
    } catch (const std::exception&) {
        // The file could not be opened or rewritten: it is as it was, and no finish step follows.
        FAborting = true;
        throw;
    }
    // The codec reports a file that is no GIF by its result alone; for the caller that is a failed insertion.
    if (result == 0)
        FAborting = true;
    if (!FAborting)
        _GIFMakeAnimate(FileName, 0, FParams->GIF_WinWidth, FParams->GIF_WinHeight);
    DoFinishWork();
    return result;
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

// A GIF replacement deletes the old frame only when there is a picture to put in its place: the insertion that
// follows would otherwise do nothing, and the frame would be lost. The deletion runs here and at once; the
// insertion may go to a worker. The index stays as it is between the two, so the new frame takes the old one's
// place.

int32_t TCorvaneIO::ReplaceFileGIF(const std::string& FileName)
{
    if (HasPictureToSave())
        DeleteGIFIm(FileName, FParams->GIF_ImageIndex);
    return InsertToFileGIF(FileName);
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
    TMemoryStream edited;
    {
        // A file that cannot be opened for editing raises here, with Aborting set and before any finish step.
        TCVWideFileStream file(FileName, fmOpenReadWrite);
        edited.LoadFromStream(&file);
    }
    int32_t result = EditPagesTIFF(edited, Replace);
    if (result > 0) {
        // The edited file takes the old one's place whole, or not at all.
        qm::TReplacingFileStream file(FileName);
        file.WriteBuffer(edited.GetMemory(), static_cast<int32_t>(edited.GetSize()));
        if (!file.Commit()) {
            FAborting = true;
            result = 0;
        }
    }
    DoFinishWork();
    return result;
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
    const int32_t result = EditPagesTIFF(edited, Replace);
    if (result > 0) {
        Stream->SetPosition(0);
        Stream->WriteBuffer(edited.GetMemory(), static_cast<int32_t>(edited.GetSize()));
        Stream->SetSize(edited.GetSize());
    }
    DoFinishWork();
    return result;
}
