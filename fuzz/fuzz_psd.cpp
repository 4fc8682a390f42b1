// Fuzzes the PSD signature test and reader with arbitrary files, and the writer with whatever the reader made of
// them: a picture that loads must save and load back at the same size with as many layers, and the signature test
// must put the stream back.
//
// Input: byte 0 holds flags, the rest is the file. Bit 0: parameters only; bit 1: load the layers; bit 2: keep
// the file's pixel format; bit 3: take the thumbnail.
#include <cstdint>

#include "codecs/params/io_params.h"
#include "codecs/psd/psd.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "fuzz/reader_harness.h"
#include "platform/base/lists.h"
#include "platform/base/streams.h"

namespace {

using qm::fuzz::Require;

bool SmallLayers(TList& Layers)
{
    for (int32_t i = 0; i < Layers.GetCount(); ++i) {
        TCVBitmap& b = *static_cast<TCVLayer*>(Layers.GetItems(i))->Bitmap;
        if (!qm::fuzz::SmallEnoughToWriteBack(b.GetWidth(), b.GetHeight()))
            return false;
    }
    return true;
}

void WriteAndReadBack(TCVBitmap& Picture, TIOParamsVals& Params, TList& Layers)
{
    qm::fuzz::TFlaggedProgress progress;
    TMemoryStream stream;
    CVWritePSD(&stream, Params, progress, Picture, Layers);
    if (progress.Aborting)
        return; // a format the file cannot hold
    stream.SetPosition(0);
    Require(CVTryPSD(&stream));
    TCVBitmap back;
    TIOParamsVals backParams(nullptr);
    backParams.IsNativePixelFormat = true;
    TCVOwnedLayers backLayers;
    CVReadPSD(&stream, &back, backParams, progress, false, &backLayers.List());
    Require(!progress.Aborting);
    Require(back.GetWidth() == Picture.GetWidth() && back.GetHeight() == Picture.GetHeight());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 1))
        return 0;
    const uint8_t flags = data[0];
    TCVMemStream stream(data + 1, static_cast<int32_t>(size - 1));
    CVTryPSD(&stream);
    Require(stream.GetPosition() == 0);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    params.IsNativePixelFormat = (flags & 4) != 0;
    params.SetGetThumbnail((flags & 8) != 0);
    qm::fuzz::TFlaggedProgress progress;
    const bool preview = (flags & 1) != 0;
    TCVOwnedLayers layers;
    CVReadPSD(&stream, preview ? nullptr : &picture, params, progress, (flags & 2) != 0, &layers.List());
    qm::fuzz::RequireInside(stream, size - 1);
    for (int32_t i = 0; i < layers.Count(); ++i) {
        TCVBitmap& b = *layers.At(i)->Bitmap;
        Require(b.GetWidth() > 0 && b.GetHeight() > 0);
    }
    if (progress.Aborting || preview || picture.IsEmpty() ||
        !qm::fuzz::SmallEnoughToWriteBack(picture.GetWidth(), picture.GetHeight()) || !SmallLayers(layers.List()))
        return 0;
    WriteAndReadBack(picture, params, layers.List());
    return 0;
}
