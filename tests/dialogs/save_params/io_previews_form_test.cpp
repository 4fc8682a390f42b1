// The save-parameters dialog played by a user through TCorvaneIO::DoPreviews: the pages offered and opened, the
// layouts, the live encode and its sizes, the read-back and colour reduction in the result, the couplings of the
// TIFF page, OK, Apply and page changes, the colour panels and the words.
#include "core/base/io_globals.h"
#include "dialogs/palette/palette_dialog.h"
#include "dialogs/previews/previews_page_parts.h"
#include "dialogs/save_params/io_previews_creation.h"
#include "dialogs/save_params/io_previews_form.h"
#include "dialogs/save_params/io_previews_test_support.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "platform/base/strings.h"
#include "platform/gfx/system_metrics.h"
#include "platform/ui/controls/page_control.h"
#include "platform/ui/screen/screen.h"
#include "platform/ui/windows/modal.h"
#include "view/picture/corvane_view.h"

#include "support/joined_text.h"

#include <gtest/gtest.h>

#include <QChar>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using TSaveFormUser = std::function<TModalResult(TfIOPreviews&)>;

// Builds the text of a size label in English, so that a caption can be compared whole with a
// stream's size.
std::string Bytes(int64_t Size)
{
    return std::to_string(Size) + " bytes";
}

// The format counts as well as the content, so a converted copy differs even if it looks alike.
// These checks come first because the memcmp below reads the same number of bytes from both
// bitmaps and needs the same number of rows in each.
bool SamePixels(TCVBitmap& A, TCVBitmap& B)
{
    if (A.GetWidth() != B.GetWidth() || A.GetHeight() != B.GetHeight() || A.GetPixelFormat() != B.GetPixelFormat())
        return false;
    const size_t rowBytes = static_cast<size_t>(A.GetWidth()) * A.GetBitCount() / 8;
    for (int32_t y = 0; y < A.GetHeight(); ++y)
        if (std::memcmp(A.GetScanLine(y), B.GetScanLine(y), rowBytes) != 0)
            return false;
    return true;
}

// The LZW encoder the I/O unit installed, taken away for a test and put back.
class TNoLZWEncoder
{
public:
    // The encoder is a global function pointer. It is saved in the initialiser list, before the
    // body clears it; the other way round the destructor would put back null, and later tests
    // would run without LZW.
    TNoLZWEncoder() : FSaved(DefTIFF_LZWCOMPFUNC) { DefTIFF_LZWCOMPFUNC = nullptr; }
    ~TNoLZWEncoder() { DefTIFF_LZWCOMPFUNC = FSaved; }
    // Copying is forbidden because the destructor of a copy would put the encoder back while the
    // first object is still meant to keep it away.
    TNoLZWEncoder(const TNoLZWEncoder&) = delete;
    TNoLZWEncoder& operator=(const TNoLZWEncoder&) = delete;

private:
    TTIFFLZWCompFunc FSaved;
};

// Each test plays one or more dialogs through Run, notes what the form shows in local variables,
// and then checks those and the component's parameters. The component and its parameters last for
// the whole test, so a second Run starts from what the first one stored.
class IOPreviewsDialog : public testing::Test
{
protected:
    IOPreviewsDialog()
    {
        qm::test::PaintSavePicture(picture);
        // The component works on the fixture's own bitmap, which is declared before io and so is
        // destroyed after it.
        io->SetAttachedCVBitmap(&picture);
        // The full pages are the starting point; tests of the simplified ones switch this on
        // before calling Run.
        io->SetSimplifiedParamsDialogs(false);
    }
    ~IOPreviewsDialog() override
    {
        // The modal answer and the screen resolution are settings outside the fixture. They are
        // put back here, so that they do not reach the next test even if this one stopped early.
        // The answer also holds references into this object and must not outlive it.
        qm::SetModalAnswer(nullptr);
        qm::SetScreenPixelsPerInch(std::nullopt);
    }

    // DoPreviews offering Pages; User plays the shown form and closes it, Other answers the windows it opens.
    bool Run(TPreviewParams Pages, const TSaveFormUser& User)
    {
        // Counts the forms of this call only, so a test can tell a dialog that was refused (0)
        // from one that was cancelled (1).
        shown = 0;
        // The answer refers to User, which lives only as long as this call. The next Run replaces
        // the answer and the destructor removes it; nothing should open a window between them.
        qm::SetModalAnswer([&](TObject& window) -> TModalResult {
            if (auto* form = dynamic_cast<TfIOPreviews*>(&window)) {
                ++shown;
                form->Show();
                return User(*form);
            }
            // Windows other than the save form, such as the colour pickers, are cancelled unless
            // the test has set Other.
            return Other ? Other(window) : mrCancel;
        });
        return io->DoPreviews(Pages);
    }

    // What a second component writes with the caller's parameters as they are now.
    int64_t DirectSave(TIOFileTypeCode FileType, TMemoryStream& Stream)
    {
        // The parameters are read at the time of the call, so a test must call this after Run has
        // stored the user's choices, or it measures the old ones.
        return qm::test::DirectSave(picture, io->Params(), FileType, Stream);
    }

    static TModalResult Ok(TfIOPreviews& Form)
    {
        // The click runs the form's own OK handling, which stores the page's values; the returned
        // mrOk is the answer the modal call gets. A test that returned mrOk without the click
        // would skip the first half.
        Form.Button1->Click();
        return mrOk;
    }

    TCVBitmap picture;
    TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    // Answers the windows opened from within the form. It must be set before Run, because those
    // windows open while User is still running.
    std::function<TModalResult(TObject&)> Other;
    int32_t shown = 0;
};

// Offering and opening pages ---------------------------------------------------------------------------------------

TEST_F(IOPreviewsDialog, TheAutomaticPageOpensThePageOfTheFileTypeAndOKStoresIt)
{
    // Both JPEG 2000 types lead to the same page, so the page alone does not tell which type was
    // set.
    const std::pair<TIOFileTypeCode, TIOPreviewsPage> cases[] = {
        {ioJPEG, pgJPEG1}, {ioTIFF, pgTIFF1}, {ioGIF, pgGIF1},  {ioPCX, pgPCX},   {ioBMP, pgBMP},
        {ioPNG, pgPNG},    {ioTGA, pgTGA},    {ioJP2, pgJ2000}, {ioJ2K, pgJ2000},
    };
    for (const auto& [fileType, page] : cases) {
        SCOPED_TRACE(fileType);
        io->Params().FileType = fileType;
        TIOPreviewsPage opened = pgNone;
        std::set<TIOPreviewsPage> offered;
        EXPECT_TRUE(Run({ppAUTO}, [&](TfIOPreviews& form) {
            opened = form.ActivePage();
            // The tab's visibility is what marks a page as offered: all the pages exist in the
            // form, and those not asked for are hidden. The indices of Pages are the values of
            // TIOPreviewsPage.
            for (int32_t i = 0; i < kIOPreviewsPageCount; ++i)
                if (form.Pages[static_cast<size_t>(i)]->GetTabVisible())
                    offered.insert(static_cast<TIOPreviewsPage>(i));
            return Ok(form);
        }));
        EXPECT_EQ(opened, page);
        EXPECT_EQ(offered, std::set<TIOPreviewsPage>{page});
        // A JPEG 2000 file is stored as a code stream: the page writes that type.
        EXPECT_EQ(io->Params().FileType, fileType == ioJP2 ? ioJ2K : fileType);
    }
}

