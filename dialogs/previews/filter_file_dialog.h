// The file dialog of the user filter's load and save buttons: one file, chosen through the platform's file window.
#pragma once

#include "dialogs/files/open_picture_dialog.h"

#include <string>

// Opens an existing file (the open kind) or names a file to write (the save kind; an existing file is replaced
// without a question). The filter is "|"-separated descriptions and patterns.
class TFilterFileDialog : public TCVCommonDialog
{
public:
    TFilterFileDialog(TComponent* AOwner, bool Save);

    const std::string& GetFileName() const { return FFileName; }
    void SetFileName(const std::string& Value) { FFileName = Value; }
    const std::string& GetFilter() const { return FFilter; }
    void SetFilter(const std::string& Value) { FFilter = Value; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    const std::string& GetDefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const std::string& Value) { FDefaultExt = Value; }
    const std::string& GetInitialDir() const { return FInitialDir; }
    void SetInitialDir(const std::string& Value) { FInitialDir = Value; }
    bool GetSave() const { return FSave; }

    // True when the user chose a file; its name is then FileName.
    bool Execute() override;
    // The window while Execute runs (a test's modal answer picks the file there); nullptr otherwise.
    qm::TNativeFileDialog* GetDialogWindow() const { return FWindow; }

private:
    bool FSave;
    std::string FFileName;
    std::string FFilter;
    std::string FTitle;
    std::string FDefaultExt;
    std::string FInitialDir;
    qm::TNativeFileDialog* FWindow = nullptr;
};
