// TCorvaneIO's page edits: the picture inserted as a frame of a GIF or a page of a TIFF, or put in place of one.
// The files are edited where they are, through the codecs' page routines.
#include "io/corvane_io.h"

#include "codecs/gif/gif.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/streams.h"
#include "io/page_files.h"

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
    FAborting = true;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    int32_t result = 0;
    {
        // A file that cannot be opened raises here, with Aborting set and before any finish step.
        TCVWideFileStream file(FileName, fmOpenReadWrite);
        FAborting = false;
        TProgressRec progress = MakeProgressRec();
        result = TIFFWriteStream(&file, true, FPictures.Picture(), *FParams, progress);
    }
    DoFinishWork();
    return result;
}

int32_t TCorvaneIO::InsertToStreamTIFF(TStream* Stream)
{
    if (StartAsync(TCVIOCall::ForStreamRetInt(&TCorvaneIO::InsertToStreamTIFF, Stream)))
        return -1;
    FAborting = true;
    if (!HasPictureToSave()) {
        DoFinishWork();
        return 0;
    }
    FAborting = false;
    Stream->SetPosition(0);
    TProgressRec progress = MakeProgressRec();
    const int32_t result = TIFFWriteStream(Stream, true, FPictures.Picture(), *FParams, progress);
    DoFinishWork();
    return result;
}

// A replacement deletes the old page only when there is a picture to put in its place: the insertion that
// follows would otherwise do nothing, and the page would be lost. The deletion runs here and at once; the
// insertion may go to a worker. The index stays as it is between the two, so the new page takes the old one's
// place.

int32_t TCorvaneIO::ReplaceFileGIF(const std::string& FileName)
{
    if (HasPictureToSave())
        DeleteGIFIm(FileName, FParams->GIF_ImageIndex);
    return InsertToFileGIF(FileName);
}

int32_t TCorvaneIO::ReplaceFileTIFF(const std::string& FileName)
{
    if (HasPictureToSave())
        DeleteTIFFIm(FileName, FParams->TIFF_ImageIndex);
    return InsertToFileTIFF(FileName);
}

int32_t TCorvaneIO::ReplaceStreamTIFF(TStream* Stream)
{
    if (HasPictureToSave()) {
        const int64_t position = Stream->GetPosition();
        _DeleteTIFFImStream(Stream, FParams->TIFF_ImageIndex);
        Stream->SetPosition(position);
    }
    return InsertToStreamTIFF(Stream);
}
