// The table of the I/O parameters' fields, in the order of the parameters stream, then the fields only keys reach.
#include "codecs/params/io_params_table.h"

#include <array>
#include <string>
#include <type_traits>

using qm::TParamField;
using qm::TParamKind;

namespace {

// Left undefined on purpose of the match below: anything but a pointer to member fails to compile.
template <typename M>
struct TMemberOf;
// Takes the field's type out of a pointer to member: bool TIOParamsVals::* gives bool. Field uses
// it to choose the kind, so a row need not repeat the type.
template <typename C, typename T>
struct TMemberOf<T C::*>
{
    using Type = T;
};

// The number of values of each enumeration a field holds; a stored or keyed ordinal past it is refused.
template <typename E>
constexpr uint8_t kOrdinals = 0;
// Each count is the last enumerator plus one. When a value is appended to an enumeration, it must
// become the one named here, or ReadItem raises a read error for it and SetField ignores it.
template <>
constexpr uint8_t kOrdinals<TIOTIFFCompression> = ioTIFF_UNKNOWN + 1;
// Both checks compare with less-than, so ioTIFF_CIELAB itself is accepted and the next number up
// is not. Only the upper end is tested; a gap between enumerators would go unnoticed.
template <>
constexpr uint8_t kOrdinals<TIOTIFFPhotometInterpret> = ioTIFF_CIELAB + 1;
template <>
constexpr uint8_t kOrdinals<TIOByteOrder> = ioLittleEndian + 1;
template <>
constexpr uint8_t kOrdinals<TCVGIFAction> = ioGIF_RestorePrev + 1;
// The stream holds the bare number of an enumerator, so new values belong at the end: inserting
// one in the middle would give another meaning to bytes in streams already written.
template <>
constexpr uint8_t kOrdinals<TIOJPEGColorspace> = ioJPEG_YCbCrK + 1;
template <>
constexpr uint8_t kOrdinals<TIOJPEGDctMethod> = ioJPEG_FLOAT + 1;
template <>
constexpr uint8_t kOrdinals<TIOJPEGCromaSubsampling> = ioJPEG_NONE + 1;
template <>
constexpr uint8_t kOrdinals<TIOJPEGScale> = ioJPEG_EIGHTH + 1;
template <>
constexpr uint8_t kOrdinals<TIOJ2000ColorSpace> = ioJ2000_YCbCr + 1;
template <>
constexpr uint8_t kOrdinals<TIOJ2000ScalableBy> = ioJ2000_Resolution + 1;
// The same count serves the stream and the keys, as Field copies it into the row's Ordinals.
template <>
constexpr uint8_t kOrdinals<TIOPCXCompression> = ioPCX_RLE + 1;
template <>
constexpr uint8_t kOrdinals<TIOBMPVersion> = ioBMP_BMOS2V2 + 1;
template <>
constexpr uint8_t kOrdinals<TIOBMPCompression> = ioBMP_RLE + 1;
template <>
constexpr uint8_t kOrdinals<TIOPNGFilter> = ioPNG_FILTER_PAETH + 1;
template <>
constexpr uint8_t kOrdinals<TIOPSCompression> = ioPS_JPEG + 1;
// The count is one byte wide. An enumeration using all 256 values would wrap to 0 here, which the
// assertion in KindOf turns into a compile error.
template <>
constexpr uint8_t kOrdinals<TIOPDFCompression> = ioPDF_LZW + 1;
template <>
constexpr uint8_t kOrdinals<TIOBMPRAWChannelOrder> = coBGR + 1;
// A new enumeration needs its own specialization, placed before the table first uses it; the
// general template's 0 makes KindOf refuse to compile without one.
template <>
constexpr uint8_t kOrdinals<TIOBMPRAWPlanes> = plPlanar + 1;

// Chooses the kind by C++ type alone. Kinds that share a type with another, such as pkDate with
// pkDouble, cannot be told apart here; their rows override the choice with As. Owned objects and
// fixed arrays do not go through here but through Item.
template <typename T>
constexpr TParamKind KindOf()
{
    if constexpr (std::is_enum_v<T>) {
        // The stream and key code reach every enumeration field as a uint8_t, so a wider
        // enumeration would be read and written only in part. The second condition catches an
        // enumeration without a count.
        static_assert(sizeof(T) == 1 && kOrdinals<T> > 0, "an enumeration field needs its ordinal count");
        return qm::pkOrdinal;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        // Four bytes in the stream. The FileType row for versions 0 and 1 replaces this with
        // pkByteInt32, which uses the same int32_t field but one stored byte.
        return qm::pkInt32;
    } else if constexpr (std::is_same_v<T, bool>) {
        return qm::pkBool;
    } else if constexpr (std::is_same_v<T, TRGB>) {
        return qm::pkRGB;
    } else if constexpr (std::is_same_v<T, double>) {
        // TGA_Date overrides this with pkDate: the stream form is the same eight bytes, but keys
        // then give and take a date text instead of a number.
        return qm::pkDouble;
    } else if constexpr (std::is_same_v<T, std::string>) {
        // Plain strings are taken to be 8-bit text, which the keys convert to and from UTF-8.
        // FileName is already UTF-8 in memory, so its row must say pkFileName, or its key text
        // would be converted a second time.
        return qm::pkText8;
    } else if constexpr (std::is_same_v<T, std::u16string>) {
        // WriteItem and ReadItem skip this kind, so a wide text field is reached by key only, even
        // if its row were given a stored version.
        return qm::pkWideText;
    } else if constexpr (std::is_same_v<T, qm::TSharedText>) {
        // This kind is not stored either, and its text is passed to keys unconverted.
        // EXIF_UserComment holds 8-bit text in the same type and therefore overrides it with
        // pkSharedText8.
        return qm::pkUtf8;
    } else {
        // The condition depends on T, so it fails only when the table names a field whose type
        // matches none of the branches. A new field type needs a branch here and a case in each
        // switch over the kinds.
        static_assert(std::is_same_v<T, TStringList>, "a field of a kind the table does not know");
        // A list has no text form: FieldText would answer with the invalid-property text and
        // SetField would do nothing, so a row of this kind is of use to the stream only.
        return qm::pkStringList;
    }
}

// One function is made for each member, which lets a row hold a plain function pointer and be a
// compile-time constant. The type is lost in the void*, so the row's Kind is all that tells the
// users which type to read it back as.
template <auto Member>
void* RefTo(TIOParamsVals& P)
{
    // Points into the object passed in, so the result is good only while that object lives.
    return &(P.*Member);
}

// A field reached directly, its kind taken from its type.
template <auto Member>
constexpr TParamField Field(const char* Name)
{
    using T = typename TMemberOf<decltype(Member)>::Type;
    // What is not set here or chained onto the row keeps its default. A row without Stored is
    // never written to the stream, which is how the key-only rows at the end of the table are
    // made.
    TParamField f;
    f.Name = Name;
    // Kind and Ref come from the same member and so agree. As may change the kind only to one that
    // uses the same C++ type, for instance std::string from pkText8 to pkFileName; any other would
    // make the users treat the field's memory as something else.
    f.Kind = KindOf<T>();
    f.Ref = &RefTo<Member>;
    // Other kinds never consult Ordinals, so it stays at its default for them.
    if constexpr (std::is_enum_v<T>)
        f.Ordinals = kOrdinals<T>;
    return f;
}

// An owned object or a composite item, reached through Ref.
constexpr TParamField Item(const char* Name, TParamKind Kind, void* (*Ref)(TIOParamsVals&))
{
    // Unlike Field, nothing here is checked by the compiler: the caller must give the Kind that
    // fits the object Ref returns.
    TParamField f;
    f.Name = Name;
    f.Kind = Kind;
    // May be null only for kinds whose code never follows it, as with the ICO and CUR pairs. For
    // the annotations and profiles it calls a getter that makes a missing object, so even saving
    // can add objects to the parameters.
    f.Ref = Ref;
    return f;
}

} // namespace

