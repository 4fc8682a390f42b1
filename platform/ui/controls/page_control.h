// The page control: a row of tabs over a set of tab sheets, one of which shows at a time.
#pragma once

#include "platform/ui/controls/controls.h"

#include <cstdint>
#include <vector>

class TPageControl;

// One page of a page control: a windowed control that holds the page's controls and names its tab by its caption.
class TTabSheet : public TWinControl
{
public:
    explicit TTabSheet(TComponent* AOwner);
    // Leaves its page control while still whole.
    void BeforeDestruction() override;
    // A page given another parent leaves its page control.
    void SetParent(TWinControl* AParent) override;

    TPageControl* GetPageControl() const { return FPageControl; }
    // Joins a page control as its last page (and becomes its child); nullptr leaves it.
    void SetPageControl(TPageControl* Value);
    // A page whose tab is hidden cannot be chosen by the user; the program may still make it active.
    bool GetTabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // The position among the page control's pages; -1 without one.
    int32_t GetPageIndex() const;
    void SetCaption(const std::string& Value) override;

private:
    friend class TPageControl;
    TPageControl* FPageControl = nullptr;
    bool FTabVisible = true;
};

// The pages are kept by the control with or without a window; the window shows the visible pages' tabs in page
// order above the display rectangle, where the active page lies.
class TPageControl : public TWinControl
{
public:
    // The height of the tab row; the pages lie below it, inside a frame of kPageFrame pixels.
    static constexpr int32_t kTabHeight = 20;
    static constexpr int32_t kPageFrame = 4;

    explicit TPageControl(TComponent* AOwner);
    // Its pages, freed after it as its children, no longer know it.
    ~TPageControl() override;

    int32_t GetPageCount() const { return static_cast<int32_t>(FPages.size()); }
    // Raises EListError for a bad index.
    TTabSheet* GetPages(int32_t Index) const;
    TTabSheet* GetActivePage() const { return FActivePage; }
    // Shows Page (one of this control's pages, or nullptr for none) without firing OnChange, as a program's choice.
    void SetActivePage(TTabSheet* Page);
    int32_t GetActivePageIndex() const { return FActivePage == nullptr ? -1 : FActivePage->GetPageIndex(); }
    // The user's choice of a page by its tab: a page with a hidden tab, or the active one, changes nothing;
    // otherwise it becomes active and OnChange fires.
    void SelectPage(TTabSheet* Page);
    // The first page after (or before) Current, in page order, whose tab is visible; wraps around; nullptr when none.
    TTabSheet* FindNextPage(TTabSheet* Current, bool GoForward) const;
    bool GetHotTrack() const { return FHotTrack; }
    void SetHotTrack(bool Value);
    // Where the pages lie, in client coordinates.
    TRect GetDisplayRect() const;

    TNotifyEvent OnChange;

protected:
    QWidget* MakeClientWidget(QWidget* Frame) override;
    void CreateWnd() override;
    // Ctrl+Tab and Ctrl+Page Down, offered as dialog keys, turn to the next page, Ctrl+Shift+Tab and Ctrl+Page Up to
    // the one before, while the keyboard's focus is inside the control.
    void WndProc(TMessage& Message) override;
    void AdjustClientRect(TRect& Rect) const override;
    void ClientResized() override;

private:
    friend class TTabSheet;
    void InsertPage(TTabSheet* Page);
    void RemovePage(TTabSheet* Page);
    // The pages' bounds and visibility, and the tab row, follow the control's state.
    void PagesChanged();
    void ShowTabs();
    // The user chose the tab at Index of the tab row.
    void TabChosen(int Index);
    // Turns the page for Key with the keyboard's modifiers, when they ask for it; whether it did.
    bool TurnsPage(uint16_t Key);

    std::vector<TTabSheet*> FPages;
    TTabSheet* FActivePage = nullptr;
    bool FHotTrack = false;
    bool FSyncing = false;
};
