// TCorvaneIO's named per-format front ends: each names its format and hands itself, as the call a worker would
// repeat, to the frame of front_end_frame.cpp. A new format adds its four methods here and its row in
// io/front_ends.cpp.
#include "io/corvane_io.h"

// GIF ------------------------------------------------------------------------------------------------------------

int32_t TCorvaneIO::LoadFromFileGIF(const std::string& FileName)
{
    return LoadFileFrontEnd(TCVIOCall::ForFileRetInt(&TCorvaneIO::LoadFromFileGIF, FileName), ioGIF);
}

int32_t TCorvaneIO::LoadFromStreamGIF(TStream* Stream)
{
    return LoadStreamFrontEnd(TCVIOCall::ForStreamRetInt(&TCorvaneIO::LoadFromStreamGIF, Stream), ioGIF);
}

void TCorvaneIO::SaveToFileGIF(const std::string& FileName)
{
    SaveFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::SaveToFileGIF, FileName), ioGIF);
}

void TCorvaneIO::SaveToStreamGIF(TStream* Stream)
{
    SaveStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::SaveToStreamGIF, Stream), ioGIF);
}

// BMP ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileBMP(const std::string& FileName)
{
    LoadFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::LoadFromFileBMP, FileName), ioBMP);
}

void TCorvaneIO::LoadFromStreamBMP(TStream* Stream)
{
    LoadStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::LoadFromStreamBMP, Stream), ioBMP);
}

void TCorvaneIO::SaveToFileBMP(const std::string& FileName)
{
    SaveFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::SaveToFileBMP, FileName), ioBMP);
}

void TCorvaneIO::SaveToStreamBMP(TStream* Stream)
{
    SaveStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::SaveToStreamBMP, Stream), ioBMP);
}

// PNG ------------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFilePNG(const std::string& FileName)
{
    LoadFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::LoadFromFilePNG, FileName), ioPNG);
}

void TCorvaneIO::LoadFromStreamPNG(TStream* Stream)
{
    LoadStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::LoadFromStreamPNG, Stream), ioPNG);
}

void TCorvaneIO::SaveToFilePNG(const std::string& FileName)
{
    SaveFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::SaveToFilePNG, FileName), ioPNG);
}

void TCorvaneIO::SaveToStreamPNG(TStream* Stream)
{
    SaveStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::SaveToStreamPNG, Stream), ioPNG);
}

// JPEG -----------------------------------------------------------------------------------------------------------

void TCorvaneIO::LoadFromFileJpeg(const std::string& FileName)
{
    LoadFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::LoadFromFileJpeg, FileName), ioJPEG);
}

void TCorvaneIO::LoadFromStreamJpeg(TStream* Stream)
{
    LoadStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::LoadFromStreamJpeg, Stream), ioJPEG);
}

void TCorvaneIO::SaveToFileJpeg(const std::string& FileName)
{
    SaveFileFrontEnd(TCVIOCall::ForFile(&TCorvaneIO::SaveToFileJpeg, FileName), ioJPEG);
}

void TCorvaneIO::SaveToStreamJpeg(TStream* Stream)
{
    SaveStreamFrontEnd(TCVIOCall::ForStream(&TCorvaneIO::SaveToStreamJpeg, Stream), ioJPEG);
}
