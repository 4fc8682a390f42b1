// The I/O parameters object that travels with one picture through a load or a save: the general description,
// one group of options and read-back values per format, and the metadata every reader fills and writer reads.
#pragma once

#include "codecs/params/imaging_annot.h"
#include "codecs/params/io_params_enums.h"
#include "codecs/params/io_params_owner.h"
#include "codecs/params/tiff_tags_handler.h"
#include "core/base/defs.h"
#include "core/base/io_globals.h"
#include "core/base/shared_text.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/icc.h"
#include "core/metadata/dicom_tags.h"
#include "core/metadata/iptc.h"
#include "core/metadata/marker_list.h"
#include "platform/base/lists.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TIOParamsVals;
class TStream;

// Icon images a writer puts in one file.
constexpr int32_t IOMaxICOImages = 16;

// The option fields that SetDefaultParams gives their stated defaults, each group in its format's order. Plain
// fields are read and written directly; the ones kept in step with others are reached through the getters and
// setters of TIOParamsVals.
struct TIOParamsFormatFields
{
    // General.
    int32_t BitsPerSample = 8;
    std::string FileName; // UTF-8
    int32_t SamplesPerPixel = 3;
    int32_t FileType = 0; // TIOFileTypeCode
    int32_t OriginalWidth = 0;
    int32_t OriginalHeight = 0;

    // TIFF.
    TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
    int32_t TIFF_ImageIndex = 0;
    int32_t TIFF_SubIndex = -1;
    TIOTIFFPhotometInterpret TIFF_PhotometIntepret = ioTIFF_RGB;
    int32_t TIFF_PlanarConf = 1;
    int32_t TIFF_XPos = 0;
    int32_t TIFF_YPos = 0;
    int32_t TIFF_GetTile = -1;
    std::string TIFF_DocumentName;
    std::string TIFF_ImageDescription;
    std::string TIFF_PageName;
    int32_t TIFF_PageNumber = -1;
    int32_t TIFF_PageCount = -1;
    TTIFFLZWDecompFunc TIFF_LZWDecompFunc = nullptr;
    TTIFFLZWCompFunc TIFF_LZWCompFunc = nullptr;
    bool TIFF_EnableAdjustOrientation = false;
    int32_t TIFF_JPEGQuality = 80;
    TIOJPEGColorspace TIFF_JPEGColorSpace = ioJPEG_YCbCr;
    int32_t TIFF_ZIPCompression = 1;
    int32_t TIFF_ImageCount = 0;
    int32_t TIFF_FillOrder = 1;
    TIOByteOrder TIFF_ByteOrder = ioLittleEndian;

    // DCX.
    int32_t DCX_ImageIndex = 0;

    // GIF.
    std::string GIF_Version = "GIF89a";
    int32_t GIF_ImageIndex = 0;
    int32_t GIF_XPos = 0;
    int32_t GIF_YPos = 0;
    int32_t GIF_DelayTime = 0;
    bool GIF_Transparent = false;
    TRGB GIF_TranspColor{0, 0, 0};
    bool GIF_Interlaced = false;
    int32_t GIF_WinWidth = 0;
    int32_t GIF_WinHeight = 0;
    TRGB GIF_Background{0, 0, 0};
    int32_t GIF_Ratio = 0;
    TCVGIFAction GIF_Disposal = ioGIF_DrawBackground;
    TGIFLZWDecompFunc GIF_LZWDecompFunc = nullptr;
    TGIFLZWCompFunc GIF_LZWCompFunc = nullptr;
    int32_t GIF_ImageCount = 0;

    // JPEG.
    TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_YCbCr;
    int32_t JPEG_Quality = 80;
    TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
    TIOJPEGCromaSubsampling JPEG_CromaSubsampling = ioJPEG_HIGH;
    bool JPEG_OptimalHuffman = false;
    int32_t JPEG_Smooth = 0;
    bool JPEG_Progressive = false;
    TIOJPEGScale JPEG_Scale = ioJPEG_FULLSIZE;
    int32_t JPEG_Scale_Used = 1;
    bool JPEG_EnableAdjustOrientation = false;

    // JPEG 2000.
    TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_RGB;
    double J2000_Rate = 1.0;
    TIOJ2000ScalableBy J2000_ScalableBy = ioJ2000_Rate;

    // PCX.
    int32_t PCX_Version = 5;
    TIOPCXCompression PCX_Compression = ioPCX_RLE;

    // BMP.
    TIOBMPVersion BMP_Version = ioBMP_BM3;
    TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
    bool BMP_HandleTransparency = false;

