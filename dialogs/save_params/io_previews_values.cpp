// The save-parameters dialog's working copy: taken from the caller's parameters, handed to the encoder, written
// back page by page; the TIFF compression list with and without an LZW encoder.
#include "dialogs/save_params/io_previews_values.h"

#include "core/base/io_globals.h"
#include "io/formats/format_registry.h"

namespace {

// The colour item of the bits and samples in a list of depths; -1 when none matches.
template <size_t N>
int32_t ItemOfDepth(const std::array<TIOColourDepth, N>& Depths, int32_t Bits, int32_t Samples)
{
    // The first match wins. kBMPColourDepths holds {8, 3} at items 3 and 4, so a search for it
    // would stop at 3.
    for (size_t i = 0; i < N; ++i)
        if (Depths[i].Bits == Bits && Depths[i].Samples == Samples)
            return static_cast<int32_t>(i);
    return -1;
}

// The depth of an item; the last (full colour) for an index outside the list.
template <size_t N>
TIOColourDepth DepthOfItem(const std::array<TIOColourDepth, N>& Depths, int32_t Item)
{
    // The test for a negative item comes before the cast to size_t, so the -1 of ItemOfDepth also
    // ends at the last entry instead of indexing far outside the array.
    return Item >= 0 && Item < static_cast<int32_t>(N) ? Depths[static_cast<size_t>(Item)] : Depths[N - 1];
}

// Writes bits and samples together, so that a page never leaves one of them from an earlier depth.
void SetDepth(TIOParamsVals& Params, TIOColourDepth Depth)
{
    Params.BitsPerSample = Depth.Bits;
    Params.SamplesPerPixel = Depth.Samples;
}

constexpr bool IsJPEGPage(TIOPreviewsPage Page)
{
    return Page == pgJPEG1 || Page == pgJPEG2;
}
constexpr bool IsTIFFPage(TIOPreviewsPage Page)
{
    return Page == pgTIFF1 || Page == pgTIFF2;
}
constexpr bool IsGIFPage(TIOPreviewsPage Page)
{
    return Page == pgGIF1 || Page == pgGIF2;
}

} // namespace

// Items 0 to 2 are the same in both lists. The simplified list has no 65536, so 16M moves from
// item 4 to item 3. tc65536 is itself 3 and has to give -1, or it would be shown as 16M.
int32_t SimpleTIFFColoursOf(int32_t FullColours)
{
    switch (FullColours) {
    case tcBW:
    case tc16:
    case tc256:
        return FullColours;
    case tc16M:
        return 3;
    default:
        return -1;
    }
}

// Only 3 changes, to 4 (tc16M). Everything else passes through, -1 included, so a tc65536 turned
// into -1 does not come back.
int32_t FullTIFFColoursOf(int32_t SimpleColours)
{
    return SimpleColours == 3 ? tc16M : SimpleColours;
}

void TIOPreviewsValues::Reset(const TIOParamsVals& Params)
{
    // Has to be read before the assignment below overwrites the whole of Fields.
    const TIOJPEGDctMethod held = Fields.JPEG_DCTMethod;
    Fields = Params;
    if (Params.JPEG_DCTMethod > ioJPEG_FLOAT)
        Fields.JPEG_DCTMethod = held;
    // Taken whatever the number of samples: a picture of 8 bits and 3 samples gives 8 here.
    GIF_Bits = Params.BitsPerSample;

    const int32_t bits = Params.BitsPerSample;
    const int32_t samples = Params.SamplesPerPixel;
    // The depths tested here are all in the list, so ItemOfDepth cannot return -1. Other depths
    // leave the item alone: 16 bits with 1 sample matches neither branch and the previous choice
    // stays.
    if (samples == 1 && (bits == 1 || bits == 4 || bits == 8))
        BMP_Colours = ItemOfDepth(kBMPColourDepths, bits, 1);
    else if (samples == 3 && (bits == 5 || bits == 8))
        BMP_Colours = 3;
    // Looser than BMP for three samples: 16 bits with 3 samples selects item 3 here, while
    // BMP_Colours keeps its old value.
    if (samples == 1 && (bits == 1 || bits == 4 || bits == 8))
        PCX_Colours = ItemOfDepth(kPCXColourDepths, bits, 1);
    else if (samples == 3)
        PCX_Colours = 3;
    // Never keeps the old item: 4 bits with 1 sample gives item 1 (256 colours), and a sample
    // count other than 1 gives item 2. Targa can take the same number because both pages use
    // kPNGColourDepths.
    PNG_Colours = samples == 1 ? (bits == 1 ? 0 : 1) : 2;
    TGA_Colours = PNG_Colours;
}

