// What the tests of the processing dialog's pages share: a picture with every channel varying, the dialog run
// through the processing component's preview call on chosen pages, and pixel comparisons.
#pragma once

#include "support/joined_text.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "dialogs/previews/previews_form.h"
#include "platform/ui/windows/modal.h"
#include "processing/component/corvane_proc.h"

#include <cstdint>
#include <functional>
#include <string>

namespace qm::test {

// A 48 x 32 picture whose red runs along x, green along y and blue across both.
inline void FillPagesPicture(TCVBitmap& Picture)
{
    Picture.Allocate(48, 32, cv24RGB);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 48; ++x)
            Picture.SetPixels_cv24RGB(x, y,
                                      CreateRGB(static_cast<uint8_t>(x * 5), static_cast<uint8_t>(40 + y * 6),
                                                static_cast<uint8_t>(200 - x - y * 2)));
}

// The first pixel where two pictures differ, or their sizes; empty when they are alike.
inline std::string PixelMismatch(TCVBitmap& Got, TCVBitmap& Expected)
{
    if (Got.GetWidth() != Expected.GetWidth() || Got.GetHeight() != Expected.GetHeight())
        return "size " + std::to_string(Got.GetWidth()) + "x" + std::to_string(Got.GetHeight());
    for (int32_t y = 0; y < Got.GetHeight(); ++y)
        for (int32_t x = 0; x < Got.GetWidth(); ++x) {
            const TRGB a = Got.GetPixels_cv24RGB(x, y);
            const TRGB b = Expected.GetPixels_cv24RGB(x, y);
            if (a.r != b.r || a.g != b.g || a.b != b.b)
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
        }
    return {};
}

// The processing component over the picture, and its dialog played by a user.
class TPagesRun
{
public:
    TPagesRun()
    {
        FillPagesPicture(Picture);
        Proc->SetAttachedCVBitmap(&Picture);
        Proc->SetAutoUndo(true);
    }
    ~TPagesRun() { qm::SetModalAnswer(nullptr); }
    TPagesRun(const TPagesRun&) = delete;
    TPagesRun& operator=(const TPagesRun&) = delete;

    // DoPreviews showing only Effects' pages; User acts on the shown form and closes it. True after OK.
    bool Run(TPreviewEffects Effects, const std::function<TModalResult(TfPreviews&)>& User)
    {
        qm::SetModalAnswer([&](TObject& Window) {
            auto* form = dynamic_cast<TfPreviews*>(&Window);
            // Another window (a page's file dialog) is the file answer's.
            if (form == nullptr)
                return FileAnswer ? FileAnswer(Window) : mrCancel;
            form->Show();
            return User(*form);
        });
        return Proc->DoPreviews(Effects, false, 0, 0, -1, -1);
    }

    TCVBitmap Picture;
    // Answers the file dialogs the pages open while the form runs.
    qm::TModalAnswer FileAnswer;
    TComponentPtr<TCorvaneProc> Proc = MakeComponent<TCorvaneProc>(nullptr);
};

} // namespace qm::test
