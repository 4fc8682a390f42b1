// TCorvaneView's stored selections: the selection stream (polygon, boxes and mask bits, little-endian), its file
// and merge forms, and the stack of saved selections.
#include "core/base/streams.h"
#include "platform/base/records.h"
#include "platform/base/replacing_file.h"
#include "view/picture/corvane_view.h"

#include <algorithm>
#include <limits>

using qm::RecordReader;
using qm::RecordWriter;

using qm::ReadExactly;

namespace {

// Polygon box, Selected, layer position, depth, mask box and Full: what follows the points.
constexpr int64_t kAfterPoints = 16 + 1 + 8 + 4 + 16 + 1;

// Stored coordinates lie within this distance of the origin: far beyond any picture a view selects on, and near
// enough that a box moved by a picture's size stays within 32 bits.
constexpr int64_t kStoredCoordinateLimit = int64_t{1} << 28;

bool CoordinateInRange(int64_t V)
{
    return V >= -kStoredCoordinateLimit && V <= kStoredCoordinateLimit;
}

bool PointInRange(const TPoint& P)
{
    return TCVAnimPolygon::IsBreak(P) || (CoordinateInRange(P.X) && CoordinateInRange(P.Y));
}

// A box of four coordinates; a mask's empty box is one too.
bool BoxInRange(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, bool MaskBox)
{
    if (MaskBox && X1 == TCVMask::EmptyBoxStart && Y1 == TCVMask::EmptyBoxStart && X2 == 0 && Y2 == 0)
        return true;
    return CoordinateInRange(X1) && CoordinateInRange(Y1) && CoordinateInRange(X2) && CoordinateInRange(Y2);
}

int64_t StoredRowLen(int64_t Width, int32_t Depth)
{
    return ((Width * Depth + 31) / 32) * 4;
}

// Mask becomes a Width x Height mask of its own depth holding its pixels moved by (DX, DY): a selection kept in
// place in picture coordinates when it moves to a layer at another position. Whatever lands outside is lost.
// Mapping pixel by pixel keeps the memory to the two masks, however far apart the layers lie.
bool PlaceOnLayer(TCVMask& Mask, int64_t DX, int64_t DY, int32_t Width, int32_t Height)
{
    TCVMask placed;
    if (!placed.AllocateBits(Width, Height, Mask.GetBitsPerPixel()))
        return false;
    const int32_t x1 = std::max(Mask.X1, 0), x2 = std::min(Mask.X2, Mask.GetWidth() - 1);
    const int32_t y1 = std::max(Mask.Y1, 0), y2 = std::min(Mask.Y2, Mask.GetHeight() - 1);
    for (int32_t y = y1; y <= y2; ++y) {
        const int64_t ty = y + DY;
        if (ty < 0 || ty >= Height)
            continue;
        for (int32_t x = x1; x <= x2; ++x) {
            const int64_t tx = x + DX;
            if (tx >= 0 && tx < Width)
                placed.SetPixel(static_cast<int32_t>(tx), static_cast<int32_t>(ty), Mask.GetPixel(x, y));
        }
    }
    placed.SyncRect();
    placed.SyncFull();
    Mask.Assign(&placed);
    return Mask.GetWidth() == Width;
}

} // namespace

// A selection stream as read, before anything of the view changes.
struct TCorvaneView::TStoredSelection
{
    std::vector<TPoint> Points;
    int32_t X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    bool Selected = false;
    int32_t PosX = 0, PosY = 0;
    // No bits for a stored size of 0 x 0.
    TCVMask Mask;
};

void TCorvaneView::SaveSelectionToStream(TStream* Stream)
{
    const TCVAnimPolygon& polygon = SelPolygon();
    const TCVMask& mask = FSelectionMask;
    const TCVLayer& layer = *GetCurrentLayer();
    RecordWriter w;
    w.WriteI32(mask.GetWidth());
    w.WriteI32(mask.GetHeight());
    w.WriteI32(polygon.PointCount());
    for (const TPoint& p : polygon.Points) {
        w.WriteI32(p.X);
        w.WriteI32(p.Y);
    }
    for (int32_t v : {polygon.X1, polygon.Y1, polygon.X2, polygon.Y2})
        w.WriteI32(v);
    w.WriteBool(FSelected);
    w.WriteI32(layer.PosX);
    w.WriteI32(layer.PosY);
    w.WriteI32(mask.GetBitsPerPixel() != 0 ? mask.GetBitsPerPixel() : 1);
    for (int32_t v : {mask.X1, mask.Y1, mask.X2, mask.Y2})
        w.WriteI32(v);
    w.WriteBool(mask.Full);
    Stream->WriteBuffer(w.Bytes().data(), static_cast<int32_t>(w.Bytes().size()));
    // The rows one by one, bottom row first: the mask's rows need not lie in one block.
    const auto rowLen = static_cast<int32_t>(mask.GetRowLen());
    for (int32_t y = mask.GetHeight() - 1; y >= 0; --y)
        Stream->WriteBuffer(mask.GetScanLine(y), rowLen);
}

