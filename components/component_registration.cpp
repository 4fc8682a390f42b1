// The components' side of the hook table: the one place that fills it. The vector, I/O and view units take their
// slots, the vector view, the processing dialog, the dialogs the I/O components open and the thumbnail view's
// multi-image component their creators, and the vector files their test and read of the views' own files; the
// parameters, the TIFF tag editor and the clipboard paste reach the I/O component through it.
#include "core/base/component_hooks.h"
#include "dialogs/files/picture_dialog_front_end.h"
#include "dialogs/previews/previews_dialog_link.h"
#include "dialogs/print/print_forms_link.h"
#include "dialogs/save_params/io_previews_creation.h"
#include "io/acquire/wia.h"
#include "io/component/corvane_io.h"
#include "io/component/io_unit.h"
#include "io/files/picture_to_tiff.h"
#include "io/formats/format_registry.h"
#include "io/multi/corvane_mio.h"
#include "platform/gfx/metafile.h"
#include "vector/files/viewer_file_reads.h"
#include "vector/text/text_control.h"
#include "vector/view/vect_unit.h"
#include "view/common/view_unit.h"
#include "view/thumbnails/preset_images.h"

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

// A pasted enhanced metafile, rendered at its own size by a temporary I/O component attached to Dest: over the
// component's background, transparent where it paints nothing.
bool ImportClipboardMetafile(TCVBitmap& Dest, std::span<const uint8_t> Data)
{
    TMetafile metafile;
    if (!metafile.LoadFromBytes(Data))
        return false;
    const TComponentPtr<TCorvaneIO> io = MakeComponent<TCorvaneIO>(nullptr);
    io->SetAttachedCVBitmap(&Dest);
    io->ImportMetaFile(metafile, -1, -1, true);
    return !io->GetAborting() && Dest.GetWidth() > 0;
}

} // namespace

void CVRegisterComponentUnits()
{
    qm::TComponentHooks hooks;
    hooks.Units[qm::luVect] = {&CVInitialize_cvvect, &CVFinalize_cvvect};
    hooks.Units[qm::luTextC] = {&CVInitialize_cvtextc, &CVFinalize_cvtextc};
    hooks.Units[qm::luCorvaneIO] = {&CVInitialize_corvaneio, &CVFinalize_corvaneio};
    hooks.Units[qm::luCorvaneView] = {&CVInitialize_corvaneview, &CVFinalize_corvaneview};
    hooks.Units[qm::luWIA] = {&CVInitialize_cvwia, &CVFinalize_cvwia};
    hooks.Units[qm::luPresetImages] = {&CVInitialize_cvpresetim, &CVFinalize_cvpresetim};
    hooks.FileTypeStr = &GetFileTypeStr;
    hooks.PictureToTIFF = &qm::PictureToTIFF;
    hooks.ClipboardPNG = &ImportClipboardPNG;
    hooks.VectorView = &qm::CreateVectorView;
    hooks.ViewerFileTest = &qm::TryViewerFile;
    hooks.ViewerFileRead = &qm::ReadFlattenedViewerFile;
    hooks.MetafileImport = &ImportClipboardMetafile;
    hooks.PreviewDialog = &qm::CreatePreviewsDialog;
    hooks.PictureDialog = &qm::CreatePictureDialog;
    hooks.SaveParamsForm = &qm::CreateSaveParamsForm;
    hooks.PrintForm = &qm::CreatePrintForm;
    hooks.MultiIO = &qm::CreateMultiIO;
    qm::SetComponentHooks(hooks);
}
