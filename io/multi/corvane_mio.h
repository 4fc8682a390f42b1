// TCorvaneMIO, the I/O component of the thumbnail view: one set of I/O parameters per image of the attached view,
// kept in step with the view's image list; every frame or page of a multi-image file read into the view, and
// every image of the view written into one file.
#pragma once

#include "codecs/params/io_params.h"
#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "core/words/words.h"
#include "io/acquire/acquire_api.h"
#include "io/acquire/twain_params.h"
#include "io/component/io_settings.h"
#include "io/component/multi_io_link.h"
#include "io/formats/format_registry.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/gfx/font.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class TCanvas;
class TCVWia;
class TCVTWainSession;
class TCorvaneIO;
class TCorvaneMView;
class TStream;
namespace qm {
class TLoadBudget;
}

// A scanned page now stands at Index of the view.
using TCVAfterAcquireBitmapEvent = std::function<void(TObject* Sender, int32_t Index)>;

// The parameters list follows the view through its bitmap-change callbacks: during each callback the view's
// LastOp says whether an image was inserted, deleted, moved or swapped.
class TCorvaneMIO : public TCVMultiIOLink
{
public:
    explicit TCorvaneMIO(TComponent* AOwner);
    ~TCorvaneMIO() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    TCorvaneMIO* AsCorvaneMIO() override { return this; }

    TCorvaneMView* GetAttachedMView() const { return FAttachedMView; }
    // Leaves the old view; follows the new one and makes parameters for each of its images it has none for.
    // Parameters beyond the view's images stay.
    void SetAttachedMView(TCorvaneMView* Value);
    void OnBitmapChange(TObject* Sender, bool Destroying);

    // The parameters of image Index; nil outside the list.
    TIOParamsVals* GetParams(int32_t Index) const override;
    int32_t GetParamsCount() const { return static_cast<int32_t>(FParams.size()); }
    // A new set of default parameters at Index (appended at or past the end), written like its neighbour: it
    // takes the compression settings of the entry at Index, or of the last one when appended.
    void InsertIOParam(int32_t Index);
    void RemoveIOParam(int32_t Index);
    // Moves the entry to Destination, or to the end when Destination is past it.
    void MoveIOParams(int32_t Index, int32_t Destination);
    void SwapIOParams(int32_t A, int32_t B);
    // Every entry takes the compression settings of the first.
    void DuplicateCompressionInfo();
    // The attached view's refresh.
    void Update();
    // A resolution below 2 dots per inch becomes the library's default.
    static void CheckDPI(TIOParamsVals& Params);
    // Progress 100, then OnFinishWork.
    virtual void DoFinishWork();
    // OnProgress with trunc(Done x 100 / Count): Done of Count images loaded, saved or printed.
    void ReportImage(int32_t Done, int32_t Count);
    // OnProgress, when set, outside any load's allocation account.
    void NotifyProgress(TObject* Sender, int32_t Percent);

    // Loading (corvane_mio_load.cpp) -----------------------------------------------------------------------------
    // Loads go into the attached view at the insertion index: before the selected image, or appended when none
    // is selected. Every load that reaches a reader ends with one finish step; failures set Aborting.
    // One rule for every multi-image format (TIFF, GIF, ICO, DCX, DICOM, AVI and media files): a page or frame that
    // cannot be read ends the load with Aborting set; the pages read before it stay in the view, and it adds no
    // image of its own. A file whose first page cannot be read adds nothing. The one exception is asked for:
    // with IgnoreTIFFPageErrors a TIFF page that fails keeps what could be read of it and the load goes on.

