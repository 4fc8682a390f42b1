// What the processing and I/O components use of the view they are attached to: its pictures, background,
// resolution, bitmap-change callbacks, and for a picture view its selection and layers.
#pragma once

#include "core/base/defs.h"
#include "core/base/guid.h"
#include "platform/base/types.h"

#include <cstdint>

class TBitmap;
class TCVBitmap;
class TCVMask;
class TComponent;
class TStream;
class TCVPictureViewServices;
class TCVVectorServices;

// How a stored selection meets a picture of another size: resized only, moved to fit the current layer, or
// moved by the difference of the layers' positions.
enum TCVRSOptions : uint8_t
{
    cvrsNone,
    cvrsMoveToAdapt,
    cvrsSyncLayers,
};

// Every view offers these. The view component inherits this class beside its control class; the components
// below it never see more of the view than this.
class TCVViewServices
{
public:
    // The view as a component: free notifications go through it.
    virtual TComponent* GetViewComponent() = 0;

    // The class-library bitmap holding the current picture when the view keeps it in one, else nil.
    virtual TBitmap* GetFBitmap() = 0;
    // The current picture, or nil when the view has none.
    virtual TCVBitmap* GetCVBitmap() = 0;

    virtual TColor GetBackground() = 0;
    // Sets the background colour and repaints.
    virtual void SetBackGround(TColor Value) = 0;
    // Resolution in dots per inch.
    virtual int32_t GetDPIX() = 0;
    virtual int32_t GetDPIY() = 0;

    // Rebuilds the view's back buffer from its picture and repaints.
    virtual void Update() = 0;
    // Tells the view's listeners that the picture changed.
    virtual void ImageChange() = 0;
    // Holds the view's canvas for the caller: others that draw on it wait until it is unlocked. The locks nest
    // on the thread that holds them.
    virtual void LockCanvas() = 0;
    virtual void UnlockCanvas() = 0;

    // Adds a callback that the view calls with destroying false whenever its current bitmap object changes, and
    // with destroying true when it is destroyed; the result is the handle that removes it.
    virtual int32_t RegisterBitmapChangeEvent(const TCVBitmapChangeEvent& Callback) = 0;
    // A negative or unknown handle is ignored.
    virtual void RemoveBitmapChangeEvent(int32_t Handle) = 0;

    // The picture view's services (selection, layers), or nil for a view of another kind.
    virtual TCVPictureViewServices* GetPictureView() { return nullptr; }
    // The vector view's services, or nil for a view without vector objects.
    virtual TCVVectorServices* GetVectorView() { return nullptr; }

protected:
    TCVViewServices() = default;
    TCVViewServices(const TCVViewServices&) = default;
    TCVViewServices& operator=(const TCVViewServices&) = default;
    ~TCVViewServices() = default;
};

// What a single-picture view adds: the selection and the layers.
class TCVPictureViewServices
{
public:
    // The selection mask: always there, the size of the current layer.
    virtual TCVMask* GetSelectionMask() = 0;
    // True while a selection is shown.
    virtual bool GetSelected() = 0;
    // The points of the selection polygon in bitmap coordinates (a point whose x is 0xFFFFF separates
    // polygons), and their number.
    virtual const TPoint* GetPolySelArray() = 0;
    virtual int32_t GetPolySelCount() = 0;
    // Writes the selection (mask, polygon, box, state) at the stream's position.
    virtual void SaveSelectionToStream(TStream* Stream) = 0;
    // Reads a selection written by SaveSelectionToStream, and repaints. False, with the selection as it was, for a
    // short or damaged stream.
    virtual bool LoadSelectionFromStream(TStream* Stream, TCVRSOptions Options) = 0;

    // The layers: at least one; the current one's index.
    virtual int32_t GetLayersCount() = 0;
    virtual int32_t GetLayersCurrent() = 0;
    // The picture of layer Index (0 .. count - 1).
    virtual TCVBitmap* GetLayerBitmap(int32_t Index) = 0;
    // The 16-byte identity of layer Index.
    virtual TGUID GetLayerGUID(int32_t Index) = 0;
    // Writes one record of layer Index: a 32-bit little-endian length counting the whole record from its first
    // byte, the layer's GUID, then its properties, and its pixels when WithBitmap is set.
    virtual void SaveLayerInfo(int32_t Index, TStream* Stream, bool WithBitmap) = 0;
    // Reads a record written by SaveLayerInfo from the stream's position (length field included) into layer Index.
    virtual void LoadLayerInfo(int32_t Index, TStream* Stream) = 0;

    // The client position of a bitmap column and row, the zoom in per cent, and a repaint of a client rectangle
    // (right and bottom exclusive).
    virtual int32_t XBmp2Scr(int32_t X) = 0;
    virtual int32_t YBmp2Scr(int32_t Y) = 0;
    virtual double GetZoom() = 0;
    virtual void UpdateRect(const TRect& R) = 0;
    // Whether the view's selection coordinates are client-area coordinates (its selection base), which a paste
    // at a point converts with the two conversions below.
    virtual bool GetSelectionInClientArea() = 0;
    // A client-area x or y in bitmap coordinates.
    virtual int32_t XScr2Bmp(int32_t X) = 0;
    virtual int32_t YScr2Bmp(int32_t Y) = 0;

protected:
    TCVPictureViewServices() = default;
    TCVPictureViewServices(const TCVPictureViewServices&) = default;
    TCVPictureViewServices& operator=(const TCVPictureViewServices&) = default;
    ~TCVPictureViewServices() = default;
};
