// The I/O parameters: construction, the defaults, the reset operations and the setters that keep fields in step.
#include "codecs/params/io_params.h"

#include "core/base/view_globals.h"
#include "platform/base/datetime.h"
#include "platform/gfx/bitmap.h"

TIOParamsVals::TIOParamsVals(TIOParamsOwner* Owner) : FOwner(Owner)
{
    SetDefaultParams();
}

TIOParamsVals::~TIOParamsVals() = default;

// Every option field takes its default at once (the image indexes, the orientation and the thumbnail flags
// included, so their setters have nothing left to do). With an owner, its bitmap size and the default resolution
// follow, the resolution reaching the attached view. ResetEXIF comes last among the fields, so the EXIF
// orientation and resolutions end at 0 although the TIFF orientation is 1 and DpiX keeps its default.
void TIOParamsVals::SetDefaultParams()
{
    static_cast<TIOParamsFormatFields&>(*this) = TIOParamsFormatFields{};

    if (FOwner != nullptr) {
        if (TBitmap* bitmap = FOwner->GetBitmap()) {
            Width = bitmap->GetWidth();
            Height = bitmap->GetHeight();
        }
        SetDpiX(gDefaultDPIX);
        SetDpiY(gDefaultDPIY);
    }

    TIFF_LZWDecompFunc = DefTIFF_LZWDECOMPFUNC;
    TIFF_LZWCompFunc = DefTIFF_LZWCOMPFUNC;
    GIF_LZWDecompFunc = DefGIF_LZWDECOMPFUNC;
    GIF_LZWCompFunc = DefGIF_LZWCOMPFUNC;
    TGA_Date = Date();
    JPEG_MarkerList.Clear();
    PXM_Comments.Clear();
    GIF_Comments.Clear();
    PNG_TextKeys.Clear();
    PNG_TextValues.Clear();
    DICOM_Tags.Clear();
    IPTC_Info.Clear();

    ResetEXIF();

    ImagingAnnot.reset();
    InputICC.reset();
    OutputICC.reset();
    DefaultICC.reset();
}

void TIOParamsVals::ResetInfo()
{
    IPTC_Info.Clear();
    ImagingAnnot.reset();
    JPEG_MarkerList.Clear();
    ResetEXIF();
    GIF_Comments.Clear();
    DICOM_Tags.Clear();
    PNG_TextKeys.Clear();
    PNG_TextValues.Clear();
    TIFF_DocumentName.clear();
    TIFF_ImageDescription.clear();
    TIFF_PageName.clear();
    TGA_Descriptor.clear();
    TGA_Author.clear();
    TGA_ImageName.clear();
    PXM_Comments.Clear();
    XMP_Info.clear();
    InputICC.reset();
}

// ---------------------------------------------------------------------------------------------- linked setters

void TIOParamsVals::SetDpiX(int32_t Value)
{
    FDpiX = Value;
    FEXIF_XResolution = Value;
    if (FOwner != nullptr)
        FOwner->SetAttachedViewDPIX(Value);
}

void TIOParamsVals::SetDpiY(int32_t Value)
{
    FDpiY = Value;
    FEXIF_YResolution = Value;
    if (FOwner != nullptr)
        FOwner->SetAttachedViewDPIY(Value);
}

void TIOParamsVals::SetDpi(int32_t Value)
{
    SetDpiX(Value);
    SetDpiY(Value);
}

void TIOParamsVals::SetImageIndex(int32_t Value)
{
    FImageIndex = Value;
    TIFF_ImageIndex = Value;
    DCX_ImageIndex = Value;
    GIF_ImageIndex = Value;
    ICO_ImageIndex = Value;
    CUR_ImageIndex = Value;
}

void TIOParamsVals::SetImageCount(int32_t Value)
{
    FImageCount = Value;
    TIFF_ImageCount = Value;
    MEDIAFILE_FrameCount = Value;
    GIF_ImageCount = Value;
    AVI_FrameCount = Value;
}

void TIOParamsVals::SetEnableAdjustOrientation(bool Value)
{
    FEnableAdjustOrientation = Value;
    TIFF_EnableAdjustOrientation = Value;
    JPEG_EnableAdjustOrientation = Value;
}

void TIOParamsVals::SetGetThumbnail(bool Value)
{
    FGetThumbnail = Value;
    FJPEG_GetExifThumbnail = Value;
    FRAW_GetExifThumbnail = Value;
}

void TIOParamsVals::SetJPEG_GetExifThumbnail(bool Value)
{
    FGetThumbnail = Value;
    FJPEG_GetExifThumbnail = Value;
}

void TIOParamsVals::SetRAW_GetExifThumbnail(bool Value)
{
    FRAW_GetExifThumbnail = Value;
}

void TIOParamsVals::SetTIFF_Orientation(int32_t Value)
{
    FTIFF_Orientation = Value;
    FEXIF_Orientation = Value;
}

void TIOParamsVals::SetEXIF_Orientation(int32_t Value)
{
    SetTIFF_Orientation(Value);
}

// ---------------------------------------------------------------------------------------------- objects on first use

TCVImagingAnnot* TIOParamsVals::GetImagingAnnot()
{
    if (ImagingAnnot == nullptr)
        ImagingAnnot = std::make_unique<TCVImagingAnnot>(this);
    return ImagingAnnot.get();
}
