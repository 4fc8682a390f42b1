// The FFT page of the processing dialog: the preview's reduced transform, the selected frequencies cleared in the
// preview while the kept transform stays whole, OK clearing the same part of the whole picture's transform, and
// the selection kept in the record and given back at the next opening (or dropped when the stored bytes are bad).
#include "core/bitmap/mask.h"
#include "dialogs/previews/previews_pages_effects.h"
#include "dialogs/previews/previews_pages_test_support.h"
#include "platform/ui/controls/std_controls.h"
#include "processing/component/dialog_params.h"
#include "processing/filters/fourier.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The source as the preview reduces it, transformed.
void ReducedTransform(TfPreviews& Form, TCVFtImageType Type, TCVFtImage& Transform)
{
    TCVBitmap& source = *Form.Corvane1->GetCVBitmap();
    const TSize size = qm::previews::ReducedFTSize(source.GetWidth(), source.GetHeight());
    TCVBitmap reduced;
    Form.Corvane1->GetCorvaneProc()->ResampleTo(&reduced, size.cx, size.cy, rfTriangle);
    EXPECT_TRUE(Transform.BuildFT(reduced, Type));
}

TEST(PreviewsFFTPage, ThePreviewTransformsAReducedCopyOfTheSource)
{
    const struct
    {
        TSize Source;
        TSize Reduced;
    } cases[] = {{{90, 300}, {38, 128}}, {{600, 200}, {200, 66}}, {{40, 30}, {128, 96}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Source.cx << "x" << c.Source.cy);
        qm::test::TPagesRun run;
        run.Picture.Allocate(c.Source.cx, c.Source.cy, cv24RGB);
        run.Run({peFFT}, [&c](TfPreviews& f) {
            const TCVFtImage& transform = *f.GetFT();
            EXPECT_EQ(transform.GetSourceWidth(), c.Reduced.cx);
            EXPECT_EQ(transform.GetSourceHeight(), c.Reduced.cy);
            // The frequency view shows the transform's square.
            TCVBitmap& spectrum = *f.EffectsPages().FFT.CorvaneView1->GetCVBitmap();
            EXPECT_EQ(spectrum.GetWidth(), transform.GetSide());
            EXPECT_EQ(spectrum.GetHeight(), transform.GetSide());
            f.CancelButton->Click();
            return f.GetModalResult();
        });
    }
}

TEST(PreviewsFFTPage, ClearShowsTheSelectedFrequenciesClearedAndKeepsTheTransformWhole)
{
    qm::test::TPagesRun run;
    run.Proc->GetIPDialogParams().FFT_GrayScale = true;
    run.Run({peFFT}, [](TfPreviews& f) {
        TFFTPage& page = f.EffectsPages().FFT;
        TCVFtImage whole;
        ReducedTransform(f, cvitGrayscale, whole);
        TCVBitmap unfiltered;
        whole.BuildBitmap(unfiltered);
        EXPECT_EQ(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), unfiltered), "") << "nothing selected yet";

        // Lock clear: the Clear button previews all the same.
        page.CorvaneView1->Select(70, 60, 100, 90, cvspReplace);
        const TRect box{page.CorvaneView1->GetSelX1(), page.CorvaneView1->GetSelY1(), page.CorvaneView1->GetSelX2(),
                        page.CorvaneView1->GetSelY2()};
        page.Clear->Click();
        TCVFtImage cleared;
        cleared.Assign(whole);
        cleared.ClearZone(*page.CorvaneView1->GetSelectionMask(), 0, 0);
        TCVBitmap expected;
        cleared.BuildBitmap(expected);
        EXPECT_EQ(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), expected), "");
        EXPECT_NE(qm::test::PixelMismatch(expected, unfiltered), "") << "the cleared frequencies show";

        // The transform kept for the next preview is whole, and the user's selection stays on the new spectrum.
        TCVBitmap kept, fresh;
        f.GetFT()->GetFTImage(kept);
        whole.GetFTImage(fresh);
        EXPECT_EQ(qm::test::PixelMismatch(kept, fresh), "");
        EXPECT_TRUE(page.CorvaneView1->GetSelected());
        EXPECT_EQ(page.CorvaneView1->GetSelX1(), box.Left);
        EXPECT_EQ(page.CorvaneView1->GetSelY2(), box.Bottom);

        // Reset drops the selection and shows the whole transform again.
        page.Button7->Click();
        EXPECT_FALSE(page.CorvaneView1->GetSelected());
        EXPECT_EQ(qm::test::PixelMismatch(*f.Corvane2->GetCVBitmap(), unfiltered), "");
        // Grey or colour: the transform is made afresh of that kind.
        page.CheckBox1->Click();
        EXPECT_EQ(f.GetFT()->GetImageType(), cvitRGB);
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

