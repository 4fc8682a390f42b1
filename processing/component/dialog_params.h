// The remembered settings of every page of the processing dialog: defaults, the 211-byte stream followed by the
// stored Fourier transform, files, and access by upper-case key names.
#pragma once

#include "core/base/defs.h"
#include "platform/base/streams.h"
#include "processing/filters/filter_registry.h"

#include <cstdint>
#include <string>
#include <string_view>

class TIPDialogParams
{
public:
    // The fixed part of the stream, before the Fourier byte count's data.
    static constexpr int32_t FixedSize = 211;

    TIPDialogParams();
    TIPDialogParams(const TIPDialogParams&) = delete;
    TIPDialogParams& operator=(const TIPDialogParams&) = delete;

    void SetDefaultParams();

    // The fixed part then the Fourier data, from the stream's position. A fixed part that is cut short, or a
    // Fourier byte count beyond the bytes that remain, raises the stream's read error; the count is checked
    // before any memory is taken for it.
    void SaveToStream(TStream* Stream);
    void LoadFromStream(TStream* Stream);
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);

    // Keys are upper-cased and lose their control characters; an unknown key reads "INVALID PROPERTY" and is
    // ignored when set. Text that does not parse sets the key's parse default.
    std::string GetProperty(std::string_view Key) const;
    void SetProperty(std::string_view Key, std::string_view Value);

    // The Fourier area; setting any side empties the stored Fourier data, which belongs to the old area.
    int32_t GetFFT_Left() const { return FFFT_Left; }
    int32_t GetFFT_Top() const { return FFFT_Top; }
    int32_t GetFFT_Right() const { return FFFT_Right; }
    int32_t GetFFT_Bottom() const { return FFFT_Bottom; }
    void SetFFT_Left(int32_t Value);
    void SetFFT_Top(int32_t Value);
    void SetFFT_Right(int32_t Value);
    void SetFFT_Bottom(int32_t Value);
    // The dialog's stored transform.
    TMemoryStream& GetFFTData() { return FFFTData; }

    int32_t CONTRAST_Contrast = 0;
    int32_t CONTRAST_Brightness = 0;
    int32_t HSV_H = 0;
    int32_t HSV_S = 0;
    int32_t HSV_V = 0;
    int32_t HSL_H = 0;
    int32_t HSL_S = 0;
    int32_t HSL_L = 0;
    int32_t RGB_R = 0;
    int32_t RGB_G = 0;
    int32_t RGB_B = 0;
    TGraphFilter UserFilter{};
    TRGB EQUALIZATION_ThresholdDown{};
    TRGB EQUALIZATION_ThresholdUp{};
    TRGB EQUALIZATION_EqDown{};
    TRGB EQUALIZATION_EqUp{};
    int32_t BUMPMAP_Left = 0;
    int32_t BUMPMAP_Top = 0;
    int32_t BUMPMAP_Width = 0;
    int32_t BUMPMAP_Height = 0;
    TRGB BUMPMAP_Col{};
    int32_t BUMPMAP_Src = 0;
    bool BUMPMAP_Auto = false;
    int32_t LENS_Left = 0;
    int32_t LENS_Top = 0;
    int32_t LENS_Width = 0;
    int32_t LENS_Height = 0;
    double LENS_Ref = 0;
    bool LENS_Auto = false;
    int32_t WAVE_Amplitude = 0;
    int32_t WAVE_WaveLength = 0;
    int32_t WAVE_Phase = 0;
    bool WAVE_Reflect = false;
    int32_t MORPH_Filter = 0;
    int32_t MORPH_WinSize = 0;
    double ROTATE_Angle = 0;
    double GAMMACORRECTION_Value = 0;
    int32_t SHARPEN_Sharpen = 0;
    int32_t SHARPEN_Size = 0;
    bool FFT_GrayScale = false;

private:
    int32_t FFFT_Left = -1;
    int32_t FFFT_Top = -1;
    int32_t FFFT_Right = -1;
    int32_t FFFT_Bottom = -1;
    TMemoryStream FFFTData;
};
