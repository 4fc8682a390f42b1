// The colour quantiser: builds a palette of a picture (its own palette, a grey ramp, its exact colours, a
// median cut or the neural network) and maps colours to palette indices; and the two settings that choose.
#pragma once

#include "core/base/defs.h"
#include "processing/convert/median_cut_quantizer.h"
#include "processing/convert/neural_quantizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TCVBitmap;

namespace qm {
class TExactColourList;
class TPaletteIndex;
class TColourIndexCache;
} // namespace qm

// Which quantiser reduces colour pictures: -1 automatic (median cut below 128 colours, the neural network
// otherwise), 0 the neural network, 1 the median cut; any other value the neural network.
extern constinit int32_t cvgColorReductionAlgorithm;
// Quality of the neural network, 0 (fastest) to 100 (every pixel learnt from); -1 automatic by picture size.
extern constinit int32_t cvgColorReductionQuality;

// How a grey picture's palette is made: an even ramp of levels, or its own levels when they fit (a ramp else).
enum class TCVGreyPalette : uint8_t
{
    Ramp,
    ExactFirst,
};

// Made for one picture and one palette size: the constructor fills the caller's palette, GetRGBIndex then
// answers for each colour. The bitmap must outlive the quantiser; the palette stays the caller's.
class TCVQuantizer : public TObject
{
public:
    // Fills ColorMap[0 .. NCol-1] (fewer entries when the picture's exact colours or the median cut give
    // fewer; the rest is left as it was). NCol is kept within 0 .. the size of ColorMap.
    //  - a cv8p picture: its first NCol palette entries;
    //  - another grey picture: NCol grey levels evenly spaced from 0 to 255 (rounded); with ExactFirst, a grey
    //    cv24RGB picture of at most NCol levels takes them as a colour picture takes its own colours;
    //  - a colour cv24RGB picture: its own colours in scan order when it has at most NCol of them, else the
    //    median cut or the neural network as cvgColorReductionAlgorithm and cvgColorReductionQuality say;
    //  - any other picture: nothing.
    TCVQuantizer(TCVBitmap& Bitmap, std::span<TRGB> ColorMap, int32_t NCol, TCVGreyPalette Grey = TCVGreyPalette::Ramp);
    ~TCVQuantizer() override;
    TCVQuantizer(const TCVQuantizer&) = delete;
    TCVQuantizer& operator=(const TCVQuantizer&) = delete;

    // The palette index that stands for Color: its position among the exact colours (-1 when it is not one
    // of them), the nearest grey level (by red), the nearest entry the quantiser in use finds, for a cv8p picture the
    // first palette entry equal to it (the palette's length when none is), otherwise 0.
    int32_t GetRGBIndex(const TRGB& Color) const;

private:
    bool TryExactColours(std::span<TRGB> ColorMap);

    TCVBitmap* FBitmap;
    int32_t FNCol;
    bool FGrey = false;
    bool FOwnPalette = false; // a cv8p picture's palette was copied
    std::unique_ptr<qm::TExactColourList> FExact;
    std::unique_ptr<qm::TCVNeuralQuantizer> FNeural;
    TCVMedianCutHandle FMedianCut;
    std::unique_ptr<qm::TPaletteIndex> FPaletteIndex; // a cv8p picture's palette by colour
    // The network's answers by colour, so that a picture's pixels cost one search per distinct colour and a
    // table look-up each; made on the first search.
    mutable std::unique_ptr<qm::TColourIndexCache> FCache;
};

// The distinct colours of Bitmap (any format) in the order first met, or nothing when it holds more than Limit of
// them: the scan stops at the first colour past the limit.
std::optional<std::vector<TRGB>> CVDistinctColours(TCVBitmap& Bitmap, int32_t Limit);
