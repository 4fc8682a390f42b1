// The print-preview forms as the I/O components open them: the forms live with the dialogs, and their creator is
// the hook table's PrintForm slot (core/base/component_hooks.h). Without a creator, or for a kind it makes no form
// of, none is made and the components' print-preview dialogs answer false.
#pragma once

#include "core/words/words.h"
#include "io/component/io_settings.h"
#include "platform/base/types.h"
#include "platform/ui/windows/modal.h"

#include <functional>
#include <memory>
#include <string>

class TComponent;
class TCorvaneIO;
class TCorvaneMIO;
class TFont;
class TIOPrintPreviewParams;

// The forms of one picture: the grouped dialog, or the one with a menu at the screen's top left.
enum TCVDialogType : uint8_t
{
    cvdtDialog,
    cvdtMaxi
};

// The event of a component about to show one of its forms.
using TIOPreviewEvent = std::function<void(TObject* Sender, TObject* Form)>;

// Which form: the grouped one and the one with a menu for one picture, the form of many pictures.
enum class TCVPrintFormKind : uint8_t
{
    Grouped,
    Menu,
    MultiImage
};

// What the components set on a form before showing it. The form edits PrintPreviewParams in place, so the layout
// chosen last is there for the next dialog; a modal result of mrOk means it printed.
class TCVPrintPreviewForm : public TObject
{
public:
    // The component the form previews and prints through: IO for one picture, MIO for many.
    TCorvaneIO* IO = nullptr;
    TCorvaneMIO* MIO = nullptr;
    TCVDialogsMeasureUnit MeasureUnit = cvduInches;
    std::string TaskName;
    TIOPrintPreviewParams* PrintPreviewParams = nullptr;
    bool PrintAnnotations = false;
    std::string Caption;

    virtual void SetLanguage(TMsgLanguage Language) = 0;
    virtual void SetFont(const TFont& Font) = 0;
    // Places the form's top left corner on the screen.
    virtual void SetPosition(int32_t Left, int32_t Top) = 0;
    virtual TModalResult ShowModal() = 0;
};

namespace qm {

// A form of the kind made by the hook table's creator, owned by Owner; nullptr without a creator or when it makes
// none.
std::unique_ptr<TCVPrintPreviewForm> MakePrintForm(TCVPrintFormKind Kind, TComponent& Owner);

} // namespace qm
