// The one hook table through which the image library and the components start, call and create what lives above
// them: the component units' start-up and shut-down, the format registry's text, picture imports, the TIFF editor's
// page maker, the processing dialog, the vector view, the views' own files, the dialogs the I/O components open and
// the thumbnail view's multi-image component.
#pragma once

#include "platform/base/component.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

class TCVBitmap;
class TCVMultiIOLink;
class TCVPictureFileDialog;
class TCVPreviewDialog;
class TCVPrintPreviewForm;
class TCVSaveParamsForm;
class TCorvaneMView;
class TCorvaneProc;
class TIOParamsVals;
class TMemoryStream;
class TObject;
class TStream;
struct TCVPictureDialogRequest;
struct TIOPreviewsSetup;
enum class TCVPrintFormKind : uint8_t;

// Fills the table: the component units' slots and every named slot. Defined once, by the components layer; the
// application and the component tests call it before CVInitializeCorvane. The image library never calls it, so a
// program without components links without it.
void CVRegisterComponentUnits();

// A unit's initialiser or finaliser.
using TCVUnitProc = void (*)();

// The display text of a parameters object's file type, which only the format registry knows. Empty slot: the
// parameters' "FILETYPESTR" key reads as an empty text.
using TCVFileTypeStrFunc = std::string (*)(const TIOParamsVals& Params);

// Makes a one-page TIFF file in Tiff from a picture: either the picture file in Source (its format found from its
// content) or, when Source is null, the current picture of Picture (an I/O component, or a view through its I/O
// component). False when there is no such picture or it cannot be loaded or saved. Empty slot: the TIFF tag
// editor's page insertions from pictures return false.
using TCVPictureToTIFFFunc = bool (*)(TStream* Source, TObject* Picture, TMemoryStream& Tiff);

// Reads a picture held in memory in a format only the I/O component reads into Dest; false when it could not be
// read (Dest then unspecified). Empty slot: that picture cannot be read (a paste of it is a clipboard failure).
using TCVPictureImport = bool (*)(TCVBitmap& Dest, std::span<const uint8_t> Data);

// Makes the processing dialog with live previews, the processing component as its owner. Empty slot: the
// dialog acts as cancelled.
using TCVPreviewDialogCreator = std::unique_ptr<TCVPreviewDialog> (*)(TCorvaneProc& Owner);

// Makes a vector-object view without owner and without a window, held by the caller, through which imaging
// annotations are drawn into a picture. Empty slot, or no view made: no annotations are drawn.
using TCVVectorViewCreator = TComponentPtr<TComponent> (*)();

// The views' own files (ioCVV, ioLYR, ioALL), whose stored forms the vector files know. The content test: true when
// the stream holds a file of that kind at its position, which it restores; false for any other code. Empty slot:
// files of vector objects, and of layers with objects, are not recognised.
using TCVViewerFileTest = bool (*)(TStream* Stream, int32_t FileType);
// Reads such a file from the stream's position through a vector view made for the read, into Picture with its
// layers merged and its objects drawn in; false when it could not be read (Picture then as it was). Empty slot: the
// file loads only into an attached view that holds it, and fails otherwise.
using TCVViewerFileRead = bool (*)(TStream& Stream, int32_t FileType, TCVBitmap& Picture);

// The dialogs the I/O components open (io/component/io_dialogs.h, io/print/print_forms.h), each made owned by Owner, or
// nullptr when it cannot be. Empty slot: none is made; the picture dialogs answer no name, the save-parameters and
// print-preview dialogs answer false.
using TCVPictureDialogCreator = std::unique_ptr<TCVPictureFileDialog> (*)(TComponent& Owner,
                                                                          const TCVPictureDialogRequest& Request);
using TCVSaveParamsFormCreator = std::unique_ptr<TCVSaveParamsForm> (*)(TComponent& Owner,
                                                                        const TIOPreviewsSetup& Setup);
using TCVPrintFormCreator = std::unique_ptr<TCVPrintPreviewForm> (*)(TCVPrintFormKind Kind, TComponent& Owner);