bool TCorvaneView::ReadSelection(TStream& Stream, TStoredSelection& Stored)
{
    std::vector<uint8_t> bytes;
    if (!ReadExactly(Stream, bytes, 12))
        return false;
    RecordReader head(bytes);
    const int32_t width = head.ReadI32();
    const int32_t height = head.ReadI32();
    const int32_t count = head.ReadI32();
    if (width < 0 || height < 0 || (width == 0) != (height == 0) || count < 0)
        return false;
    if (!ReadExactly(Stream, bytes, int64_t{count} * 8 + kAfterPoints))
        return false;
    RecordReader r(bytes);
    Stored.Points.reserve(static_cast<size_t>(count) + 64);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = r.ReadI32();
        Stored.Points.push_back({x, r.ReadI32()});
    }
    Stored.X1 = r.ReadI32();
    Stored.Y1 = r.ReadI32();
    Stored.X2 = r.ReadI32();
    Stored.Y2 = r.ReadI32();
    Stored.Selected = r.ReadBool();
    Stored.PosX = r.ReadI32();
    Stored.PosY = r.ReadI32();
    const int32_t depth = r.ReadI32();
    TCVMask& mask = Stored.Mask;
    const int32_t mx1 = r.ReadI32();
    const int32_t my1 = r.ReadI32();
    const int32_t mx2 = r.ReadI32();
    const int32_t my2 = r.ReadI32();
    const bool full = r.ReadBool();
    if (!r.Ok() || (depth != 1 && depth != 8))
        return false;
    // Coordinates a view cannot have made are refused before they reach its arithmetic.
    if (!std::ranges::all_of(Stored.Points, PointInRange) ||
        !BoxInRange(Stored.X1, Stored.Y1, Stored.X2, Stored.Y2, false) || !BoxInRange(mx1, my1, mx2, my2, true))
        return false;
    // The rows must all be there before the mask is allocated for them.
    const int64_t rowLen = StoredRowLen(width, depth);
    if (rowLen * height > qm::StreamBytesLeft(Stream))
        return false;
    if (width > 0 && !mask.AllocateBits(width, height, depth))
        return false;
    for (int32_t y = height - 1; y >= 0; --y)
        if (Stream.Read(mask.GetScanLine(y), static_cast<int32_t>(rowLen)) != rowLen)
            return false;
    mask.X1 = mx1;
    mask.Y1 = my1;
    mask.X2 = mx2;
    mask.Y2 = my2;
    // A damaged stream may claim a full mask: only the bits can say so.
    mask.Full = full;
    if (full)
        mask.SyncFull();
    return true;
}

void TCorvaneView::TakeStoredPolygon(TStoredSelection& Stored)
{
    TCVAnimPolygon& polygon = SelPolygon();
    polygon.Points = std::move(Stored.Points);
    polygon.X1 = Stored.X1;
    polygon.Y1 = Stored.Y1;
    polygon.X2 = Stored.X2;
    polygon.Y2 = Stored.Y2;
    FSelected = Stored.Selected;
}