    // By the name: an empty name sets Aborting only; an address goes to LoadFromURL; else the extension picks
    // the multi-image loader, the view's own load of frame 0 for another known format, or the media loader.
    void LoadFromFile(const std::string& FileName);
    // By the content (no deep scan), else as LoadFromFile.
    void LoadFromFileAuto(const std::string& FileName);
    // By the file-type code: TIFF, GIF, ICO, AVI, DCX and DICOM to their loaders, other codes as LoadFromFile.
    void LoadFromFileFormat(const std::string& FileName, int32_t FileType);
    // True for the codes LoadFromFileFormat reads page by page or frame by frame, an image each.
    static bool LoadsPagesOf(int32_t FileType);
    // By the content, the stream's position kept for the loader.
    void LoadFromStream(TStream* Stream);
    // The multi-image formats to their stream loaders; any other known code into one image through the view.
    void LoadFromStreamFormat(TStream* Stream, int32_t FileType);
    // Names separated by "|" (an empty last piece ignored), each loaded at the insertion index of its turn:
    // by content with AutoDetect, else with OnDemand appended as "name::0" for the view to read when shown,
    // else by LoadFromFile. An image a name produced is captioned with the name without its folder.
    void LoadFromFiles(const std::string& FileNames, bool AutoDetect, bool OnDemand);
    // Downloads the address: TIFF, GIF, ICO, DCX and DICOM content loads from memory, anything else through a
    // temporary file removed afterwards.
    void LoadFromURL(const std::string& URL);

    void LoadFromFileGIF(const std::string& FileName);
    void LoadFromFileTIFF(const std::string& FileName);
    void LoadFromFileICO(const std::string& FileName);
    void LoadFromFileDCX(const std::string& FileName);
    void LoadFromFileDICOM(const std::string& FileName);
    // Without a view these do nothing and raise no finish step.
    void LoadFromStreamGIF(TStream* Stream);
    void LoadFromStreamTIFF(TStream* Stream);
    void LoadFromStreamICO(TStream* Stream);
    void LoadFromStreamDCX(TStream* Stream);
    void LoadFromStreamDICOM(TStream* Stream);

    // Video files (corvane_mio_media.cpp): one image per frame at the insertion index, each with the frame's
    // time as its delay. An AVI load without a view only finishes; a file that is no AVI file finishes with
    // Aborting set; an AVI whose video cannot be decoded is read as a media file. A media file without a view
    // does nothing; one without duration or frames finishes with Aborting set.
    void LoadFromFileAVI(const std::string& FileName);
    void LoadFromMediaFile(const std::string& FileName);

    // Saving (corvane_mio_save.cpp) ------------------------------------------------------------------------------
    // By the extension: GIF, TIFF, PostScript, PDF, DCX, ICO (and AVI); any other extension (an empty name
    // included) writes nothing and sets Aborting, without a finish step.
    void SaveToFile(const std::string& FileName);
    // The file savers write beside the target, which is replaced only when the save succeeded: a save that fails,
    // is stopped or has nothing to save leaves an existing file as it was. Nothing to save (no view, no images)
    // sets Aborting; every file save ends with one finish step. A file that cannot be created or replaced (its
    // folder takes no new file) and a write that fails set Aborting, run the finish step and raise.
    void SaveToFileGIF(const std::string& FileName);
    void SaveToFileTIFF(const std::string& FileName);
    void SaveToFileICO(const std::string& FileName);
    void SaveToFileDCX(const std::string& FileName);
    void SaveToFilePS(const std::string& FileName);
    void SaveToFilePDF(const std::string& FileName);
    // Every image as a frame of an AVI file at 1000 / (the first image's delay) frames a second, through the
    // four-character compressor Compression (empty: the compressor dialog asks). Written beside the target like
    // the file savers, and without a finish step; nothing without a view or images.
    void SaveToFileAVI(const std::string& FileName, const std::string& Compression);
    // The GIF stream carries the looping block (loop for ever) ahead of the first frame.
    void SaveToStreamGIF(TStream* Stream);
    void SaveToStreamTIFF(TStream* Stream);
    void SaveToStreamICO(TStream* Stream);
    void SaveToStreamDCX(TStream* Stream);
    void SaveToStreamPS(TStream* Stream);
    void SaveToStreamPDF(TStream* Stream);