// Makes the thumbnail view's multi-image I/O component (io/component/multi_io_link.h), owned by and attached to
// View, or nullptr when it cannot be. Empty slot, or none made: the view has none (GetCorvaneMIO answers nil) and
// keeps no parameters for its images.
using TCVMultiIOCreator = TCVMultiIOLink* (*)(TCorvaneMView& View);

namespace qm {

// The units that keep global state, in the order the library starts them; it stops them in the reverse order.
// Of acquisition only WIA has a unit of its own; TWAIN's settings belong to the I/O unit.
enum TLibraryUnit : uint8_t
{
    luGdiPlus,      // drawing canvas
    luDefs,         // shared definitions
    luUtils,        // utilities: operating system, dialog placement, memory threshold, cosine table
    luJ2000,        // JPEG 2000 glue
    luVect,         // vector objects
    luCorvaneIO,    // I/O component
    luCorvaneProc,  // processing component
    luCorvaneView,  // views
    luTifCCITT,     // CCITT decoding trees
    luTextC,        // text editor of the vector objects
    luWIA,          // WIA acquisition
    luPresetImages, // preset thumbnails
};

inline constexpr int32_t kLibraryUnitCount = 12;

// One unit's slot: either procedure may be empty.
struct TUnitHooks
{
    TCVUnitProc Initialize = nullptr;
    TCVUnitProc Finalize = nullptr;

    bool IsEmpty() const { return Initialize == nullptr && Finalize == nullptr; }
    bool operator==(const TUnitHooks&) const = default;
};

using TUnitHookTable = std::array<TUnitHooks, kLibraryUnitCount>;

// The whole table. Every slot starts empty. The image library's own units need no slot: start-up runs them
// itself wherever their slot is empty, so a filled one replaces them (a test's recorders do).
struct TComponentHooks
{
    TUnitHookTable Units{};
    TCVFileTypeStrFunc FileTypeStr = nullptr;
    TCVPictureToTIFFFunc PictureToTIFF = nullptr;
    // The clipboard paste's PNG file, through the I/O component's buffer load.
    TCVPictureImport ClipboardPNG = nullptr;
    // An enhanced metafile rendered at its own size over the I/O component's background, with an alpha channel
    // that leaves what it does not paint transparent, as the clipboard paste wants it.
    TCVPictureImport MetafileImport = nullptr;
    TCVPreviewDialogCreator PreviewDialog = nullptr;
    TCVVectorViewCreator VectorView = nullptr;
    TCVViewerFileTest ViewerFileTest = nullptr;
    TCVViewerFileRead ViewerFileRead = nullptr;
    TCVPictureDialogCreator PictureDialog = nullptr;
    TCVSaveParamsFormCreator SaveParamsForm = nullptr;
    TCVPrintFormCreator PrintForm = nullptr;
    TCVMultiIOCreator MultiIO = nullptr;

    bool operator==(const TComponentHooks&) const = default;
};

// One mutex guards the table. A reader gets a copy made under it, so it sees one change whole or not at all;
// hooks are called on that copy, outside the lock, and may themselves read or change the table. Any thread.
TComponentHooks ComponentHooks();
void SetComponentHooks(const TComponentHooks& Hooks);
// Runs Change on the table under the lock: a change of some slots that keeps the others as they are. Change must
// not read or change the table itself.
void ChangeComponentHooks(const std::function<void(TComponentHooks&)>& Change);

// One named slot, e.g. SetComponentHook(&TComponentHooks::FileTypeStr, &MyText).
template <typename T>
void SetComponentHook(T TComponentHooks::*Slot, std::type_identity_t<T> Value)
{
    ChangeComponentHooks([Slot, Value](TComponentHooks& Hooks) { Hooks.*Slot = Value; });
}

// One unit's slot; a unit outside the table changes nothing.
void SetUnitHooks(TLibraryUnit Unit, TUnitHooks Hooks);

} // namespace qm
