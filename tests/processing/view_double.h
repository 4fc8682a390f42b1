// A view double for the processing tests: pictures in layers or in a class-library bitmap, a selection, vector
// objects, bitmap-change callbacks, and counters of what the component asked of it.
#pragma once

#include "core/base/guid.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/component.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"
#include "processing/component/vector_services.h"
#include "processing/component/view_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace qm::test {

// Plain: a view with a picture only. Picture: a single-picture view with selection and layers. Vector: a picture
// view with vector objects.
enum class TViewKind
{
    Plain,
    Picture,
    Vector
};

// The three fields derive from n, the rest stay zero: n = 1 gives D1 = 1, D2 = 3 and a last byte
// of 1. D2 and the last byte keep just the low bits of their values, but D1 holds n whole, so
// different n always give different GUIDs.
inline TGUID MakeGuid(uint32_t n)
{
    TGUID g{};
    g.D1 = n;
    g.D2 = static_cast<uint16_t>(n * 3);
    g.D4[7] = static_cast<uint8_t>(n);
    return g;
}

// One object plays all three service interfaces: GetPictureView and GetVectorView hand out this
// same object or null, depending on FKind. The state is public so that a test can set it directly
// before a call and read the counters after it. Changes that should reach the registered callbacks
// have to go through SetCurrentLayer, ReplacePicture, SetLegacyBitmap or FireBitmapChange, as
// plain assignments to the fields tell nobody.
class TViewDouble : public TComponent, public TCVViewServices, public TCVPictureViewServices, public TCVVectorServices
{
public:
    struct TLayer
    {
        TGUID Guid{};
        int32_t Opacity = 255;
        // Held by pointer so that the bitmap keeps its address when Layers grows or an earlier
        // layer is erased. It also lets ReplacePicture swap in a different object for the same
        // layer.
        std::unique_ptr<TCVBitmap> Bitmap;
    };

    explicit TViewDouble(TViewKind Kind, TComponent* AOwner = nullptr) : TComponent(AOwner), FKind(Kind)
    {
        // Current starts at 0, and GetCVBitmap and Picture index Layers with it unchecked, so one
        // layer has to exist from the start. Its bitmap is still empty; a test allocates it
        // through Picture().
        AddLayer(MakeGuid(1));
        Mask.AllocateBits(1, 1, 1);
    }

    // The real view tells its callbacks when it is destroyed, before the free notifications go out.
    void BeforeDestruction() override
    {
        // The callbacks receive this view with Destroying true while its layers and bitmaps still
        // exist. Clearing NotifyCallbacksOnDestroy leaves just the base class behaviour.
        if (NotifyCallbacksOnDestroy)
            FireBitmapChange(true);
        TComponent::BeforeDestruction();
    }

    // --- What the component sees.
    TComponent* GetViewComponent() override { return this; }
    // GetFBitmap and GetCVBitmap exclude each other: while FLegacy is set the first returns it and
    // the second returns null, otherwise the first is null and the second gives the current
    // layer's bitmap.
    TBitmap* GetFBitmap() override { return FLegacy.get(); }
    TCVBitmap* GetCVBitmap() override { return FLegacy ? nullptr : Layers[static_cast<size_t>(Current)].Bitmap.get(); }
    TColor GetBackground() override { return Background; }
    void SetBackGround(TColor Value) override { Background = Value; }
    int32_t GetDPIX() override { return DPIX; }
    int32_t GetDPIY() override { return DPIY; }
    void Update() override { ++UpdateCount; }
    void ImageChange() override { ++ImageChangeCount; }
    void LockCanvas() override { ++CanvasLocks; }
    void UnlockCanvas() override { --CanvasLocks; }
    int32_t RegisterBitmapChangeEvent(const TCVBitmapChangeEvent& Callback) override
    {
        // Handles count up from 1 and a removed one is not given out again, so a stale handle
        // cannot remove a later registration. Removing an unknown handle does nothing.
        FCallbacks[FNextHandle] = Callback;
        return FNextHandle++;
    }
    void RemoveBitmapChangeEvent(int32_t Handle) override { FCallbacks.erase(Handle); }
    TCVPictureViewServices* GetPictureView() override { return FKind == TViewKind::Plain ? nullptr : this; }
    TCVVectorServices* GetVectorView() override { return FKind == TViewKind::Vector ? this : nullptr; }