TEST_F(IOPreviewsDialog, AllPagesOfferTheFullOrTheSimplifiedSetAndOpenTheFileTypesPage)
{
    for (const bool simplified : {false, true}) {
        io->SetSimplifiedParamsDialogs(simplified);
        io->Params().FileType = ioGIF;
        std::set<TIOPreviewsPage> offered;
        TIOPreviewsPage opened = pgNone;
        Run({ppALL}, [&](TfIOPreviews& form) {
            opened = form.ActivePage();
            for (int32_t i = 0; i < kIOPreviewsPageCount; ++i)
                if (form.Pages[static_cast<size_t>(i)]->GetTabVisible())
                    offered.insert(static_cast<TIOPreviewsPage>(i));
            return mrCancel;
        });
        // Only JPEG, TIFF and GIF have a second, simplified page. The other five are the same in
        // both sets, which is why they stand as constants in the expected set.
        const auto [jpeg, tiff, gif] =
            simplified ? std::make_tuple(pgJPEG2, pgTIFF2, pgGIF2) : std::make_tuple(pgJPEG1, pgTIFF1, pgGIF1);
        EXPECT_EQ(offered, (std::set<TIOPreviewsPage>{jpeg, tiff, gif, pgBMP, pgPCX, pgPNG, pgTGA, pgJ2000}));
        EXPECT_EQ(opened, gif);
    }
}

TEST_F(IOPreviewsDialog, TheAutomaticPageAloneForATypeWithoutPageShowsNothing)
{
    // ioPXM is a file type without a page, so the automatic choice adds nothing. Alone it leaves
    // no page and DoPreviews returns false without a form; with ppPNG beside it the PNG page is
    // shown, and OK changes the file type to ioPNG.
    io->Params().FileType = ioPXM;
    EXPECT_FALSE(Run({ppAUTO}, Ok));
    EXPECT_EQ(shown, 0);
    // Another page beside it is shown.
    EXPECT_TRUE(Run({ppAUTO, ppPNG}, Ok));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(io->Params().FileType, ioPNG);
}

TEST_F(IOPreviewsDialog, CancelLeavesTheParametersAsTheyWere)
{
    io->Params().FileType = ioJPEG;
    EXPECT_FALSE(Run({ppJPEG}, [](TfIOPreviews& form) {
        form.Edit22->SetText("7");
        return mrCancel;
    }));
    // 80 is the quality a new component starts with. The 7 typed into the edit stayed in the
    // form's own values.
    EXPECT_EQ(io->Params().JPEG_Quality, 80);
}

// The preview call of the component --------------------------------------------------------------------------------

TEST_F(IOPreviewsDialog, AHandlerOfOnDoPreviewsTakesTheCall)
{
    // A handler that sets Handled replaces the dialog: DoPreviews returns true and no form is
    // made. One that leaves the flag alone lets the dialog run, and the result is then the user's,
    // here false for Cancel.
    io->OnDoPreviews = [](TObject*, bool& Handled) { Handled = true; };
    EXPECT_TRUE(Run({ppALL}, Ok));
    EXPECT_EQ(shown, 0);
    io->OnDoPreviews = [](TObject*, bool&) {};
    EXPECT_FALSE(Run({ppALL}, [](TfIOPreviews&) { return mrCancel; }));
    EXPECT_EQ(shown, 1);
}

TEST_F(IOPreviewsDialog, OnIOPreviewGetsTheFormAboutToBeShownShowingThePicture)
{
    // The event's form and the one later given to User are compared by address, so the handler
    // must get the very form that is shown and can still change it.
    TObject* previewed = nullptr;
    io->OnIOPreview = [&](TObject* Sender, TObject* Form) {
        EXPECT_EQ(Sender, io.get());
        previewed = Form;
    };
    TObject* shownForm = nullptr;
    TCVBitmap* shownPicture = nullptr;
    Run({ppBMP}, [&](TfIOPreviews& form) {
        shownForm = &form;
        shownPicture = form.Corvane1->GetCVBitmap();
        return mrCancel;
    });
    EXPECT_NE(previewed, nullptr);
    EXPECT_EQ(previewed, shownForm);
    // The form shows a copy of the picture; the caller's is still whole.
    EXPECT_NE(shownPicture, &picture);
    EXPECT_EQ(picture.GetWidth(), 100);
}

// The dialog shows a picture neither full colour nor black and white converted to full colour, and the user's
// picture keeps its format and every byte, cancelled or accepted.
TEST_F(IOPreviewsDialog, ThePictureIsShownConvertedAndStaysAsItWas)
{
    for (const TCVPixelFormat format : {cv1g, cv8p, cv8g, cv16g, cvCMYK, cv48RGB, cv32RGB}) {
        SCOPED_TRACE(static_cast<int>(format));
        ASSERT_TRUE(picture.Allocate(20, 10, format));
        picture.Fill(0);
        // A patch of another value keeps the picture from being uniform; otherwise moved or partly
        // lost pixels could go unnoticed.
        picture.FillRect(2, 2, 11, 6, 1);
        // A copy taken before the dialog opens is what the picture is compared with, once after
        // Cancel and once after OK.
        TCVBitmap before;
        before.Assign(&picture);
        for (const bool accept : {false, true}) {
            TCVPixelFormat shownFormat = cvnull;
            Run({ppPNG}, [&](TfIOPreviews& form) {
                shownFormat = form.Corvane1->GetCVBitmap()->GetPixelFormat();
                return accept ? Ok(form) : mrCancel;
            });
            // Of these formats only cv1g is shown as it is; the grey, palette, CMYK and deeper
            // ones are all shown as cv24RGB.
            EXPECT_EQ(shownFormat, format == cv1g ? cv1g : cv24RGB);
            EXPECT_TRUE(SamePixels(picture, before)) << (accept ? "OK" : "Cancel");
        }
    }
}

TEST_F(IOPreviewsDialog, WithoutAPictureNothingIsShown)
{
    // Without a picture the call returns false before a form is made, so the Ok passed in is not
    // run.
    io->SetAttachedCVBitmap(nullptr);
    EXPECT_FALSE(Run({ppALL}, Ok));
    EXPECT_EQ(shown, 0);
}

