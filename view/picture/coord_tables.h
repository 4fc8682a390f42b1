// The picture view's coordinate tables: for each axis, which picture column or row every zoomed column or row
// shows and where every picture column or row starts on screen, with windows placed at the view origin so that a
// conversion inside the drawn area is one look-up.
#pragma once

#include <cstdint>
#include <vector>

namespace qm {

// One axis of the tables.
class TCoordAxis
{
public:
    // Rebuilds both tables for a zoom, the drawn size on screen, the picture size and the zoomed picture size.
    // Nothing is kept when the drawn size or the picture size is 0.
    void Build(double Zoom, int32_t Drawn, int32_t PictureSize, int32_t Extent);
    void Clear();
    bool Exists() const { return !FScrToBmp.empty(); }

    // Places both windows for the quantised origin Q (zoomed pixels) and the first drawn picture column S.
    void Place(int32_t Q, int32_t S);
    // The window lengths: zoomed columns covered by the screen-to-picture window, picture columns by the other.
    int32_t ScrWindow() const { return FScrLen; }
    int32_t BmpWindow() const { return FBmpLen; }
    // Entry A of the screen-to-picture window, entry D of the picture-to-screen window; false outside the window
    // or the table.
    bool ScrToBmp(int32_t A, int32_t& Out) const;
    bool BmpToScr(int32_t D, int32_t& Out) const;
    // The first zoomed column of the picture column that zoomed column V lies in; false without tables or outside.
    bool Quantize(int32_t V, int32_t& Out) const;
    // The screen-to-picture window's start, for the renderer (nullptr without tables or window).
    const int32_t* ScrWindowData() const;

private:
    static bool At(const std::vector<int32_t>& Table, int64_t Index, int32_t& Out);

    std::vector<int32_t> FScrToBmp;
    std::vector<int32_t> FBmpToScr;
    int32_t FScrLen = 0;
    int32_t FBmpLen = 0;
    int64_t FScrStart = 0;
    int64_t FBmpStart = 0;
};

// Both axes and the values they were built for, so that they are rebuilt only when one of these changes.
class TCoordTables
{
public:
    struct TKey
    {
        double ZoomX = -1, ZoomY = -1;
        int32_t DrawnW = -1, DrawnH = -1, PictureW = -1, PictureH = -1;
        friend bool operator==(const TKey&, const TKey&) = default;
    };

    // Rebuilds both axes when Key differs from the last build's; true when they were rebuilt.
    bool Build(const TKey& Key, int32_t ExtentW, int32_t ExtentH);
    TCoordAxis X;
    TCoordAxis Y;

private:
    TKey FKey;
};

} // namespace qm
