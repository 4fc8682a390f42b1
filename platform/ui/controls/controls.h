// The class library's controls over Qt widgets: the control with bounds, alignment, anchors, mouse and messages;
// the windowed control with its window, children, focus and tab order; the custom and graphic controls that paint
// through a canvas onto a persistent surface.
#pragma once

#include "platform/base/component.h"
#include "platform/base/system_colours.h"
#include "platform/base/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/font.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/messages.h"
#include "platform/ui/windows/window.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;
class TWinControl;

enum TAlign : uint8_t
{
    alNone,
    alTop,
    alBottom,
    alLeft,
    alRight,
    alClient,
    alCustom
};

enum TAnchorKind : uint8_t
{
    akLeft,
    akTop,
    akRight,
    akBottom
};
QM_SET_ORDINALS(TAnchorKind, 4)
using TAnchors = TSet<TAnchorKind>;

enum TMouseButton : uint8_t
{
    mbLeft,
    mbRight,
    mbMiddle
};

enum TShiftStateItem : uint8_t
{
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble
};
QM_SET_ORDINALS(TShiftStateItem, 7)
using TShiftState = TSet<TShiftStateItem>;

// Borders of controls (bsNone, bsSingle) and of forms (all six).
enum TBorderStyle : uint8_t
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};
using TFormBorderStyle = TBorderStyle;

enum TDragMode : uint8_t
{
    dmManual,
    dmAutomatic
};

// Where the pointer of a drag is, seen from a control: coming in, going out, moving over it.
enum TDragState : uint8_t
{
    dsDragEnter,
    dsDragLeave,
    dsDragMove
};

// Which scroll bars a control shows.
enum TScrollStyle : uint8_t
{
    ssNone,
    ssHorizontal,
    ssVertical,
    ssBoth
};

enum TControlStyleItem : uint8_t
{
    csAcceptsControls,
    csCaptureMouse,
    csDesignInteractive,
    csClickEvents,
    csFramed,
    csSetCaption,
    csOpaque,
    csDoubleClicks,
    csFixedWidth,
    csFixedHeight,
    csNoDesignVisible,
    csReplicatable,
    csNoStdEvents,
    csDisplayDragImage,
    csReflector,
    csActionClient,
    csMenuEvents,
};
QM_SET_ORDINALS(TControlStyleItem, 17)
using TControlStyle = TSet<TControlStyleItem>;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int32_t X, int32_t Y)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int32_t WheelDelta, TPoint MousePos, bool& Handled)>;
// A drag's events. Source is what is dragged: the object the source's OnStartDrag handed out, else the source
// control; X and Y lie in the client area of the control told (OnEndDrag: of the target, or of the source when there
// is no target).
using TStartDragEvent = std::function<void(TObject* Sender, TObject*& DragObject)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int32_t X, int32_t Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int32_t X, int32_t Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

// A key code with the Shift, Ctrl and Alt states in its top bits, as shortcuts are stored.
using TShortCut = uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// Window styles, extended styles and class styles the controls use.
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_EX_CLIENTEDGE = 0x00000200;
inline constexpr uint32_t CS_VREDRAW = 0x0001;
inline constexpr uint32_t CS_HREDRAW = 0x0002;
inline constexpr uint32_t CS_DBLCLKS = 0x0008;

// Virtual key codes.
inline constexpr uint16_t VK_BACK = 0x08;
inline constexpr uint16_t VK_TAB = 0x09;
inline constexpr uint16_t VK_RETURN = 0x0D;
inline constexpr uint16_t VK_SHIFT = 0x10;
inline constexpr uint16_t VK_CONTROL = 0x11;
inline constexpr uint16_t VK_MENU = 0x12;
inline constexpr uint16_t VK_ESCAPE = 0x1B;
inline constexpr uint16_t VK_SPACE = 0x20;
inline constexpr uint16_t VK_PRIOR = 0x21;
inline constexpr uint16_t VK_NEXT = 0x22;
inline constexpr uint16_t VK_END = 0x23;
inline constexpr uint16_t VK_HOME = 0x24;
inline constexpr uint16_t VK_LEFT = 0x25;
inline constexpr uint16_t VK_UP = 0x26;
inline constexpr uint16_t VK_RIGHT = 0x27;
inline constexpr uint16_t VK_DOWN = 0x28;
inline constexpr uint16_t VK_INSERT = 0x2D;
inline constexpr uint16_t VK_DELETE = 0x2E;
inline constexpr uint16_t VK_ADD = 0x6B;
inline constexpr uint16_t VK_SUBTRACT = 0x6D;
inline constexpr uint16_t VK_F1 = 0x70;

