// What the processing dialog's tests share: a page operation standing in for a page's own, and the dialogs'
// background setting held for a test.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "dialogs/previews/previews_form.h"
#include "processing/component/dialog_params.h"

#include <cstdint>
#include <string>

namespace qm::test {

// A page operation standing in for a page's own: it brightens every channel by the page's amount, loaded from and
// stored into the record's brightness, and names itself with the amount.
struct TBrighten
{
    int32_t Amount = 0;
    int32_t Stores = 0;
    // What the last run was given: whether it may report progress and to whom, and the source view's zoom.
    bool Reports = false;
    TObject* ProgressSender = nullptr;
    double Zoom = 0;

    // The processing dialog's page hooks (global), not the print preview's page of the same name in qm.
    ::TPreviewPage Page(const std::string& Name)
    {
        return {[this](TIPDialogParams& p) { Amount = p.CONTRAST_Brightness; },
                [this, Name](TPreviewApply& a) {
                    Reports = static_cast<bool>(a.Progress.OnProgress);
                    ProgressSender = a.Progress.Sender;
                    Zoom = a.Zoom;
                    TCVBitmap& b = a.Picture;
                    for (int32_t y = 0; y < b.GetHeight(); ++y)
                        for (int32_t x = 0; x < b.GetWidth(); ++x) {
                            TRGB c = b.GetPixels_cv24RGB(x, y);
                            c.r = static_cast<uint8_t>(c.r + Amount);
                            c.g = static_cast<uint8_t>(c.g + Amount);
                            c.b = static_cast<uint8_t>(c.b + Amount);
                            b.SetPixels_cv24RGB(x, y, c);
                        }
                    return Amount == 0 ? std::string() : Name + " " + std::to_string(Amount);
                },
                [this](TIPDialogParams& p) {
                    p.CONTRAST_Brightness = Amount;
                    ++Stores;
                },
                {},
                {},
                {},
                {}};
    }
};

// The dialogs' background setting, put back after the test.
class TDialogsBackground
{
public:
    explicit TDialogsBackground(TCVDialogsBackground Value) : FSaved(cvgDialogsBackground)
    {
        cvgDialogsBackground = Value;
    }
    ~TDialogsBackground() { cvgDialogsBackground = FSaved; }
    TDialogsBackground(const TDialogsBackground&) = delete;
    TDialogsBackground& operator=(const TDialogsBackground&) = delete;

private:
    TCVDialogsBackground FSaved;
};

} // namespace qm::test
