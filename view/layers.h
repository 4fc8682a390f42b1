// The layers of the picture view as its structure needs them: one layer object with its fields and defaults, and
// who owns its bitmap.
#pragma once

#include "core/base/defs.h"
#include "core/base/guid.h"
#include "core/bitmap/bitmap.h"
#include "core/colour/blend.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <string>

enum TCVMagnifyStyle : uint8_t { cvmRectangle, cvmEllipse };
enum TCVMagnifySource : uint8_t { cvmBackgroundLayer, cvmCanvas };

struct TCVLayerMagnify
{
    bool Enabled = false;
    double Rate = 2.0;
    TCVMagnifyStyle Style = cvmRectangle;
    TCVMagnifySource Source = cvmCanvas;
};

// One layer: its picture, where and how it is shown. Layer 0 of a view is the view's picture itself.
class TCVLayer : public TObject
{
public:
    // With UseTemplate the layer takes Template as its bitmap. Otherwise it makes one: wrapping a new class-library
    // bitmap of the template's format and size when the template wraps one, allocated in the template's place,
    // size and format when it is a plain bitmap, empty without a template. The layer owns its bitmap.
    TCVLayer(TObject* Owner, TCVBitmap* Template, bool UseTemplate);
    ~TCVLayer() override;
    TCVLayer(const TCVLayer&) = delete;
    TCVLayer& operator=(const TCVLayer&) = delete;

    // Everything but ResampleFilter, UseResampleFilter and Name back to the defaults.
    void SetDefaults();
    // The display size: Width and Height, or the bitmap's when they are 0.
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // A whole multiple of 360 degrees is stored as 0.
    void SetRotate(double Value);
    double GetRotate() const { return FRotate; }

    // Gives the layer another bitmap; with Owns it frees it (and the class-library bitmap it wraps, when that is
    // given) when it is replaced or the layer goes. The bitmap it had is freed when it owned it.
    void SetBitmap(TCVBitmap* Value, bool Owns, TBitmap* Wrapped = nullptr);
    // Lets go of the bitmap without freeing it: the caller takes it (and the wrapped class-library bitmap).
    void ReleaseBitmap();
    // The class-library bitmap the layer's bitmap now wraps, freed with an owned bitmap; the one it had before is
    // freed when the layer owned it.
    void SetWrappedBitmap(TBitmap* Wrapped);
    TBitmap* GetWrappedBitmap() const { return FWrapped; }

    int32_t Width = 0;
    int32_t Height = 0;
    TObject* Owner = nullptr;
    TCVBitmap* Bitmap = nullptr;
    bool Visible = true;
    bool VisibleBox = true;
    int32_t Transparency = 255;
    int32_t PosX = 0;
    int32_t PosY = 0;
    TRect ClientAreaBox;
    bool ClipToBackground = false;
    bool Locked = false;
    bool Selectable = true;
    TCVLayerMagnify Magnify;
    TCVRenderOperation Operation = cvlNormal;
    bool OwnsBitmap = true;
    TResampleFilter ResampleFilter = rfNone;
    bool UseResampleFilter = false;
    std::string Name;
    bool IsMask = false;
    int32_t DrawX = 0, DrawY = 0, DrawWidth = 0, DrawHeight = 0;
    int32_t SrcX = 0, SrcY = 0, SrcWidth = 0, SrcHeight = 0;
    std::array<TPoint, 4> Corners{};
    bool DrawOuter = false;
    TGUID GUID{};
    double RotateCenterX = 0.5;
    double RotateCenterY = 0.5;

private:
    void FreeBitmap();

    double FRotate = 0.0;
    // The class-library bitmap the layer's own bitmap wraps, freed with it.
    TBitmap* FWrapped = nullptr;
};

namespace qm {

// A new random identity, as the system's GUID generator gives one (version 4).
TGUID NewLayerGuid();

} // namespace qm