// Touches only the fields of the given page's format and the shared depth, and leaves the file
// type alone; pgNone changes nothing.
void TIOPreviewsValues::SetEncoding(TIOPreviewsPage Page, TIOParamsVals& Params) const
{
    switch (Page) {
    case pgJPEG1:
    case pgJPEG2:
        Params.JPEG_Quality = Fields.JPEG_Quality;
        Params.JPEG_ColorSpace = Fields.JPEG_ColorSpace;
        Params.JPEG_DCTMethod = Fields.JPEG_DCTMethod;
        Params.JPEG_OptimalHuffman = Fields.JPEG_OptimalHuffman;
        Params.JPEG_Smooth = Fields.JPEG_Smooth;
        Params.JPEG_Progressive = Fields.JPEG_Progressive;
        break;
    case pgJ2000:
        Params.J2000_Rate = Fields.J2000_Rate;
        Params.J2000_ColorSpace = Fields.J2000_ColorSpace;
        SetDepth(Params, {8, 3});
        break;
    case pgTIFF1:
    case pgTIFF2:
        // An encoder run on Params needs the codec functions along with the compression kind,
        // which is why they are copied here and not in StorePage.
        Params.TIFF_LZWDecompFunc = Fields.TIFF_LZWDecompFunc;
        Params.TIFF_LZWCompFunc = Fields.TIFF_LZWCompFunc;
        Params.TIFF_Compression = Fields.TIFF_Compression;
        Params.TIFF_PhotometIntepret = Fields.TIFF_PhotometIntepret;
        SetDepth(Params, {Fields.BitsPerSample, Fields.SamplesPerPixel});
        break;
    case pgGIF1:
    case pgGIF2:
        SetDepth(Params, {GIF_Bits, 1});
        Params.GIF_Interlaced = Fields.GIF_Interlaced;
        break;
    case pgBMP:
        Params.BMP_Compression = Fields.BMP_Compression;
        // The list item becomes a depth again: item 2 gives {8, 1}, items 3 and 4 both give {8,
        // 3}.
        SetDepth(Params, DepthOfItem(kBMPColourDepths, BMP_Colours));
        break;
    case pgPCX:
        Params.PCX_Compression = Fields.PCX_Compression;
        SetDepth(Params, DepthOfItem(kPCXColourDepths, PCX_Colours));
        break;
    case pgPNG:
        SetDepth(Params, DepthOfItem(kPNGColourDepths, PNG_Colours));
        Params.PNG_Interlaced = Fields.PNG_Interlaced;
        Params.PNG_Filter = Fields.PNG_Filter;
        Params.PNG_Compression = Fields.PNG_Compression;
        break;
    case pgTGA:
        SetDepth(Params, DepthOfItem(kPNGColourDepths, TGA_Colours));
        Params.TGA_Compressed = Fields.TGA_Compressed;
        break;
    case pgNone:
        break;
    }
}

// JPEG, TIFF, GIF and JPEG 2000 are written out here because they differ from SetEncoding; the
// remaining pages go through it and add their extra fields. An encoder option added to one of
// those four has to be added in both methods.
void TIOPreviewsValues::StorePage(TIOPreviewsPage Page, TIOParamsVals& Params) const
{
    if (IsJPEGPage(Page)) {
        Params.JPEG_Quality = Fields.JPEG_Quality;
        Params.JPEG_ColorSpace = Fields.JPEG_ColorSpace;
        // The same bound as in Reset: a value past ioJPEG_FLOAT leaves the caller's method
        // standing.
        if (Fields.JPEG_DCTMethod <= ioJPEG_FLOAT)
            Params.JPEG_DCTMethod = Fields.JPEG_DCTMethod;
        Params.JPEG_OptimalHuffman = Fields.JPEG_OptimalHuffman;
        Params.JPEG_Smooth = Fields.JPEG_Smooth;
        Params.JPEG_Progressive = Fields.JPEG_Progressive;
    } else if (IsTIFFPage(Page)) {
        // The LZW codec functions stay the caller's: the dialog only borrows them to measure.
        Params.TIFF_Compression = Fields.TIFF_Compression;
        Params.SetImageIndex(Fields.TIFF_ImageIndex);
        Params.TIFF_PhotometIntepret = Fields.TIFF_PhotometIntepret;
        Params.TIFF_XPos = Fields.TIFF_XPos;
        Params.TIFF_YPos = Fields.TIFF_YPos;
        Params.TIFF_DocumentName = Fields.TIFF_DocumentName;
        Params.TIFF_ImageDescription = Fields.TIFF_ImageDescription;
        Params.TIFF_PageName = Fields.TIFF_PageName;
        Params.TIFF_PageNumber = Fields.TIFF_PageNumber;
        Params.TIFF_PageCount = Fields.TIFF_PageCount;
        SetDepth(Params, {Fields.BitsPerSample, Fields.SamplesPerPixel});
    } else if (IsGIFPage(Page)) {
        Params.SetImageIndex(Fields.GIF_ImageIndex);
        Params.GIF_XPos = Fields.GIF_XPos;
        Params.GIF_YPos = Fields.GIF_YPos;
        Params.GIF_DelayTime = Fields.GIF_DelayTime;
        Params.GIF_Transparent = Fields.GIF_Transparent;
        Params.GIF_TranspColor = Fields.GIF_TranspColor;
        Params.GIF_Interlaced = Fields.GIF_Interlaced;
        Params.GIF_Background = Fields.GIF_Background;
        Params.BitsPerSample = GIF_Bits;
    } else if (Page == pgJ2000) {
        Params.J2000_Rate = Fields.J2000_Rate;
        Params.J2000_ColorSpace = Fields.J2000_ColorSpace;
        // The depth follows the colour space here, one sample for grey levels, whereas SetEncoding
        // sets three in either case.
        SetDepth(Params, Fields.J2000_ColorSpace == ioJ2000_GRAYLEV ? TIOColourDepth{8, 1} : TIOColourDepth{8, 3});
    } else {
        // pgNone also arrives here and passes through without a change.
        SetEncoding(Page, Params);
        if (Page == pgPNG)
            Params.PNG_Background = Fields.PNG_Background;
        if (Page == pgTGA) {
            Params.TGA_Background = Fields.TGA_Background;
            Params.TGA_ImageName = Fields.TGA_ImageName;
            Params.TGA_Descriptor = Fields.TGA_Descriptor;
        }
    }
    // FileTypeOfPage gives ioUnknown for pgNone, which would overwrite the caller's file type.
    if (Page != pgNone)
        Params.FileType = FileTypeOfPage(Page);
}