    // ICO and CUR.
    int32_t ICO_ImageIndex = 0;
    TRGB ICO_Background{255, 255, 255};
    int32_t CUR_ImageIndex = 0;
    int32_t CUR_XHotSpot = 0;
    int32_t CUR_YHotSpot = 0;
    TRGB CUR_Background{255, 255, 255};

    // PNG.
    bool PNG_Interlaced = false;
    TRGB PNG_Background{0, 0, 0};
    TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
    int32_t PNG_Compression = 5;

    // Targa.
    int32_t TGA_XPos = 0;
    int32_t TGA_YPos = 0;
    bool TGA_Compressed = true;
    std::string TGA_Descriptor;
    std::string TGA_Author;
    TDateTime TGA_Date = 0; // the current date once the defaults are set
    std::string TGA_ImageName;
    TRGB TGA_Background{0, 0, 0};
    double TGA_AspectRatio = 1.0;
    double TGA_Gamma = 2.2;
    bool TGA_GrayLevel = false;

    // AVI files.
    int32_t AVI_FrameCount = 0;
    int32_t AVI_FrameDelayTime = 0;

    // PostScript.
    int32_t PS_PaperWidth = 595;
    int32_t PS_PaperHeight = 842;
    TIOPSCompression PS_Compression = ioPS_G4FAX;
    std::string PS_Title = "No Title";

    // PDF.
    int32_t PDF_PaperWidth = 595;
    int32_t PDF_PaperHeight = 842;
    TIOPDFCompression PDF_Compression = ioPDF_G4FAX;
    std::string PDF_Title;
    std::string PDF_Author;
    std::string PDF_Subject;
    std::string PDF_Keywords;
    std::string PDF_Creator;
    std::string PDF_Producer;

    // Camera RAW.
    bool RAW_HalfSize = false;
    double RAW_Gamma = 0.6;
    double RAW_Bright = 1.0;
    double RAW_RedScale = 1.0;
    double RAW_BlueScale = 1.0;
    bool RAW_QuickInterpolate = true;
    bool RAW_UseAutoWB = false;
    bool RAW_UseCameraWB = false;
    bool RAW_FourColorRGB = false;
    std::string RAW_Camera;
    bool RAW_AutoAdjustColors = false;
    std::string RAW_ExtraParams;

    // Raw pixel data.
    TIOBMPRAWChannelOrder BMPRAW_ChannelOrder = coRGB;
    TIOBMPRAWPlanes BMPRAW_Planes = plInterleaved;
    int32_t BMPRAW_RowAlign = 8; // bits
    int32_t BMPRAW_HeaderSize = 0;

    // PSD.
    bool PSD_LoadLayers = false;
    bool PSD_ReplaceLayers = true;
    bool PSD_HasPremultipliedAlpha = false;

    // XMP packet text, byte for byte; held once by the pictures whose pages name one packet.
    qm::TSharedText XMP_Info;

    // Further general fields: keep the file's own pixel format; the file's palette (ColorMapCount entries).
    bool IsNativePixelFormat = false;
    std::vector<TRGB> ColorMap;

    // Icon images to write: sizes (cx = width, cy = height) and bits per pixel.
    std::array<TSize, IOMaxICOImages> ICO_Sizes{{{64, 64}}};
    std::array<int32_t, IOMaxICOImages> ICO_BitCount{8};

protected:
    int32_t FImageIndex = 0;
    int32_t FImageCount = 0;
    bool FGetThumbnail = false;
    bool FEnableAdjustOrientation = false;
    int32_t FTIFF_Orientation = 1;
    bool FJPEG_GetExifThumbnail = false;
    bool FRAW_GetExifThumbnail = false;
};

