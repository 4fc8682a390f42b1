// Shared by the PSD codec tests: reads and writes through the codec with a layer list the test owns.
#pragma once

#include "codecs/common/row_padding.h"
#include "codecs/psd/psd.h"
#include "core/bitmap/layer.h"
#include "platform/base/lists.h"
#include "tests/codecs/pnm/pnm_test_support.h"

#include <algorithm>
#include <memory>
#include <string>

namespace qm::test {

// The reader's owned list, with the means to add copies of pictures as layers.
class TLayerList : public TCVOwnedLayers
{
public:
    TCVLayer& operator[](int32_t I) const { return *At(I); }
    // A new layer owning a copy of Picture at (X, Y).
    TCVLayer& Add(TCVBitmap& Picture, int32_t X = 0, int32_t Y = 0)
    {
        auto* layer = new TCVLayer(nullptr, nullptr, false);
        List().Add(layer);
        layer->Bitmap->Assign(&Picture);
        layer->PosX = X;
        layer->PosY = Y;
        return *layer;
    }
};

// A picture's rows as stored, without row padding; and its alpha channel's.
// The bytes of each row's pixels; in 1-bit rows the bits past the last pixel, which hold no pixel, read 0.
inline TBytes PixelBytes(TCVBitmap& B)
{
    TBytes out;
    const int64_t bits = int64_t{B.GetWidth()} * CVPixelFormatBitCount[B.GetPixelFormat()];
    const int64_t bytes = (bits + 7) / 8;
    for (int32_t y = 0; y < B.GetHeight(); ++y) {
        TBytes row(B.GetScanLine(y), B.GetScanLine(y) + bytes);
        qm::ClearBitsPast(row.data(), bits, bytes);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

inline TBytes AlphaBytes(TCVBitmap& B)
{
    return PixelBytes(*B.GetAlphaChannel());
}

struct TPSDRead
{
    TCodecCall Call;
    TCVBitmap Bitmap;
    TLayerList Layers;
};

inline void ReadPSD(const TBytes& Bytes, TPSDRead& Out, bool LoadLayers, bool WithBitmap = true, bool WithList = true)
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

inline void PutBE(TBytes& Out, uint32_t Value, int32_t Bytes)
{
    for (int32_t i = Bytes - 1; i >= 0; --i)
        Out.push_back(static_cast<uint8_t>(Value >> (8 * i)));
}

// One image-resource block with an empty name.
inline TBytes Resource(uint16_t ID, const TBytes& Data)
{
    TBytes out = Text("8BIM");
    PutBE(out, ID, 2);
    PutBE(out, 0, 2);
    PutBE(out, static_cast<uint32_t>(Data.size()), 4);
    out.insert(out.end(), Data.begin(), Data.end());
    if (Data.size() % 2 != 0)
        out.push_back(0);
    return out;
}

// A layer record of the file format, for files built byte by byte.
struct TLayerSpec
{
    int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
    // Channel IDs with their data (compression word first).
    std::vector<std::pair<int16_t, TBytes>> Channels;
    uint8_t Opacity = 255;
    uint8_t Flags = 0;
    std::string Name;
    TBytes MaskBlock; // the mask block's data (empty: none)
};

// A PSD file built from its parts; lengths are counted here.
struct TPSDFile
{
    uint16_t Channels = 3;
    uint32_t Height = 2;
    uint32_t Width = 2;
    uint16_t Depth = 8;
    uint16_t Mode = 3;
    TBytes ModeData;
    TBytes Resources;
    std::vector<TLayerSpec> Layers;
    TBytes Merged; // compression word and data

    TBytes Build() const
    {
        TBytes out = Text("8BPS");
        PutBE(out, 1, 2);
        out.insert(out.end(), 6, 0);
        PutBE(out, Channels, 2);
        PutBE(out, Height, 4);
        PutBE(out, Width, 4);
        PutBE(out, Depth, 2);
        PutBE(out, Mode, 2);
        PutBE(out, static_cast<uint32_t>(ModeData.size()), 4);
        out.insert(out.end(), ModeData.begin(), ModeData.end());
        PutBE(out, static_cast<uint32_t>(Resources.size()), 4);
        out.insert(out.end(), Resources.begin(), Resources.end());
        TBytes info;
        if (!Layers.empty()) {
            PutBE(info, static_cast<uint32_t>(Layers.size()), 2);
            for (const TLayerSpec& l : Layers) {
                for (const int32_t v : {l.Top, l.Left, l.Bottom, l.Right})
                    PutBE(info, static_cast<uint32_t>(v), 4);
                PutBE(info, static_cast<uint32_t>(l.Channels.size()), 2);
                for (const auto& [id, data] : l.Channels) {
                    PutBE(info, static_cast<uint16_t>(id), 2);
                    PutBE(info, static_cast<uint32_t>(data.size()), 4);
                }
                const TBytes blend = Text("8BIMnorm");
                info.insert(info.end(), blend.begin(), blend.end());
                info.insert(info.end(), {l.Opacity, 0, l.Flags, 0});
                TBytes extra;
                PutBE(extra, static_cast<uint32_t>(l.MaskBlock.size()), 4);
                extra.insert(extra.end(), l.MaskBlock.begin(), l.MaskBlock.end());
                PutBE(extra, 0, 4);
                extra.push_back(static_cast<uint8_t>(l.Name.size()));
                extra.insert(extra.end(), l.Name.begin(), l.Name.end());
                while (extra.size() % 4 != 0)
                    extra.push_back(0);
                PutBE(info, static_cast<uint32_t>(extra.size()), 4);
                info.insert(info.end(), extra.begin(), extra.end());
            }
            for (const TLayerSpec& l : Layers)
                for (const auto& [id, data] : l.Channels)
                    info.insert(info.end(), data.begin(), data.end());
        }
        TBytes section;
        PutBE(section, static_cast<uint32_t>(info.size()), 4);
        section.insert(section.end(), info.begin(), info.end());
        PutBE(section, 0, 4);
        PutBE(out, static_cast<uint32_t>(section.size()), 4);
        out.insert(out.end(), section.begin(), section.end());
        out.insert(out.end(), Merged.begin(), Merged.end());
        return out;
    }
};

// Raw channel data: the compression word 0 and the bytes.
inline TBytes RawChannel(const TBytes& Samples)
{
    TBytes out(2 + Samples.size(), 0);
    std::copy(Samples.begin(), Samples.end(), out.begin() + 2);
    return out;
}

} // namespace qm::test