bool TCorvaneView::LoadSelectionFromStream(TStream* Stream, TCVRSOptions Options)
{
    TStoredSelection stored;
    if (Stream == nullptr || !ReadSelection(*Stream, stored))
        return false;
    const int32_t bw = BitmapWidth();
    const int32_t bh = BitmapHeight();
    const TCVLayer& layer = *GetCurrentLayer();
    TCVMask& loaded = stored.Mask;
    if (Options == cvrsSyncLayers && loaded.GetWidth() > 0 &&
        !PlaceOnLayer(loaded, int64_t{stored.PosX} - layer.PosX, int64_t{stored.PosY} - layer.PosY, bw, bh))
        return false;

    LockUpdate();
    TakeStoredPolygon(stored);
    TCVAnimPolygon& polygon = SelPolygon();
    if (loaded.GetWidth() > 0)
        FSelectionMask.Assign(&loaded);
    else
        FSelectionMask.AllocateBits(bw, bh,
                                    FSelectionMask.GetBitsPerPixel() != 0 ? FSelectionMask.GetBitsPerPixel() : 1);
    TCVMask& mask = FSelectionMask;
    const bool sameSize = mask.GetWidth() == bw && mask.GetHeight() == bh;
    if (Options == cvrsSyncLayers) {
        AnimPolygonClear(polygon.Handle);
        if (!sameSize)
            mask.Resize(bw, bh);
    } else if (!sameSize) {
        if (mask.IsEmpty()) {
            mask.Resize(bw, bh);
        } else {
            // X2 and Y2 are inclusive: a box ending on or past the far edge is moved back inside.
            if (Options == cvrsMoveToAdapt && mask.X2 >= bw)
                MoveSelection(-(mask.X2 - bw + 1), 0);
            if (Options == cvrsMoveToAdapt && mask.Y2 >= bh)
                MoveSelection(0, -(mask.Y2 - bh + 1));
            mask.Resize(bw, bh);
            mask.SyncFull();
            mask.SyncRect();
        }
    }
    if (mask.IsEmpty())
        DeSelect();
    else
        FSelected = true;
    ShowSelectionEx(true);
    UnLockUpdate();
    Update();
    return true;
}

bool TCorvaneView::MergeSelectionFromStream(TStream* Stream)
{
    TStoredSelection stored;
    if (Stream == nullptr || !ReadSelection(*Stream, stored))
        return false;
    TakeStoredPolygon(stored);
    TCVAnimPolygon& polygon = SelPolygon();
    AnimPolygonClear(polygon.Handle);
    const TCVMask& other = stored.Mask;
    TCVMask& mask = FSelectionMask;
    if (!other.IsEmpty() && other.GetWidth() > 0) {
        // Values meet at the view's depth: a selected 1-bit pixel is the strongest 8-bit one and back.
        const int32_t top = mask.GetBitsPerPixel() == 8 ? 255 : 1;
        const auto scaled = [&](int32_t v) {
            if (v == 0)
                return 0;
            return other.GetBitsPerPixel() == mask.GetBitsPerPixel() ? v : top;
        };
        const int32_t x1 = std::max(other.X1, 0), x2 = std::min(other.X2, other.GetWidth() - 1);
        const int32_t y1 = std::max(other.Y1, 0), y2 = std::min(other.Y2, other.GetHeight() - 1);
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x) {
                const int32_t v = scaled(other.GetPixel(x, y));
                if (v > mask.GetPixel(x, y))
                    mask.SetPixel(x, y, v);
            }
    }
    mask.Full = mask.Full && other.Full;
    SelectCustom();
    return true;
}

// Files and the stack ----------------------------------------------------------------------------------------------

void TCorvaneView::SaveSelectionToFile(const std::string& FileName)
{
    qm::WriteFileReplacing(FileName, [this](TStream* file) {
        SaveSelectionToStream(file);
        return true;
    });
}

bool TCorvaneView::LoadSelectionFromFile(const std::string& FileName, TCVRSOptions Options)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return LoadSelectionFromStream(&file, Options);
}

bool TCorvaneView::MergeSelectionFromFile(const std::string& FileName)
{
    TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
    return MergeSelectionFromStream(&file);
}

int32_t TCorvaneView::SaveSelection()
{
    auto stream = std::make_unique<TMemoryStream>();
    SaveSelectionToStream(stream.get());
    FSavedSelections.push_back(std::move(stream));
    return GetSavedSelectionsCount() - 1;
}

bool TCorvaneView::RestoreSelection(bool Pop, TCVRSOptions Options)
{
    if (FSavedSelections.empty())
        return false;
    TMemoryStream& newest = *FSavedSelections.back();
    newest.SetPosition(0);
    const bool loaded = LoadSelectionFromStream(&newest, Options);
    if (Pop)
        FSavedSelections.pop_back();
    return loaded;
}

bool TCorvaneView::DiscardSavedSelection()
{
    if (FSavedSelections.empty())
        return false;
    FSavedSelections.pop_back();
    return true;
}
