// A graphic of its own class, not the bitmap graphic, for tests of what draws a picture: it fills the rectangle it
// is drawn into with one colour and counts its draws.
#pragma once

#include "platform/gfx/canvas.h"
#include "platform/ui/pictures/picture.h"

#include <cstdint>

namespace qm::test {

class TSolidGraphic : public TGraphic
{
public:
    static constexpr const char* kClassName = "TSolidGraphic";

    TSolidGraphic() = default;
    TSolidGraphic(TColor AColour, int32_t AWidth, int32_t AHeight) : Colour(AColour), Width(AWidth), Height(AHeight) {}

    TGraphicClass GetClass() const override { return GraphicClassOf<TSolidGraphic>(); }
    void Assign(TObject* Source) override
    {
        const auto* other = dynamic_cast<TSolidGraphic*>(Source);
        if (other == nullptr) {
            TGraphic::Assign(Source);
            return;
        }
        Colour = other->Colour;
        Width = other->Width;
        Height = other->Height;
        Empty = other->Empty;
    }
    void Draw(TCanvas& Canvas, const TRect& Rect) override
    {
        ++Draws;
        Canvas.GetBrush()->SetStyle(bsSolid);
        Canvas.GetBrush()->SetColor(Colour);
        Canvas.FillRect(Rect);
    }
    bool GetEmpty() const override { return Empty; }
    int32_t GetWidth() const override { return Width; }
    int32_t GetHeight() const override { return Height; }
    void SetWidth(int32_t Value) override { Width = Value; }
    void SetHeight(int32_t Value) override { Height = Value; }
    void LoadFromStream(TStream*) override {}
    void SaveToStream(TStream*) override {}
    void LoadFromClipboardFormat(uint32_t, const std::vector<uint8_t>&, const HPALETTE&) override {}
    void SaveToClipboardFormat(uint32_t&, std::vector<uint8_t>&, HPALETTE&) override {}

    TColor Colour = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // What GetEmpty reports, whatever the extent: a graphic may claim content it has no extent for yet.
    bool Empty = false;
    int Draws = 0;
};

// The solid graphic a picture holds; nil when it holds another class or none.
inline TSolidGraphic* SolidGraphicOf(const TPicture& Picture)
{
    return dynamic_cast<TSolidGraphic*>(Picture.GetGraphic());
}

} // namespace qm::test