// The member's spelling becomes the key, so renaming a member also renames what callers pass to
// GetProperty and SetProperty. Members whose key differs, such as FDpiX with "DpiX", are written
// with Field and a name of their own.
#define QM_FIELD(Member) Field<&TIOParamsVals::Member>(#Member)

// Friend of the parameters object, so that the table reaches the fields kept in step by setters; the stream
// reads those straight into the fields.
struct TIOParamsTable
{
    // The struct stands outside the unnamed namespace because the friend declaration has to name
    // this very type. The guarded members are named only within this function; RefTo receives them
    // as ready pointers and needs no access of its own.
    static std::span<const TParamField> Fields();
};

// For stored rows, the order here is the byte order of the stream, so moving a row, removing it or
// changing its version breaks existing streams. A row is skipped for versions that lack it: after
// TIFF_PageCount, version 4 has TIFF_ImageCount and then GIF_Version, while version 3 goes
// straight to GIF_Version. An item whose form changed has two rows with ranges that do not
// overlap: FileType is one byte up to version 1 and four bytes from version 2.
std::span<const TParamField> TIOParamsTable::Fields()
{
    using P = TIOParamsVals;
    // Marks rows found in streams of every version. Stored(0) with StoredUntil(0) is different: it
    // limits the ICO and CUR pairs to version 0, and from version 1 the separate index and hot
    // spot rows take over.
    constexpr int8_t always = qm::kAlwaysStored;
    static constexpr TParamField kFields[] = {
        // General.
        QM_FIELD(FileName).As(qm::pkFileName).Stored(always).WithAccess(qm::kaReadOnly),
        QM_FIELD(FileType).Stored(0).StoredUntil(1).As(qm::pkByteInt32).StreamOnly(),
        QM_FIELD(FileType).Stored(2).WithAccess(qm::kaReadOnly),
        QM_FIELD(BitsPerSample).Stored(always).WithFallback(8),
        QM_FIELD(SamplesPerPixel).Stored(always).WithFallback(8),
        QM_FIELD(Width).Stored(always).WithFallback(1),
        QM_FIELD(Height).Stored(always).WithFallback(1),
        Field<&P::FDpiX>("DpiX").Stored(always).WithFallback(1).Setter(+[](P& p, int32_t v) { p.SetDpiX(v); }),
        Field<&P::FDpiY>("DpiY").Stored(always).WithFallback(1).Setter(+[](P& p, int32_t v) { p.SetDpiY(v); }),
        Item("ColorMapCount", qm::pkColorMap, &RefTo<&P::ColorMap>).Stored(always).WithAccess(qm::kaReadOnly),
        Field<&P::FImageIndex>("ImageIndex").Stored(25).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        Field<&P::FImageCount>("ImageCount").Stored(25).Setter(+[](P& p, int32_t v) { p.SetImageCount(v); }),
        Field<&P::FGetThumbnail>("GetThumbnail").Stored(25).Setter(+[](P& p, bool v) { p.SetGetThumbnail(v); }),
        Field<&P::FEnableAdjustOrientation>("EnableAdjustOrientation").Stored(38).Setter(+[](P& p, bool v) {
            // The unary plus turns the captureless lambda into the plain function pointer a row
            // can hold. Only key writes run it, through Store. The image index rows of TIFF, GIF,
            // ICO, CUR and DCX all share SetImageIndex, so setting any of them by key has the
            // effect of setting ImageIndex.
            p.SetEnableAdjustOrientation(v);
        }),
        // TIFF.
        QM_FIELD(TIFF_Compression).Stored(always),
        QM_FIELD(TIFF_ImageIndex).Stored(always).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        QM_FIELD(TIFF_PhotometIntepret).Stored(always),
        QM_FIELD(TIFF_PlanarConf).Stored(always),
        QM_FIELD(TIFF_XPos).Stored(always),
        QM_FIELD(TIFF_YPos).Stored(always),
        QM_FIELD(TIFF_DocumentName).Stored(always),
        QM_FIELD(TIFF_ImageDescription).Stored(always),
        QM_FIELD(TIFF_PageName).Stored(always),
        QM_FIELD(TIFF_PageNumber).Stored(always),
        QM_FIELD(TIFF_PageCount).Stored(always),
        QM_FIELD(TIFF_ImageCount).Stored(4).WithAccess(qm::kaReadOnly),
        Field<&P::FTIFF_Orientation>("TIFF_Orientation").Stored(6).WithFallback(1).Setter(+[](P& p, int32_t v) {
            // The fallback is put in before the setter runs: the text "abc" is no number, so
            // SetTIFF_Orientation receives 1. A row without a setter would get its fallback
            // straight into the field.
            p.SetTIFF_Orientation(v);
        }),
        QM_FIELD(TIFF_JPEGQuality).Stored(10),
        QM_FIELD(TIFF_JPEGColorSpace).Stored(16),
        QM_FIELD(TIFF_FillOrder).Stored(26).WithFallback(1),
        QM_FIELD(TIFF_ZIPCompression).Stored(30),
        QM_FIELD(TIFF_SubIndex).Stored(31),
        QM_FIELD(TIFF_ByteOrder).Stored(32).WithFallback(1),
        QM_FIELD(TIFF_GetTile).Stored(40).WithFallback(-1),
        // GIF.
        QM_FIELD(GIF_Version).Stored(always),
        QM_FIELD(GIF_ImageIndex).Stored(always).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        QM_FIELD(GIF_XPos).Stored(always),
        QM_FIELD(GIF_YPos).Stored(always),
        QM_FIELD(GIF_DelayTime).Stored(always),
        QM_FIELD(GIF_Transparent).Stored(always),
        QM_FIELD(GIF_TranspColor).Stored(always),
        QM_FIELD(GIF_Interlaced).Stored(always),
        QM_FIELD(GIF_WinWidth).Stored(always),
        QM_FIELD(GIF_WinHeight).Stored(always),
        QM_FIELD(GIF_Background).Stored(always),
        QM_FIELD(GIF_Ratio).Stored(always),
        QM_FIELD(GIF_ImageCount).Stored(4).WithAccess(qm::kaReadOnly),
        QM_FIELD(GIF_Comments).Stored(9).StreamOnly(),
        QM_FIELD(GIF_Disposal).Stored(12).StreamOnly(),
        // JPEG.
        QM_FIELD(JPEG_ColorSpace).Stored(always),
        QM_FIELD(JPEG_Quality).Stored(always),
        QM_FIELD(JPEG_DCTMethod).Stored(always),
        QM_FIELD(JPEG_OptimalHuffman).Stored(always),
        QM_FIELD(JPEG_Smooth).Stored(always),
        QM_FIELD(JPEG_Progressive).Stored(always),
        QM_FIELD(JPEG_Scale).Stored(1),
        Item("JPEG_MarkerList", qm::pkMarkers, &RefTo<&P::JPEG_MarkerList>).Stored(4).StreamOnly(),
        QM_FIELD(OriginalWidth).Stored(7),
        QM_FIELD(OriginalHeight).Stored(7),
        QM_FIELD(JPEG_EnableAdjustOrientation).Stored(20),
        Field<&P::FJPEG_GetExifThumbnail>("JPEG_GetExifThumbnail").Stored(20).Setter(+[](P& p, bool v) {
            // Rows next to each other may differ widely in age: a version 20 stream holds this
            // flag but not JPEG_CromaSubsampling, which came with 39 and keeps its present value
            // when such a stream is loaded.
            p.SetJPEG_GetExifThumbnail(v);
        }),
        QM_FIELD(JPEG_CromaSubsampling).Stored(39).WithFallback(1),
        // JPEG 2000.
        QM_FIELD(J2000_ColorSpace).Stored(8),
        QM_FIELD(J2000_Rate).Stored(8),
        QM_FIELD(J2000_ScalableBy).Stored(8),
        // PCX and BMP.
        QM_FIELD(PCX_Version).Stored(always),
        QM_FIELD(PCX_Compression).Stored(always),
        QM_FIELD(BMP_Version).Stored(always),
        QM_FIELD(BMP_Compression).Stored(always),
        QM_FIELD(BMP_HandleTransparency).Stored(28),
        // ICO and CUR; the oldest streams hold two numbers in place of each group.
        Item("ICO", qm::pkIconPair, nullptr).Stored(0).StoredUntil(0).StreamOnly(),
        QM_FIELD(ICO_ImageIndex).Stored(1).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        QM_FIELD(ICO_Background).Stored(3),
        Item("ICO_Sizes", qm::pkIcoSizes, &RefTo<&P::ICO_Sizes>).Stored(11).StreamOnly(),
        Item("ICO_BitCount", qm::pkIcoBitCount, &RefTo<&P::ICO_BitCount>).Stored(11).StreamOnly(),
        Item("CUR", qm::pkCursorPair, nullptr).Stored(0).StoredUntil(0).StreamOnly(),
        QM_FIELD(CUR_ImageIndex).Stored(1).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        QM_FIELD(CUR_XHotSpot).Stored(1),
        QM_FIELD(CUR_YHotSpot).Stored(1),
        QM_FIELD(CUR_Background).Stored(3),
        // PNG.
        QM_FIELD(PNG_Interlaced).Stored(always),
        QM_FIELD(PNG_Background).Stored(always),
        QM_FIELD(PNG_Filter).Stored(always),
        QM_FIELD(PNG_Compression).Stored(always).WithFallback(1),
        QM_FIELD(PNG_TextKeys).Stored(23).StreamOnly(),
        QM_FIELD(PNG_TextValues).Stored(23).StreamOnly(),
        // DICOM and PSD.
        Item("DICOM_Tags", qm::pkDICOM, &RefTo<&P::DICOM_Tags>).Stored(37).StreamOnly(),
        QM_FIELD(PSD_LoadLayers).Stored(27),
        QM_FIELD(PSD_ReplaceLayers).Stored(34),
        QM_FIELD(PSD_HasPremultipliedAlpha).Stored(36).WithAccess(qm::kaIgnoreSet),
        // Targa.
        QM_FIELD(TGA_XPos).Stored(3),
        QM_FIELD(TGA_YPos).Stored(3),
        QM_FIELD(TGA_Compressed).Stored(3),
        QM_FIELD(TGA_Descriptor).Stored(3),
        QM_FIELD(TGA_Author).Stored(3),
        QM_FIELD(TGA_Date).Stored(3).As(qm::pkDate),
        QM_FIELD(TGA_ImageName).Stored(3),
        QM_FIELD(TGA_Background).Stored(3),
        QM_FIELD(TGA_AspectRatio).Stored(3),
        QM_FIELD(TGA_Gamma).Stored(3),
        QM_FIELD(TGA_GrayLevel).Stored(3),
        // Metadata lists and AVI files.
        Item("IPTC_Info", qm::pkIPTC, &RefTo<&P::IPTC_Info>).Stored(4).StreamOnly(),
        QM_FIELD(PXM_Comments).Stored(5).StreamOnly(),
        QM_FIELD(AVI_FrameCount).Stored(6).StreamOnly(),
        QM_FIELD(AVI_FrameDelayTime).Stored(6).StreamOnly(),
        // PostScript and PDF.
        QM_FIELD(PS_PaperWidth).Stored(14).WithFallback(595),
        QM_FIELD(PS_PaperHeight).Stored(14).WithFallback(842),
        QM_FIELD(PS_Compression).Stored(14),
        QM_FIELD(PS_Title).Stored(14),
        QM_FIELD(PDF_PaperWidth).Stored(14).WithFallback(595),
        QM_FIELD(PDF_PaperHeight).Stored(14).WithFallback(842),
        QM_FIELD(PDF_Compression).Stored(14),
        QM_FIELD(PDF_Title).Stored(15),
        QM_FIELD(PDF_Author).Stored(15),
        QM_FIELD(PDF_Subject).Stored(15),
        QM_FIELD(PDF_Keywords).Stored(15),
        QM_FIELD(PDF_Creator).Stored(15),
        QM_FIELD(PDF_Producer).Stored(15),
        QM_FIELD(DCX_ImageIndex).Stored(18).Setter(+[](P& p, int32_t v) { p.SetImageIndex(v); }),
        // Annotations and colour profiles; a profile is made (the output one as sRGB) before it is written.
        Item(
            "ImagingAnnot", qm::pkAnnot, +[](P& p) -> void* { return p.GetImagingAnnot(); })
            .Stored(13)
            .StreamOnly(),
        Item(
            "InputICC", qm::pkProfile, +[](P& p) -> void* { return p.GetInputICC(); })
            .Stored(17)
            .StreamOnly(),
        Item(
            "OutputICC", qm::pkProfile, +[](P& p) -> void* { return p.GetOutputICC(); })
            .Stored(17)
            .StreamOnly(),
        Item(
            "DefaultICC", qm::pkProfile, +[](P& p) -> void* { return p.GetDefaultICC(); })
            .Stored(33)
            .StreamOnly(),
        // Camera RAW.
        QM_FIELD(RAW_HalfSize).Stored(18),
        QM_FIELD(RAW_Gamma).Stored(18),
        QM_FIELD(RAW_Bright).Stored(18),
        QM_FIELD(RAW_RedScale).Stored(18),
        QM_FIELD(RAW_BlueScale).Stored(18),
        QM_FIELD(RAW_QuickInterpolate).Stored(18),
        QM_FIELD(RAW_UseAutoWB).Stored(18),
        QM_FIELD(RAW_UseCameraWB).Stored(18),
        QM_FIELD(RAW_FourColorRGB).Stored(18),
        QM_FIELD(RAW_Camera).Stored(18),
        Field<&P::FRAW_GetExifThumbnail>("RAW_GetExifThumbnail").Stored(18).Setter(+[](P& p, bool v) {
            // Version numbers need not rise down the table. A version 21 stream goes from this
            // item straight to MEDIAFILE_FrameCount, since the two rows between them start at 22
            // and 35; the place of a row counts, not its age.
            p.SetRAW_GetExifThumbnail(v);
        }),
        QM_FIELD(RAW_AutoAdjustColors).Stored(22),
        QM_FIELD(RAW_ExtraParams).Stored(35),
        // Media files and raw pixel data.
        QM_FIELD(MEDIAFILE_FrameCount).Stored(21),
        QM_FIELD(MEDIAFILE_FrameDelayTime).Stored(21),
        QM_FIELD(BMPRAW_ChannelOrder).Stored(23),
        QM_FIELD(BMPRAW_Planes).Stored(23),
        QM_FIELD(BMPRAW_RowAlign).Stored(23).WithFallback(8),
        QM_FIELD(BMPRAW_HeaderSize).Stored(23),

        // Only keys reach these.
        QM_FIELD(IsNativePixelFormat),
        QM_FIELD(TIFF_EnableAdjustOrientation),
        QM_FIELD(JPEG_Scale_Used),
        QM_FIELD(JPEG_WarningTot),
        QM_FIELD(JPEG_WarningCode),
        Field<&P::OriginalWidth>("JPEG_OriginalWidth"),
        Field<&P::OriginalHeight>("JPEG_OriginalHeight"),
        QM_FIELD(XMP_Info),
        QM_FIELD(EXIF_HasEXIF),
        QM_FIELD(EXIF_ImageDescription),
        QM_FIELD(EXIF_Make),
        QM_FIELD(EXIF_Model),
        Field<&P::FEXIF_Orientation>("EXIF_Orientation").Setter(+[](P& p, int32_t v) { p.SetEXIF_Orientation(v); }),
        Field<&P::FEXIF_XResolution>("EXIF_XResolution").Setter(+[](P& p, double v) { p.SetEXIF_XResolution(v); }),
        Field<&P::FEXIF_YResolution>("EXIF_YResolution").Setter(+[](P& p, double v) { p.SetEXIF_YResolution(v); }),
        QM_FIELD(EXIF_ResolutionUnit),
        QM_FIELD(EXIF_Software),
        QM_FIELD(EXIF_DateTime),
        QM_FIELD(EXIF_Copyright),
        QM_FIELD(EXIF_ExposureTime),
        QM_FIELD(EXIF_FNumber),
        QM_FIELD(EXIF_ExposureProgram),
        QM_FIELD(EXIF_ExifVersion),
        QM_FIELD(EXIF_DateTimeOriginal),
        QM_FIELD(EXIF_DateTimeDigitized),
        QM_FIELD(EXIF_CompressedBitsPerPixel),
        QM_FIELD(EXIF_ShutterSpeedValue),
        QM_FIELD(EXIF_ApertureValue),
        QM_FIELD(EXIF_BrightnessValue),
        QM_FIELD(EXIF_ExposureBiasValue),
        QM_FIELD(EXIF_MaxApertureValue),
        QM_FIELD(EXIF_SubjectDistance),
        QM_FIELD(EXIF_MeteringMode),
        QM_FIELD(EXIF_LightSource),
        QM_FIELD(EXIF_Flash),
        QM_FIELD(EXIF_FocalLength),
        QM_FIELD(EXIF_SubsecTime),
        QM_FIELD(EXIF_SubsecTimeOriginal),
        QM_FIELD(EXIF_SubsecTimeDigitized),
        QM_FIELD(EXIF_FlashPixVersion),
        QM_FIELD(EXIF_ColorSpace),
        QM_FIELD(EXIF_ExifImageWidth),
        QM_FIELD(EXIF_ExifImageHeight),
        QM_FIELD(EXIF_RelatedSoundFile),
        QM_FIELD(EXIF_FocalPlaneXResolution),
        QM_FIELD(EXIF_FocalPlaneYResolution),
        QM_FIELD(EXIF_FocalPlaneResolutionUnit),
        QM_FIELD(EXIF_ExposureIndex),
        QM_FIELD(EXIF_SensingMethod),
        QM_FIELD(EXIF_FileSource),
        QM_FIELD(EXIF_SceneType),
        QM_FIELD(EXIF_UserComment).As(qm::pkSharedText8),
        QM_FIELD(EXIF_UserCommentCode),
        QM_FIELD(EXIF_ExposureMode),
        QM_FIELD(EXIF_WhiteBalance),
        QM_FIELD(EXIF_DigitalZoomRatio),
        QM_FIELD(EXIF_FocalLengthIn35mmFilm),
        QM_FIELD(EXIF_SceneCaptureType),
        QM_FIELD(EXIF_GainControl),
        QM_FIELD(EXIF_Contrast),
        QM_FIELD(EXIF_Saturation),
        QM_FIELD(EXIF_Sharpness),
        QM_FIELD(EXIF_SubjectDistanceRange),
        QM_FIELD(EXIF_ImageUniqueID),
        QM_FIELD(EXIF_Artist),
        QM_FIELD(EXIF_XPRating).WithFallback(-1),
        QM_FIELD(EXIF_XPTitle),
        QM_FIELD(EXIF_XPComment),
        QM_FIELD(EXIF_XPAuthor),
        QM_FIELD(EXIF_XPKeywords),
        QM_FIELD(EXIF_XPSubject),
        QM_FIELD(EXIF_GPSVersionID),
        QM_FIELD(EXIF_GPSLatitudeRef),
        QM_FIELD(EXIF_GPSLatitudeDegrees),
        QM_FIELD(EXIF_GPSLatitudeMinutes),
        QM_FIELD(EXIF_GPSLatitudeSeconds),
        QM_FIELD(EXIF_GPSLongitudeRef),
        QM_FIELD(EXIF_GPSLongitudeDegrees),
        QM_FIELD(EXIF_GPSLongitudeMinutes),
        QM_FIELD(EXIF_GPSLongitudeSeconds),
        QM_FIELD(EXIF_GPSAltitudeRef),
        QM_FIELD(EXIF_GPSAltitude),
        QM_FIELD(EXIF_GPSTimeStampHour),
        QM_FIELD(EXIF_GPSTimeStampMinute),
        QM_FIELD(EXIF_GPSTimeStampSecond),
        QM_FIELD(EXIF_GPSSatellites),
        QM_FIELD(EXIF_GPSStatus),
        QM_FIELD(EXIF_GPSMeasureMode),
        QM_FIELD(EXIF_GPSDOP),
        QM_FIELD(EXIF_GPSSpeedRef),
        QM_FIELD(EXIF_GPSSpeed),
        QM_FIELD(EXIF_GPSTrackRef),
        QM_FIELD(EXIF_GPSTrack),
        QM_FIELD(EXIF_GPSImgDirectionRef),
        QM_FIELD(EXIF_GPSImgDirection),
        QM_FIELD(EXIF_GPSMapDatum),
        QM_FIELD(EXIF_GPSDestLatitudeRef),
        QM_FIELD(EXIF_GPSDestLatitudeDegrees),
        QM_FIELD(EXIF_GPSDestLatitudeMinutes),
        QM_FIELD(EXIF_GPSDestLatitudeSeconds),
        QM_FIELD(EXIF_GPSDestLongitudeRef),
        QM_FIELD(EXIF_GPSDestLongitudeDegrees),
        QM_FIELD(EXIF_GPSDestLongitudeMinutes),
        QM_FIELD(EXIF_GPSDestLongitudeSeconds),
        QM_FIELD(EXIF_GPSDestBearingRef),
        QM_FIELD(EXIF_GPSDestBearing),
        QM_FIELD(EXIF_GPSDestDistanceRef),
        QM_FIELD(EXIF_GPSDestDistance),
        QM_FIELD(EXIF_GPSDateStamp),
    };
    // The array is static, so the span stays good for the whole run. FindKey returns the first row
    // that has a key and matches: of the two FileType rows the first is stream-only, so the key
    // finds the four-byte one. One field may also have two keys, as OriginalWidth does with
    // JPEG_OriginalWidth.
    return kFields;
}

#undef QM_FIELD

// The way in for the stream and key code, which both walk the whole table from the start. They see
// the rows only as constants and reach the guarded fields through Ref and the setters, without
// being friends themselves.
std::span<const TParamField> qm::IOParamsFields()
{
    return TIOParamsTable::Fields();
}