    // Printing (corvane_mio_print.cpp); lengths in inches. The caller opens and closes the print job. ---------------
    // Image Index of the view, printed as TCorvaneIO's operations of the same names print a picture, with their
    // Aborting; without a view or outside its images nothing is printed and Aborting is set.
    void PrintImagePos(int32_t Index, TCanvas* Canvas, double X, double Y, double Width, double Height,
                       double GammaCorrection);
    void PrintImage(int32_t Index, TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                    double MarginBottom, TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size,
                    double SpecWidth, double SpecHeight, double GammaCorrection);
    // The view's images (the multi-selected ones in selection order with SelectedOnly) on the printer's pages, in
    // Columns x Rows cells each, row by row, each as large as fits in its cell, centred, with its captions
    // (DrawText), a frame round the cell (DrawBox) and the view's thumbnail shadow (DrawShadow). Reports the
    // share of images done through OnProgress and stops when Aborting is set; ends with the finish step. Fewer
    // than one column or row, no view, no print job, or margins and spacing that would print blank or cut-off
    // pages (qm::GridFit: the margins as the print forms hold them, spacing below 0, cells narrower or lower than
    // qm::kLeastPrintRoom), prints nothing and sets Aborting; an image without pixels leaves its cell empty of a
    // picture.
    void PrintImages(int32_t Columns, int32_t Rows, double HorizontalSpacing, double VerticalSpacing, bool SelectedOnly,
                     double MarginLeft, double MarginTop, double MarginRight, double MarginBottom, bool DrawBox,
                     bool DrawText, bool DrawShadow);
    // Opens the print-preview form of many pictures on PrintPreviewParams (resetting the printer first with
    // AutoResetPrinter); true when it printed and was closed, false without a form to show.
    bool DoPrintPreviewDialog(const std::string& TaskName, bool PrintAnnotations, const std::string& Caption);

    // Dialogs (corvane_mio_dialogs.cpp) ---------------------------------------------------------------------------
    // The save-parameters dialog on the view's selected image (image 0 is selected when none is), editing the
    // parameters of image Index (0 when below 0), offering Pages: true when it closed with OK, or when
    // OnDoPreviews took the call. False without a view or a selected picture, without parameters for the image,
    // or when the pages leave nothing to show. With Index below 0 every image then takes image 0's compression.
    bool DoPreviews(int32_t Index, TPreviewParams Pages);
    // Asked first by DoPreviews; a handler that sets Handled shows its own dialog instead.
    TCVDoPreviewsEvent OnDoPreviews;
    // The open and save picture dialogs in one call: the chosen name, or empty after a cancel. With MultiSelect the
    // open dialog's names are joined by "|". The save dialog edits the images' parameters through its Advanced
    // button and offers the video entry.
    std::string ExecuteOpenDialog(const std::string& InitialDir, const std::string& InitialFileName, bool AlwaysAnimate,
                                  int32_t FilterIndex, const std::string& ExtraFilter, bool MultiSelect,
                                  const std::string& Title);
    std::string ExecuteSaveDialog(const std::string& InitialDir, const std::string& InitialFileName, bool AlwaysAnimate,
                                  int32_t FilterIndex, const std::string& ExtraFilter, const std::string& Title);

    // Acquisition (corvane_mio_acquire.cpp): every scanned page becomes an image at the insertion index of the
    // acquisition's start, in the order the pages come. ------------------------------------------------------------
    // All pages of the source (a WIA device's feeder), through the source's own loop; true when pages came.
    // With a modeless acquisition open, true at once.
    bool Acquire(TCVAcquireApi Api);
    // Opens a modeless TWAIN acquisition whose pages arrive in the application's loop until AcquireClose or the
    // source ends it; false when one is open already, without a view, or when the source does not open. A page that
    // cannot be taken (more than a picture may hold, a transfer the source fails) sets Aborting and the pages before
    // it stay; no later page is taken, and the session closes (a failed transfer's with the source's dialog, when it
    // shows one).
    bool AcquireOpen();
    void AcquireClose();
    bool IsAcquireOpen() const { return FModeless != nullptr; }
    bool SelectAcquireSource(TCVAcquireApi Api);
    // The WIA object, made on first use with this component's progress.
    TCVWia* GetWIAParams();

