// The components whose dialogs the screen tests open one after the other.
#pragma once

#include "../print/print_forms_test_support.h"
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/component.h"
#include "processing/component/corvane_proc.h"
#include "view/thumbnails/thumbnail_view.h"

#include <cstdint>

namespace qm::test {

// A processing and a saving component over one Width x Height picture, both owned by Owner, and a red picture
// printed to a file, alone and as the one picture of a thumbnail strip. Neither print resets the printer, which the
// printer to a file has set up.
struct TComponentDialogs
{
    TComponentDialogs(int32_t Width, int32_t Height, TComponent* Owner)
        : Proc(MakeComponent<TCorvaneProc>(Owner)), IO(MakeComponent<TCorvaneIO>(Owner))
    {
        Picture.Allocate(Width, Height, cv24RGB);
        // Known pixels: the previews and the sizes they report come out alike in every run.
        Picture.Fill(kPictureRedColor);
        Proc->SetAttachedCVBitmap(&Picture);
        IO->SetAttachedCVBitmap(&Picture);
        Printed->SetAutoResetPrinter(false);
        MIO->SetAutoResetPrinter(false);
        Strip->SetCVBitmap(Strip->AppendImage(), Printed->GetCVBitmap());
    }

    TCVBitmap Picture;
    TComponentPtr<TCorvaneProc> Proc;
    TComponentPtr<TCorvaneIO> IO;
    TPrinterToFile Printer{72};
    TComponentPtr<TCorvaneIO> Printed = RedPictureIO(144, 72, 72);
    TComponentPtr<TCorvaneMView> Strip = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO* MIO = Strip->GetCorvaneMIO();
};

} // namespace qm::test