// What a window is made with: CreateParams fills it, and the frame and scroll bars follow from the styles.
struct TCreateParams
{
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    struct
    {
        uint32_t style = 0;
    } WindowClass;
};

namespace qm {
class TControlSurface;
class TDragSession;
class TWidgetEvents;
} // namespace qm

// Fills Area of Canvas with Color (a system colour resolved) under a solid brush, the way a control paints its
// ground; the brush keeps that colour and style for what the control draws next.
void FillGround(TCanvas& Canvas, const TRect& Area, TColor Color);

// A control: a component with bounds in its parent's client area, an alignment and anchors, visibility, colour,
// caption, font and cursor, and the mouse. Messages reach it through WndProc, which turns them into the virtual
// operations below (and those into the events). Without a parent it keeps its state and shows nothing.
class TControl : public TComponent
{
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;
    // Leaves the parent while the control is still whole.
    void BeforeDestruction() override;

    TWinControl* GetParent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);

    int32_t GetLeft() const { return FLeft; }
    int32_t GetTop() const { return FTop; }
    int32_t GetWidth() const { return FWidth; }
    int32_t GetHeight() const { return FHeight; }
    void SetLeft(int32_t Value) { SetBounds(Value, FTop, FWidth, FHeight); }
    void SetTop(int32_t Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
    void SetWidth(int32_t Value) { SetBounds(FLeft, FTop, Value, FHeight); }
    void SetHeight(int32_t Value) { SetBounds(FLeft, FTop, FWidth, Value); }
    // Moves and sizes the control in its parent's client coordinates; a negative size counts as 0.
    virtual void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight);
    TRect GetBoundsRect() const { return {FLeft, FTop, FLeft + FWidth, FTop + FHeight}; }
    void SetBoundsRect(const TRect& Rect)
    {
        SetBounds(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top);
    }
    // The client area in client coordinates: the whole control, less the window's frame and scroll bars.
    virtual TRect GetClientRect() const;
    int32_t GetClientWidth() const { return GetClientRect().Right; }
    int32_t GetClientHeight() const { return GetClientRect().Bottom; }
    // Sizes the control so that its client area gets this size.
    void SetClientSize(int32_t Width, int32_t Height);
    // Client coordinates to screen coordinates and back.
    TPoint ClientToScreen(TPoint Point) const;
    TPoint ScreenToClient(TPoint Point) const;
    // Where the client area's top-left corner lies inside the bounds.
    virtual TPoint ClientOrigin() const { return {0, 0}; }

    TAlign GetAlign() const { return FAlign; }
    void SetAlign(TAlign Value);
    TAnchors GetAnchors() const { return FAnchors; }
    void SetAnchors(TAnchors Value);

    bool GetVisible() const { return FVisible; }
    virtual void SetVisible(bool Value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    // Visible, with every parent visible up to a shown form.
    virtual bool GetShowing() const;
    bool GetEnabled() const { return FEnabled; }
    virtual void SetEnabled(bool Value);

    TColor GetColor() const { return FColor; }
    virtual void SetColor(TColor Value);
    bool GetParentColor() const { return FParentColor; }
    void SetParentColor(bool Value);
    const std::string& GetCaption() const { return FCaption; }
    virtual void SetCaption(const std::string& Value);
    // The control's font: the one its canvas writes in and its widgets draw and measure their text in. Changing it
    // repaints the control (CM_FONTCHANGED) and stops it following its parent's.
    TFont* GetFont() { return &FFont; }
    void SetFont(const TFont& Value) { FFont = Value; }
    // Whether the control takes its parent's font, now and whenever the parent's font changes.
    bool GetParentFont() const { return FParentFont; }
    void SetParentFont(bool Value);
    TCursor GetCursor() const { return FCursor; }
    virtual void SetCursor(TCursor Value);

    const std::string& GetHint() const { return FHint; }
    void SetHint(const std::string& Value) { FHint = Value; }
    bool GetShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    bool GetParentShowHint() const { return FParentShowHint; }
    void SetParentShowHint(bool Value) { FParentShowHint = Value; }
    // dmAutomatic: a left-button press on the control begins a drag at once (and is no press for the control).
    TDragMode GetDragMode() const { return FDragMode; }
    void SetDragMode(TDragMode Value) { FDragMode = Value; }
    // The cursor while the drag is over a control that takes it; crNoDrop shows over the others.
    TCursor GetDragCursor() const { return FDragCursor; }
    void SetDragCursor(TCursor Value) { FDragCursor = Value; }
    // Drags from the control to controls of the program (drag_state.h): begun at the last mouse position the
    // control saw, at once or once the mouse has moved Threshold pixels (negative: the default); nothing while
    // another drag is under way. No system drag and drop takes part.
    void BeginDrag(bool Immediate, int32_t Threshold = -1);
    // Ends the control's drag: with Drop on the control under the pointer when it accepts, else without a target.
    void EndDrag(bool Drop);
    // Whether the control's drag runs (a drag waiting for the mouse to move far enough does not yet).
    bool Dragging() const;
    // Something dragged is dropped on the control at (X, Y) of its client area: OnDragDrop.
    virtual void DragDrop(TObject* Source, int32_t X, int32_t Y);

    TControlStyle GetControlStyle() const { return FControlStyle; }
    void SetControlStyle(TControlStyle Value) { FControlStyle = Value; }

    // Sends a message to the control itself, at once, and returns its result.
    LRESULT Perform(uint32_t Msg, WPARAM WParam, LPARAM LParam);
    // Every message the control gets passes here; an override handles its own and calls the inherited one.
    virtual void WndProc(TMessage& Message);

    // Painting: mark the whole control for repainting, paint what is marked now, and both.
    virtual void Invalidate();
    virtual void Update();
    virtual void Repaint();

    // The surface the control paints on, for controls that paint themselves; nullptr for the others.
    virtual TBitmap* GetSurface() { return nullptr; }
    // The widget that shows the control's client area; nullptr while it has none.
    virtual QWidget* GetClientWidget() const { return nullptr; }

    // Made or lost with the parent's window (controls without a window of their own follow their parent's).
    virtual void ParentHandleCreated() {}
    virtual void ParentHandleDestroying() {}

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnResize;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TMouseWheelEvent OnMouseWheel;
    TStartDragEvent OnStartDrag;
    TDragOverEvent OnDragOver;
    TDragDropEvent OnDragDrop;
    TEndDragEvent OnEndDrag;

protected:
    // The drag begins to run: OnStartDrag, which may hand out the object dragged.
    virtual void DoStartDrag(TObject*& DragObject);
    // Asked of the control under a drag's pointer whether it takes Source there: without OnDragOver it refuses.
    virtual void DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept);
    // The control's drag ended, dropped on Target (nullptr: on nothing, or cancelled): OnEndDrag.
    virtual void DoEndDrag(TObject* Target, int32_t X, int32_t Y);
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
    // True when the wheel was handled (OnMouseWheel's Handled).
    virtual bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos);
    virtual void Resize();
    void Loaded() override;

    // The bounds changed: the window (if any) follows and the parent realigns. Set by SetBounds; aligning and
    // anchoring move controls through it without changing their anchor rules.
    virtual void BoundsChanged(bool SizeChanged);
    // Asks the parent to align its controls again because of this one.
    void RequestAlign();
    // The distances the anchors keep, taken from the bounds and the parent's client size now.
    void UpdateAnchorRules();
    // Places the control by its anchors in a parent whose client area is now Width x Height.
    void AnchorTo(int32_t ParentWidth, int32_t ParentHeight);
    // Moves the control by alignment or anchors (its anchor rules stay).
    void SetBoundsByParent(const TRect& Bounds);

    // Repaints the control's widget: set by the visible, enabled and colour setters.
    virtual void StateChanged();

