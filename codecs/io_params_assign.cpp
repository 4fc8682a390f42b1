// Copying one set of I/O parameters into another, objects included.
#include "codecs/io_params.h"

#include <cstring>

void TIOParamsVals::Assign(const TIOParamsVals* Source)
{
    if (Source == nullptr || Source == this)
        return;
    static_cast<TIOParamsFormatFields&>(*this) = *Source;
    Width = Source->Width;
    Height = Source->Height;
    JPEG_WarningTot = Source->JPEG_WarningTot;
    JPEG_WarningCode = Source->JPEG_WarningCode;
    MEDIAFILE_FrameCount = Source->MEDIAFILE_FrameCount;
    MEDIAFILE_FrameDelayTime = Source->MEDIAFILE_FrameDelayTime;
    // The resolutions reach the attached view; the EXIF fields copied after them keep Source's own EXIF
    // resolutions, and the orientation and image indexes then go through their setters to stay in step.
    SetDpiX(Source->FDpiX);
    SetDpiY(Source->FDpiY);
    static_cast<TIOParamsEXIFFields&>(*this) = *Source;
    SetTIFF_Orientation(Source->FTIFF_Orientation);
    SetImageIndex(Source->CUR_ImageIndex);
    AssignObjects(*Source);
}

void TIOParamsVals::AssignObjects(const TIOParamsVals& Source)
{
    JPEG_MarkerList.Assign(&Source.JPEG_MarkerList);
    IPTC_Info.Assign(&Source.IPTC_Info);
    PXM_Comments.Assign(Source.PXM_Comments);
    GIF_Comments.Assign(Source.GIF_Comments);
    PNG_TextKeys.Assign(Source.PNG_TextKeys);
    PNG_TextValues.Assign(Source.PNG_TextValues);
    DICOM_Tags.Assign(&Source.DICOM_Tags);

    TMemoryStream* note = EXIF_MakerNote.GetData();
    TMemoryStream* sourceNote = Source.EXIF_MakerNote.GetData();
    // Emptied whole first: a source without a maker note leaves no entries of the old one behind.
    EXIF_MakerNote.Clear();
    note->SetSize(sourceNote->GetSize());
    if (sourceNote->GetSize() > 0)
        std::memcpy(note->GetMemory(), sourceNote->GetMemory(), static_cast<size_t>(sourceNote->GetSize()));
    EXIF_MakerNote.Update();

    if (Source.EXIF_Bitmap != nullptr) {
        if (EXIF_Bitmap == nullptr)
            EXIF_Bitmap = std::make_unique<TCVBitmap>();
        EXIF_Bitmap->Assign(Source.EXIF_Bitmap.get());
    } else {
        EXIF_Bitmap.reset();
    }

    if (Source.ImagingAnnot != nullptr)
        GetImagingAnnot()->Assign(Source.ImagingAnnot.get());
    else
        ImagingAnnot.reset();
    AssignProfiles(Source);
}
