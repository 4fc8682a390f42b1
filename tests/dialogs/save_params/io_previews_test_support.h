// What the save-parameters dialog's tests share: their picture, and the save a caller would make with the
// parameters the dialog wrote.
#pragma once

#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"

#include <cstdint>

namespace qm::test {

// 100 x 50 of a smooth gradient crossed by sharp stripes, so that a low JPEG quality visibly changes it.
inline void PaintSavePicture(TCVBitmap& Picture)
{
    Picture.Allocate(100, 50, cv24RGB);
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x)
            Picture.SetPixels_cv24RGB(x, y,
                                      TRGB{static_cast<uint8_t>(x * 2), static_cast<uint8_t>(y * 5),
                                           static_cast<uint8_t>((x / 10) % 2 != 0 ? 230 : 20)});
}

// What a second component writes of a copy of Picture with Params into Stream; the size written.
inline int64_t DirectSave(TCVBitmap& Picture, TIOParamsVals& Params, TIOFileTypeCode FileType, TMemoryStream& Stream)
{
    TCVBitmap copy;
    copy.Assign(&Picture);
    const TComponentPtr<TCorvaneIO> other = MakeComponent<TCorvaneIO>(nullptr);
    other->SetAttachedCVBitmap(&copy);
    other->Params().Assign(&Params);
    other->SaveToStream(&Stream, FileType);
    return Stream.GetSize();
}

} // namespace qm::test