private:
    friend class TWinControl;
    friend class qm::TDragSession;

    // The font changed: CM_FONTCHANGED, and the control no longer follows its parent's font (unless it is taking
    // the parent's just now).
    void FontChanged();

    TWinControl* FParent = nullptr;
    int32_t FLeft = 0;
    int32_t FTop = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    TAlign FAlign = alNone;
    TAnchors FAnchors{akLeft, akTop};
    // Anchor rules: the distances to the parent's right and bottom edges, and the centre as parts of the parent's
    // size, when the rules were taken.
    int32_t FRightDistance = 0;
    int32_t FBottomDistance = 0;
    double FCentreX = 0.0;
    double FCentreY = 0.0;
    bool FAnchoring = false;
    bool FVisible = true;
    bool FEnabled = true;
    TColor FColor = clWindow;
    bool FParentColor = false;
    std::string FCaption;
    TFont FFont;
    bool FParentFont = true;
    // Set while the control takes its parent's font, which it then keeps following.
    bool FTakingParentFont = false;
    TCursor FCursor = crDefault;
    std::string FHint;
    bool FShowHint = false;
    bool FParentShowHint = true;
    TDragMode FDragMode = dmManual;
    TCursor FDragCursor = crDrag;
    TControlStyle FControlStyle{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
    bool FMouseDownInside = false;
    TPoint FLastMouse{};
};

