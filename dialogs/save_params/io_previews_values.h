// The save-parameters dialog's working copy of the options it edits, how it is taken from and written back into
// the caller's parameters page by page, the colour lists' bits and samples, and the TIFF compression list.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "io/format_registry.h"

#include <array>
#include <cstdint>
#include <string>

// The pages of the dialog: a "full" page and, for JPEG, TIFF and GIF, a simplified one beside it.
enum TIOPreviewsPage : uint8_t
{
    pgJPEG1,
    pgJPEG2,
    pgTIFF1,
    pgTIFF2,
    pgGIF1,
    pgGIF2,
    pgBMP,
    pgPCX,
    pgPNG,
    pgTGA,
    pgJ2000,
    pgNone
};
inline constexpr int32_t kIOPreviewsPageCount = pgNone;

// One entry of a colour list: its bits per sample and samples per pixel.
struct TIOColourDepth
{
    int32_t Bits;
    int32_t Samples;
};

// What each page's colour list stands for, by item index.
inline constexpr std::array<TIOColourDepth, 5> kBMPColourDepths{{{1, 1}, {4, 1}, {8, 1}, {8, 3}, {8, 3}}};
inline constexpr std::array<TIOColourDepth, 4> kPCXColourDepths{{{1, 1}, {4, 1}, {8, 1}, {8, 3}}};
// PNG and Targa: "B/W", "256", "16M".
inline constexpr std::array<TIOColourDepth, 3> kPNGColourDepths{{{1, 1}, {8, 1}, {8, 3}}};
// The full TIFF page's "B/W", "16", "256", "65536", "16M".
inline constexpr std::array<TIOColourDepth, 5> kTIFFColourDepths{{{1, 1}, {4, 1}, {8, 1}, {16, 1}, {8, 3}}};
// The simplified TIFF page's "2", "16", "256", "16777216".
inline constexpr std::array<TIOColourDepth, 4> kTIFFSimpleColourDepths{{{1, 1}, {4, 1}, {8, 1}, {8, 3}}};

// The full TIFF page's colour items, and the simplified page's item of a full-page item (-1: none there).
enum TIOTIFFColours : int32_t
{
    tcBW,
    tc16,
    tc256,
    tc65536,
    tc16M
};
int32_t SimpleTIFFColoursOf(int32_t FullColours);
int32_t FullTIFFColoursOf(int32_t SimpleColours);

// One value per option the dialog edits, as the caller's parameters name them.
struct TIOPreviewsValues
{
    int32_t JPEG_Quality = 80;
    TIOJPEGColorspace JPEG_ColorSpace = ioJPEG_YCbCr;
    TIOJPEGDctMethod JPEG_DCTMethod = ioJPEG_ISLOW;
    bool JPEG_OptimalHuffman = false;
    int32_t JPEG_Smooth = 0;
    bool JPEG_Progressive = false;

    double J2000_Rate = 1.0;
    TIOJ2000ColorSpace J2000_ColorSpace = ioJ2000_RGB;

    TIOTIFFCompression TIFF_Compression = ioTIFF_UNCOMPRESSED;
    int32_t TIFF_ImageIndex = 0;
    TIOTIFFPhotometInterpret TIFF_PhotometIntepret = ioTIFF_RGB;
    int32_t TIFF_XPos = 0;
    int32_t TIFF_YPos = 0;
    std::string TIFF_DocumentName;
    std::string TIFF_ImageDescription;
    std::string TIFF_PageName;
    int32_t TIFF_PageNumber = 0;
    int32_t TIFF_PageCount = 0;
    int32_t BitsPerSample = 8;
    int32_t SamplesPerPixel = 3;
    TTIFFLZWDecompFunc TIFF_LZWDecompress = nullptr;
    TTIFFLZWCompFunc TIFF_LZWCompress = nullptr;

    int32_t GIF_ImageIndex = 0;
    int32_t GIF_XPos = 0;
    int32_t GIF_YPos = 0;
    int32_t GIF_DelayTime = 0;
    bool GIF_Transparent = false;
    TRGB GIF_TranspColor{0, 0, 0};
    bool GIF_Interlaced = false;
    TRGB GIF_Background{0, 0, 0};
    int32_t GIF_Bits = 8;

    TIOBMPCompression BMP_Compression = ioBMP_UNCOMPRESSED;
    int32_t BMP_Colours = 3;

    TIOPCXCompression PCX_Compression = ioPCX_RLE;
    int32_t PCX_Colours = 3;

    int32_t PNG_Colours = 2;
    bool PNG_Interlaced = false;
    TRGB PNG_Background{0, 0, 0};
    TIOPNGFilter PNG_Filter = ioPNG_FILTER_NONE;
    int32_t PNG_Compression = 5;

    int32_t TGA_Colours = 2;
    TRGB TGA_Background{0, 0, 0};
    bool TGA_Compressed = true;
    std::string TGA_ImageName;
    std::string TGA_Descriptor;

    // Takes every option from Params and derives the colour items from its bits and samples; a colour item (or a
    // DCT method) the parameters give no value for keeps the one held.
    void Reset(const TIOParamsVals& Params);
    // Sets the encoder's options of the page into Params (the dialog's own encoder, or the caller's at OK);
    // StorePage below adds what only the caller keeps.
    void SetEncoding(TIOPreviewsPage Page, TIOParamsVals& Params) const;
    // Writes the page's options into the caller's parameters with the page's file type.
    void StorePage(TIOPreviewsPage Page, TIOParamsVals& Params) const;
};

// The file type a page writes.
TIOFileTypeCode FileTypeOfPage(TIOPreviewsPage Page);

// The TIFF compression list: "UNCOMPRESSED", the four fax kinds, "LZW" only when an encoder for it is installed,
// then "JPEG", "PACKBITS", "ZIP".
std::array<const char*, 9> TIFFCompressionItems(bool WithLZW, int32_t& Count);
// The item of a compression; LZW without its encoder shows as "PACKBITS", the kinds the list lacks as the first.
int32_t CompToCombo(TIOTIFFCompression Compression, bool WithLZW);
// The compression of an item; an index outside the list gives ioTIFF_UNCOMPRESSED.
TIOTIFFCompression ComboToComp(int32_t Index, bool WithLZW);
// True while the I/O unit has a TIFF LZW encoder installed.
bool HasTIFFLZW();