    // Settings -----------------------------------------------------------------------------------------------------
    bool GetAborting() const { return FAborting.load(); }
    void SetAborting(bool Value) { FAborting = Value; }
    bool GetIgnoreTIFFPageErrors() const { return FIgnoreTIFFPageErrors; }
    void SetIgnoreTIFFPageErrors(bool Value) { FIgnoreTIFFPageErrors = Value; }
    TCVDitherMethod GetDefaultDitherMethod() const { return FDefaultDitherMethod; }
    void SetDefaultDitherMethod(TCVDitherMethod Value) { FDefaultDitherMethod = Value; }
    bool GetNativePixelFormat() const { return FNativePixelFormat; }
    void SetNativePixelFormat(bool Value) { FNativePixelFormat = Value; }
    bool GetAutoResetPrinter() const { return FAutoResetPrinter; }
    void SetAutoResetPrinter(bool Value) { FAutoResetPrinter = Value; }
    bool GetSimplifiedParamsDialogs() const { return FSimplifiedParamsDialogs; }
    void SetSimplifiedParamsDialogs(bool Value) { FSimplifiedParamsDialogs = Value; }
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    TIOPreviewsParams GetIOPreviewParams() const { return FPreviewsParams; }
    void SetIOPreviewParams(TIOPreviewsParams Value) { FPreviewsParams = Value; }
    TCVDialogsMeasureUnit GetDialogsMeasureUnit() const { return FDialogsMeasureUnit; }
    void SetDialogsMeasureUnit(TCVDialogsMeasureUnit Value) { FDialogsMeasureUnit = Value; }
    TFont& GetPreviewFont() { return FPreviewFont; }
    void SetPreviewFont(const TFont& Value) { FPreviewFont = Value; }
    TCVTWainParams& GetTWainParams() { return *FTWainParams; }
    TIOPrintPreviewParams& GetPrintPreviewParams() { return FPrintPreviewParams; }
    const std::u16string& GetProxyAddress() const { return FProxyAddress; }
    void SetProxyAddress(const std::u16string& Value) { FProxyAddress = Value; }
    const std::u16string& GetProxyUser() const { return FProxyUser; }
    void SetProxyUser(const std::u16string& Value) { FProxyUser = Value; }
    const std::u16string& GetProxyPassword() const { return FProxyPassword; }
    void SetProxyPassword(const std::u16string& Value) { FProxyPassword = Value; }

    bool GetAutoAdjustDPI() const override { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }

    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    void SetOnProgress(TCVProgressEvent Value) override { OnProgress = std::move(Value); }
    void SetOnFinishWork(TNotifyEvent Value) override { OnFinishWork = std::move(Value); }
    TCVAcquireBitmapEvent OnAcquireBitmap;
    TCVAfterAcquireBitmapEvent OnAfterAcquireBitmap;

    struct TFrameLoad;

private:
    struct TSaveRun;

    void LeaveView();
    // The attached view as the thumbnail view the loads and saves fill and read; nil without one.
    TCorvaneMView* MView() const;
    int32_t InsertionIndex() const;
    TProgressRec MakeProgressRec();
    // A record that only shares the abort flag: the readers' and writers' own percentages would interleave with
    // the percentage of images a load or save reports.
    TProgressRec MakeQuietProgressRec();

