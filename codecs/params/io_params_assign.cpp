// Copying one set of I/O parameters into another, objects included.
#include "codecs/params/io_params.h"

#include <cstring>

// Copies one parameters object into another, either whole or only the settings for writing
// compressed images. The whole copy first overwrites the option struct, then the loose fields, the
// resolutions and the EXIF struct, and leaves the owned objects for last. Struct assignment runs
// no setter, so linked values pass through their setters afterwards. The owner is left alone
// throughout, and the attached view that hears of a new resolution is the one of this object's
// owner.
void TIOParamsVals::Assign(const TIOParamsVals* Source)
{
    // Copying an object onto itself has to stop here: AssignObjects clears the maker note before
    // it reads the source's, so the object would lose its own.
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
    // The setter also writes the EXIF orientation just copied. A Source fresh from
    // SetDefaultParams holds TIFF 1 and EXIF 0, and the copy ends with 1 in both.
    SetTIFF_Orientation(Source->FTIFF_Orientation);
    // If Source has TIFF_ImageIndex 3 but CUR_ImageIndex 0, every index here ends at 0, replacing
    // the 3 from the struct copy.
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

    // Both pointers are taken before Clear and used after it, so Clear must keep the same stream
    // object.
    TMemoryStream* note = EXIF_MakerNote.GetData();
    TMemoryStream* sourceNote = Source.EXIF_MakerNote.GetData();
    // Emptied whole first: a source without a maker note leaves no entries of the old one behind.
    EXIF_MakerNote.Clear();
    note->SetSize(sourceNote->GetSize());
    if (sourceNote->GetSize() > 0)
        std::memcpy(note->GetMemory(), sourceNote->GetMemory(), static_cast<size_t>(sourceNote->GetSize()));
    // The bytes were written straight into the stream, past the handler, so Update has to follow
    // them.
    EXIF_MakerNote.Update();

    if (Source.EXIF_Bitmap != nullptr) {
        if (EXIF_Bitmap == nullptr)
            EXIF_Bitmap = std::make_unique<TCVBitmap>();
        EXIF_Bitmap->Assign(Source.EXIF_Bitmap.get());
    } else {
        EXIF_Bitmap.reset();
    }

    // The getter creates the object bound to this instance when there is none, so Source's object
    // is never shared.
    if (Source.ImagingAnnot != nullptr)
        GetImagingAnnot()->Assign(Source.ImagingAnnot.get());
    else
        ImagingAnnot.reset();
    AssignProfiles(Source);
}

// Works field by field, so a new compression option must be added here by hand, whereas Assign
// picks it up with the struct.
void TIOParamsVals::AssignCompressionInfo(const TIOParamsVals* Source)
{
    if (Source == nullptr || Source == this)
        return;
    BitsPerSample = Source->BitsPerSample;
    SamplesPerPixel = Source->SamplesPerPixel;
    TIFF_Compression = Source->TIFF_Compression;
    TIFF_PhotometIntepret = Source->TIFF_PhotometIntepret;
    TIFF_PlanarConf = Source->TIFF_PlanarConf;
    // Through the setter, so the EXIF orientation changes too.
    SetTIFF_Orientation(Source->FTIFF_Orientation);
    TIFF_LZWDecompFunc = Source->TIFF_LZWDecompFunc;
    TIFF_LZWCompFunc = Source->TIFF_LZWCompFunc;
    TIFF_EnableAdjustOrientation = Source->TIFF_EnableAdjustOrientation;
    TIFF_JPEGQuality = Source->TIFF_JPEGQuality;
    TIFF_JPEGColorSpace = Source->TIFF_JPEGColorSpace;
    TIFF_FillOrder = Source->TIFF_FillOrder;
    TIFF_ZIPCompression = Source->TIFF_ZIPCompression;
    GIF_Interlaced = Source->GIF_Interlaced;
    GIF_LZWDecompFunc = Source->GIF_LZWDecompFunc;
    GIF_LZWCompFunc = Source->GIF_LZWCompFunc;
    JPEG_ColorSpace = Source->JPEG_ColorSpace;
    JPEG_Quality = Source->JPEG_Quality;
    JPEG_DCTMethod = Source->JPEG_DCTMethod;
    JPEG_CromaSubsampling = Source->JPEG_CromaSubsampling;
    JPEG_OptimalHuffman = Source->JPEG_OptimalHuffman;
    JPEG_Smooth = Source->JPEG_Smooth;
    JPEG_Progressive = Source->JPEG_Progressive;
    J2000_ColorSpace = Source->J2000_ColorSpace;
    J2000_Rate = Source->J2000_Rate;
    J2000_ScalableBy = Source->J2000_ScalableBy;
    PCX_Version = Source->PCX_Version;
    PCX_Compression = Source->PCX_Compression;
    BMP_Version = Source->BMP_Version;
    BMP_Compression = Source->BMP_Compression;
    BMP_HandleTransparency = Source->BMP_HandleTransparency;
    PNG_Interlaced = Source->PNG_Interlaced;
    PNG_Filter = Source->PNG_Filter;
    PNG_Compression = Source->PNG_Compression;
    TGA_Compressed = Source->TGA_Compressed;
    TGA_GrayLevel = Source->TGA_GrayLevel;
}
