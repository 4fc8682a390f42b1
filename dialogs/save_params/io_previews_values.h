// The save-parameters dialog's working copy of the options it edits, how it is taken from and written back into
// the caller's parameters page by page, the colour lists' bits and samples, and the TIFF compression list.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "io/formats/format_registry.h"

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

// The options the dialog edits: a copy of the parameters' option fields, with their one set of defaults, and the
// colour items of the pages that pick a depth from a list.
struct TIOPreviewsValues
{
    TIOParamsFormatFields Fields;

    // The GIF page's bits per sample (the TIFF page keeps its depth in Fields), and the colour list items of the
    // BMP, PCX, PNG and Targa pages.
    int32_t GIF_Bits = 8;
    int32_t BMP_Colours = 3;
    int32_t PCX_Colours = 3;
    int32_t PNG_Colours = 2;
    int32_t TGA_Colours = 2;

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
