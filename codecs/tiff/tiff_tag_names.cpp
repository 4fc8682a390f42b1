// The display names of TIFF tags.
#include "codecs/tiff/tiff_handler.h"

#include <algorithm>
#include <string_view>

namespace {

// Turns a tag of a parsed TIFF directory into display text by binary search in a table fixed at
// compile time. The page and tag indexes first select an entry, then that entry's tag number is
// looked up among the rows. The table is constant, so a lookup changes nothing and needs no setup
// beyond the handler's own entries.
struct TTagName
{
    // The search key. It has to be unsigned: the largest number in the table, 50706, would not fit
    // a signed 16-bit field.
    uint16_t Tag;
    // Views a string literal, which lives as long as the program, so the table owns no memory and
    // can be constexpr.
    std::string_view Name;
};

// Sorted by tag number, for a binary search. Callers compare these texts, so they stay exactly as they are,
// "GratResponseUnit" included.
constexpr TTagName kTagNames[] = {
    {254, "NewSubfileType"},
    {255, "SubfileType"},
    {256, "ImageWidth"},
    {257, "ImageLength"},
    {258, "BitsPerSample"},
    {259, "Compression"},
    {262, "PhotometricInterpretation"},
    {263, "Thresholding"},
    {264, "CellWidth"},
    {265, "CellHeight"},
    {266, "FillOrder"},
    {269, "DocumentName"},
    {270, "ImageDescription"},
    {271, "Make"},
    {272, "Model"},
    {273, "StripOffsets"},
    {274, "Orientation"},
    {277, "SamplesPerPixel"},
    {278, "RowsPerStrip"},
    {279, "StripByteCounts"},
    {280, "MinSampleValue"},
    {281, "MaxSampleValue"},
    {282, "XResolution"},
    {283, "YResolution"},
    {284, "PlanarConfiguration"},
    {285, "PageName"},
    {286, "XPosition"},
    {287, "YPosition"},
    {288, "FreeOffsets"},
    {289, "FreeByteCounts"},
    {290, "GratResponseUnit"},
    {291, "GrayResponseCurve"},
    {292, "T4Options"},
    {293, "T6Options"},
    {296, "ResolutionUnit"},
    {297, "PageNumber"},
    {301, "TransferFunction"},
    {305, "Software"},
    {306, "DateTime"},
    {315, "Artist"},
    {316, "HostComputer"},
    {317, "Predictor"},
    {318, "WhitePoint"},
    {319, "PrimaryChromaticities"},
    {320, "ColorMap"},
    {321, "HalftoneHints"},
    {322, "TileWidth"},
    {323, "TileLength"},
    {324, "TileOffsets"},
    {325, "TileByteCounts"},
    {326, "BadFaxLines"},
    {327, "CleanFaxData"},
    {328, "ConsecutiveBadFaxLines"},
    {330, "SubIFDs"},
    {332, "InkSet"},
    {333, "InkNames"},
    {334, "NumberOfInks"},
    {336, "DotRange"},
    {337, "TargetPrinter"},
    {338, "ExtraSamples"},
    {339, "SampleFormat"},
    {340, "SMinSampleValue"},
    {341, "SMaxSampleValue"},
    {342, "TransferRange"},
    {347, "JPEGTables"},
    {512, "JPEGProc"},
    {513, "JPEGInterchangeFormat"},
    {514, "JPEGInterchangeFormatLength"},
    {515, "JPEGRestartInterval"},
    {517, "JPEGLosslessPredictors"},
    {518, "JPEGPointTransforms"},
    {519, "JPEGQTables"},
    {520, "JPEGDCTables"},
    {521, "JPEGACTables"},
    {529, "YCbCrCoefficients"},
    {530, "YCbCrSubSampling"},
    {531, "YCbCrPositioning"},
    {532, "ReferenceBlackWhite"},
    {700, "XMP"},
    {32932, "Imaging Wang annot."},
    {33432, "Copyright"},
    {33723, "IPTC info"},
    {34377, "PhotoshopTags"},
    {34665, "Sub EXIF"},
    {34675, "ICC Color Profile"},
    {34853, "GPS IFD"},
    {37398, "EP Standard"},
    {40965, "Interoperability IFD"},
    {50706, "DNGVersion"},
};

// A row inserted out of order stops the build here instead of making lookups miss. Equal
// neighbours still pass, since neither is less than the other; the search would then find the
// first of them.
static_assert(std::is_sorted(std::begin(kTagNames), std::end(kTagNames),
                             [](const TTagName& a, const TTagName& b) { return a.Tag < b.Tag; }));

} // namespace

// An empty result means there is no such entry, while "Unknown" means the entry exists but its
// number is not in the table.
std::string TCVTIFFHandler::GetTagDescription(int32_t PageIndex, int32_t TagIndex) const
{
    const TEntry* e = Entry(PageIndex, TagIndex);
    if (!e)
        return {};
    // Finds the first row whose number is not below the tag, which need not be a match: 260 lands
    // on the row for 262, and 50707 runs to the end.
    const auto at = std::lower_bound(std::begin(kTagNames), std::end(kTagNames), e->Tag,
                                     [](const TTagName& n, uint16_t tag) { return n.Tag < tag; });
    // The end test must come first, because the end iterator may not be dereferenced. The equality
    // test then turns a near miss such as 260 into "Unknown".
    return at != std::end(kTagNames) && at->Tag == e->Tag ? std::string(at->Name) : std::string("Unknown");
}
