// Clipboard and selection editing: what the processing component's copy, paste, clear and crop methods share.
// The paste reads PNG and metafiles through the hook table (core/base/component_hooks.h).
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <vector>

class TCVBitmap;
class TCVMask;
class TCorvaneProc;

// Fills a box of Bitmap's format and the mask box's size with Color and writes it into Bitmap through Mask:
// selected pixels take the colour, an 8-bit mask blends it by its strength. An empty mask changes nothing.
void _ClearSelMaskEx(TCVBitmap& Bitmap, TCVMask& Mask, TColor Color);

namespace qm {

// The clipboard opened for the program (up to ten attempts) and closed again when this goes.
class TClipboardSession
{
public:
    TClipboardSession();
    ~TClipboardSession();
    TClipboardSession(const TClipboardSession&) = delete;
    TClipboardSession& operator=(const TClipboardSession&) = delete;
    bool IsOpen() const { return FOpen; }

private:
    bool FOpen;
};

// What the clipboard offers of a format: whether it is announced, and its bytes when they can be had.
struct TClipboardOffer
{
    bool Announced = false;
    std::optional<std::vector<uint8_t>> Data;
};
TClipboardOffer OfferOf(uint32_t Format);

// The component's selection as GetReSel gives it: whether the view has one, its rectangle (half-open) and mask.
struct TSelectionArea
{
    bool Selected = false;
    int32_t X1 = 0;
    int32_t Y1 = 0;
    int32_t X2 = 0;
    int32_t Y2 = 0;
    TCVMask* Mask = nullptr;

    // A mask that selects something.
    bool Masked() const;
};
TSelectionArea SelectionOf(TCorvaneProc& Proc);

// Reads a raw bitmap block into Dest; false (Dest unspecified) for a block the reader refuses, and std::bad_alloc
// for a whole block that cannot be read for want of memory.
bool ReadRawBlock(const std::vector<uint8_t>& Block, TCVBitmap& Dest);
// Reads a packed DIB into Dest (cv1g for 1-bit DIBs, else cv24RGB); false for a DIB the import refuses, and
// std::bad_alloc for one it takes that cannot be read for want of memory.
bool ReadDIB(const std::vector<uint8_t>& Dib, TCVBitmap& Dest);

} // namespace qm
