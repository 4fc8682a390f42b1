// The I/O component as its formats' steps see it (io/formats/format_host.h): a view of the component made for one
// call of a step, which forwards each question to the component.
#pragma once

#include "io/formats/format_host.h"

class TCorvaneIO;

class TCVComponentFormatHost final : public qm::TCVFormatHost
{
public:
    explicit TCVComponentFormatHost(TCorvaneIO& IO) : FIO(IO) {}

    TCVBitmap* GetCVBitmap() override;
    TIOParamsVals& Params() override;
    void CheckDPI() override;
    TColor GetReBackground() override;
    void SetReBackground(TColor Value) override;
    qm::TCVViewLayers* GetAttachedLayers() override;
    void LoadFromStreamFormat(TStream* Stream, TIOFileTypeCode FileFormat) override;
    void LoadAVIFile(const std::string& FileName) override;
    void ImportMetafile(const std::string& FileName, int32_t Width, int32_t Height, bool WithAlpha) override;
    void LoadViewerFile(const std::string& FileName, int32_t FileType) override;
    void LoadViewerStream(TStream* Stream, int32_t FileType) override;

private:
    TCorvaneIO& FIO;
};