    // The frame loop the stream loaders share (corvane_mio_load.cpp): Load runs under the budget of a file of
    // FileBytes.
    void RunLoad(int64_t FileBytes, const std::function<void(TCorvaneMView&, qm::TLoadBudget&)>& Load);
    void LoadFrames(TStream* Stream, const TFrameLoad& Format);
    void LoadGIFFrames(TStream* Stream);
    void KeepFrame(TCorvaneMView& View, int32_t Index, TCVBitmap& Bitmap, TIOParamsVals& Params, int32_t FileType,
                   bool CheckResolution, int32_t Delay);
    void LoadFileWith(const std::string& FileName, void (TCorvaneMIO::*StreamLoader)(TStream*));
    // One image at the insertion index, filled by the view's own read of frame 0.
    void LoadIntoOneImage(const std::function<bool(TCorvaneMView&, int32_t)>& Load);

    // Video files (corvane_mio_media.cpp).
    void LoadAVIFrames(TCorvaneMView& View, qm::TLoadBudget& Budget, TCorvaneIO& AVI, int32_t Length,
                       const std::string& FileName);
    void LoadMediaFrames(TCorvaneMView& View, qm::TLoadBudget& Budget, const std::string& FileName);

    // Acquisition (corvane_mio_acquire.cpp).
    bool AcquireWIA();
    bool AcquireTWAIN();
    bool WiaOnProgress(int32_t Percentage);
    void TWMultiCallBack(TCVBitmap& Bitmap, TIOParamsVals*& Parameters);
    void TWCloseCallBack();

    // The save frame the stream savers share (corvane_mio_save.cpp).
    bool HasImagesToSave() const;
    void SaveImages(TStream* Stream, const TSaveRun& Run);
    void SaveStreamWith(TStream* Stream, void (TCorvaneMIO::*Writer)(TStream*));
    void SaveFileWith(const std::string& FileName, void (TCorvaneMIO::*Writer)(TStream*));
    void WriteGIF(TStream* Stream);
    void WriteLoopingGIF(TStream* Stream);
    void WriteTIFF(TStream* Stream);
    void WriteDCX(TStream* Stream);
    void WritePS(TStream* Stream);
    void WriteEPS(TStream* Stream);
    void WritePDF(TStream* Stream);
    void WriteICO(TStream* Stream);

    TCorvaneMView* FAttachedMView = nullptr;
    int32_t FChangeHandle = -1;
    std::vector<std::unique_ptr<TIOParamsVals>> FParams;
    bool FAutoAdjustDPI = false;
    bool FFilteredAdjustDPI = false;
    bool FSimplifiedParamsDialogs = true;
    std::unique_ptr<TCVTWainParams> FTWainParams;
    TMsgLanguage FMsgLanguage = msSystem;
    TIOPreviewsParams FPreviewsParams;
    TFont FPreviewFont;
    TCVDitherMethod FDefaultDitherMethod = cvThreshold;
    bool FAutoResetPrinter = true;
    TCVDialogsMeasureUnit FDialogsMeasureUnit = cvduInches;
    bool FNativePixelFormat = false;
    // The name of the file being loaded, which each loaded image's parameters receive; empty otherwise.
    std::string FCurrentFileName;
    bool FIgnoreTIFFPageErrors = false;
    std::u16string FProxyAddress;
    std::u16string FProxyUser;
    std::u16string FProxyPassword;
    TIOPrintPreviewParams FPrintPreviewParams;
    // The readers and writers poll it through the progress record.
    std::atomic<bool> FAborting{false};
    std::unique_ptr<TCVWia> FWIAParams;
    // Where the next scanned page goes.
    int32_t FAcquirePosition = 0;
    // The open modeless acquisition, which lives in a window of its own.
    TCVTWainSession* FModeless = nullptr;
};

namespace qm {

// The hook table's creator of the thumbnail view's multi-image component: a TCorvaneMIO owned by and attached to
// View.
TCVMultiIOLink* CreateMultiIO(TCorvaneMView& View);

} // namespace qm