// The EXIF fields, at the values ResetEXIF gives them. The orientation, the two resolutions and the arrays are
// reached through TIOParamsVals.
struct TIOParamsEXIFFields
{
    bool EXIF_HasEXIF = false;
    std::string EXIF_ImageDescription;
    std::string EXIF_Make;
    std::string EXIF_Model;
    int32_t EXIF_ResolutionUnit = 0;
    std::string EXIF_Software;
    std::string EXIF_Artist;
    std::string EXIF_DateTime;
    int32_t EXIF_YCbCrPositioning = 0;
    std::string EXIF_Copyright;
    double EXIF_ExposureTime = 0;
    double EXIF_FNumber = 0;
    int32_t EXIF_ExposureProgram = 0;
    std::string EXIF_ExifVersion;
    std::string EXIF_DateTimeOriginal;
    std::string EXIF_DateTimeDigitized;
    double EXIF_CompressedBitsPerPixel = 0;
    double EXIF_ShutterSpeedValue = 0;
    double EXIF_ApertureValue = 0;
    double EXIF_BrightnessValue = 0;
    double EXIF_ExposureBiasValue = 0;
    double EXIF_MaxApertureValue = 0;
    double EXIF_SubjectDistance = 0;
    int32_t EXIF_MeteringMode = 0;
    int32_t EXIF_LightSource = 0;
    int32_t EXIF_Flash = 0;
    double EXIF_FocalLength = 0;
    std::string EXIF_SubsecTime;
    std::string EXIF_SubsecTimeOriginal;
    std::string EXIF_SubsecTimeDigitized;
    std::string EXIF_FlashPixVersion;
    int32_t EXIF_ColorSpace = 0;
    int32_t EXIF_ExifImageWidth = 0;
    int32_t EXIF_ExifImageHeight = 0;
    std::string EXIF_RelatedSoundFile;
    double EXIF_FocalPlaneXResolution = 0;
    double EXIF_FocalPlaneYResolution = 0;
    int32_t EXIF_FocalPlaneResolutionUnit = 0;
    double EXIF_ExposureIndex = 0;
    int32_t EXIF_SensingMethod = 0;
    int32_t EXIF_FileSource = 0;
    int32_t EXIF_SceneType = 0;
    qm::TSharedText EXIF_UserComment;
    std::string EXIF_UserCommentCode;
    int32_t EXIF_XPRating = -1;
    std::u16string EXIF_XPTitle;
    std::u16string EXIF_XPComment;
    std::u16string EXIF_XPAuthor;
    std::u16string EXIF_XPKeywords;
    std::u16string EXIF_XPSubject;
    int32_t EXIF_ExposureMode = -1;
    int32_t EXIF_WhiteBalance = -1;
    double EXIF_DigitalZoomRatio = -1.0;
    int32_t EXIF_FocalLengthIn35mmFilm = -1;
    int32_t EXIF_SceneCaptureType = -1;
    int32_t EXIF_GainControl = -1;
    int32_t EXIF_Contrast = -1;
    int32_t EXIF_Saturation = -1;
    int32_t EXIF_Sharpness = -1;
    int32_t EXIF_SubjectDistanceRange = -1;
    std::string EXIF_ImageUniqueID;
    std::string EXIF_GPSVersionID;
    std::string EXIF_GPSLatitudeRef;
    double EXIF_GPSLatitudeDegrees = 0;
    double EXIF_GPSLatitudeMinutes = 0;
    double EXIF_GPSLatitudeSeconds = 0;
    std::string EXIF_GPSLongitudeRef;
    double EXIF_GPSLongitudeDegrees = 0;
    double EXIF_GPSLongitudeMinutes = 0;
    double EXIF_GPSLongitudeSeconds = 0;
    std::string EXIF_GPSAltitudeRef;
    double EXIF_GPSAltitude = 0;
    double EXIF_GPSTimeStampHour = 0;
    double EXIF_GPSTimeStampMinute = 0;
    double EXIF_GPSTimeStampSecond = 0;
    std::string EXIF_GPSSatellites;
    std::string EXIF_GPSStatus;
    std::string EXIF_GPSMeasureMode;
    double EXIF_GPSDOP = 0;
    std::string EXIF_GPSSpeedRef;
    double EXIF_GPSSpeed = 0;
    std::string EXIF_GPSTrackRef;
    double EXIF_GPSTrack = 0;
    std::string EXIF_GPSImgDirectionRef;
    double EXIF_GPSImgDirection = 0;
    std::string EXIF_GPSMapDatum;
    std::string EXIF_GPSDestLatitudeRef;
    double EXIF_GPSDestLatitudeDegrees = 0;
    double EXIF_GPSDestLatitudeMinutes = 0;
    double EXIF_GPSDestLatitudeSeconds = 0;
    std::string EXIF_GPSDestLongitudeRef;
    double EXIF_GPSDestLongitudeDegrees = 0;
    double EXIF_GPSDestLongitudeMinutes = 0;
    double EXIF_GPSDestLongitudeSeconds = 0;
    std::string EXIF_GPSDestBearingRef;
    double EXIF_GPSDestBearing = 0;
    std::string EXIF_GPSDestDistanceRef;
    double EXIF_GPSDestDistance = 0;
    std::string EXIF_GPSDateStamp;

protected:
    int32_t FEXIF_Orientation = 0;
    double FEXIF_XResolution = 0;
    double FEXIF_YResolution = 0;
    std::array<double, 2> FEXIF_WhitePoint{};
    std::array<double, 6> FEXIF_PrimaryChromaticities{};
    std::array<double, 3> FEXIF_YCbCrCoefficients{};
    std::array<double, 6> FEXIF_ReferenceBlackWhite{};
    std::array<int32_t, 2> FEXIF_ISOSpeedRatings{};
};

