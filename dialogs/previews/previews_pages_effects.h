// The processing dialog's pages of area effects placed by clicking the result (bump map, lens), the wave,
// morphological filters, rotation with flips, filtering in the frequency domain, gamma correction with its curve
// and sharpening: their controls by their design names, their values, and the handlers the controls call.
#pragma once

#include "core/base/defs.h"
#include "dialogs/previews/previews_page_parts.h"

#include <array>
#include <cstdint>
#include <memory>

class TCheckListBox;
class TCorvaneProc;
class TCorvaneView;
class TfPreviews;
class TGroupBox;
class THSVBox;
class TListBox;
class TProgressBar;
class TUpDown;

// A caption, an edit and its up-down arrows.
struct TSpinEdit
{
    TLabel* Label = nullptr;
    TEdit* Edit = nullptr;
    TUpDown* UpDown = nullptr;
};

// An area effect: a box centred at (Left, Top) in source-picture pixels, Width by Height. The first four edits
// hold those values, the fifth the page's own amount.
struct TAreaPage
{
    TGroupBox* Group = nullptr;
    std::array<TSpinEdit, 5> Edits{};
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

struct TBumpMapPage : TAreaPage
{
    TLabel* ColorLabel = nullptr;
    THSVBox* HSVBox2 = nullptr; // the light's colour
    // The source picture's share in per cent, the rest the light's.
    int32_t Quantity = 0;
    TRGB Light{};
};

struct TLensPage : TAreaPage
{
    double Refraction = 1;
};

struct TWavePage
{
    TGroupBox* Group = nullptr;
    std::array<TSpinEdit, 3> Edits{}; // Edit32 amplitude, Edit33 wavelength, Edit34 phase
    TCheckBox* CheckBox2 = nullptr;   // reflective
    int32_t Amplitude = 0;
    int32_t WaveLength = 0;
    int32_t Phase = 0;
    bool Reflect = false;
};

struct TMorphPage
{
    TGroupBox* Group = nullptr;
    TLabel* FilterLabel = nullptr;
    TListBox* ListBox2 = nullptr; // maximum, minimum, opening, closing
    TSpinEdit Edit35;             // the window size
    int32_t Operation = 0;
    int32_t WinSize = 1;
};

struct TRotatePage
{
    TLabel* LabelRotate = nullptr;
    TEdit* EditRotate = nullptr;
    TTrackBar* TrackBarRotate = nullptr; // hundredths of a degree
    TLabel* Label46 = nullptr;
    TCheckBox* CheckBox3 = nullptr; // horizontally
    TCheckBox* CheckBox4 = nullptr; // vertically
    double Angle = 0;
};

struct TFFTPage
{
    TGroupBox* Group = nullptr;
    // The spectrum, where the user selects the frequencies to clear.
    TCorvaneView* CorvaneView1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    // Shows spectra in CorvaneView1 and moves the progress bar.
    TCorvaneProc* CorvaneProc2 = nullptr;
    TButton* Clear = nullptr;
    TButton* Button7 = nullptr; // Reset
    TCheckBox* CheckBox1 = nullptr;
};

struct TGammaPage
{
    TLabel* Label39 = nullptr;
    TEdit* edtGamma = nullptr;
    TTrackBar* trkGamma = nullptr; // the gamma times 10
    TGroupBox* ChannelsGroup = nullptr;
    TCheckListBox* cbxGamma = nullptr; // red, green, blue
    TCorvaneView* CorvaneView2 = nullptr;
};

struct TSharpenPage
{
    TLabel* Label44 = nullptr;
    TEdit* Edit36 = nullptr;
    TTrackBar* TrackBar4 = nullptr;
    TSpinEdit Edit37;          // the window size
    TLabel* Label45 = nullptr; // Edit37's caption
    int32_t Amount = 1;
    int32_t Size = 1;
};

// The eight pages and their handlers, made with the form and living as long as it.
struct TEffectsPages
{
    explicit TEffectsPages(TfPreviews& Form) : Form(Form) {}

    TfPreviews& Form;
    TBumpMapPage BumpMap;
    TLensPage Lens;
    TWavePage Wave;
    TMorphPage Morph;
    TRotatePage Rotate;
    TFFTPage FFT;
    TGammaPage Gamma;
    TSharpenPage Sharpen;

    // Handlers by their design names.
    void Edit22Change();
    void Edit27Change();
    void HSVBox2Change();
    // A press or release on the result view while an area page is active: the area's centre moves to the source
    // picture's point shown there.
    void AreaMouse(TAreaPage& Page, int32_t X, int32_t Y);
    void Edit32Change();
    void Edit35Change();
    void TrackBarRotateChange();
    void EditRotateChange();
    void SpeedButtonFlipHorClick();
    void ClearClick();
    void Button7Click();
    void CheckBox1Click();
    void trkGammaChange();
    // The gamma typed: the slider takes it (to a tenth, within its range) and the edit shows what it took once left.
    void edtGammaChange();
    void cbxGammaClick();
    // The gamma curve of the slider's gamma into CorvaneView2.
    void DrawGammaGraph();
    void TrackBar4Change();
    void Edit36Change();
};

// Builds the pages' controls on the form's tab sheets and installs their hooks.
std::unique_ptr<TEffectsPages> CreateEffectsPages(TfPreviews& Form);
// The FFT page, made by CreateEffectsPages.
void BuildFFTPage(TfPreviews& Form, TEffectsPages& Pages);

namespace qm::previews {

// Where the preview's reduced copy for the frequency view is made: a third of the longer side, at least 128
// pixels, the other side in proportion.
TSize ReducedFTSize(int32_t Width, int32_t Height);

} // namespace qm::previews
