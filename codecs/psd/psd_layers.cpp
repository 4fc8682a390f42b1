// The layer and mask section of PSD files: the layer records, each layer's channels with its transparency and its
// user mask, into TCVLayer objects.
#include "codecs/psd/psd.h"
#include "codecs/psd/psd_format.h"

#include <algorithm>
#include <memory>

#include "codecs/common/codec_guard.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/layer.h"
#include "platform/base/lists.h"

namespace qm::psd {

namespace {

struct TChannelEntry
{
    int16_t ID = 0;
    uint32_t Length = 0;
};

struct TRecord
{
    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    std::vector<TChannelEntry> Channels;
    uint8_t Opacity = 255;
    uint8_t Clipping = 0;
    uint8_t Flags = 0;
    int32_t MaskTop = 0, MaskLeft = 0, MaskBottom = 0, MaskRight = 0;
    std::string Name;
};

constexpr uint8_t kHiddenFlag = 2;

// The mask block: its rectangle, then whatever else it holds, read over.
void ReadMaskBlock(TInput& In, TRecord& R)
{
    const uint32_t length = In.Long();
    const int64_t end = In.EndOf(length);
    if (length >= 16) {
        R.MaskTop = static_cast<int32_t>(In.Long());
        R.MaskLeft = static_cast<int32_t>(In.Long());
        R.MaskBottom = static_cast<int32_t>(In.Long());
        R.MaskRight = static_cast<int32_t>(In.Long());
    }
    In.SeekTo(end);
}

bool ReadRecord(TInput& In, TRecord& R)
{
    R.Top = static_cast<int32_t>(In.Long());
    R.Left = static_cast<int32_t>(In.Long());
    R.Bottom = static_cast<int32_t>(In.Long());
    R.Right = static_cast<int32_t>(In.Long());
    const uint16_t channels = In.Word();
    // Six bytes an entry: a count the stream cannot hold is a damaged record.
    if (In.Failed() || int64_t{channels} * 6 > In.BytesLeft()) {
        SetAborted(In.Progress());
        return false;
    }
    R.Channels.resize(channels);
    for (TChannelEntry& c : R.Channels) {
        c.ID = static_cast<int16_t>(In.Word());
        c.Length = In.Long();
    }
    uint8_t blend[8] = {};
    In.Bytes(blend, 8); // "8BIM" and the blend mode key
    R.Opacity = In.Byte();
    R.Clipping = In.Byte();
    R.Flags = In.Byte();
    In.Byte();
    const uint32_t extra = In.Long();
    if (In.Failed())
        return false;
    const int64_t extraEnd = In.EndOf(extra);
    ReadMaskBlock(In, R);
    In.SeekTo(In.EndOf(In.Long())); // blending ranges
    if (In.Position() < extraEnd) {
        const uint8_t nameLength = In.Byte();
        std::string name(nameLength, '\0');
        In.Bytes(name.data(), nameLength);
        R.Name = name.substr(0, kMaxLayerName);
    }
    In.SeekTo(extraEnd); // the name's padding and the tagged blocks are read over
    return !In.Failed();
}

std::unique_ptr<TCVLayer> NewLayer()
{
    return std::make_unique<TCVLayer>(nullptr, nullptr, false);
}

// Whether the record stores channels of the layer's own picture (colours or transparency, not only its user
// mask): a record without any makes no picture, so a file of empty records asks for nothing.
bool HasPictureChannels(const TRecord& R)
{
    return std::any_of(R.Channels.begin(), R.Channels.end(),
                       [](const TChannelEntry& C) { return C.ID != kUserMaskChannel && C.Length >= 2; });
}

// A picture the guard or the memory refuses stays empty, and its layer is dropped like an empty one: the guard
// reports to a record of its own so that one damaged layer does not fail the whole file. A picture the guard
// allows is then charged to the file's budget, which every layer shares: past it the load stops (false, the
// abort flag set) and keeps the layers before.
bool AllocateLayerPicture(TCVBitmap& Bitmap, TCVPixelFormat Format, int64_t Width, int64_t Height, bool Alpha,
                          TInput& In, TLoadBudget& Budget, const TReadFacts& Facts)
{
    if (Format == cvnull || Width <= 0 || Height <= 0)
        return true;
    std::atomic<bool> refused{false};
    TProgressRec own;
    own.AbortFlag = &refused;
    // The channels' compression is not known yet: a layer may be run-length coded.
    const TCodecAllocation a{Width, Height, CVPixelFormatBitCount[Format] + (Alpha ? 8 : 0), In.BytesLeft(),
                             kPackedDataExpansion};
    if (!CheckCodecAllocation(own, a))
        return true;
    if (!Budget.Charge(a)) {
        SetAborted(In.Progress());
        return false;
    }
    AllocatePicture(Bitmap, Format, Width, Height, kPackedDataExpansion, In, own, Facts);
    return true;
}

// The channels of one layer, each at the position its predecessor's length leads to. A user mask channel makes
// the mask layer that goes right after the layer. False when the file's budget refused a picture.
bool ReadChannels(TInput& In, const THeader& H, const TRecord& R, TCVLayer& Layer, std::unique_ptr<TCVLayer>& Mask,
                  TLoadBudget& Budget, const TReadFacts& Facts)
{
    const TCVPixelFormat format = ModePixelFormat(H.Mode, H.Depth);
    const int64_t width = int64_t{R.Right} - R.Left;
    const int64_t height = int64_t{R.Bottom} - R.Top;
    const bool alpha = std::any_of(R.Channels.begin(), R.Channels.end(),
                                   [](const TChannelEntry& C) { return C.ID == kTransparencyChannel; });
    if (HasPictureChannels(R) && !AllocateLayerPicture(*Layer.Bitmap, format, width, height, alpha, In, Budget, Facts))
        return false;
    std::vector<uint16_t> counts;
    for (const TChannelEntry& c : R.Channels) {
        const int64_t end = In.EndOf(c.Length);
        TCVBitmap* target = Layer.Bitmap;
        int64_t rowsWidth = width;
        int64_t rowsHeight = height;
        TChannelPlace place = ChannelPlace(format, c.ID);
        int32_t depth = H.Depth;
        if (c.ID == kUserMaskChannel) {
            Mask = NewLayer();
            Mask->IsMask = true;
            Mask->Visible = false;
            Mask->PosX = R.MaskLeft;
            Mask->PosY = R.MaskTop;
            rowsWidth = int64_t{R.MaskRight} - R.MaskLeft;
            rowsHeight = int64_t{R.MaskBottom} - R.MaskTop;
            if (!AllocateLayerPicture(*Mask->Bitmap, cv8g, rowsWidth, rowsHeight, false, In, Budget, Facts))
                return false;
            target = Mask->Bitmap;
            place = ChannelPlace(cv8g, 0);
            // Mask samples are bytes in a 1-bit file too.
            depth = H.Depth == 16 ? 16 : 8;
        }
        if (c.Length >= 2 && rowsWidth > 0 && rowsHeight > 0 && !target->IsEmpty()) {
            TChannelRows rows;
            rows.Compression = In.Word();
            rows.RowBytes = StoredRowBytes(rowsWidth, depth);
            rows.Rows = static_cast<int32_t>(rowsHeight);
            rows.Depth = depth;
            if (rows.Compression == kPackedRows && !ReadRowCounts(In, rowsHeight, counts))
                return true;
            rows.Counts = counts;
            DecodeRows(In, rows, target, place, Facts.TransparentIndex);
        }
        In.SeekTo(end);
    }
    return true;
}

void TakeLayer(TList& Layers, std::unique_ptr<TCVLayer> Layer)
{
    Layers.Add(Layer.release());
}

// Layers without pixels go, each with the mask that follows it.
void DropEmptyLayers(TList& Layers, int32_t From)
{
    for (int32_t i = From; i < Layers.GetCount();) {
        auto* layer = static_cast<TCVLayer*>(Layers.GetItems(i));
        if (layer->Bitmap->GetWidth() > 0 && layer->Bitmap->GetHeight() > 0) {
            ++i;
            continue;
        }
        const bool withMask =
            !layer->IsMask && i + 1 < Layers.GetCount() && static_cast<TCVLayer*>(Layers.GetItems(i + 1))->IsMask;
        if (withMask) {
            const std::unique_ptr<TCVLayer> gone(static_cast<TCVLayer*>(Layers.GetItems(i + 1)));
            Layers.Delete(i + 1);
        }
        const std::unique_ptr<TCVLayer> gone(layer);
        Layers.Delete(i);
    }
}

// The layers this read added, without those that have no pixels; true when any is left.
bool FinishLayers(TList& Layers, int32_t First)
{
    DropEmptyLayers(Layers, First);
    return Layers.GetCount() > First;
}

} // namespace

bool ReadLayers(TInput& In, const THeader& Header, TList* Layers, bool LoadLayers, TLoadBudget& Budget,
                const TReadFacts& Facts)
{
    const uint32_t length = In.Long();
    if (In.Failed())
        return false;
    const int64_t end = In.EndOf(length);
    const int32_t first = Layers != nullptr ? Layers->GetCount() : 0;
    if (Layers != nullptr && length >= 6) {
        In.Long(); // the layer information's length
        const auto signedCount = static_cast<int16_t>(In.Word());
        const int32_t count = signedCount < 0 ? -int32_t{signedCount} : signedCount;
        if ((count == 1 && !MergedTransparency(Header, signedCount)) || LoadLayers) {
            std::vector<TRecord> records(static_cast<size_t>(std::min<int64_t>(count, In.BytesLeft() / 18)));
            for (TRecord& r : records)
                if (!ReadRecord(In, r))
                    return false;
            TProgressRec& progress = In.Progress();
            progress.PercentFactor = 100.0 / std::max<size_t>(records.size(), 1);
            for (size_t i = 0; i < records.size(); ++i) {
                std::unique_ptr<TCVLayer> layer = NewLayer();
                layer->PosX = records[i].Left;
                layer->PosY = records[i].Top;
                layer->Transparency = records[i].Opacity;
                layer->Name = records[i].Name;
                layer->Visible = (records[i].Flags & kHiddenFlag) == 0;
                layer->ClipToBackground = records[i].Clipping == 0;
                std::unique_ptr<TCVLayer> mask;
                // A layer the budget stops is not kept half made.
                if (!ReadChannels(In, Header, records[i], *layer, mask, Budget, Facts))
                    return FinishLayers(*Layers, first);
                TakeLayer(*Layers, std::move(layer));
                if (mask)
                    TakeLayer(*Layers, std::move(mask));
                if (In.Failed())
                    break;
                ReportProgress(progress, static_cast<double>(i));
            }
        }
    }
    if (!In.Failed())
        In.SeekTo(end); // the global layer-mask information is read over
    if (Layers == nullptr)
        return false;
    return FinishLayers(*Layers, first);
}

} // namespace qm::psd

void TCVOwnedLayers::Clear()
{
    for (int32_t i = 0; i < FList.GetCount(); ++i)
        delete At(i);
    FList.Clear();
}
