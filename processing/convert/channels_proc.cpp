// The processing component's channel pictures: single channels of the picture as new or given bitmaps.
#include "processing/component/corvane_proc.h"
#include "processing/convert/channels.h"

std::unique_ptr<TCVBitmap> TCorvaneProc::GetRGBChannel(int32_t Channel)
{
    if (!MakeConsistentBitmap(kChannelFormats))
        return nullptr;
    std::unique_ptr<TCVBitmap> result = _GetRGBChannel(*GetCVBitmap(), Channel, OnProgress, this);
    DoFinishWork();
    return result;
}

std::unique_ptr<TCVBitmap> TCorvaneProc::GetHSVChannel(int32_t Channel)
{
    if (!MakeConsistentBitmap(kChannelFormats))
        return nullptr;
    std::unique_ptr<TCVBitmap> result = _GetHSVChannel(*GetCVBitmap(), Channel, OnProgress, this);
    DoFinishWork();
    return result;
}

void TCorvaneProc::GetRGBChannelAll(TCVBitmap* Red, TCVBitmap* Green, TCVBitmap* Blue)
{
    if (!MakeConsistentBitmap(kChannelFormats))
        return;
    _GetRGBChannelAll(*GetCVBitmap(), Red, Green, Blue, OnProgress, this);
    DoFinishWork();
}

void TCorvaneProc::GetHSVChannelAll(TCVBitmap* Hue, TCVBitmap* Saturation, TCVBitmap* Value)
{
    if (!MakeConsistentBitmap(kChannelFormats))
        return;
    _GetHSVChannelAll(*GetCVBitmap(), Hue, Saturation, Value, OnProgress, this);
    DoFinishWork();
}