TIOFileTypeCode FileTypeOfPage(TIOPreviewsPage Page)
{
    switch (Page) {
    case pgJPEG1:
    case pgJPEG2:
        return ioJPEG;
    case pgTIFF1:
    case pgTIFF2:
        return ioTIFF;
    case pgGIF1:
    case pgGIF2:
        return ioGIF;
    case pgBMP:
        return ioBMP;
    case pgPCX:
        return ioPCX;
    case pgPNG:
        return ioPNG;
    case pgTGA:
        return ioTGA;
    case pgJ2000:
        return ioJ2K;
    case pgNone:
        break;
    }
    return ioUnknown;
}

// The TIFF compression list -------------------------------------------------------------------------------------------

std::array<const char*, 9> TIFFCompressionItems(bool WithLZW, int32_t& Count)
{
    // The order of the names must agree with CompToCombo and ComboToComp, which work by position
    // alone.
    if (WithLZW) {
        Count = 9;
        return {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX", "LZW", "JPEG", "PACKBITS", "ZIP"};
    }
    // The array still has nine elements, so Count is what tells the caller to leave out the last.
    Count = 8;
    return {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX", "JPEG", "PACKBITS", "ZIP", ""};
}

int32_t CompToCombo(TIOTIFFCompression Compression, bool WithLZW)
{
    // The item of JPEG, one further on when LZW takes item 5. JPEG, PACKBITS and ZIP are 6, 7 and
    // 8 with LZW, and 5, 6 and 7 without.
    const int32_t afterFax = WithLZW ? 6 : 5;
    switch (Compression) {
    case ioTIFF_UNCOMPRESSED:
    case ioTIFF_CCITT1D:
    case ioTIFF_G3FAX1D:
    case ioTIFF_G3FAX2D:
    case ioTIFF_G4FAX:
        // The value serves as the item, so these five enumerators must stay 0 to 4 in list order;
        // ComboToComp casts back on the same ground.
        return Compression;
    case ioTIFF_LZW:
        // Without an encoder LZW cannot be written; PackBits is the lossless kind the list still offers.
        return WithLZW ? 5 : 6;
    case ioTIFF_JPEG:
        return afterFax;
    case ioTIFF_PACKBITS:
        return afterFax + 1;
    case ioTIFF_ZIP:
        return afterFax + 2;
    default:
        return 0;
    }
}

// Undoes CompToCombo for the kinds in the list. LZW without an encoder does not survive the round
// trip: it becomes item 6, which reads back as PACKBITS.
TIOTIFFCompression ComboToComp(int32_t Index, bool WithLZW)
{
    if (Index >= 0 && Index <= 4)
        return static_cast<TIOTIFFCompression>(Index);
    if (WithLZW && Index == 5)
        return ioTIFF_LZW;
    // Counts from the JPEG item: index 7 gives 1 (PACKBITS) with LZW and 2 (ZIP) without. A
    // negative index stays negative and takes the default.
    switch (Index - (WithLZW ? 6 : 5)) {
    case 0:
        return ioTIFF_JPEG;
    case 1:
        return ioTIFF_PACKBITS;
    case 2:
        return ioTIFF_ZIP;
    default:
        return ioTIFF_UNCOMPRESSED;
    }
}

// Looked up afresh at each call. The list and both conversions must be given the same answer,
// since item 5 is LZW with an encoder and JPEG without one.
bool HasTIFFLZW()
{
    return DefTIFF_LZWCOMPFUNC != nullptr;
}