TEST_F(IOPreviewsDialog, TheSimplifiedLayoutFollowsTheScreensResolution)
{
    io->SetSimplifiedParamsDialogs(true);
    struct TCase
    {
        int32_t PixelsPerInch;
        int32_t Pages;
        int32_t Form;
        int32_t Lock;
    };
    // The lengths grow with the resolution: from 96 to 120 they are multiplied by 1.25. 360
    // becomes 450, 122 becomes 152.5 and is expected as 152, 302 becomes 377.5 and is expected as
    // 377. The half pixel is dropped.
    for (const TCase& c : {TCase{96, 122, 360, 302}, TCase{120, 152, 450, 377}}) {
        qm::SetScreenPixelsPerInch(c.PixelsPerInch);
        int32_t pages = 0, formHeight = 0, lock = 0, sizeTop = 0;
        Run({ppALL}, [&](TfIOPreviews& form) {
            pages = form.PageControl1->GetHeight();
            formHeight = form.GetHeight();
            lock = form.chkLockPreview->GetTop();
            // The top of the size label is read to show the exception: it is expected at 77 at
            // both resolutions, while the other three values are scaled.
            sizeTop = form.SizeLabels[pgPNG].Compressed->GetTop();
            EXPECT_FALSE(form.Panel1->GetVisible());
            EXPECT_FALSE(form.ComboBox15->GetVisible());
            return mrCancel;
        });
        EXPECT_EQ(pages, c.Pages);
        EXPECT_EQ(formHeight, c.Form);
        EXPECT_EQ(lock, c.Lock);
        EXPECT_EQ(sizeTop, 77);
    }
}

TEST(IOPreviewsCreation, TheMultiPictureFormIsLowerInTheSimplifiedLayout)
{
    // The resolution has to be set before the form is created, because the heights are worked out
    // from it during creation.
    qm::SetScreenPixelsPerInch(96);
    TIOParamsVals params(nullptr);
    TIOPreviewsSetup setup;
    setup.Params = &params;
    setup.Simplified = true;
    // This height in inches makes the form 330 pixels high at 96 pixels per inch, where the
    // single-picture dialog has 360. The page control keeps its 122.
    setup.SimplifiedFormInches = TIOPreviewsSetup::kMIOPreviewsFormInches;
    setup.PreviewsParams = {ioppApplyButton};
    const TComponentPtr<TfIOPreviews> form = qm::CreateIOPreviewsForm(nullptr, setup);
    // This test has no fixture to tidy up after it, so the resolution is put back at once, before
    // any check.
    qm::SetScreenPixelsPerInch(std::nullopt);
    EXPECT_EQ(form->GetHeight(), 330);
    EXPECT_EQ(form->PageControl1->GetHeight(), 122);
    EXPECT_TRUE(form->Button4->GetVisible());
    // The lock stays off because the setup asks for the Apply button only, not for
    // ioppDefaultLockPreview.
    EXPECT_FALSE(form->fDefaultLock);
    // The form works with the caller's parameters by address, so these must outlive the form.
    EXPECT_EQ(form->fIOParams, &params);
}

// The live encode ------------------------------------------------------------------------------------------------

TEST_F(IOPreviewsDialog, TheUncompressedSizeIsTheRowLengthTimesTheHeight)
{
    std::string original;
    Run({ppPCX}, [&](TfIOPreviews& form) {
        original = form.SizeLabels[pgPCX].Original->GetCaption();
        return mrCancel;
    });
    // At 3 bytes a pixel a row of 100 pixels takes 300 bytes, and 50 such rows make 15000.
    EXPECT_EQ(original, "15000 bytes");
    // In the language's own word for the unit, where it has one.
    io->SetMsgLanguage(msRussian);
    Run({ppPCX}, [&](TfIOPreviews& form) {
        original = form.SizeLabels[pgPCX].Original->GetCaption();
        return mrCancel;
    });
    EXPECT_EQ(original, "15000 " + cvmsgUtf8(CVMSG_BYTE, msRussian));
    // Guards the check above it: if both languages had the same word, a label left in English
    // would pass unnoticed.
    EXPECT_NE(cvmsgUtf8(CVMSG_BYTE, msRussian), cvmsgUtf8(CVMSG_BYTE, msEnglish));
}