    TCVMask* GetSelectionMask() override { return &Mask; }
    bool GetSelected() override { return Selected; }
    // The pointer goes straight into Polygon, so it holds until a test next changes that vector;
    // GetPolySelCount gives its length.
    const TPoint* GetPolySelArray() override { return Polygon.data(); }
    int32_t GetPolySelCount() override { return static_cast<int32_t>(Polygon.size()); }
    void SaveSelectionToStream(TStream* Stream) override
    {
        // The record is width, height, bits per pixel, the selected flag, then the mask rows as
        // one block. LoadSelection reads the same order, so the two have to change together.
        RecordWriter w;
        w.WriteI32(Mask.GetWidth());
        w.WriteI32(Mask.GetHeight());
        w.WriteI32(Mask.GetBitsPerPixel());
        w.WriteBool(Selected);
        w.WriteBytes(Mask.GetBits(), static_cast<size_t>(Mask.GetRowLen() * Mask.GetHeight()));
        Stream->WriteBuffer(w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
    }
    bool LoadSelectionFromStream(TStream* Stream, TCVRSOptions Options) override
    {
        // The work sits in a void helper because the gtest ASSERT macros return without a value
        // and so do not compile in a function returning bool. A failed assertion there ends the
        // helper and marks the test as failed; the result here is still true.
        LoadSelection(Stream, Options);
        return true;
    }
    void LoadSelection(TStream* Stream, TCVRSOptions Options)
    {
        LastSelectionOptions = Options;
        // Takes everything up to the end of the stream, so a selection has to be the last thing
        // stored in it.
        const std::vector<uint8_t> bytes = ReadRest(*Stream);
        RecordReader r(bytes);
        const int32_t width = r.ReadI32();
        const int32_t height = r.ReadI32();
        const int32_t bits = r.ReadI32();
        Selected = r.ReadBool();
        // The reader is checked first, so the mask is not reallocated with sizes from a record
        // that ended early. The row length used below belongs to the newly allocated mask.
        ASSERT_TRUE(r.Ok() && Mask.AllocateBits(width, height, bits));
        ASSERT_TRUE(r.ReadBytes(Mask.GetBits(), static_cast<size_t>(Mask.GetRowLen() * height)));
        Mask.SyncRect();
    }

    int32_t GetLayersCount() override { return static_cast<int32_t>(Layers.size()); }
    int32_t GetLayersCurrent() override { return Current; }
    // The at() calls throw std::out_of_range for a bad index, so a component asking for a layer
    // that was deleted shows up in the test.
    TCVBitmap* GetLayerBitmap(int32_t Index) override { return Layers.at(static_cast<size_t>(Index)).Bitmap.get(); }
    TGUID GetLayerGUID(int32_t Index) override { return Layers.at(static_cast<size_t>(Index)).Guid; }
    // The client position is the bitmap position times the zoom plus a scroll offset.
    int32_t XBmp2Scr(int32_t X) override { return static_cast<int32_t>(X * Zoom / 100) + ScreenOffsetX; }
    // The scaled value is cut toward zero before the offset is added: Y = 5 at zoom 150 with
    // offset 10 is 7.5, cut to 7, giving 17.
    int32_t YBmp2Scr(int32_t Y) override { return static_cast<int32_t>(Y * Zoom / 100) + ScreenOffsetY; }
    double GetZoom() override { return Zoom; }
    void UpdateRect(const TRect& R) override { UpdatedRects.push_back(R); }
    // Length, GUID, opacity, a pixel flag, then the pixels (size, format, rows) when asked for.
    void SaveLayerInfo(int32_t Index, TStream* Stream, bool WithBitmap) override
    {
        const TLayer& layer = Layers.at(static_cast<size_t>(Index));
        RecordWriter w;
        // Holds the place of the length, which is known only once the whole record is built and is
        // written over these four bytes below.
        w.WriteU32(0);
        w.WriteU32(layer.Guid.D1);
        w.WriteU16(layer.Guid.D2);
        w.WriteU16(layer.Guid.D3);
        w.WriteBytes(layer.Guid.D4, 8);
        w.WriteI32(layer.Opacity);
        w.WriteBool(WithBitmap);
        if (WithBitmap) {
            TCVBitmap& b = *layer.Bitmap;
            w.WriteI32(b.GetWidth());
            w.WriteI32(b.GetHeight());
            w.WriteU8(b.GetPixelFormat());
            for (int32_t y = 0; y < b.GetHeight(); ++y)
                w.WriteBytes(b.GetScanLine(y), static_cast<size_t>(b.GetRowLen()));
        }
        std::vector<uint8_t> bytes = w.Take();
        uint32_t length = static_cast<uint32_t>(bytes.size());
        // Only the stated length is replaced; the bytes written remain the full record. A reader
        // that trusts the length then stops short of the record's end or runs past it.
        if (const auto damaged = StoredLengths.find(Index); damaged != StoredLengths.end())
            length = damaged->second;
        // Lowest byte first, and the length counts its own four bytes: 300 is stored as 0x2C, 1,
        // 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
        Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Reads as many bytes as the record's length says, as a layer does.
    void LoadLayerInfo(int32_t Index, TStream* Stream) override
    {
        // Counted before anything is read, so a load that fails later is counted as well.
        ++LayerLoads[Index];
        uint8_t head[4];
        Stream->ReadBuffer(head, 4);
        const uint32_t length = RecordReader(head, 4).ReadU32();
        // The length includes the four bytes already read. Below 4 the unsigned subtraction on the
        // next line would wrap round to a huge size.
        ASSERT_GE(length, 4u);
        std::vector<uint8_t> bytes(length - 4);
        Stream->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        RecordReader r(bytes);
        // Steps over the GUID (4 + 2 + 2 + 8 bytes): the layer keeps the one it has.
        r.Skip(16);
        TLayer& layer = Layers.at(static_cast<size_t>(Index));
        layer.Opacity = r.ReadI32();
        // A record saved without pixels restores the opacity alone and leaves the bitmap as it is.
        if (!r.ReadBool())
            return;
        const int32_t width = r.ReadI32();
        const int32_t height = r.ReadI32();
        const auto format = static_cast<TCVPixelFormat>(r.ReadU8());
        TCVBitmap& b = *layer.Bitmap;
        ASSERT_TRUE(r.Ok() && b.Allocate(width, height, format));
        for (int32_t y = 0; y < height; ++y)
            ASSERT_TRUE(r.ReadBytes(b.GetScanLine(y), static_cast<size_t>(b.GetRowLen())));
    }

    bool GetSelectionInClientArea() override { return ClientAreaSelection; }
    // The client area shows the picture at twice its size, scrolled by ScrollX, ScrollY.
    int32_t XScr2Bmp(int32_t X) override { return (X + ScrollX) / 2; }
    // Integer division cuts toward zero: Y = 7 with ScrollY = 4 gives 5. Zoom and ScreenOffsetY
    // play no part, so this is not the inverse of YBmp2Scr; the two mappings are set up
    // separately.
    int32_t YScr2Bmp(int32_t Y) override { return (Y + ScrollY) / 2; }

    void SaveToStreamCVV(TStream* Stream) override { WriteInts(*Stream, Objects); }
    bool LoadFromStreamCVV(TStream* Stream) override
    {
        Objects = ReadInts(*Stream);
        return true;
    }
    void SaveToStreamAll(TStream* Stream, int32_t Index) override
    {
        // The index is just noted for the test to check; it does not choose what is written. The
        // opacities go first and the objects second, the order LoadFromStreamAll depends on.
        AllIndex = Index;
        std::vector<int32_t> opacities;
        for (const TLayer& layer : Layers)
            opacities.push_back(layer.Opacity);
        WriteInts(*Stream, opacities);
        WriteInts(*Stream, Objects);
    }
    bool LoadFromStreamAll(TStream* Stream) override
    {
        const std::vector<int32_t> opacities = ReadInts(*Stream);
        // Stops at the shorter of the two lists: surplus opacities are dropped, surplus layers
        // keep theirs, and no layer is added or removed.
        for (size_t i = 0; i < opacities.size() && i < Layers.size(); ++i)
            Layers[i].Opacity = opacities[i];
        Objects = ReadInts(*Stream);
        return true;
    }

    // Undo moves the objects as streams only: reaching one object of the double is a fault of the test.
    template <class T = int32_t>
    static T NoObjects()
    {
        // ADD_FAILURE records the failure without leaving the function, so a value can still be
        // returned and the test runs on. The setters below call this for the failure and discard
        // the value.
        ADD_FAILURE() << "the processing component reached a vector object one by one";
        return T{};
    }
    int32_t AddNewObject() override { return NoObjects(); }
    int32_t ObjectsCount() const override { return NoObjects(); }
    int32_t GetObjFromIndex(int32_t) const override { return NoObjects(); }
    TCVVObjectKind GetObjKind(int32_t) override { return NoObjects<TCVVObjectKind>(); }
    void SetObjKind(int32_t, TCVVObjectKind) override { NoObjects(); }
    TRect GetObjRect(int32_t) override { return NoObjects<TRect>(); }
    void SetObjRect(int32_t, const TRect&) override { NoObjects(); }
    TColor GetObjPenColor(int32_t) override { return NoObjects<TColor>(); }
    void SetObjPenColor(int32_t, TColor) override { NoObjects(); }
    void SetObjPenStyle(int32_t, TPenStyle) override { NoObjects(); }
    int32_t GetObjPenWidth(int32_t) override { return NoObjects(); }
    void SetObjPenWidth(int32_t, int32_t) override { NoObjects(); }
    TColor GetObjBrushColor(int32_t) override { return NoObjects<TColor>(); }
    void SetObjBrushColor(int32_t, TColor) override { NoObjects(); }
    TBrushStyle GetObjBrushStyle(int32_t) override { return NoObjects<TBrushStyle>(); }
    void SetObjBrushStyle(int32_t, TBrushStyle) override { NoObjects(); }
    void SetObjMemoCharsBrushStyle(int32_t, TBrushStyle) override { NoObjects(); }
    void SetObjMemoBorderStyle(int32_t, TPenStyle) override { NoObjects(); }
    int32_t GetObjTransparency(int32_t) override { return NoObjects(); }
    void SetObjTransparency(int32_t, int32_t) override { NoObjects(); }
    bool GetObjBoxHighLight(int32_t) override { return NoObjects<bool>(); }
    void SetObjBoxHighLight(int32_t, bool) override { NoObjects(); }
    void SetObjBeginShape(int32_t, TCVShape) override { NoObjects(); }
    void SetObjEndShape(int32_t, TCVShape) override { NoObjects(); }
    TCVBitmap* GetObjBitmap(int32_t) override { return NoObjects<TCVBitmap*>(); }
    void SetObjBitmap(int32_t, TCVBitmap*) override { NoObjects(); }
    int32_t GetObjPolylinePointsCount(int32_t) override { return NoObjects(); }
    bool GetObjPolylinePoints(int32_t, int32_t, TPoint&) override { return NoObjects<bool>(); }
    void SetObjPolylinePoints(int32_t, const std::vector<TPoint>&) override { NoObjects(); }
    int32_t GetObjFontHeight(int32_t) override { return NoObjects(); }
    void SetObjFontHeight(int32_t, int32_t) override { NoObjects(); }
    std::string GetObjFontName(int32_t) override { return NoObjects<std::string>(); }
    void SetObjFontName(int32_t, const std::string&) override { NoObjects(); }
    TFontStyles GetObjFontStyles(int32_t) override { return NoObjects<TFontStyles>(); }
    void SetObjFontStyles(int32_t, TFontStyles) override { NoObjects(); }
    void SetObjTextAlign(int32_t, TCVAlignment) override { NoObjects(); }
    void SetObjFontLocked(int32_t, bool) override { NoObjects(); }
    std::string GetObjText(int32_t) override { return NoObjects<std::string>(); }
    void SetObjText(int32_t, const std::string&) override { NoObjects(); }
    void SetObjGraphicRender(bool) override { NoObjects(); }
    bool DrawObjectsToBitmap(TCVBitmap&, bool) override { return NoObjects<bool>(); }

    // --- What the tests do with it.
    TCVBitmap& Picture() { return *Layers[static_cast<size_t>(Current)].Bitmap; }
    // The new layer has an empty bitmap and opacity 255, and its index is returned. Current does
    // not move and no callback runs.
    int32_t AddLayer(const TGUID& Guid)
    {
        Layers.push_back(TLayer{Guid, 255, std::make_unique<TCVBitmap>()});
        return static_cast<int32_t>(Layers.size() - 1);
    }
    void DeleteLayer(int32_t Index)
    {
        Layers.erase(Layers.begin() + Index);
        // Callbacks run just when Current has fallen off the end: with three layers and Current 2,
        // deleting any one of them moves Current to 1 and reports it.
        if (Current >= GetLayersCount())
            SetCurrentLayer(GetLayersCount() - 1);
    }
    // Another layer's picture becomes the current bitmap object.
    void SetCurrentLayer(int32_t Index)
    {
        Current = Index;
        FireBitmapChange(false);
    }
    // The current layer gets a new bitmap object holding the same picture.
    void ReplacePicture()
    {
        auto replacement = std::make_unique<TCVBitmap>();
        // The copy has to come before the assignment below, which destroys the bitmap that
        // Picture() refers to. When the callbacks run the old object is already gone, so they must
        // fetch the new one from the view rather than use a pointer they kept.
        replacement->Assign(&Picture());
        Layers[static_cast<size_t>(Current)].Bitmap = std::move(replacement);
        FireBitmapChange(false);
    }
    // Keeps the current picture in a class-library bitmap (a new one each call), or in the layers again.
    void SetLegacyBitmap(std::unique_ptr<TBitmap> Bitmap)
    {
        // Takes ownership of the bitmap as given and copies no pixels; null brings the layers back
        // into use. The previous class-library bitmap is destroyed before the callbacks run.
        FLegacy = std::move(Bitmap);
        FireBitmapChange(false);
    }
    // Allocates the mask without writing its values, which are left to the test. Selected stays as
    // it was if the allocation fails.
    void SelectMask(int32_t Width, int32_t Height, int32_t BitsPerPixel)
    {
        ASSERT_TRUE(Mask.AllocateBits(Width, Height, BitsPerPixel));
        Selected = true;
    }
    int32_t CallbackCount() const { return static_cast<int32_t>(FCallbacks.size()); }
    void FireBitmapChange(bool Destroying)
    {
        // Because the loop runs over a copy, a callback removed by another one during the round is
        // still called in it, and one added during the round waits for the next. They run in
        // ascending order of handle.
        const auto callbacks = FCallbacks; // a callback may remove itself
        for (const auto& [handle, callback] : callbacks)
            callback(this, Destroying);
    }

    std::vector<TLayer> Layers;
    int32_t Current = 0;
    TCVMask Mask;
    bool Selected = false;
    std::vector<TPoint> Polygon;
    std::vector<int32_t> Objects;
    TColor Background = 0x102030;
    int32_t DPIX = 72;
    int32_t DPIY = 96;
    int32_t UpdateCount = 0;
    // In percent: 100 maps one bitmap pixel to one client pixel.
    double Zoom = 100;
    int32_t ScreenOffsetX = 0;
    int32_t ScreenOffsetY = 0;
    std::vector<TRect> UpdatedRects;
    int32_t ImageChangeCount = 0;
    // Canvas locks held (locks minus unlocks).
    int32_t CanvasLocks = 0;
    TCVRSOptions LastSelectionOptions = cvrsNone;
    int32_t AllIndex = 0;
    // Layer index -> number of LoadLayerInfo calls; a layer that was never loaded has no entry.
    std::map<int32_t, int32_t> LayerLoads;
    // Layer index -> the length its record claims instead of its true one.
    std::map<int32_t, uint32_t> StoredLengths;
    bool NotifyCallbacksOnDestroy = true;
    bool ClientAreaSelection = false;
    int32_t ScrollX = 0;
    int32_t ScrollY = 0;

private:
    static std::vector<uint8_t> ReadRest(TStream& Stream)
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(Stream.GetSize() - Stream.GetPosition()));
        Stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
        return bytes;
    }
    static void WriteInts(TStream& Stream, const std::vector<int32_t>& Values)
    {
        // A count, then the values. The count is what lets two lists follow each other in one
        // stream.
        RecordWriter w;
        w.WriteI32(static_cast<int32_t>(Values.size()));
        for (const int32_t v : Values)
            w.WriteI32(v);
        Stream.WriteBuffer(w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
    }
    static std::vector<int32_t> ReadInts(TStream& Stream)
    {
        // Reads exactly the count and that many values, leaving the stream at the byte after them.
        // LoadFromStreamAll relies on this to read its second list, which ReadRest would have
        // swallowed.
        uint8_t count[4];
        Stream.ReadBuffer(count, 4);
        // The round brackets make a vector of that many zeros; braces would make a list holding
        // the count itself.
        std::vector<int32_t> values(RecordReader(count, 4).ReadU32());
        for (int32_t& v : values) {
            uint8_t bytes[4];
            Stream.ReadBuffer(bytes, 4);
            v = RecordReader(bytes, 4).ReadI32();
        }
        return values;
    }

    TViewKind FKind;
    // Set while the picture lives in a class-library bitmap. The layers remain in place meanwhile,
    // and Picture() and GetLayerBitmap still reach them.
    std::unique_ptr<TBitmap> FLegacy;
    std::map<int32_t, TCVBitmapChangeEvent> FCallbacks;
    int32_t FNextHandle = 1;
};

} // namespace qm::test
