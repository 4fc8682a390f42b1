// The vector objects' unit start and end, and the vector view made for the image library.
#include "vector/view/vect_unit.h"

#include "platform/base/clipboard_formats.h"
#include "vector/objects/extended_object.h"
#include "vector/view/corvane_vect.h"

constinit uint32_t CVVECTCLIPFORMAT = 0;
constinit std::array<TShortCut, kMemoShortCutCount> cvgMemoShortCuts{};

namespace {

constexpr TShortCut Ctrl(char Key)
{
    return static_cast<TShortCut>(scCtrl | static_cast<TShortCut>(Key));
}

} // namespace

void CVInitialize_cvvect()
{
    CVVECTCLIPFORMAT = RegisterClipboardFormat("CORVANE VECT");
    cvgMemoShortCuts = {Ctrl('L'), Ctrl('E'), Ctrl('R'), Ctrl('J'), Ctrl('C'), Ctrl('X'),
                        Ctrl('V'), Ctrl('F'), Ctrl('B'), Ctrl('I'), Ctrl('U'), Ctrl('G')};
    CVVRemoveExtendedObjects();
}

void CVFinalize_cvvect()
{
    CVVRemoveExtendedObjects();
}

namespace qm {

TComponentPtr<TComponent> CreateVectorView()
{
    return MakeComponent<TCorvaneVect>(nullptr);
}

} // namespace qm