TEST(PreviewsFFTPage, OkClearsTheSelectionStretchedOverTheWholePictureAndTheNextOpeningGetsItBack)
{
    qm::test::TPagesRun run;
    TCVBitmap original;
    original.Assign(&run.Picture);
    TIPDialogParams& record = run.Proc->GetIPDialogParams();
    record.FFT_GrayScale = true;
    std::unique_ptr<TCVMask> selected;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EXPECT_TRUE(run.Run({peFFT}, [&](TfPreviews& f) {
        TFFTPage& page = f.EffectsPages().FFT;
        page.CheckBox1->Click(); // colour
        TCorvaneView& spectrum = *page.CorvaneView1;
        spectrum.SelectEllipse(64, 64, 30, 20, cvspReplace);
        const TCVMask& mask = *spectrum.GetSelectionMask();
        selected = mask.CreateResampledMask(mask.GetWidth(), mask.GetHeight());
        x1 = mask.X1;
        y1 = mask.Y1;
        x2 = mask.X2;
        y2 = mask.Y2;
        f.OkButton->Click();
        return f.GetModalResult();
    }));
    TCVFtImage transform;
    ASSERT_TRUE(transform.BuildFT(original, cvitRGB));
    transform.ClearZone(*selected->CreateResampledMask(transform.GetSide(), transform.GetSide()), 0, 0);
    TCVBitmap expected;
    transform.BuildBitmap(expected);
    EXPECT_EQ(qm::test::PixelMismatch(run.Picture, expected), "");
    EXPECT_EQ(run.Proc->GetUndoCaptions(0), "FFT");
    EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(), "FFT  RGB  (" + std::to_string(x1) + "," +
                                                                std::to_string(y1) + "," + std::to_string(x2) + "," +
                                                                std::to_string(y2) + ")\r\n");
    EXPECT_FALSE(record.FFT_GrayScale);
    EXPECT_GT(record.GetFFTData().GetSize(), 0) << "the selection is kept after the box";
    EXPECT_EQ(record.GetFFT_Left(), x1);
    EXPECT_EQ(record.GetFFT_Bottom(), y2);

    run.Run({peFFT}, [&](TfPreviews& f) {
        TCorvaneView& spectrum = *f.EffectsPages().FFT.CorvaneView1;
        EXPECT_FALSE(f.EffectsPages().FFT.CheckBox1->GetChecked());
        EXPECT_TRUE(spectrum.GetSelected());
        EXPECT_EQ(spectrum.GetSelX1(), x1);
        EXPECT_EQ(spectrum.GetSelY1(), y1);
        EXPECT_EQ(spectrum.GetSelX2(), x2);
        EXPECT_EQ(spectrum.GetSelY2(), y2);
        // Elliptic, not its box: a corner of the box is not selected.
        EXPECT_FALSE(spectrum.GetSelectionMask()->IsPointInside(x1, y1));
        f.CancelButton->Click();
        return f.GetModalResult();
    });
}

// A picture wider than the largest transform (8192) cannot be filtered: OK fails as a cancel does, with the
// picture as it was, no undo step and no line in the operations list.
TEST(PreviewsFFTPage, OkOnAPictureTooLargeForATransformFails)
{
    qm::test::TPagesRun run;
    ASSERT_TRUE(run.Picture.Allocate(8193, 2, cv24RGB));
    run.Picture.Fill(0);
    run.Picture.FillRect(0, 0, 4000, 1, 0x306090);
    TCVBitmap original;
    original.Assign(&run.Picture);
    EXPECT_FALSE(run.Run({peFFT}, [](TfPreviews& f) {
        f.EffectsPages().FFT.CorvaneView1->Select(10, 10, 60, 60, cvspReplace);
        f.OkButton->Click();
        return f.GetModalResult();
    }));
    EXPECT_EQ(qm::test::PixelMismatch(run.Picture, original), "");
    EXPECT_EQ(run.Proc->GetUndoCount(), 0);
    EXPECT_EQ(run.Proc->GetPreviewsOperations()->GetText(), "");
}

TEST(PreviewsFFTPage, TheRecordsBoxSelectsWithoutAStreamAndBadStoredBytesSelectNothing)
{
    const struct
    {
        const char* Name;
        std::string Bytes;
        int32_t Left;
        bool Selected;
    } cases[] = {{"box only", "", 10, true},
                 {"bad bytes", std::string("\x07\x00\x00\x00garbage", 11), 10, false},
                 {"no box", "", -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        qm::test::TPagesRun run;
        TIPDialogParams& record = run.Proc->GetIPDialogParams();
        record.SetFFT_Left(c.Left);
        record.SetFFT_Top(12);
        record.SetFFT_Right(40);
        record.SetFFT_Bottom(50);
        record.GetFFTData().Write(c.Bytes.data(), static_cast<int32_t>(c.Bytes.size()));
        run.Run({peFFT}, [&c](TfPreviews& f) {
            TCorvaneView& spectrum = *f.EffectsPages().FFT.CorvaneView1;
            EXPECT_EQ(spectrum.GetSelected(), c.Selected);
            if (c.Selected) {
                EXPECT_EQ(spectrum.GetSelX1(), 10);
                EXPECT_EQ(spectrum.GetSelY1(), 12);
            }
            f.CancelButton->Click();
            return f.GetModalResult();
        });
    }
}

} // namespace
