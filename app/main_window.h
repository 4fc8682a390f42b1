// The main window TForm1: a picture view, a Lua editor and a read-only console, and the three actions "Load image",
// "Execute" and "Undo".
#pragma once

#include "dialogs/files/open_picture_dialog.h"
#include "platform/base/types.h"
#include "platform/ui/controls/splitter.h"
#include "platform/ui/controls/std_controls.h"
#include "platform/ui/windows/forms.h"
#include "processing/component/corvane_proc.h"
#include "script/lua_scripter.h"
#include "view/picture/corvane_view.h"

#include <cstdint>
#include <memory>
#include <string>

class TScriptWorker;

class TForm1 : public TForm
{
public:
    explicit TForm1(TComponent* AOwner);
    ~TForm1() override;
    // The window's controls as its description lays them out; then the scripter.
    void AfterConstruction() override;

    // The components of the description, in its order; the form owns them.
    TPanel* Panel1 = nullptr;
    TPanel* Panel2 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TSplitter* Splitter1 = nullptr;
    TPanel* Panel3 = nullptr;
    TCorvaneView* cvnView = nullptr;
    TMemo* memoLua = nullptr;
    TMemo* memoLuaConsole = nullptr;
    TButton* Button3 = nullptr;
    TOpenCorvaneDialog* openDialog = nullptr;
    TCorvaneProc* CvnProc = nullptr;

    // "Load image": the chosen file into the view (LoadPicture).
    void Button1Click(TObject* Sender);
    // FileName's picture into the view, alone; once the view shows it, the worker readies the script's next run
    // over it, so that the first "Execute" after a load costs what a later one does.
    void LoadPicture(const std::string& FileName);
    // "Execute": the editor's script over the view's picture.
    void Button2Click(TObject* Sender);
    void FormDestroy(TObject* Sender);
    // "Undo": the picture as it was when "Execute" was last pressed.
    void Button3Click(TObject* Sender);
    // A script's progress report: the elapsed time and the percentage on the console's first two lines.
    void ScriptProgress(int32_t Position, int32_t Total);

    TLuaScripter* GetScripter() const { return scripter.get(); }
    TDateTime GetStartTime() const { return startTime; }

protected:
    // A close request while a script runs stops the script (as Escape does); the window closes when the run
    // has ended.
    bool FrameCloseRequested() override;

private:
    // The console's first line: the time the running script has taken; and that line brought up to date.
    std::string RunningTimeLine() const;
    void ShowRunningTime();

    // Builds the components of the window's description in the loading state a stored form gives them.
    void ReadDescription();
    // The view back to its picture alone: no layers above it, and the picture's layer at its defaults.
    void ShowPictureAlone();
    // The window within the screen's work area, at its stored size where that fits, and never so small that one
    // control covers another; the view's first picture the size the view then has.
    void FitToScreen();
    // A control's place as the description gives it.
    struct TBounds
    {
        int32_t Left, Top, Width, Height;
    };
    // A control of the description: named, on Parent, aligned, at Bounds.
    template <class T>
    T* ReadControl(const char* Name, TWinControl* Parent, TAlign Align, TBounds Bounds);
    // A button of the bar at the bottom, with its caption, tab order and click handler.
    TButton* ReadButton(const char* Name, TBounds Bounds, const char* Caption, int32_t TabOrder,
                        void (TForm1::*Handler)(TObject*));

    std::unique_ptr<TLuaScripter> scripter;
    // The process "Execute" runs scripts in, kept from run to run.
    std::unique_ptr<TScriptWorker> worker;
    TDateTime startTime = 0;
    bool running = false;
    bool closeRequested = false;
    // Escape was pressed while the script runs.
    bool stopRequested = false;
};

namespace qm {

// The time from Start to Now, both times of day: a run that goes on past midnight counts on from Start instead of
// showing the distance back to it.
TDateTime ElapsedTimeOfDay(TDateTime Start, TDateTime Now);

} // namespace qm
