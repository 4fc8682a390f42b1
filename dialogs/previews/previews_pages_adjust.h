// The processing dialog's pages of contrast and brightness, HSV, HSL and RGB adjustment, the 3 x 3 user filter and
// equalisation: their controls by their design names, their values, and the handlers the controls call.
#pragma once

#include "core/base/defs.h"
#include "dialogs/previews/previews_page_parts.h"
#include "processing/filters/filter_registry.h"

#include <array>
#include <cstdint>
#include <memory>

class TCheckListBox;
class TfPreviews;
class TFilterFileDialog;
class TGroupBox;
class THSVBox;
class TListBox;
class TPanel;
class TRulerBox;
class TSpeedButton;
class TUpDown;

// Contrast and brightness about the source's own mean levels.
struct TContrastPage
{
    TSliderPage Sliders;
    TLabel* Label3 = nullptr;
    TLabel* Label22 = nullptr;
    // The red, green and blue means of the source picture, taken when the page loads.
    int32_t RedMean = 0;
    int32_t GreenMean = 0;
    int32_t BlueMean = 0;

    int32_t Contrast() const { return Sliders.Values[0]; }
    int32_t Brightness() const { return Sliders.Values[1]; }
};

// A hue, saturation and value shift, with a base and a new colour whose difference sets it.
struct THSVPage
{
    TSliderPage Sliders;
    THSVBox* HSVBox3 = nullptr; // the base colour
    THSVBox* HSVBox1 = nullptr; // the new colour
    TLabel* Label13 = nullptr;
    TLabel* Label14 = nullptr;
};

struct TUserFilterPage
{
    TGroupBox* FilterGroup = nullptr;
    // Edit8 .. Edit16 by tag (0 .. 8, row by row), then the divisor's Edit20 (tag 9), each with its up-down.
    std::array<TEdit*, 10> Edits{};
    std::array<TUpDown*, 10> UpDowns{};
    TLabel* Label15 = nullptr;
    TButton* Button4 = nullptr; // Load
    TButton* Button5 = nullptr; // Save
    TGroupBox* PresetsGroup = nullptr;
    TListBox* ListBox1 = nullptr;
    TFilterFileDialog* OpenDialog1 = nullptr;
    TFilterFileDialog* SaveDialog1 = nullptr;
    TGraphFilter Filter{};

    // The filter into the edits, with the form's handlers quiet: the edits only show it.
    void LoadFilt(TfPreviews& Form);
};

struct TEqualizationPage
{
    TPanel* Panel5 = nullptr;
    TRulerBox* RulerBox2 = nullptr; // the equalisation range, above the histogram
    TRulerBox* RulerBox1 = nullptr; // the threshold, below it
    TLabel* Label20 = nullptr;      // the top ruler's ends
    TLabel* Label21 = nullptr;
    TLabel* Label16 = nullptr; // the bottom ruler's ends
    TLabel* Label17 = nullptr;
    TLabel* TopCaption = nullptr;
    TLabel* BottomCaption = nullptr;
    TSpeedButton* SpeedButton3 = nullptr;
    TGroupBox* HistogramGroup = nullptr;
    TCheckListBox* CheckListBox1 = nullptr;
    TRGB ThresholdDown{};
    TRGB ThresholdUp{};
    TRGB EqDown{};
    TRGB EqUp{};
};

// The six pages and their handlers, made with the form and living as long as it.
struct TAdjustPages
{
    explicit TAdjustPages(TfPreviews& Form) : Form(Form) {}

    TfPreviews& Form;
    TContrastPage Contrast;
    THSVPage HSV;
    TSliderPage HSL;
    TSliderPage RGB;
    TUserFilterPage UserFilter;
    TEqualizationPage Equalization;

    // Handlers by their design names.
    // Either colour box changed: the HSV shift becomes the new colour's less the base colour's.
    void HSVBox3Change();
    void Edit8Change(TEdit& Changed);
    void ListBox1Click();
    void Button4Click();
    void Button5Click();
    void RulerPosChange(TRulerBox& Ruler, int32_t Grip);
    void CheckListBox1Click();
    void SpeedButton3Click();
    // A press or release on the result view while the HSV page is active: the base colour takes the screen's
    // colour under the cursor.
    void Corvane2MouseUp(TMouseButton Button, int32_t X, int32_t Y);
};

// Builds the pages' controls on the form's tab sheets and installs their hooks.
std::unique_ptr<TAdjustPages> CreateAdjustPages(TfPreviews& Form);
// The user-filter and equalisation pages, made by CreateAdjustPages.
void BuildUserFilterPage(TfPreviews& Form, TAdjustPages& Pages);
void BuildEqualizationPage(TfPreviews& Form, TAdjustPages& Pages);
