/*
 * Passes what a format's step asks for or orders straight to the TCorvaneIO it was built on,
 * adding no checks and keeping no state but that reference. The component must therefore outlive
 * the host, and a change made through Params or SetReBackground is a change to the component
 * itself. LoadFromStreamFormat is virtual there, so a descendant's override is reached from here
 * too.
 */
#include "io/component/component_format_host.h"

#include "io/component/corvane_io.h"
#include "io/component/io_view_link.h"

TCVBitmap* TCVComponentFormatHost::GetCVBitmap()
{
    return FIO.GetCVBitmap();
}

TIOParamsVals& TCVComponentFormatHost::Params()
{
    return FIO.Params();
}

void TCVComponentFormatHost::CheckDPI()
{
    FIO.CheckDPI();
}

TColor TCVComponentFormatHost::GetReBackground()
{
    return FIO.GetReBackground();
}

void TCVComponentFormatHost::SetReBackground(TColor Value)
{
    FIO.SetReBackground(Value);
}

qm::TCVViewLayers* TCVComponentFormatHost::GetAttachedLayers()
{
    // The link converts to its layers base, which needs the full type from io_view_link.h; a null
    // link stays null.
    return FIO.GetAttachedViewLink();
}

void TCVComponentFormatHost::LoadFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat)
{
    FIO.LoadFromStreamFormat(Stream, FileFormat);
}

void TCVComponentFormatHost::LoadAVIFile(const std::string& FileName)
{
    FIO.LoadAVIFile(FileName);
}

void TCVComponentFormatHost::ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha)
{
    FIO.ImportMetafile(FileName, Width, Height, WithAlpha);
}

void TCVComponentFormatHost::LoadViewerFile(const std::string& FileName, int32_t FileType)
{
    FIO.LoadViewerFile(FileName, FileType);
}

void TCVComponentFormatHost::LoadViewerStream(TStream* Stream, int32_t FileType)
{
    FIO.LoadViewerStream(Stream, FileType);
}
