// The print forms behind the I/O components' interface: what a component sets is handed to the form it opened.
#include "dialogs/print/print_forms_link.h"

#include "dialogs/print/print_forms.h"

namespace {

class TPrintFormLink : public TCVPrintPreviewForm
{
public:
    explicit TPrintFormLink(TComponentPtr<TfcvPrnFormBase> Form) : FForm(std::move(Form)) {}

    // The unit captions follow the measure unit, which the component sets before the language.
    void SetLanguage(TMsgLanguage Language) override
    {
        FForm->fMeasureUnit = MeasureUnit;
        FForm->SetLanguage(Language);
    }
    void SetFont(const TFont& Font) override { *FForm->GetFont() = Font; }
    void SetPosition(int32_t Left, int32_t Top) override
    {
        FForm->SetPosition(poDesigned);
        FForm->SetBounds(Left, Top, FForm->GetWidth(), FForm->GetHeight());
    }
    TModalResult ShowModal() override
    {
        TfcvPrnFormBase& form = *FForm;
        form.fIO = IO;
        if (auto* multi = dynamic_cast<TfcvPrnForm3*>(&form))
            multi->fMIO = MIO;
        form.fMeasureUnit = MeasureUnit;
        form.fTaskName = TaskName;
        form.fPrintParams = PrintPreviewParams;
        form.fPrintAnnotations = PrintAnnotations;
        // Without a caption of the caller's the form keeps its own ("Print" in the interface's language).
        if (!Caption.empty())
            form.SetCaption(Caption);
        return form.ShowModal();
    }

private:
    TComponentPtr<TfcvPrnFormBase> FForm;
};

} // namespace

namespace qm {

std::unique_ptr<TCVPrintPreviewForm> CreatePrintForm(TCVPrintFormKind Kind, TComponent& Owner)
{
    switch (Kind) {
    case TCVPrintFormKind::Grouped:
        return std::make_unique<TPrintFormLink>(MakeComponent<TfcvPrnForm2>(&Owner));
    case TCVPrintFormKind::Menu:
        return std::make_unique<TPrintFormLink>(MakeComponent<TfcvPrnForm1>(&Owner));
    case TCVPrintFormKind::MultiImage:
        return std::make_unique<TPrintFormLink>(MakeComponent<TfcvPrnForm3>(&Owner));
    }
    return nullptr;
}

} // namespace qm
