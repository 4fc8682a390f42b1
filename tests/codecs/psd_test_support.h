// Shared by the PSD codec tests: reads and writes through the codec with a layer list the test owns.
#pragma once

#include "codecs/psd.h"
#include "core/bitmap/layer.h"
#include "platform/base/lists.h"
#include "pnm_test_support.h"

#include <memory>
#include <string>

namespace qm::test {

// A TList of TCVLayer objects that frees them.
class TLayerList
{
public:
    TLayerList() = default;
    TLayerList(const TLayerList&) = delete;
    TLayerList& operator=(const TLayerList&) = delete;
    ~TLayerList() { Clear(); }

    TList& List() { return FList; }
    int32_t Count() const { return FList.GetCount(); }
    TCVLayer& operator[](int32_t I) const { return *static_cast<TCVLayer*>(FList.GetItems(I)); }
    // A new layer owning a copy of Picture at (X, Y).
    TCVLayer& Add(TCVBitmap& Picture, int32_t X = 0, int32_t Y = 0)
    {
        auto* layer = new TCVLayer(nullptr, nullptr, false);
        layer->Bitmap->Assign(&Picture);
        layer->PosX = X;
        layer->PosY = Y;
        FList.Add(layer);
        return *layer;
    }
    void Clear()
    {
        for (int32_t i = 0; i < FList.GetCount(); ++i)
            delete static_cast<TCVLayer*>(FList.GetItems(i));
        FList.Clear();
    }

private:
    TList FList;
};

struct TPSDRead
{
    TCodecCall Call;
    TCVBitmap Bitmap;
    TLayerList Layers;
};

inline void ReadPSD(const TBytes& Bytes, TPSDRead& Out, bool LoadLayers, bool WithBitmap = true,
                    bool WithList = true)
{
    TCVMemStream stream(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    CVReadPSD(&stream, WithBitmap ? &Out.Bitmap : nullptr, Out.Call.Params, Out.Call.Progress, LoadLayers,
              WithList ? &Out.Layers.List() : nullptr);
}

inline TBytes WritePSD(TCVBitmap& Merged, TLayerList& Layers, TCodecCall& Call)
{
    TMemoryStream stream;
    CVWritePSD(&stream, Call.Params, Call.Progress, Merged, Layers.List());
    TBytes out(static_cast<size_t>(stream.GetSize()));
    stream.SetPosition(0);
    stream.Read(out.data(), static_cast<int32_t>(out.size()));
    return out;
}

} // namespace qm::test
