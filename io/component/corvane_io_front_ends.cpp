// TCorvaneIO's named per-format front ends: each looks up its format's descriptor, whose named methods give the
// call a worker would repeat, and runs the frame of front_end_frame.cpp with it.
#include "io/component/corvane_io.h"

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/pcx/pcx.h"
#include "core/base/streams.h"
#include "io/formats/format_descriptor.h"

// GIF ------------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileGIF(const std::string& FileName)
{
    return LoadBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

int32_t TCorvaneIO::LoadFromStreamGIF(TStream* Stream)
{
    return LoadBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToFileGIF(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToStreamGIF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

// BMP ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMP(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::LoadFromStreamBMP(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToFileBMP(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToStreamBMP(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
}

// ICO and CUR ----------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileICO(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::LoadFromStreamICO(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::SaveToFileICO(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::SaveToStreamICO(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioICO));
}

void TCorvaneIO::LoadFromFileCUR(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioCUR));
}

void TCorvaneIO::LoadFromStreamCUR(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioCUR));
}

// PNG ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePNG(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::LoadFromStreamPNG(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::SaveToFilePNG(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPNG));
}

void TCorvaneIO::SaveToStreamPNG(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPNG));
}

// JPEG -----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJpeg(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::LoadFromStreamJpeg(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::SaveToFileJpeg(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::SaveToStreamJpeg(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJPEG));
}

// TIFF -----------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileTIFF(const std::string& FileName)
{
    return LoadBuiltInFile(FileName, *GetFormatDescriptor(ioTIFF));
}

int32_t TCorvaneIO::LoadFromStreamTIFF(TStream* Stream)
{
    return LoadBuiltInStream(Stream, *GetFormatDescriptor(ioTIFF));
}

void TCorvaneIO::SaveToFileTIFF(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioTIFF));
}

void TCorvaneIO::SaveToStreamTIFF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioTIFF));
}

// DICOM ----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileDICOM(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioDICOM));
}

void TCorvaneIO::LoadFromStreamDICOM(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioDICOM));
}

// Camera RAW -----------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileRAW(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioRAW));
}

void TCorvaneIO::LoadFromStreamRAW(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioRAW));
}

void TCorvaneIO::LoadJpegFromFileCRW(const std::string& FileName)
{
    if (FileName.empty())
        return;
    if (StartAsync(TCVIOCall::ForFile(&TCorvaneIO::LoadJpegFromFileCRW, FileName)))
        return;
    {
        // A file that cannot be opened raises here, with Aborting set and before any finish step.
        FAborting = true;
        TCVWideFileStream file(FileName, qm::kOpenReadDenyWrite);
        FAborting = false;
        if (MakeConsistentBitmap({})) {
            FParams->ResetInfo();
            FPictures.Picture()->RemoveAlphaChannel(false, clWhite);
            CVCRWGetJpeg(*FPictures.Picture(), &file);
            FParams->FileName = FileName;
            FParams->FileType = ioRAW;
            Update();
        }
    }
    DoFinishWork();
}

// PXM ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePXM(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::LoadFromStreamPXM(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::SaveToFilePXM(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::SaveToStreamPXM(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPXM));
}

// PSD ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePSD(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::LoadFromStreamPSD(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::SaveToFilePSD(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPSD));
}

void TCorvaneIO::SaveToStreamPSD(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPSD));
}

// TGA ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileTGA(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::LoadFromStreamTGA(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::SaveToFileTGA(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioTGA));
}

void TCorvaneIO::SaveToStreamTGA(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioTGA));
}

// PCX ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePCX(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::LoadFromStreamPCX(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::SaveToFilePCX(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPCX));
}

void TCorvaneIO::SaveToStreamPCX(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPCX));
}

// DCX ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileDCX(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::LoadFromStreamDCX(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::SaveToFileDCX(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioDCX));
}

void TCorvaneIO::SaveToStreamDCX(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioDCX));
}

// The codec rebuilds the file's content with the new page in memory; the result takes the file's place whole.
void TCorvaneIO::InsertToFileDCX(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFile(&TCorvaneIO::InsertToFileDCX, FileName)))
        return;
    const qm::TCVFormatDescriptor& format = *GetFormatDescriptor(ioDCX);
    if (!CanSave(format))
        return;
    FAborting = false;
    RunFileEdit(FileName, [this](TMemoryStream& file) {
        TProgressRec progress = MakeProgressRec();
        CVDCXInsertStream(&file, *FPictures.Picture(), *FParams, progress);
        return !FAborting;
    });
}

// WBMP -----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileWBMP(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::LoadFromStreamWBMP(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::SaveToFileWBMP(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioWBMP));
}

void TCorvaneIO::SaveToStreamWBMP(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioWBMP));
}

// BMPRAW ---------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMPRAW(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::LoadFromStreamBMPRAW(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::SaveToFileBMPRAW(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::SaveToStreamBMPRAW(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMPRAW));
}

// JP2 --------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJP2(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::LoadFromStreamJP2(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::SaveToFileJP2(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJP2));
}

void TCorvaneIO::SaveToStreamJP2(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJP2));
}

// J2K --------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJ2K(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::LoadFromStreamJ2K(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::SaveToFileJ2K(const std::string& FileName)
{
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJ2K));
}

void TCorvaneIO::SaveToStreamJ2K(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJ2K));
}
