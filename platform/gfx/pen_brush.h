// The canvas's pen and brush: colour, width, line style, mix mode and fill style, in the class library's orders.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// Line styles. The dashed styles are drawn dashed only by one-pixel pens; wider pens draw them solid.
enum TPenStyle : uint8_t
{
    psSolid,
    psDash,
    psDot,
    psDashDot,
    psDashDotDot,
    psClear,
    psInsideFrame
};

// How the pen (and the brush of shapes) combines with the pixels beneath: P the pen colour, D the pixel.
enum TPenMode : uint8_t
{
    pmBlack,       // 0
    pmWhite,       // 1
    pmNop,         // D
    pmNot,         // not D
    pmCopy,        // P
    pmNotCopy,     // not P
    pmMergePenNot, // P or not D
    pmMaskPenNot,  // P and not D
    pmMergeNotPen, // not P or D
    pmMaskNotPen,  // not P and D
    pmMerge,       // P or D
    pmNotMerge,    // not (P or D)
    pmMask,        // P and D
    pmNotMask,     // not (P and D)
    pmXor,         // P xor D
    pmNotXor,      // not (P xor D)
};

// Fill styles. The hatches draw lines only and leave the pixels between them as they are.
enum TBrushStyle : uint8_t
{
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross,
};

class TBitmap;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clMoneyGreen = 0xC0DCC0;

class TPen : public TObject
{
public:
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    // 0 and 1 both give one-pixel lines.
    int32_t GetWidth() const { return FWidth; }
    void SetWidth(int32_t Value) { FWidth = Value < 0 ? 0 : Value; }
    TPenStyle GetStyle() const { return FStyle; }
    void SetStyle(TPenStyle Value) { FStyle = Value; }
    TPenMode GetMode() const { return FMode; }
    void SetMode(TPenMode Value) { FMode = Value; }

private:
    TColor FColor = clBlack;
    int32_t FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

class TBrush : public TObject
{
public:
    TColor GetColor() const { return FColor; }
    void SetColor(TColor Value) { FColor = Value; }
    TBrushStyle GetStyle() const { return FStyle; }
    void SetStyle(TBrushStyle Value) { FStyle = Value; }
    // A pattern bitmap (not owned): while set and not empty, fills repeat its pixels from the surface's origin
    // instead of the colour and style.
    TBitmap* GetBitmap() const { return FBitmap; }
    void SetBitmap(TBitmap* Value) { FBitmap = Value; }

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
    TBitmap* FBitmap = nullptr;
};