// A control with a window of its own: a handle in the table of windows, made on demand (HandleNeeded) on the
// user-interface thread and lost with DestroyHandle or RecreateWnd; child controls; focus and tab order. The window
// brings the widgets that show the control (owned by the control, never by a Qt parent) and routes its messages
// to WndProc.
class TWinControl : public TControl, public TWindowHost
{
public:
    explicit TWinControl(TComponent* AOwner);
    ~TWinControl() override;
    // Frees the child controls (last first) and the window while the control is still whole.
    void BeforeDestruction() override;

    int32_t GetControlCount() const { return static_cast<int32_t>(FControls.size()); }
    // Raises EListError for a bad index.
    TControl* GetControls(int32_t Index) const;
    bool ContainsControl(const TControl* Control) const;

    // The window's handle, made first when there is none. User-interface thread only.
    HWND GetHandle();
    bool HandleAllocated() const { return FWindow != nullptr; }
    // The window's handle when the window exists, else 0; safe on any thread (a worker posting to the control).
    HWND GetAllocatedHandle() const { return FHandleValue.load(); }
    void HandleNeeded();
    // Destroys the window (and the children's) now; the next GetHandle makes a new one, under another handle.
    void DestroyHandle();
    // Makes the window again with the current creation parameters, when there is one.
    void RecreateWnd();
    TPlatformWindow* GetWindow() const { return FWindow.get(); }
    // A window outside the class library that the control is shown in (0: none).
    HWND GetParentWindow() const { return FParentWindow; }
    void SetParentWindow(HWND Value) { FParentWindow = Value; }

    TRect GetClientRect() const override;
    TPoint ClientOrigin() const override;
    QWidget* GetClientWidget() const override;

    bool GetCtl3D() const { return FCtl3D; }
    virtual void SetCtl3D(bool Value);
    bool GetParentCtl3D() const { return FParentCtl3D; }
    void SetParentCtl3D(bool Value);

    // The position among the parent's windowed children in tab order; values past the end move it last.
    int32_t GetTabOrder() const;
    void SetTabOrder(int32_t Value);
    bool GetTabStop() const { return FTabStop; }
    void SetTabStop(bool Value);
    virtual bool CanFocus() const;
    bool Focused() const;
    virtual void SetFocus();
    // The windowed children that take Tab, in tab order.
    std::vector<TWinControl*> TabList() const;
    // Links the children's widgets in tab order: the windowed ones that take Tab in their order, each windowless
    // one kept in the tab order (TGraphicControl::InTabChain) after the windowed one placed before it. A windowless
    // child calls it when it joins the tab order.
    void ApplyTabOrder();

    // Alignment: while disabled (or while the control loads) nothing is aligned; enabling aligns again.
    void DisableAlign() { ++FAlignLevel; }
    // The part of the client area the children are aligned in.
    TRect GetAlignRect() const;
    void EnableAlign();
    void Realign();

    void Invalidate() override;
    void Update() override;
    // Marks Rect (client coordinates; nullptr for all) for repainting.
    virtual void InvalidateRect(const TRect* Rect);

    void SetVisible(bool Value) override;
    bool GetShowing() const override;
    void ParentHandleCreated() override;
    void ParentHandleDestroying() override;

    // The window host.
    void WindowProc(TMessage& Message) override;
    QWidget* CreateClientWidget(QWidget* Frame) override;
    void FrameBoundsChanged(const TRect& Bounds) override;
    void ClientAreaChanged() override;

    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;

protected:
    friend class TControl;

    virtual void CreateParams(TCreateParams& Params);
    // The window was made (its widgets exist) or is about to go.
    virtual void CreateWnd() {}
    virtual void DestroyWnd() {}
    // Whether the window is a top-level one (a form): its frame is the window system's.
    virtual bool IsTopLevel() const { return FParent == nullptr; }
    // How far the client area lies inside the bounds, from the creation parameters.
    virtual TRect NonClientInsets() const;
    // The client widget the window shows; an override makes a widget of its own kind.
    virtual QWidget* MakeClientWidget(QWidget* Frame);
    // The part of the client area children are aligned in.
    virtual void AdjustClientRect(TRect& Rect) const;
    virtual void AlignControls(TControl* AControl, TRect& Rect);
    void BoundsChanged(bool SizeChanged) override;
    // The client area changed size (with or without a window).
    virtual void ClientResized() {}
    void WndProc(TMessage& Message) override;
    void Loaded() override;
    void StateChanged() override;

