// TCorvaneIO's named per-format front ends: each looks up its format's descriptor, whose named methods give the
// call a worker would repeat, and runs the frame of front_end_frame.cpp with it.
#include "io/corvane_io.h"

#include "io/format_descriptor.h"

// GIF ------------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileGIF(const std::string& FileName)
{
    // The descriptor is dereferenced without a test, so each format named in these methods must
    // have one. Of the loads here, only the two GIF ones hand the frame's integer result back to
    // the caller.
    return LoadBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

int32_t TCorvaneIO::LoadFromStreamGIF(TStream* Stream)
{
    // If a worker repeats the call, it uses this same stream pointer, so the stream must outlive
    // the load.
    return LoadBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToFileGIF(const std::string& FileName)
{
    // Passing a descriptor picks a different overload from the one SaveToFile uses, which takes a
    // type code and first looks for a front-end row.
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioGIF));
}

void TCorvaneIO::SaveToStreamGIF(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioGIF));
}

// BMP ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMP(const std::string& FileName)
{
    // The integer that LoadBuiltInFile returns is dropped here, so callers have to learn of a
    // failure in another way.
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::LoadFromStreamBMP(TStream* Stream)
{
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToFileBMP(const std::string& FileName)
{
    // The method fixes the format, not the name: "a.png" passed here still goes to the BMP
    // descriptor, while SaveToFile would choose PNG. SaveToFile leads to BMP for ".bmp", ".dib"
    // and ".rle".
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMP));
}

void TCorvaneIO::SaveToStreamBMP(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMP));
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
    // A stream has no extension to go by, so the format comes from the method called, or from the
    // code given to SaveToStream.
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
    // SaveToFile picks this format for ".jpg", ".jpeg", ".jpe" and ".jif"; ".jp2" and ".j2k" have
    // codes of their own and do not lead here.
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioJPEG));
}

void TCorvaneIO::SaveToStreamJpeg(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioJPEG));
}

// DICOM ----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileDICOM(const std::string& FileName)
{
    LoadBuiltInFile(FileName, *GetFormatDescriptor(ioDICOM));
}

void TCorvaneIO::LoadFromStreamDICOM(TStream* Stream)
{
    // DICOM has only the two loads among these front ends, with no named save beside them.
    LoadBuiltInStream(Stream, *GetFormatDescriptor(ioDICOM));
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
    // One descriptor serves the whole family: SaveToFile maps ".pxm", ".pbm", ".pgm" and ".ppm"
    // all to ioPXM.
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioPXM));
}

void TCorvaneIO::SaveToStreamPXM(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioPXM));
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
    // SaveToFile's extension table has no entry for ioBMPRAW, so this method is the direct way to
    // ask for the format by file name.
    SaveBuiltInFile(FileName, *GetFormatDescriptor(ioBMPRAW));
}

void TCorvaneIO::SaveToStreamBMPRAW(TStream* Stream)
{
    SaveBuiltInStream(Stream, *GetFormatDescriptor(ioBMPRAW));
}