TEST_F(IOPreviewsDialog, TheCompressedSizeIsWhatADirectSaveWrites)
{
    struct TCase
    {
        TIOPreviewsPage Page;
        TPreviewParamsItems Member;
        TIOFileTypeCode FileType;
        std::function<void(TfIOPreviews&)> Choose;
    };
    // Each choice moves a page away from the values it opens with, so the sizes match only if the
    // encode in the form and the stored parameters both follow the control. CompToCombo turns a
    // compression value into its place in the list, which need not be the same number.
    const TCase cases[] = {
        {pgJPEG1, ppJPEG, ioJPEG, [](TfIOPreviews& f) { f.Edit22->SetText("35"); }},
        {pgJ2000, ppJ2000, ioJ2K, [](TfIOPreviews& f) { f.Edit15->SetText("250"); }},
        {pgTIFF1, ppTIFF, ioTIFF, [](TfIOPreviews& f) { f.ComboBox2->SelectItem(f.CompToCombo(ioTIFF_PACKBITS)); }},
        {pgGIF1, ppGIF, ioGIF, [](TfIOPreviews& f) { f.ComboBox5->SelectItem(3); }},
        {pgBMP, ppBMP, ioBMP,
         [](TfIOPreviews& f) {
             f.ComboBox7->SelectItem(2);
             f.ComboBox6->SelectItem(1);
         }},
        {pgPCX, ppPCX, ioPCX, [](TfIOPreviews& f) { f.ComboBox9->SelectItem(1); }},
        {pgPNG, ppPNG, ioPNG, [](TfIOPreviews& f) { f.ComboBox12->SelectItem(9); }},
        {pgTGA, ppTGA, ioTGA, [](TfIOPreviews& f) { f.CheckBox1->Click(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FileType);
        std::string compressed;
        Run({c.Member}, [&](TfIOPreviews& form) {
            // The lock comes before the choice. With it on, each change is encoded at once, and
            // the caption read two lines further down is already the new one.
            form.chkLockPreview->SetChecked(true);
            c.Choose(form);
            compressed = form.SizeLabels[c.Page].Compressed->GetCaption();
            return Ok(form);
        });
        TMemoryStream direct;
        // The form's caption is compared with a real save by a second component. This goes through
        // the stored parameters, so it also fails if OK stores something other than what was
        // previewed.
        EXPECT_EQ(compressed, Bytes(DirectSave(c.FileType, direct)));
        // Keeps two failed encodes of 0 bytes from passing as equal.
        EXPECT_GT(direct.GetSize(), 0);
    }
}

TEST_F(IOPreviewsDialog, TheLossyPagesShowTheirDecodedPicture)
{
    struct TCase
    {
        TPreviewParamsItems Member;
        TIOFileTypeCode FileType;
        // A pointer to the member, so that one loop can type into a different edit for each
        // format.
        TEdit* TfIOPreviews::*Edit;
        const char* Typed;
    };
    // Very low settings make the loss certain to show: quality 3 for JPEG, and 8 for JPEG 2000,
    // where the edit counts thousandths and so means a rate of 0.008.
    const TCase cases[] = {{ppJPEG, ioJPEG, &TfIOPreviews::Edit22, "3"}, {ppJ2000, ioJ2K, &TfIOPreviews::Edit15, "8"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.FileType);
        bool differs = false;
        TCVBitmap result;
        Run({c.Member}, [&](TfIOPreviews& form) {
            form.chkLockPreview->SetChecked(true);
            (form.*c.Edit)->SetText(c.Typed);
            // The result is copied out while the form is shown, since the comparison with the
            // saved file comes after the dialog has ended.
            result.Assign(form.Corvane2->GetCVBitmap());
            differs = !SamePixels(result, picture);
            return Ok(form);
        });
        EXPECT_TRUE(differs);
        TMemoryStream direct;
        DirectSave(c.FileType, direct);
        // Saving leaves the stream at its end, so it has to be wound back before the reader can
        // find the file.
        direct.SetPosition(0);
        const TComponentPtr<TCorvaneIO> reader = MakeComponent<TCorvaneIO>(nullptr);
        reader->LoadFromStreamFormat(&direct, c.FileType);
        // Decoding the directly saved file has to give the previewed pixels exactly. That proves
        // the result view shows the real encoding with all its losses and not an estimate.
        EXPECT_TRUE(SamePixels(result, *reader->GetCVBitmap()));
    }
}

TEST_F(IOPreviewsDialog, WithoutTheLockTheResultWaitsForPreview)
{
    int64_t before = 0, afterEdit = 0, afterPreview = 0;
    bool previewEnabled = false;
    Run({ppJPEG}, [&](TfIOPreviews& form) {
        previewEnabled = form.Button3->GetEnabled();
        const auto label = [&] { return form.SizeLabels[pgJPEG1].Compressed->GetCaption(); };
        // stoll reads the number at the start of the caption and stops at the word after it. There
        // is a number already at this point because the form encodes once when it opens.
        before = std::stoll(label());
        form.Edit22->SetText("2");
        afterEdit = std::stoll(label());
        // Button3 starts the encode by hand. The size after the edit still has to be the old one,
        // and only this click may bring it down. With the lock on the button has no use and is
        // disabled.
        form.Button3->Click();
        afterPreview = std::stoll(label());
        form.chkLockPreview->SetChecked(true);
        EXPECT_FALSE(form.Button3->GetEnabled());
        return mrCancel;
    });
    EXPECT_TRUE(previewEnabled);
    EXPECT_EQ(afterEdit, before);
    EXPECT_LT(afterPreview, before);
}

TEST_F(IOPreviewsDialog, TheLosslessPagesShowThePaletteTheOptionsGive)
{
    struct TCase
    {
        TPreviewParamsItems Member;
        TIOPreviewsPage Page;
        std::function<void(TfIOPreviews&)> Choose;
        size_t PaletteSize;
    };
    // The chosen items stand for colour counts: GIF item 3 means 4 bits and so 16 colours, PNG
    // item 0 means 2, Targa item 1 means 256. PNG item 2 is full colour, and its palette size of 0
    // means that no palette is expected.
    const TCase cases[] = {
        {ppGIF, pgGIF1, [](TfIOPreviews& f) { f.ComboBox5->SelectItem(3); }, 16},
        {ppPNG, pgPNG, [](TfIOPreviews& f) { f.ComboBox10->SelectItem(0); }, 2},
        {ppTGA, pgTGA, [](TfIOPreviews& f) { f.ComboBox14->SelectItem(1); }, 256},
        {ppTIFF, pgTIFF1, [](TfIOPreviews& f) { f.ComboBox4->SelectItem(tc16); }, 16},
        {ppPNG, pgPNG, [](TfIOPreviews& f) { f.ComboBox10->SelectItem(2); }, 0},
    };
    for (const TCase& c : cases) {
        // 99 is none of the expected sizes, so a dialog that did not run cannot pass.
        size_t paletteSize = 99;
        std::set<uint32_t> colours;
        std::set<uint32_t> paletteColours;
        Run({c.Member}, [&](TfIOPreviews& form) {
            form.chkLockPreview->SetChecked(true);
            c.Choose(form);
            // The palette is taken from the parameters of the result view's own component, not
            // from the caller's, which hold nothing of an unconfirmed choice.
            const std::vector<TRGB>& palette = form.Corvane2->GetCorvaneIO()->Params().ColorMap;
            paletteSize = palette.size();
            for (const TRGB& entry : palette)
                paletteColours.insert(entry.r | entry.g << 8 | entry.b << 16);
            TCVBitmap shown;
            // Works on a copy, because the conversion to 24 bits would otherwise change the bitmap
            // the form is showing. The conversion gives palette pixels and grey ones the same r,
            // g, b form as the palette entries.
            shown.Assign(form.Corvane2->GetCVBitmap());
            if (shown.GetPixelFormat() != cv24RGB)
                shown.ConvertToPixelFormat(cv24RGB);
            for (int32_t y = 0; y < shown.GetHeight(); ++y)
                for (int32_t x = 0; x < shown.GetWidth(); ++x) {
                    const TRGB p = shown.GetPixels_cv24RGB(x, y);
                    // Packed in the same way as the palette entries above, red in the low byte, so
                    // that the two sets can be compared as plain numbers.
                    colours.insert(p.r | p.g << 8 | p.b << 16);
                }
            return mrCancel;
        });
        SCOPED_TRACE(c.Page);
        EXPECT_EQ(paletteSize, c.PaletteSize);
        if (c.PaletteSize == 0) {
            // More than 256 different colours cannot come from an 8-bit palette, so the result was
            // not reduced.
            EXPECT_GT(colours.size(), 256u);
            continue;
        }
        // The picture may use fewer colours than the palette holds, but each colour it shows must
        // be an entry. Together the two checks catch a palette that does not belong to the result.
        EXPECT_LE(colours.size(), c.PaletteSize);
        for (const uint32_t colour : colours)
            EXPECT_TRUE(paletteColours.count(colour) == 1) << std::hex << colour;
    }
}

TEST_F(IOPreviewsDialog, AnEightBitGreyTIFFShowsAGreyResultWithoutPalette)
{
    // Starts with one entry, so that the check for an empty palette fails if the dialog does not
    // run.
    std::vector<TRGB> palette{{1, 1, 1}};
    bool grey = true;
    Run({ppTIFF}, [&](TfIOPreviews& form) {
        form.chkLockPreview->SetChecked(true);
        // Choosing black-is-zero while 256 colours are set means grey levels. The colours item
        // stays at tc256, but the result needs no palette.
        form.ComboBox3->SelectItem(ioTIFF_BLACKISZERO);
        EXPECT_EQ(form.ComboBox4->GetItemIndex(), tc256);
        palette = form.Corvane2->GetCorvaneIO()->Params().ColorMap;
        TCVBitmap shown;
        shown.Assign(form.Corvane2->GetCVBitmap());
        shown.ConvertToPixelFormat(cv24RGB);
        // One row, the one at 20, is taken as a sample. Each pixel in it must have equal red,
        // green and blue.
        for (int32_t x = 0; x < shown.GetWidth(); ++x) {
            const TRGB p = shown.GetPixels_cv24RGB(x, 20);
            grey = grey && p.r == p.g && p.g == p.b;
        }
        return mrCancel;
    });
    EXPECT_TRUE(palette.empty());
    EXPECT_TRUE(grey);
}

TEST_F(IOPreviewsDialog, ProgressFillsHalfTheBarPerPhaseOfTheLossyFormats)
{
    std::vector<int32_t> positions;
    Run({ppJPEG, ppPNG}, [&](TfIOPreviews& form) {
        // After this click the encode is done, and reports that follow count towards the second
        // half of the bar: 50 gives 50 + 50 / 2 = 75, and 100 gives 100. PNG has a single phase,
        // so there 50 is shown as 50.
        form.Button3->Click();
        form.Corvane1Progress(50);
        positions.push_back(form.ProgressBar1->GetPosition());
        form.Corvane1Progress(100);
        positions.push_back(form.ProgressBar1->GetPosition());
        form.PageControl1->SelectPage(form.Pages[pgPNG]);
        form.Button3->Click();
        form.Corvane1Progress(50);
        positions.push_back(form.ProgressBar1->GetPosition());
        return mrCancel;
    });
    EXPECT_EQ(positions, (std::vector<int32_t>{75, 100, 50}));
}

// The pages' controls --------------------------------------------------------------------------------------------

TEST_F(IOPreviewsDialog, AQualityThatIsNoNumberCountsAsFifty)
{
    // The stored 90 differs from the fallback, so the test can tell that text without a number
    // gives 50 and not the earlier value.
    io->Params().JPEG_Quality = 90;
    int32_t slider = 0;
    EXPECT_TRUE(Run({ppJPEG}, [&](TfIOPreviews& form) {
        form.Edit22->SetText("abc");
        slider = form.TrackBar13->GetPosition();
        return Ok(form);
    }));
    EXPECT_EQ(slider, 50);
    EXPECT_EQ(io->Params().JPEG_Quality, 50);
    EXPECT_EQ(io->Params().FileType, ioJPEG);
}

TEST_F(IOPreviewsDialog, TheJPEGPageWritesItsSixOptions)
{
    EXPECT_TRUE(Run({ppJPEG}, [&](TfIOPreviews& form) {
        form.TrackBar13->SetPosition(61);
        form.ComboBox1->SelectItem(ioJPEG_FLOAT);
        form.ComboBox13->SelectItem(ioJPEG_GRAYLEV);
        // A click reverses a box. The two true values expected below rely on optimal Huffman and
        // progressive both being off in a new component.
        form.CheckBox2->Click();
        form.CheckBox3->Click();
        form.Edit23->SetText("12");
        return Ok(form);
    }));
    const TIOParamsVals& p = io->Params();
    EXPECT_EQ(std::make_tuple(p.JPEG_Quality, p.JPEG_DCTMethod, p.JPEG_ColorSpace, p.JPEG_OptimalHuffman,
                              p.JPEG_Progressive, p.JPEG_Smooth),
              std::make_tuple(61, ioJPEG_FLOAT, ioJPEG_GRAYLEV, true, true, 12));
}

TEST_F(IOPreviewsDialog, TheJPEG2000RateFollowsTheSliderAndTheTypedNumber)
{
    // The page shows the rate in thousandths: 0.5 appears as 500, and the slider at 120 is stored
    // as 0.12. Text that is no number counts as 1000, a rate of 1. The slider is set last, so its
    // value is the one OK stores.
    io->Params().J2000_Rate = 0.5;
    std::string shownRate;
    int32_t slider = 0;
    EXPECT_TRUE(Run({ppJ2000}, [&](TfIOPreviews& form) {
        shownRate = form.Edit15->GetText();
        form.ComboBox15->SelectItem(ioJ2000_GRAYLEV);
        form.Edit15->SetText("x");
        slider = form.TrackBar1->GetPosition();
        form.TrackBar1->SetPosition(120);
        return Ok(form);
    }));
    EXPECT_EQ(shownRate, "500");
    EXPECT_EQ(slider, 1000);
    EXPECT_DOUBLE_EQ(io->Params().J2000_Rate, 0.12);
    // Grey levels leave one sample per pixel.
    EXPECT_EQ(io->Params().SamplesPerPixel, 1);
    EXPECT_EQ(io->Params().FileType, ioJ2K);
}

TEST_F(IOPreviewsDialog, TheTIFFPageCouplesColoursAndPhotometric)
{
    // Each step: the control chosen, its item, and the photometric and colours then shown.
    struct TStep
    {
        bool Photometric;
        int32_t Item;
        int32_t ShownPhotometric;
        int32_t ShownColours;
    };
    // The steps run on one form, so each starts from the state the one before it left, and their
    // order matters. White-is-zero after black and white keeps two colours, whereas RGB or CMYK
    // forces 16 million. Going from CMYK to 256 colours brings the palette back, and black-is-zero
    // then keeps the 256 as grey levels.
    const TStep steps[] = {
        {true, ioTIFF_RGB, ioTIFF_RGB, tc16M},
        {false, tcBW, ioTIFF_BLACKISZERO, tcBW},
        {true, ioTIFF_WHITEISZERO, ioTIFF_WHITEISZERO, tcBW},
        {false, tc16, ioTIFF_RGBPALETTE, tc16},
        {true, ioTIFF_CMYK, ioTIFF_CMYK, tc16M},
        {false, tc256, ioTIFF_RGBPALETTE, tc256},
        {true, ioTIFF_BLACKISZERO, ioTIFF_BLACKISZERO, tc256},
    };
    Run({ppTIFF}, [&](TfIOPreviews& form) {
        for (const TStep& step : steps) {
            (step.Photometric ? form.ComboBox3 : form.ComboBox4)->SelectItem(step.Item);
            EXPECT_EQ(form.ComboBox3->GetItemIndex(), step.ShownPhotometric);
            EXPECT_EQ(form.ComboBox4->GetItemIndex(), step.ShownColours);
        }
        form.ComboBox3->SelectItem(ioTIFF_CMYK);
        // CMYK takes four samples of 8 bits, although the colours list shows the same item as for
        // three-sample RGB.
        EXPECT_EQ(std::make_pair(form.Values().Fields.BitsPerSample, form.Values().Fields.SamplesPerPixel),
                  std::make_pair(8, 4));
        return mrCancel;
    });
}

TEST_F(IOPreviewsDialog, TheTIFFPageWritesItsKeys)
{
    // A marker: the TIFF page has no business with the GIF delay, so the 9 must still be there
    // after OK.
    io->Params().GIF_DelayTime = 9;
    EXPECT_TRUE(Run({ppTIFF}, [&](TfIOPreviews& form) {
        // Black and white is chosen before the fax compression, which codes two-colour pictures
        // only. The expected 1 bit and 1 sample come from this choice.
        form.ComboBox4->SelectItem(tcBW);
        form.ComboBox2->SelectItem(form.CompToCombo(ioTIFF_G4FAX));
        form.Edit1->SetText("3");
        form.Edit4->SetText("doc");
        form.Edit5->SetText("desc");
        form.Edit6->SetText("pg");
        form.Edit7->SetText("2");
        // Text that is no number is stored as a page count of 0.
        form.Edit8->SetText("none");
        form.Edit2->SetText("4");
        form.Edit3->SetText("5");
        return Ok(form);
    }));
    const TIOParamsVals& p = io->Params();
    EXPECT_EQ(std::make_tuple(p.TIFF_Compression, p.TIFF_PhotometIntepret, p.BitsPerSample, p.SamplesPerPixel),
              std::make_tuple(ioTIFF_G4FAX, ioTIFF_BLACKISZERO, 1, 1));
    // The image index is one value kept in two fields: the 3 typed on the TIFF page also reaches
    // GIF_ImageIndex, and the GIF page does the same the other way round.
    EXPECT_EQ(std::make_tuple(p.TIFF_ImageIndex, p.GIF_ImageIndex, p.TIFF_PageNumber, p.TIFF_PageCount, p.TIFF_XPos,
                              p.TIFF_YPos),
              std::make_tuple(3, 3, 2, 0, 4, 5));
    EXPECT_EQ(std::make_tuple(p.TIFF_DocumentName, p.TIFF_ImageDescription, p.TIFF_PageName),
              std::make_tuple(std::string("doc"), std::string("desc"), std::string("pg")));
    EXPECT_EQ(p.GIF_DelayTime, 9);
    EXPECT_EQ(p.FileType, ioTIFF);
}

TEST_F(IOPreviewsDialog, TheSimplifiedTIFFPageKeepsCompressionAndColoursConsistent)
{
    io->SetSimplifiedParamsDialogs(true);
    Run({ppTIFF}, [&](TfIOPreviews& form) {
        // A reference to the form's current values, so each check below sees the effect of the
        // choice just made without asking the form again.
        const TIOPreviewsValues& v = form.Values();
        // The control chosen last wins and the other one gives way. Fax pulls the colours to black
        // and white (item 0); asking for more colours then drops fax for uncompressed. JPEG pulls
        // the colours to item 3 with YCbCr; asking for 4 bits drops JPEG in turn.
        form.ComboBox16->SelectItem(form.CompToCombo(ioTIFF_G3FAX2D));
        EXPECT_EQ(form.ComboBox17->GetItemIndex(), 0);
        EXPECT_EQ(std::make_tuple(v.Fields.BitsPerSample, v.Fields.SamplesPerPixel, v.Fields.TIFF_PhotometIntepret),
                  std::make_tuple(1, 1, ioTIFF_BLACKISZERO));
        form.ComboBox17->SelectItem(2);
        EXPECT_EQ(v.Fields.TIFF_Compression, ioTIFF_UNCOMPRESSED);
        EXPECT_EQ(form.ComboBox16->GetItemIndex(), 0);
        form.ComboBox16->SelectItem(form.CompToCombo(ioTIFF_JPEG));
        EXPECT_EQ(form.ComboBox17->GetItemIndex(), 3);
        EXPECT_EQ(std::make_tuple(v.Fields.BitsPerSample, v.Fields.SamplesPerPixel, v.Fields.TIFF_PhotometIntepret),
                  std::make_tuple(8, 3, ioTIFF_YCBCR));
        form.ComboBox17->SelectItem(1);
        EXPECT_EQ(v.Fields.TIFF_Compression, ioTIFF_UNCOMPRESSED);
        EXPECT_EQ(v.Fields.BitsPerSample, 4);
        return mrCancel;
    });
}

TEST_F(IOPreviewsDialog, WithoutAnLZWEncoderLZWShowsAndStoresPackBits)
{
    // Has to stand before Run, so that the encoder is already gone when the form is built and
    // fills its list. It comes back when the test ends.
    const TNoLZWEncoder noLZW;
    io->Params().TIFF_Compression = ioTIFF_LZW;
    int32_t items = 0;
    std::string shown;
    EXPECT_TRUE(Run({ppTIFF}, [&](TfIOPreviews& form) {
        items = form.ComboBox2->GetItems()->GetCount();
        shown = form.ComboBox2->GetText();
        // The user touches only the document name, so the PackBits that is stored comes from the
        // form's own replacement and not from a choice.
        form.Edit4->SetText("scan");
        return Ok(form);
    }));
    EXPECT_EQ(items, 8);
    EXPECT_EQ(shown, "PACKBITS");
    EXPECT_EQ(io->Params().TIFF_Compression, ioTIFF_PACKBITS);
}

TEST_F(IOPreviewsDialog, TheGIFPageWritesItsKeys)
{
    EXPECT_TRUE(Run({ppGIF}, [&](TfIOPreviews& form) {
        // The panel is enabled only while the transparency box is ticked, which is checked before
        // and after the click.
        EXPECT_FALSE(form.Panel3->GetEnabled());
        // The items count bits from 1, so item 4 is stored as 5 bits, or 32 colours.
        form.ComboBox5->SelectItem(4);
        form.CheckBox4->Click();
        EXPECT_TRUE(form.Panel3->GetEnabled());
        form.CheckBox5->Click();
        form.Edit9->SetText("2");
        form.Edit10->SetText("7");
        form.Edit11->SetText("8");
        form.Edit12->SetText("25");
        return Ok(form);
    }));
    const TIOParamsVals& p = io->Params();
    EXPECT_EQ(std::make_tuple(p.BitsPerSample, p.GIF_Transparent, p.GIF_Interlaced, p.GIF_ImageIndex, p.TIFF_ImageIndex,
                              p.GIF_XPos, p.GIF_YPos, p.GIF_DelayTime, p.FileType),
              std::make_tuple(5, true, true, 2, 2, 7, 8, 25, ioGIF));
}

TEST_F(IOPreviewsDialog, ApplyWritesWithoutClosingAndAPageChangeDropsUnappliedEdits)
{
    io->SetPreviewsParams({ioppApplyButton});
    bool visible = false, enabledAfterEdit = false, enabledAfterApply = true;
    int32_t appliedDelay = 0;
    EXPECT_TRUE(Run({ppGIF, ppPNG}, [&](TfIOPreviews& form) {
        visible = form.Button4->GetVisible();
        // The form has three rounds of edits: 40 is applied, 70 and the interlace click are left
        // unapplied when the page changes, and the PNG filter is stored by OK. Only the first and
        // the last may reach the parameters, so the delay ends at 40 and interlacing stays off.
        form.Edit12->SetText("40");
        enabledAfterEdit = form.Button4->GetEnabled();
        form.Button4->Click();
        enabledAfterApply = form.Button4->GetEnabled();
        // Read while the form is still open; after the dialog it could not be told whether Apply
        // or OK had written the value.
        appliedDelay = io->Params().GIF_DelayTime;
        form.Edit12->SetText("70");
        form.CheckBox5->Click();
        form.PageControl1->SelectPage(form.Pages[pgPNG]);
        form.ComboBox11->SelectItem(ioPNG_FILTER_PAETH);
        return Ok(form);
    }));
    EXPECT_TRUE(visible);
    EXPECT_TRUE(enabledAfterEdit);
    EXPECT_FALSE(enabledAfterApply);
    EXPECT_EQ(appliedDelay, 40);
    const TIOParamsVals& p = io->Params();
    EXPECT_EQ(p.GIF_DelayTime, 40);
    EXPECT_FALSE(p.GIF_Interlaced);
    EXPECT_EQ(p.PNG_Filter, ioPNG_FILTER_PAETH);
    EXPECT_EQ(p.FileType, ioPNG);
}

TEST_F(IOPreviewsDialog, TheApplyButtonShowsOnlyWhenAsked)
{
    // Both start as the opposite of what is expected, so the checks fail if the form is not shown.
    bool visible = true, locked = false;
    io->SetPreviewsParams({ioppDefaultLockPreview});
    Run({ppBMP}, [&](TfIOPreviews& form) {
        visible = form.Button4->GetVisible();
        locked = form.chkLockPreview->GetChecked();
        return mrCancel;
    });
    EXPECT_FALSE(visible);
    EXPECT_TRUE(locked);
}

TEST_F(IOPreviewsDialog, TheBMPPCXPNGAndTargaPagesWriteTheirKeys)
{
    // The four dialogs run on one component, each starting from what the last one stored. The bit
    // depths therefore have to be written anew by each page: 4 bits for BMP, 8 bits in 3 samples
    // for PCX, 8 bits in 1 sample for PNG and 1 bit for Targa.
    EXPECT_TRUE(Run({ppBMP}, [](TfIOPreviews& form) {
        form.ComboBox7->SelectItem(1);
        form.ComboBox6->SelectItem(1);
        return Ok(form);
    }));
    EXPECT_EQ(std::make_tuple(io->Params().BitsPerSample, io->Params().SamplesPerPixel, io->Params().BMP_Compression,
                              io->Params().FileType),
              std::make_tuple(4, 1, ioBMP_RLE, ioBMP));
    EXPECT_TRUE(Run({ppPCX}, [](TfIOPreviews& form) {
        form.ComboBox9->SelectItem(3);
        form.ComboBox8->SelectItem(0);
        return Ok(form);
    }));
    EXPECT_EQ(std::make_tuple(io->Params().BitsPerSample, io->Params().SamplesPerPixel, io->Params().PCX_Compression,
                              io->Params().FileType),
              std::make_tuple(8, 3, ioPCX_UNCOMPRESSED, ioPCX));
    EXPECT_TRUE(Run({ppPNG}, [](TfIOPreviews& form) {
        form.ComboBox10->SelectItem(1);
        form.CheckBox6->Click();
        form.ComboBox12->SelectItem(9);
        return Ok(form);
    }));
    EXPECT_EQ(std::make_tuple(io->Params().BitsPerSample, io->Params().SamplesPerPixel, io->Params().PNG_Interlaced,
                              io->Params().PNG_Compression, io->Params().FileType),
              std::make_tuple(8, 1, true, 9, ioPNG));
    EXPECT_TRUE(Run({ppTGA}, [](TfIOPreviews& form) {
        form.ComboBox14->SelectItem(0);
        // Targa compression is on in a new component, so a single click turns it off. The expected
        // value is false for that reason.
        form.CheckBox1->Click();
        form.Edit13->SetText("name");
        form.Edit14->SetText("about");
        return Ok(form);
    }));
    EXPECT_EQ(std::make_tuple(io->Params().BitsPerSample, io->Params().TGA_Compressed, io->Params().TGA_ImageName,
                              io->Params().TGA_Descriptor, io->Params().FileType),
              std::make_tuple(1, false, std::string("name"), std::string("about"), ioTGA));
}

// The colour panels ------------------------------------------------------------------------------------------------

TEST_F(IOPreviewsDialog, TheGIFPanelsPickFromTheResultsPalette)
{
    int32_t entries = 0;
    std::string cancel;
    Other = [&](TObject& window) {
        // A cast to a reference throws if the window is of another type, so the test fails when
        // the wrong dialog opens.
        auto& picker = dynamic_cast<TCorvanePaletteDialog&>(window);
        entries = picker.GetEntryCount();
        cancel = picker.GetCancelButton().Caption;
        // In a TColor red is the low byte, so 0x0000FF is stored as the background 255, 0, 0.
        picker.SetColor(0x0000FF);
        return mrOk;
    };
    io->SetMsgLanguage(msGerman);
    EXPECT_TRUE(Run({ppGIF}, [](TfIOPreviews& form) {
        // Item 2 means 3 bits, which gives a palette of 8 colours. The picker must offer exactly
        // these 8 entries.
        form.ComboBox5->SelectItem(2);
        form.Panel4Click();
        return Ok(form);
    }));
    EXPECT_EQ(entries, 8);
    EXPECT_EQ(cancel, qm::test::Joined({"&", cvmsgUtf8(CVMSG_CANCEL, msGerman)}));
    const TRGB background = io->Params().GIF_Background;
    EXPECT_EQ(std::make_tuple(background.r, background.g, background.b), std::make_tuple(255, 0, 0));
}

TEST_F(IOPreviewsDialog, ThePNGBackgroundOfAFullColourPictureComesFromTheColourDialog)
{
    bool colourDialog = false;
    Other = [&](TObject& window) {
        auto& dialog = dynamic_cast<TColorDialog&>(window);
        colourDialog = true;
        dialog.SetColor(0x00FF00);
        return mrOk;
    };
    EXPECT_TRUE(Run({ppPNG}, [](TfIOPreviews& form) {
        // Full colour has no palette to pick from, so the panel opens the general colour dialog
        // where the GIF page opens the palette picker. Choosing the item first is what decides
        // this.
        form.ComboBox10->SelectItem(2);
        form.Panel1Click();
        return Ok(form);
    }));
    // If another window had opened, or none, the flag would still be false; the colour alone would
    // not show which dialog it came from.
    EXPECT_TRUE(colourDialog);
    EXPECT_EQ(io->Params().PNG_Background.g, 255);
    EXPECT_EQ(io->Params().PNG_Background.r, 0);
}

// Interface words --------------------------------------------------------------------------------------------------

// A caption as it reads, without the '&' of its access key.
std::string WithoutAccessKey(std::string Caption)
{
    // Taking the mark out allows a comparison with the bare word, since the letter that carries it
    // may differ between languages.
    std::erase(Caption, '&');
    return Caption;
}

TEST_F(IOPreviewsDialog, TheWordsFollowTheLanguageButListsAndTabsStayEnglish)
{
    for (const TMsgLanguage language : {msEnglish, msGerman, msFrench, msRussian}) {
        SCOPED_TRACE(static_cast<int>(language));
        io->SetMsgLanguage(language);
        // Looks a word up in the table for the language of this round, so the expected texts
        // follow the table and are not written out here.
        const auto word = [&](TMsgLanguageWords w) { return cvmsgUtf8(w, language); };
        Run({ppALL}, [&](TfIOPreviews& form) {
            EXPECT_EQ(form.GetCaption(), word(CVMSG_PARAMETERSPREVIEW));
            EXPECT_EQ(form.Label2->GetCaption(), word(CVMSG_RESULT) + ":");
            EXPECT_EQ(WithoutAccessKey(form.Button4->GetCaption()), word(CVMSG_APPLY));
            EXPECT_EQ(form.chkLockPreview->GetCaption(), word(CVMSG_LOCKPREVIEW));
            EXPECT_EQ(form.GroupBoxJPEG->GetCaption(), qm::previews::GroupWord(CVMSG_ADVANCED, language));
            EXPECT_EQ(WithoutAccessKey(form.CheckBox2->GetCaption()), word(CVMSG_OPTIMALHUFFMAN));
            EXPECT_EQ(WithoutAccessKey(form.CheckBox4->GetCaption()), word(CVMSG_TRANSPARENT) + ":");
            EXPECT_EQ(WithoutAccessKey(form.CheckBox6->GetCaption()), word(CVMSG_INTERLACED));
            // The buttons and boxes with an access key keep one in every language.
            for (const TControl* keyed : std::initializer_list<const TControl*>{
                     form.Button3, form.Button4, form.CheckBox2, form.CheckBox3, form.CheckBox4, form.CheckBox6}) {
                const std::string caption = keyed->GetCaption();
                const size_t amp = caption.find('&');
                // The mark must be followed by a letter to count. At the end of a caption it marks
                // nothing, and a doubled one stands for a plain '&'.
                EXPECT_TRUE(amp != std::string::npos && amp + 1 < caption.size() && caption[amp + 1] != '&') << caption;
            }
            EXPECT_EQ(form.SizeLabels[pgBMP].OriginalCaption->GetCaption(), word(CVMSG_ORIGINALSIZE) + ":");
            EXPECT_EQ(form.GetCancelCaption(), qm::test::Joined({"&", word(CVMSG_CANCEL)}));
            // The page names and the list items are compared with fixed English text in every
            // round, unlike the words above.
            EXPECT_EQ(form.Pages[pgJ2000]->GetCaption(), "JPEG2000");
            EXPECT_EQ(form.ComboBox1->GetItems()->GetStrings(0), "ISLOW");
            return mrCancel;
        });
    }
    // Without a difference between the languages the loop would also pass on a form that stays in
    // English.
    EXPECT_NE(cvmsgUtf8(CVMSG_APPLY, msGerman), cvmsgUtf8(CVMSG_APPLY, msEnglish));
}

// The access keys of the buttons and boxes shown at once: the Cancel button has one as the palette picker's Cancel
// does, and no two controls the user sees together share one, in any language of the word table.
TEST_F(IOPreviewsDialog, EveryButtonAndBoxShownTogetherHasAnAccessKeyOfItsOwn)
{
    // Climbs the parents to the tab sheet that holds the control. Null means the control lies
    // outside the pages and stays in view whichever page is open.
    const auto page = [](const TControl& Control) -> const TControl* {
        for (const TControl* c = &Control; c != nullptr; c = c->GetParent())
            if (dynamic_cast<const TTabSheet*>(c) != nullptr)
                return c;
        return nullptr;
    };
    for (int32_t l = msEnglish; l < msUser; ++l) {
        const auto language = static_cast<TMsgLanguage>(l);
        SCOPED_TRACE(l);
        io->SetMsgLanguage(language);
        Run({ppALL}, [&](TfIOPreviews& form) {
            std::vector<std::pair<const TControl*, char16_t>> keys;
            // A std::function and not auto, because the lambda calls itself to reach controls
            // nested in panels and group boxes.
            const std::function<void(const TWinControl&)> collect = [&](const TWinControl& Parent) {
                for (int32_t i = 0; i < Parent.GetControlCount(); ++i) {
                    const TControl& control = *Parent.GetControls(i);
                    // The caption is searched as UTF-16 because the letter after the mark need not
                    // be ASCII, as in Russian. In UTF-8 the next byte could be only the first part
                    // of that letter.
                    const std::u16string caption = Utf8ToUtf16(control.GetCaption());
                    if (const size_t amp = caption.find(u'&'); amp != std::u16string::npos && amp + 1 < caption.size())
                        keys.emplace_back(&control, QChar(caption[amp + 1]).toLower().unicode());
                    if (const auto* container = dynamic_cast<const TWinControl*>(&control))
                        collect(*container);
                }
            };
            collect(form);
            EXPECT_NE(form.Button2->GetCaption().find('&'), std::string::npos) << form.Button2->GetCaption();
            for (size_t a = 0; a < keys.size(); ++a)
                for (size_t b = a + 1; b < keys.size(); ++b) {
                    const TControl* pageA = page(*keys[a].first);
                    const TControl* pageB = page(*keys[b].first);
                    // Two controls clash only if they can be seen at once: both on one page, or at
                    // least one outside the pages. The same key on the GIF page and the PNG page
                    // is allowed, but a button below the pages must differ from both.
                    const bool together = pageA == nullptr || pageB == nullptr || pageA == pageB;
                    EXPECT_FALSE(together && keys[a].second == keys[b].second)
                        << keys[a].first->GetCaption() << " and " << keys[b].first->GetCaption();
                }
            return mrCancel;
        });
    }
}

} // namespace
