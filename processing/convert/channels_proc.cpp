// The processing component's channel pictures: single channels of the picture as new or given bitmaps.
#include "processing/component/corvane_proc.h"
#include "processing/convert/channels.h"

// Extracts colour channels of the component's picture into other bitmaps, leaving the work on
// pixels to the free channel routines. Inside AsOneCall, each method asks PictureToRead for a
// cv24RGB picture, stops if there is none, runs its routine with the component as the event's
// sender, and then calls DoFinishWork. The single-channel methods return a new bitmap, while the
// others fill bitmaps the caller owns.
std::unique_ptr<TCVBitmap> TCorvaneProc::GetRGBChannel(int32_t Channel)
{
    return AsOneCall<std::unique_ptr<TCVBitmap>>(nullptr, [&]() -> std::unique_ptr<TCVBitmap> {
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kChannelFormats, converted);
        if (read == nullptr)
            return nullptr;
        std::unique_ptr<TCVBitmap> result = _GetRGBChannel(*read, Channel, OnProgress, this);
        DoFinishWork();
        return result;
    });
}

// A channel outside 0..2 falls back to hue here, whereas GetRGBChannel clamps it: channel 5 gives
// hue here but red there.
std::unique_ptr<TCVBitmap> TCorvaneProc::GetHSVChannel(int32_t Channel)
{
    return AsOneCall<std::unique_ptr<TCVBitmap>>(nullptr, [&]() -> std::unique_ptr<TCVBitmap> {
        // Must live as long as read is used, since read may point to it.
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kChannelFormats, converted);
        if (read == nullptr)
            return nullptr;
        std::unique_ptr<TCVBitmap> result = _GetHSVChannel(*read, Channel, OnProgress, this);
        DoFinishWork();
        return result;
    });
}

void TCorvaneProc::GetRGBChannelAll(TCVBitmap* Red, TCVBitmap* Green, TCVBitmap* Blue)
{
    AsOneCall([&] {
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kChannelFormats, converted);
        if (read == nullptr)
            return;
        // Reports no failure: if a target cannot be allocated, none is filled, and DoFinishWork
        // still runs.
        _GetRGBChannelAll(*read, Red, Green, Blue, OnProgress, this);
        DoFinishWork();
    });
}

void TCorvaneProc::GetHSVChannelAll(TCVBitmap* Hue, TCVBitmap* Saturation, TCVBitmap* Value)
{
    AsOneCall([&] {
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kChannelFormats, converted);
        if (read == nullptr)
            return;
        _GetHSVChannelAll(*read, Hue, Saturation, Value, OnProgress, this);
        DoFinishWork();
    });
}
