// Cursors by handle, the screen object with its cursor list, and the screen's depth and resolution, which tests
// may set.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

// A cursor of the screen's cursor list: the standard ones are negative, a program adds its own under positive ids.
using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;

// A cursor picture by handle; 0 is no cursor.
using HCURSOR = uint32_t;

// Makes a cursor from two 1-bit planes of Height rows of Width pixels, each row padded to 16 bits, most
// significant bit first: AND 1 and XOR 0 leave the screen, AND 0 shows black (XOR 0) or white (XOR 1), both 1
// invert it. 0 when the size is not positive or a plane is missing.
HCURSOR CreateCursor(int32_t HotX, int32_t HotY, int32_t Width, int32_t Height, const uint8_t* AndPlane,
                     const uint8_t* XorPlane);
// False for 0, a standard cursor or a handle already destroyed.
bool DestroyCursor(HCURSOR Cursor);
// The cursor shown now, as the program last set it; SetCursor returns the one before.
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();

// The screen: its cursor list, the cursor shown over the whole program, and its logical resolution.
class TScreen : public TObject
{
public:
    // The cursor under an id: a program's own, else the standard one, else the arrow.
    HCURSOR GetCursors(TCursor Index) const;
    // Puts a cursor under an id, destroying the program cursor it replaces; 0 removes the id's own cursor.
    // Standard ids cannot be replaced.
    void SetCursors(TCursor Index, HCURSOR Handle);

    // A cursor shown over every window of the program (crDefault: each control's own).
    TCursor GetCursor() const { return FCursor; }
    void SetCursor(TCursor Value);

    int32_t GetPixelsPerInch() const;
    int32_t GetWidth() const;
    int32_t GetHeight() const;

private:
    struct TEntry
    {
        TCursor Id;
        HCURSOR Handle;
    };
    std::vector<TEntry> FCursors;
    TCursor FCursor = crDefault;
};

// The program's screen, made on first use.
TScreen* Screen();

namespace qm {

// The screen's cursor (the hourglass while work runs) for the life of a scope; the cursor before comes back however
// the scope is left.
class TScreenCursorScope
{
public:
    explicit TScreenCursorScope(TCursor Cursor = crHourGlass) : FSaved(Screen()->GetCursor())
    {
        Screen()->SetCursor(Cursor);
    }
    ~TScreenCursorScope() { Screen()->SetCursor(FSaved); }
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
    TCursor FSaved;
};

// What a cursor handle holds, for drawing it and for tests; nullptr for a standard cursor or a handle that is not
// a program cursor.
struct TCursorPicture
{
    int32_t HotX = 0;
    int32_t HotY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    std::vector<uint8_t> AndPlane;
    std::vector<uint8_t> XorPlane;
};
const TCursorPicture* CursorPicture(HCURSOR Cursor);
// The standard arrow's picture, a 32 x 32 arrow of our own drawing with its hot spot at the tip: what a screen
// capture draws for the pointer.
const TCursorPicture& ArrowCursorPicture();
// The standard cursor of a standard id (its handle never changes).
HCURSOR StandardCursor(TCursor Id);

// Shows a cursor over a widget (the standard arrow for 0). User-interface thread only.
void ApplyCursorToWidget(QWidget* Widget, HCURSOR Cursor);
// Shows Cursor over the whole program, above the screen's cursor and every control's, while a drag runs; 0 gives
// back the cursors shown before. User-interface thread only.
void ShowDragCursor(HCURSOR Cursor);

// The screen's bits per pixel: the display's, or what a test set; empty asks the display again. Its pixels per
// inch are in platform/gfx/system_metrics.h, where the image library reads them too.
int32_t ScreenBitsPerPixel();
void SetScreenBitsPerPixel(std::optional<int32_t> Bits);

// The mouse pointer's position on the screen: the window system's, or the one a test fixed (empty gives the window
// system's back). User-interface thread only.
TPoint GetCursorPos();
void SetFixedCursorPos(std::optional<TPoint> Position);
// Whether the left mouse button is held now: as the window system last reported it, or as a test fixed it (empty
// gives the window system's back). User-interface thread only.
bool LeftMouseButtonDown();
void SetFixedLeftMouseButton(std::optional<bool> Down);

} // namespace qm