// Every I/O component owns one, and so does each picture of the multi-picture component; codecs make private
// ones for nested reads. Not safe for two threads at once.
class TIOParamsVals : public TObject, public TIOParamsFormatFields, public TIOParamsEXIFFields
{
public:
    // Owner: the I/O component, or nil. Creates the owned lists and objects, then SetDefaultParams.
    explicit TIOParamsVals(TIOParamsOwner* Owner);
    ~TIOParamsVals() override;
    TIOParamsVals(const TIOParamsVals&) = delete;
    TIOParamsVals& operator=(const TIOParamsVals&) = delete;

    TIOParamsOwner* GetOwner() const { return FOwner; }

    // Back to the defaults: the owner's bitmap size and the default resolution when there is an owner (without
    // one Width, Height, DpiX and DpiY stay), every option at its default, the lists empty, EXIF reset, the
    // objects made on first use freed. JPEG_WarningTot, JPEG_WarningCode and the MEDIAFILE_ counts stay.
    void SetDefaultParams();
    // Forgets what the last read left: metadata lists and texts, EXIF, annotations and the input profile.
    // FileType stays.
    void ResetInfo();
    // Every EXIF field to its reset value, the thumbnail freed, the maker note emptied, and the first EXIF APP1
    // marker removed from JPEG_MarkerList (later ones stay).
    void ResetEXIF();

    // A deep copy of every field and owned object of Source (the owner stays). Resolutions go through SetDpiX
    // and SetDpiY (the attached view follows), the orientation through SetTIFF_Orientation and the image
    // indexes through SetImageIndex with Source's CUR_ImageIndex, so linked fields stay in step. Objects
    // Source lacks (annotations, profiles, thumbnail) are freed here too.
    void Assign(const TIOParamsVals* Source);
    // Copies only the settings that say how a picture is compressed when written (bits and samples, and the
    // TIFF, GIF, JPEG, JPEG 2000, PCX, BMP, PNG and Targa compression options), so that a new image written
    // beside others is written alike. Everything else stays.
    void AssignCompressionInfo(const TIOParamsVals* Source);

    // The parameters stream, little-endian at the stream's position: always written as version 40; older
    // versions back to 0 are read, a newer one is read as 40. Fields the stream does not carry (EXIF, XMP, the
    // LZW hooks, the thumbnail, IsNativePixelFormat, the JPEG scale used and warnings) keep their values. A
    // count or length the stream cannot hold, an ordinal outside its enumeration or a stream that ends early
    // raises EReadError "Stream read error"; the fields read before it keep what was read.
    void SaveToStream(TStream* Stream);
    void LoadFromStream(TStream* Stream);
    // The same stream in a file (UTF-8 name); a file that cannot be created or opened raises.
    void SaveToFile(const std::string& FileName);
    void LoadFromFile(const std::string& FileName);

    // Key access: the key is a field's name in upper case (control characters removed, letters folded), the
    // value UTF-8 text: decimal numbers, "1"/"0" for flags, "red,green,blue" for colours, "." in fractions, the
    // short date format for the Targa date. "COLORMAPITEM<n>" is palette entry n. An unknown key (and a palette
    // entry outside the palette) reads "INVALID PROPERTY" and is not written; a value that is not a number
    // writes the key's fallback.
    std::string GetProperty(std::string_view Key);
    void SetProperty(std::string_view Key, std::string_view Value);

    // Resolution in dots per inch; setting also sets the EXIF resolution and the attached view's.
    int32_t GetDpiX() const { return FDpiX; }
    int32_t GetDpiY() const { return FDpiY; }
    void SetDpiX(int32_t Value);
    void SetDpiY(int32_t Value);
    void SetDpi(int32_t Value);
    // Writes both resolutions alone: the EXIF resolutions and the attached view keep theirs, so the caller hands
    // the new ones on where they must follow.
    void StoreDpi(int32_t DpiX, int32_t DpiY)
    {
        FDpiX = DpiX;
        FDpiY = DpiY;
    }

