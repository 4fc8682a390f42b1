// The component layer's unit slots in the library's start-up (the I/O unit's and the view unit's), and the
// clipboard imports the processing component's paste reaches through.
#include "io/corvane_io.h"
#include "io/format_registry.h"
#include "io/io_unit.h"
#include "processing/clipboard/clipboard_editing.h"
#include "startup/component_hooks.h"
#include "view/common/view_unit.h"

#include <limits>

namespace {

// A PNG file from the clipboard, loaded by a temporary I/O component attached to Dest.
bool ImportClipboardPNG(TCVBitmap& Dest, std::span<const uint8_t> Data)
{
    if (Data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Dest);
    io->LoadFromBuffer(Data.data(), static_cast<int32_t>(Data.size()), ioPNG);
    return !io->GetAborting();
}

} // namespace

void CVRegisterComponentUnits()
{
    qm::RegisterIOUnit();
    qm::SetUnitHooks(qm::luCorvaneView, {&CVInitialize_corvaneview, &CVFinalize_corvaneview});
    // The metafile import stays empty until the I/O component can play metafiles; such a paste then fails.
    qm::SetClipboardImports({&ImportClipboardPNG, nullptr});
}
