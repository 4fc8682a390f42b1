// The table of the I/O parameters' plain fields: a few hundred lambdas, compiled here once rather than in every
// test that walks them.
#include "io_params_test_fields.h"

#include <string>
#include <type_traits>

namespace qm::test {

namespace {

// Builds one shared list of rows, each holding a field's name and three small functions: test for
// the default, change the value, compare two objects. The FIELD macro writes all three from the
// field's name and its default, and overload resolution on the field's type then picks the
// matching Same and Distinct. A walker can thus check a fresh object, change a field through its
// row, copy the object and compare, without knowing the field's type. The rows hold no object of
// their own; they work on the ones passed in.
template <typename A, typename B>
bool Same(const A& a, const B& b)
{
    // The second value is converted to the field's type first, so one template serves a
    // std::string against the literal "", an enum against 0 and two fields of equal type. The
    // comparison is exact, with no tolerance for doubles. Colours do not come here: for two TRGB
    // values the plain overload in the header matches equally well, and a non-template wins over a
    // template.
    return a == static_cast<A>(b);
}

// A value that differs from v, so that a copied field is seen to travel.
int32_t Distinct(int32_t v)
{
    // The default 80 becomes 97 and -1 becomes 16. A second change moves on rather than back: 8,
    // 25, 42. The sum must stay within int32_t, because signed overflow is undefined; the largest
    // integer default in the table, 842, is far from that limit.
    return v + 17;
}
// Without this overload a bool would be promoted to int32_t: true would give 18, which turns back
// into true on assignment, and the field would not change.
bool Distinct(bool v)
{
    // Negating twice restores the value, so a field must be changed an odd number of times to
    // differ from where it began.
    return !v;
}
// A double needs its own exact match, since its conversions to int32_t and to bool rank equally
// and the call would be ambiguous.
double Distinct(double v)
{
    // The step has a fraction, so a value cut to an integer on its way shows up: 1.0 becomes 1.25,
    // not 2.0. A quarter is exact in binary, so 0.0 becomes exactly 0.25.
    return v + 0.25;
}
std::string Distinct(const std::string& v)
{
    // Appends two bytes, 0xE9 and 'x', so even an empty string changes. The hex escape ends at 'x'
    // because that is no hex digit; a letter from a to f there would be taken into the escape.
    // 0xE9 followed by an ASCII letter is not valid UTF-8, so the text survives only where the
    // bytes are carried unaltered.
    return v + "\xE9x";
}
std::u16string Distinct(const std::u16string& v)
{
    return v + u"\u00E9y";
}
TRGB Distinct(TRGB v)
{
    // The braces fill the channels in the order b, g, r. Each gets a different step, so black
    // becomes b 1, g 2, r 3 and a swap of channels on the way is noticed. White wraps round to 0,
    // 1, 2, which still differs in each channel. The casts are needed because the sums are int,
    // and braces refuse a narrowing conversion.
    return TRGB{static_cast<uint8_t>(v.b + 1), static_cast<uint8_t>(v.g + 2), static_cast<uint8_t>(v.r + 3)};
}
// clang-format 14 joins a requires clause to the declaration after it.
// clang-format off
template <typename E>
    requires std::is_enum_v<E>
E Distinct(E v)
{
    // Zero becomes 1 and any other value becomes 0, so the result differs whatever the enum's
    // range. The comparison with 0 compiles for unscoped enums only. Without this template such an
    // enum would be promoted to the int32_t overload, whose result cannot be assigned back to an
    // enum field.
    return static_cast<E>(v == 0 ? 1 : 0);
}
// clang-format on

// clang-format 14 takes the braced TField in the macro for a class body and breaks its lambdas apart.
// clang-format off
#define FIELD(f, def)                                                                 \
    TField                                                                            \
    {                                                                                 \
        #f, [](const TIOParamsVals& p) { return Same(p.f, def); },                    \
            [](TIOParamsVals& p) { p.f = Distinct(p.f); },                            \
            [](const TIOParamsVals& a, const TIOParamsVals& b) { return Same(a.f, b.f); } \
    }
// clang-format on

} // namespace

// A field is covered by the tests that walk this list only once it has a row here, and the default
// in that row is written by hand. A changed default therefore has to be changed here too.
const std::vector<TField>& PlainFields()
{
    // Built on the first call and kept until the program ends. FIELD(BitsPerSample, 8) gives the
    // name "BitsPerSample", a test against 8, a change from 8 to 25 and a comparison of that field
    // in two objects. The lambdas capture nothing, so a default must be a literal, an enumerator
    // or a namespace-scope constant. It must also hold no bare comma, as braces do not shield one
    // from the preprocessor; hence kBlack rather than a braced TRGB.
    static const std::vector<TField> fields = {
        // General.
        FIELD(BitsPerSample, 8),
        FIELD(FileName, ""),
        FIELD(SamplesPerPixel, 3),
        FIELD(FileType, 0),
        FIELD(OriginalWidth, 0),
        FIELD(OriginalHeight, 0),
        FIELD(IsNativePixelFormat, false),
        // TIFF.
        FIELD(TIFF_Compression, ioTIFF_UNCOMPRESSED),
        FIELD(TIFF_ImageIndex, 0),
        FIELD(TIFF_SubIndex, -1),
        FIELD(TIFF_PhotometIntepret, ioTIFF_RGB),
        FIELD(TIFF_PlanarConf, 1),
        FIELD(TIFF_XPos, 0),
        FIELD(TIFF_YPos, 0),
        FIELD(TIFF_GetTile, -1),
        FIELD(TIFF_DocumentName, ""),
        FIELD(TIFF_ImageDescription, ""),
        FIELD(TIFF_PageName, ""),
        FIELD(TIFF_PageNumber, -1),
        FIELD(TIFF_PageCount, -1),
        FIELD(TIFF_EnableAdjustOrientation, false),
        FIELD(TIFF_JPEGQuality, 80),
        FIELD(TIFF_JPEGColorSpace, ioJPEG_YCbCr),
        FIELD(TIFF_ZIPCompression, 1),
        FIELD(TIFF_ImageCount, 0),
        FIELD(TIFF_FillOrder, 1),
        FIELD(TIFF_ByteOrder, ioLittleEndian),
        // DCX.
        FIELD(DCX_ImageIndex, 0),
        // GIF.
        FIELD(GIF_Version, "GIF89a"),
        FIELD(GIF_ImageIndex, 0),
        FIELD(GIF_XPos, 0),
        FIELD(GIF_YPos, 0),
        FIELD(GIF_DelayTime, 0),
        FIELD(GIF_Transparent, false),
        FIELD(GIF_TranspColor, kBlack),
        FIELD(GIF_Interlaced, false),
        FIELD(GIF_WinWidth, 0),
        FIELD(GIF_WinHeight, 0),
        FIELD(GIF_Background, kBlack),
        FIELD(GIF_Ratio, 0),
        FIELD(GIF_Disposal, ioGIF_DrawBackground),
        FIELD(GIF_ImageCount, 0),
        // JPEG.
        FIELD(JPEG_ColorSpace, ioJPEG_YCbCr),
        FIELD(JPEG_Quality, 80),
        FIELD(JPEG_DCTMethod, ioJPEG_ISLOW),
        FIELD(JPEG_CromaSubsampling, ioJPEG_HIGH),
        FIELD(JPEG_OptimalHuffman, false),
        FIELD(JPEG_Smooth, 0),
        FIELD(JPEG_Progressive, false),
        FIELD(JPEG_Scale, ioJPEG_FULLSIZE),
        FIELD(JPEG_Scale_Used, 1),
        FIELD(JPEG_EnableAdjustOrientation, false),
        // JPEG 2000.
        FIELD(J2000_ColorSpace, ioJ2000_RGB),
        FIELD(J2000_Rate, 1.0),
        FIELD(J2000_ScalableBy, ioJ2000_Rate),
        // PCX and BMP.
        FIELD(PCX_Version, 5),
        FIELD(PCX_Compression, ioPCX_RLE),
        FIELD(BMP_Version, ioBMP_BM3),
        FIELD(BMP_Compression, ioBMP_UNCOMPRESSED),
        FIELD(BMP_HandleTransparency, false),
        // ICO and CUR.
        FIELD(ICO_ImageIndex, 0),
        FIELD(ICO_Background, kWhite),
        FIELD(CUR_ImageIndex, 0),
        FIELD(CUR_XHotSpot, 0),
        FIELD(CUR_YHotSpot, 0),
        FIELD(CUR_Background, kWhite),
        // PNG.
        FIELD(PNG_Interlaced, false),
        FIELD(PNG_Background, kBlack),
        FIELD(PNG_Filter, ioPNG_FILTER_NONE),
        FIELD(PNG_Compression, 5),
        // Targa (the date is checked on its own).
        FIELD(TGA_XPos, 0),
        FIELD(TGA_YPos, 0),
        FIELD(TGA_Compressed, true),
        FIELD(TGA_Descriptor, ""),
        FIELD(TGA_Author, ""),
        FIELD(TGA_ImageName, ""),
        FIELD(TGA_Background, kBlack),
        FIELD(TGA_AspectRatio, 1.0),
        FIELD(TGA_Gamma, 2.2),
        FIELD(TGA_GrayLevel, false),
        // AVI and media files.
        FIELD(AVI_FrameCount, 0),
        FIELD(AVI_FrameDelayTime, 0),
        // PostScript and PDF.
        FIELD(PS_PaperWidth, 595),
        FIELD(PS_PaperHeight, 842),
        FIELD(PS_Compression, ioPS_G4FAX),
        FIELD(PS_Title, "No Title"),
        FIELD(PDF_PaperWidth, 595),
        FIELD(PDF_PaperHeight, 842),
        FIELD(PDF_Compression, ioPDF_G4FAX),
        FIELD(PDF_Title, ""),
        FIELD(PDF_Author, ""),
        FIELD(PDF_Subject, ""),
        FIELD(PDF_Keywords, ""),
        FIELD(PDF_Creator, ""),
        FIELD(PDF_Producer, ""),
        // Camera RAW.
        FIELD(RAW_HalfSize, false),
        FIELD(RAW_Gamma, 0.6),
        FIELD(RAW_Bright, 1.0),
        FIELD(RAW_RedScale, 1.0),
        FIELD(RAW_BlueScale, 1.0),
        FIELD(RAW_QuickInterpolate, true),
        FIELD(RAW_UseAutoWB, false),
        FIELD(RAW_UseCameraWB, false),
        FIELD(RAW_FourColorRGB, false),
        FIELD(RAW_Camera, ""),
        FIELD(RAW_AutoAdjustColors, false),
        FIELD(RAW_ExtraParams, ""),
        // Raw pixel data, PSD, XMP.
        FIELD(BMPRAW_ChannelOrder, coRGB),
        FIELD(BMPRAW_Planes, plInterleaved),
        FIELD(BMPRAW_RowAlign, 8),
        FIELD(BMPRAW_HeaderSize, 0),
        FIELD(PSD_LoadLayers, false),
        FIELD(PSD_ReplaceLayers, true),
        FIELD(PSD_HasPremultipliedAlpha, false),
        FIELD(XMP_Info, ""),
        // EXIF, at the values ResetEXIF gives.
        FIELD(EXIF_HasEXIF, false),
        FIELD(EXIF_ImageDescription, ""),
        FIELD(EXIF_Make, ""),
        FIELD(EXIF_Model, ""),
        FIELD(EXIF_ResolutionUnit, 0),
        FIELD(EXIF_Software, ""),
        FIELD(EXIF_Artist, ""),
        FIELD(EXIF_DateTime, ""),
        FIELD(EXIF_YCbCrPositioning, 0),
        FIELD(EXIF_Copyright, ""),
        FIELD(EXIF_ExposureTime, 0.0),
        FIELD(EXIF_FNumber, 0.0),
        FIELD(EXIF_ExposureProgram, 0),
        FIELD(EXIF_ExifVersion, ""),
        FIELD(EXIF_DateTimeOriginal, ""),
        FIELD(EXIF_DateTimeDigitized, ""),
        FIELD(EXIF_CompressedBitsPerPixel, 0.0),
        FIELD(EXIF_ShutterSpeedValue, 0.0),
        FIELD(EXIF_ApertureValue, 0.0),
        FIELD(EXIF_BrightnessValue, 0.0),
        FIELD(EXIF_ExposureBiasValue, 0.0),
        FIELD(EXIF_MaxApertureValue, 0.0),
        FIELD(EXIF_SubjectDistance, 0.0),
        FIELD(EXIF_MeteringMode, 0),
        FIELD(EXIF_LightSource, 0),
        FIELD(EXIF_Flash, 0),
        FIELD(EXIF_FocalLength, 0.0),
        FIELD(EXIF_SubsecTime, ""),
        FIELD(EXIF_SubsecTimeOriginal, ""),
        FIELD(EXIF_SubsecTimeDigitized, ""),
        FIELD(EXIF_FlashPixVersion, ""),
        FIELD(EXIF_ColorSpace, 0),
        FIELD(EXIF_ExifImageWidth, 0),
        FIELD(EXIF_ExifImageHeight, 0),
        FIELD(EXIF_RelatedSoundFile, ""),
        FIELD(EXIF_FocalPlaneXResolution, 0.0),
        FIELD(EXIF_FocalPlaneYResolution, 0.0),
        FIELD(EXIF_FocalPlaneResolutionUnit, 0),
        FIELD(EXIF_ExposureIndex, 0.0),
        FIELD(EXIF_SensingMethod, 0),
        FIELD(EXIF_FileSource, 0),
        FIELD(EXIF_SceneType, 0),
        FIELD(EXIF_UserComment, ""),
        FIELD(EXIF_UserCommentCode, ""),
        FIELD(EXIF_XPRating, -1),
        FIELD(EXIF_XPTitle, u""),
        FIELD(EXIF_XPComment, u""),
        FIELD(EXIF_XPAuthor, u""),
        FIELD(EXIF_XPKeywords, u""),
        FIELD(EXIF_XPSubject, u""),
        FIELD(EXIF_ExposureMode, -1),
        FIELD(EXIF_WhiteBalance, -1),
        FIELD(EXIF_DigitalZoomRatio, -1.0),
        FIELD(EXIF_FocalLengthIn35mmFilm, -1),
        FIELD(EXIF_SceneCaptureType, -1),
        FIELD(EXIF_GainControl, -1),
        FIELD(EXIF_Contrast, -1),
        FIELD(EXIF_Saturation, -1),
        FIELD(EXIF_Sharpness, -1),
        FIELD(EXIF_SubjectDistanceRange, -1),
        FIELD(EXIF_ImageUniqueID, ""),
        FIELD(EXIF_GPSVersionID, ""),
        FIELD(EXIF_GPSLatitudeRef, ""),
        FIELD(EXIF_GPSLatitudeDegrees, 0.0),
        FIELD(EXIF_GPSLatitudeMinutes, 0.0),
        FIELD(EXIF_GPSLatitudeSeconds, 0.0),
        FIELD(EXIF_GPSLongitudeRef, ""),
        FIELD(EXIF_GPSLongitudeDegrees, 0.0),
        FIELD(EXIF_GPSLongitudeMinutes, 0.0),
        FIELD(EXIF_GPSLongitudeSeconds, 0.0),
        FIELD(EXIF_GPSAltitudeRef, ""),
        FIELD(EXIF_GPSAltitude, 0.0),
        FIELD(EXIF_GPSTimeStampHour, 0.0),
        FIELD(EXIF_GPSTimeStampMinute, 0.0),
        FIELD(EXIF_GPSTimeStampSecond, 0.0),
        FIELD(EXIF_GPSSatellites, ""),
        FIELD(EXIF_GPSStatus, ""),
        FIELD(EXIF_GPSMeasureMode, ""),
        FIELD(EXIF_GPSDOP, 0.0),
        FIELD(EXIF_GPSSpeedRef, ""),
        FIELD(EXIF_GPSSpeed, 0.0),
        FIELD(EXIF_GPSTrackRef, ""),
        FIELD(EXIF_GPSTrack, 0.0),
        FIELD(EXIF_GPSImgDirectionRef, ""),
        FIELD(EXIF_GPSImgDirection, 0.0),
        FIELD(EXIF_GPSMapDatum, ""),
        FIELD(EXIF_GPSDestLatitudeRef, ""),
        FIELD(EXIF_GPSDestLatitudeDegrees, 0.0),
        FIELD(EXIF_GPSDestLatitudeMinutes, 0.0),
        FIELD(EXIF_GPSDestLatitudeSeconds, 0.0),
        FIELD(EXIF_GPSDestLongitudeRef, ""),
        FIELD(EXIF_GPSDestLongitudeDegrees, 0.0),
        FIELD(EXIF_GPSDestLongitudeMinutes, 0.0),
        FIELD(EXIF_GPSDestLongitudeSeconds, 0.0),
        FIELD(EXIF_GPSDestBearingRef, ""),
        FIELD(EXIF_GPSDestBearing, 0.0),
        FIELD(EXIF_GPSDestDistanceRef, ""),
        FIELD(EXIF_GPSDestDistance, 0.0),
        FIELD(EXIF_GPSDateStamp, ""),
    };
    // The reference stays valid after the call because the vector is static; each caller gets the
    // same one and can only read it.
    return fields;
}

#undef FIELD

} // namespace qm::test