    virtual void DoEnter();
    virtual void DoExit();
    virtual void KeyDown(uint16_t& Key, TShiftState Shift);
    virtual void KeyUp(uint16_t& Key, TShiftState Shift);
    virtual void KeyPress(char16_t& Key);

    // Shows or hides the window as the control's showing state says.
    void UpdateShowing();

private:
    void InsertControl(TControl* Control);
    void RemoveControl(TControl* Control);
    void ApplyFrame();
    // Gives the window's widgets the control's font, so that the text they lay out themselves (a button's, a check
    // box's, a list's) is drawn and measured in the font the control says it has, as a canvas draws it.
    void ApplyFont();
    void ApplyWidgetState();
    // Frees the children, destroys the window and gives up the focus: the end of the control, however it goes.
    void DestroyContents();

    std::vector<TControl*> FControls;
    std::vector<TWinControl*> FTabList;
    std::shared_ptr<TPlatformWindow> FWindow;
    std::atomic<HWND> FHandleValue{0};
    qm::TWidgetEvents* FEvents = nullptr;
    HWND FParentWindow = 0;
    bool FCtl3D = true;
    bool FParentCtl3D = true;
    bool FTabStop = false;
    int32_t FAlignLevel = 0;
    bool FAligning = false;
};

// A windowed control that paints itself: Paint draws on the canvas, which draws on a persistent 32-bit surface of
// the client's size. The surface keeps what was drawn; Paint is called with the accumulated invalid rectangle as
// the clip (GetClipRect) when the control is repainted, and the surface is then shown. Drawing on the canvas
// outside Paint (the immediate canvas) goes onto the surface and is shown at the next chance; a resize keeps the
// surface and marks only the new area invalid. The canvas works without a window, for drawing off-screen.
class TCustomControl : public TWinControl
{
public:
    explicit TCustomControl(TComponent* AOwner);
    ~TCustomControl() override;

    TCanvas* GetCanvas();
    // The clip of the Paint running now: the invalid rectangle; outside Paint the client rectangle.
    TRect GetClipRect() const;
    TBitmap* GetSurface() override;

    void Invalidate() override;
    void InvalidateRect(const TRect* Rect) override;
    void Update() override;
    // Repaints the whole control now: Paint on the surface, then the widget, without pumping any message.
    void Repaint() override;

protected:
    virtual void Paint() {}
    void WndProc(TMessage& Message) override;
    void ClientResized() override;
    // Paints what is invalid (nothing when nothing is), then shows the surface.
    void PaintHandler();

private:
    std::unique_ptr<qm::TControlSurface> FSurface;
};

// A control without a window that paints itself on its parent's client area through the same kind of surface.
class TGraphicControl : public TControl
{
public:
    explicit TGraphicControl(TComponent* AOwner);
    ~TGraphicControl() override;

    TCanvas* GetCanvas();
    TBitmap* GetSurface() override;
    QWidget* GetClientWidget() const override;
    void Invalidate() override;
    void Update() override;
    void Repaint() override;

    void ParentHandleCreated() override;
    void ParentHandleDestroying() override;
    void SetVisible(bool Value) override;
    // Whether the control's widget keeps its place in the parent's tab order, as one the keyboard reaches does.
    virtual bool InTabChain() const { return false; }

protected:
    virtual void Paint() {}
    void WndProc(TMessage& Message) override;
    void BoundsChanged(bool SizeChanged) override;

private:
    struct TWidgetDelete
    {
        void operator()(QWidget* Widget) const;
    };
    void PaintHandler();

    std::unique_ptr<qm::TControlSurface> FSurface;
    std::shared_ptr<QWidget> FWidget;
    qm::TWidgetEvents* FEvents = nullptr;
};

// The form a control lies on (nullptr when it is on none).
class TCustomForm;
TCustomForm* GetParentForm(const TControl* Control);

// The window handle of the first windowed control on the way from Component up its owners (Component itself
// first); 0 when that control has no window yet or there is no windowed control on the way. It never makes a
// window: asking for an owner must not create one that was not there.
HWND CVFindHandle(const TComponent* Component);

namespace qm {

// The keys held during the input being handled now, as a shift state (mouse buttons not included).
TShiftState KeyboardShiftState();
// The shift state of a mouse message's key flags, with the held Alt key.
TShiftState MouseShiftState(WPARAM Keys);

} // namespace qm
