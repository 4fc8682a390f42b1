// The picture view's coordinate tables: building them for a zoom and placing their windows at the origin.
#include "view/picture/coord_tables.h"

#include <algorithm>
#include <cmath>

namespace qm {

namespace {

// Tables beyond this many entries are not built: at such zooms the conversions fall back to arithmetic, and
// the renderer makes the few entries it draws through.
constexpr int64_t kMaxEntries = int64_t{1} << 24;

int64_t Trunc(double v)
{
    // Clamping comes first because converting a double outside the int64_t range is undefined. The
    // limit also lies below 2^53, where doubles still hold every whole number.
    return static_cast<int64_t>(std::trunc(std::clamp(v, -9.0e15, 9.0e15)));
}

} // namespace

void TCoordAxis::Clear()
{
    FScrToBmp.clear();
    FBmpToScr.clear();
    FScrLen = FBmpLen = 0;
    FScrStart = FBmpStart = 0;
}

// Fills both directions in one pass. At zoom 200 with Drawn 4, PictureSize 2 and Extent 0, j is 4
// and k is 2; screen columns 0 to 4 map to picture columns 0, 0, 1, 1, 1, and picture columns 0
// and 1 map back to 0 and 2.
void TCoordAxis::Build(double Zoom, int32_t Drawn, int32_t PictureSize, int32_t Extent)
{
    Clear();
    if (Drawn <= 0 || PictureSize <= 0 || Zoom <= 0)
        return;
    const double f = Zoom / 100.0;
    const double inv = 100.0 / Zoom;
    const int64_t j = static_cast<int64_t>(std::max(Extent, 0)) + Drawn;
    const int64_t k = Trunc(static_cast<double>(j + 1) * inv);
    // Tested before anything is allocated; on refusal the tables stay empty and the lengths 0, as
    // Clear left them.
    if (j + 2 > kMaxEntries || k + 2 > kMaxEntries)
        return;
    FScrLen = Drawn;
    FBmpLen = static_cast<int32_t>(Trunc(Drawn * inv));
    FScrToBmp.assign(static_cast<size_t>(j + 2), 0);
    FBmpToScr.assign(static_cast<size_t>(k + 2), 0);
    const int32_t last = std::max(PictureSize - 1, 0);
    if (Zoom > 100) {
        // Each picture column keeps its first screen column: the loop runs down so that the smallest wins.
        for (int64_t s = j; s >= 0; --s) {
            // k + 1 is the last index of FBmpToScr, so the cap keeps the write inside the table.
            const int64_t e = std::min(Trunc(static_cast<double>(s) * inv), k + 1);
            FBmpToScr[static_cast<size_t>(e)] = static_cast<int32_t>(s);
            FScrToBmp[static_cast<size_t>(s)] = static_cast<int32_t>(std::min<int64_t>(e, last));
        }
    } else {
        // When shrinking, several picture columns share a screen column, so the loop walks the
        // picture instead. At zoom 50, columns 5 and 4 both fall on screen column 2, and the
        // downward run leaves 4 there.
        for (int64_t b = k; b >= 0; --b) {
            const int64_t t = std::min(Trunc(static_cast<double>(b) * f), j + 1);
            FBmpToScr[static_cast<size_t>(b)] = static_cast<int32_t>(t);
            FScrToBmp[static_cast<size_t>(t)] = static_cast<int32_t>(std::min<int64_t>(b, last));
        }
    }
}

bool TCoordAxis::At(const std::vector<int32_t>& Table, int64_t Index, int32_t& Out)
{
    if (Index < 0 || Index >= static_cast<int64_t>(Table.size()))
        return false;
    Out = Table[static_cast<size_t>(Index)];
    return true;
}

// The screen window starts at Q, held inside the table; the picture window starts S columns before
// the picture column found there, but not below 0. Needs a successful Build first, and must be
// repeated after each rebuild, because Clear resets both starts.
void TCoordAxis::Place(int32_t Q, int32_t S)
{
    if (!Exists() || FScrLen <= 0)
        return;
    FScrStart = std::clamp<int64_t>(Q, 0, static_cast<int64_t>(FScrToBmp.size()) - 1);
    FBmpStart = std::max<int64_t>(0, static_cast<int64_t>(FScrToBmp[static_cast<size_t>(FScrStart)]) - S);
}

bool TCoordAxis::ScrToBmp(int32_t A, int32_t& Out) const
{
    // The tables run past the drawn length, so A is checked against FScrLen first; At then catches
    // a window that reaches beyond the table's end. On false, Out is untouched.
    return A >= 0 && A < FScrLen && At(FScrToBmp, FScrStart + A, Out);
}

bool TCoordAxis::BmpToScr(int32_t D, int32_t& Out) const
{
    return D >= 0 && D < FBmpLen && At(FBmpToScr, FBmpStart + D, Out);
}

// Moves V to the first screen column of its picture column, counting from the table's start and
// not from the placed window: at zoom 200, 3 gives picture column 1 and then 2.
bool TCoordAxis::Quantize(int32_t V, int32_t& Out) const
{
    int32_t column = 0;
    return Exists() && At(FScrToBmp, V, column) && At(FBmpToScr, column, Out);
}

const int32_t* TCoordAxis::ScrWindowData() const
{
    // The caller may read FScrLen entries from the pointer, so a window that would overrun the
    // table gives nullptr. The pointer lasts until the next Clear or Build.
    if (!Exists() || FScrLen <= 0 || FScrStart + FScrLen > static_cast<int64_t>(FScrToBmp.size()))
        return nullptr;
    return FScrToBmp.data() + FScrStart;
}

bool TCoordTables::Build(const TKey& Key, int32_t ExtentW, int32_t ExtentH)
{
    if (Key == FKey)
        return false;
    X.Clear();
    Y.Clear();
    // Stored before the size checks, so a key that yields no tables is not tried again on the next
    // call.
    FKey = Key;
    if (Key.DrawnW == 0 || Key.DrawnH == 0 || Key.PictureW == 0 || Key.PictureH == 0)
        return true;
    X.Build(Key.ZoomX, Key.DrawnW, Key.PictureW, ExtentW);
    Y.Build(Key.ZoomY, Key.DrawnH, Key.PictureH, ExtentH);
    return true;
}

} // namespace qm
