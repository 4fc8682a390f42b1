// The enumerations of the I/O parameters' format options; the parameters stream and key access carry ordinals.
#pragma once

#include <cstdint>

// Gives each format option a fixed set of choices, numbered from 0 by position and held in one
// byte. Since saved ordinals depend on position, inserting or reordering entries changes what
// older streams mean. The enumerations are unscoped, so their entries share one namespace and need
// distinct names.
enum TIOTIFFCompression : uint8_t
{
    ioTIFF_UNCOMPRESSED,
    ioTIFF_CCITT1D,
    ioTIFF_G3FAX1D,
    ioTIFF_G3FAX2D,
    ioTIFF_G4FAX,
    ioTIFF_LZW,
    ioTIFF_OLDJPEG,
    ioTIFF_JPEG,
    ioTIFF_PACKBITS,
    ioTIFF_ZIP,
    ioTIFF_DEFLATE,
    ioTIFF_UNKNOWN,
};

// Ordinals 0 to 6 equal the TIFF tag's values, but CIELAB is 7 here and 8 in a file, so a plain
// cast does not fit it.
enum TIOTIFFPhotometInterpret : uint8_t
{
    ioTIFF_WHITEISZERO,
    ioTIFF_BLACKISZERO,
    ioTIFF_RGB,
    ioTIFF_RGBPALETTE,
    ioTIFF_TRANSPMASK,
    ioTIFF_CMYK,
    ioTIFF_YCBCR,
    ioTIFF_CIELAB,
};

enum TIOByteOrder : uint8_t
{
    ioBigEndian,
    ioLittleEndian
};

// GIF frame disposal, in the order of the file's disposal values 0 to 3.
enum TCVGIFAction : uint8_t
{
    ioGIF_None,
    ioGIF_DontRemove,
    ioGIF_DrawBackground,
    ioGIF_RestorePrev
};

enum TIOJPEGColorspace : uint8_t
{
    ioJPEG_RGB,
    ioJPEG_GRAYLEV,
    ioJPEG_YCbCr,
    ioJPEG_CMYK,
    ioJPEG_YCbCrK
};

enum TIOJPEGDctMethod : uint8_t
{
    ioJPEG_ISLOW,
    ioJPEG_IFAST,
    ioJPEG_FLOAT
};

enum TIOJPEGCromaSubsampling : uint8_t
{
    ioJPEG_MEDIUM,
    ioJPEG_HIGH,
    ioJPEG_NONE
};

// The ordinal is not the divisor: QUARTER is 3 and EIGHTH is 4.
enum TIOJPEGScale : uint8_t
{
    ioJPEG_AUTOCALC,
    ioJPEG_FULLSIZE,
    ioJPEG_HALF,
    ioJPEG_QUARTER,
    ioJPEG_EIGHTH
};

enum TIOJ2000ColorSpace : uint8_t
{
    ioJ2000_GRAYLEV,
    ioJ2000_RGB,
    ioJ2000_YCbCr
};

enum TIOJ2000ScalableBy : uint8_t
{
    ioJ2000_Rate,
    ioJ2000_Resolution
};

enum TIOPCXCompression : uint8_t
{
    ioPCX_UNCOMPRESSED,
    ioPCX_RLE
};

enum TIOBMPVersion : uint8_t
{
    ioBMP_BM,
    ioBMP_BM3,
    ioBMP_BMOS2V1,
    ioBMP_BMOS2V2
};

enum TIOBMPCompression : uint8_t
{
    ioBMP_UNCOMPRESSED,
    ioBMP_RLE
};

// PAETH is 2 here, while PNG's own filter type for it is 4.
enum TIOPNGFilter : uint8_t
{
    ioPNG_FILTER_NONE,
    ioPNG_FILTER_SUB,
    ioPNG_FILTER_PAETH
};

enum TIOPSCompression : uint8_t
{
    ioPS_RLE,
    ioPS_G4FAX,
    ioPS_G3FAX2D,
    ioPS_JPEG
};

// Numbered apart from the PostScript list: G4FAX is 2 here and 1 there.
enum TIOPDFCompression : uint8_t
{
    ioPDF_UNCOMPRESSED,
    ioPDF_RLE,
    ioPDF_G4FAX,
    ioPDF_G3FAX2D,
    ioPDF_JPEG,
    ioPDF_LZW
};

enum TIOBMPRAWChannelOrder : uint8_t
{
    coRGB,
    coBGR
};

enum TIOBMPRAWPlanes : uint8_t
{
    plInterleaved,
    plPlanar
};
