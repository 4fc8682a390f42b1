// A picture view's layers as the formats that hold layers (PSD, the layers files) fill and read them. The view
// that the I/O component is attached to offers them through its link; only a picture view has layers, always at
// least one, and other views answer 0 and are asked nothing else of them.
#pragma once

#include <cstdint>

class TCVBitmap;
class TCVLayer;
class TStream;

namespace qm {

class TCVViewLayers
{
public:
    virtual int32_t GetLayersCount() { return 0; }
    virtual TCVLayer* GetLayer(int32_t Index) const
    {
        (void)Index;
        return nullptr;
    }
    // A cleared layer made like the current bitmap, appended and made current; its index.
    virtual int32_t LayersAdd() { return -1; }
    // Only layer 0 left, its picture cleared.
    virtual void LayersClear() {}
    // Every layer drawn into Dest, which takes the extent of all of them; false, with Dest untouched, when that
    // extent is more than a picture may be.
    virtual bool LayersDrawTo(TCVBitmap& Dest)
    {
        (void)Dest;
        return false;
    }
    // A layers file read from the stream's position into the layers; false, with the layers as they were, for a
    // stream that is not one or is damaged.
    virtual bool LayersLoadFromStream(TStream* Stream)
    {
        (void)Stream;
        return false;
    }

protected:
    TCVViewLayers() = default;
    TCVViewLayers(const TCVViewLayers&) = default;
    TCVViewLayers& operator=(const TCVViewLayers&) = default;
    ~TCVViewLayers() = default;
};

} // namespace qm