    // Page or frame to read: sets ImageIndex and the TIFF, DCX, GIF, ICO and CUR indexes alike.
    int32_t GetImageIndex() const { return FImageIndex; }
    void SetImageIndex(int32_t Value);
    // Pages or frames in the file: sets ImageCount and the TIFF, MEDIAFILE, GIF and AVI counts alike.
    int32_t GetImageCount() const { return FImageCount; }
    void SetImageCount(int32_t Value);
    // Rotate by the orientation tag while reading: general, TIFF and JPEG alike.
    bool GetEnableAdjustOrientation() const { return FEnableAdjustOrientation; }
    void SetEnableAdjustOrientation(bool Value);
    // Read the embedded thumbnail instead of the picture: general, JPEG and RAW alike.
    bool GetGetThumbnail() const { return FGetThumbnail; }
    void SetGetThumbnail(bool Value);
    // Sets the JPEG flag and the general one, not the RAW one.
    bool GetJPEG_GetExifThumbnail() const { return FJPEG_GetExifThumbnail; }
    void SetJPEG_GetExifThumbnail(bool Value);
    bool GetRAW_GetExifThumbnail() const { return FRAW_GetExifThumbnail; }
    void SetRAW_GetExifThumbnail(bool Value);
    // The TIFF and EXIF orientations are one value: either setter sets both.
    int32_t GetTIFF_Orientation() const { return FTIFF_Orientation; }
    void SetTIFF_Orientation(int32_t Value);
    int32_t GetEXIF_Orientation() const { return FEXIF_Orientation; }
    void SetEXIF_Orientation(int32_t Value);
    // Setting sets DpiX (DpiY) to the value truncated, then the EXIF value exactly.
    double GetEXIF_XResolution() const { return FEXIF_XResolution; }
    double GetEXIF_YResolution() const { return FEXIF_YResolution; }
    void SetEXIF_XResolution(double Value);
    void SetEXIF_YResolution(double Value);

    // The EXIF arrays by 0-based index: ISO speed ratings 0-1, white point 0-1, primary chromaticities 0-5,
    // YCbCr coefficients 0-2, reference black and white 0-5. Another index raises EListError
    // "List index out of bounds (Index)".
    int32_t GetEXIF_ISOSpeedRatings(int32_t Index) const;
    void SetEXIF_ISOSpeedRatings(int32_t Index, int32_t Value);
    double GetEXIF_WhitePoint(int32_t Index) const;
    void SetEXIF_WhitePoint(int32_t Index, double Value);
    double GetEXIF_PrimaryChromaticities(int32_t Index) const;
    void SetEXIF_PrimaryChromaticities(int32_t Index, double Value);
    double GetEXIF_YCbCrCoefficients(int32_t Index) const;
    void SetEXIF_YCbCrCoefficients(int32_t Index, double Value);
    double GetEXIF_ReferenceBlackWhite(int32_t Index) const;
    void SetEXIF_ReferenceBlackWhite(int32_t Index, double Value);

    int32_t GetColorMapCount() const { return static_cast<int32_t>(ColorMap.size()); }

    // Objects made on first use; later calls return the same object. The output profile starts as sRGB.
    TCVImagingAnnot* GetImagingAnnot();
    TCVICC* GetInputICC();
    TCVICC* GetOutputICC();
    TCVICC* GetDefaultICC();

    // Rebuilds EXIF_Bitmap from the owner's picture: 160 pixels wide, the height keeping the proportions, with
    // the triangle filter. Without an owner picture (or with an empty one) nothing changes.
    void UpdateEXIFThumbnail();

    // Picture size as read. Not reset without an owner.
    int32_t Width = 0;
    int32_t Height = 0;
    // Kept from the last read: SetDefaultParams leaves them.
    int32_t JPEG_WarningTot = 0;
    int32_t JPEG_WarningCode = 0;
    int32_t MEDIAFILE_FrameCount = 0;
    int32_t MEDIAFILE_FrameDelayTime = 0;

    // Owned lists and objects.
    TCVMarkerList JPEG_MarkerList;
    TCVIPTCInfoList IPTC_Info;
    TStringList PXM_Comments;
    TStringList GIF_Comments;
    TStringList PNG_TextKeys;
    TStringList PNG_TextValues;
    TCVDICOMTags DICOM_Tags;
    TCVTagsHandler EXIF_MakerNote;
    // May be nil.
    std::unique_ptr<TCVBitmap> EXIF_Bitmap;
    // Nil until first use (the getters above).
    std::unique_ptr<TCVImagingAnnot> ImagingAnnot;
    std::unique_ptr<TCVICC> InputICC;
    std::unique_ptr<TCVICC> OutputICC;
    std::unique_ptr<TCVICC> DefaultICC;

private:
    friend struct TIOParamsTable;

    void ClearMakerNote();
    void RemoveFirstExifMarker();
    void AssignObjects(const TIOParamsVals& Source);
    void AssignProfiles(const TIOParamsVals& Source);

    TIOParamsOwner* FOwner;
    int32_t FDpiX = 0;
    int32_t FDpiY = 0;
};
