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
#include "io/io_settings.h"
#include "io/print/print_layout.h"
#include "io/print/print_preview_params.h"
#include "platform/base/component.h"
#include "platform/gfx/font.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCanvas;
class TCVView;
class TCorvaneMView;
class TStream;

// The parameters list follows the view through its bitmap-change callbacks: during each callback the view's
// LastOp says whether an image was inserted, deleted, moved or swapped.
class TCorvaneMIO : public TComponent
{
public:
    explicit TCorvaneMIO(TComponent* AOwner);
    ~TCorvaneMIO() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TCVView* GetAttachedMView() const { return FAttachedMView; }
    // Leaves the old view; follows the new one and makes parameters for each of its images it has none for.
    // Parameters beyond the view's images stay.
    void SetAttachedMView(TCVView* Value);
    void OnBitmapChange(TObject* Sender, bool Destroying);

    // The parameters of image Index; nil outside the list.
    TIOParamsVals* GetParams(int32_t Index) const;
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

    // Loading (corvane_mio_load.cpp) -----------------------------------------------------------------------------
    // Loads go into the attached view at the insertion index: before the selected image, or appended when none
    // is selected. Every load that reaches a reader ends with one finish step; failures set Aborting.

    // By the name: an empty name sets Aborting only; an address goes to LoadFromURL; else the extension picks
    // the multi-image loader, the view's own load of frame 0 for another known format, or the media loader.
    void LoadFromFile(const std::string& FileName);
    // By the content (no deep scan), else as LoadFromFile.
    void LoadFromFileAuto(const std::string& FileName);
    // By the file-type code: TIFF, GIF, ICO, AVI, DCX and DICOM to their loaders, other codes as LoadFromFile.
    void LoadFromFileFormat(const std::string& FileName, int32_t FileType);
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

    // Stand-ins until video files are read: both end as a video file that cannot be opened does, Aborting set
    // and the finish step run (without a view, the media loader does nothing).
    void LoadFromFileAVI(const std::string& FileName);
    void LoadFromMediaFile(const std::string& FileName);

    // Saving (corvane_mio_save.cpp) ------------------------------------------------------------------------------
    // By the extension: GIF, TIFF, PostScript, PDF, DCX, ICO (and AVI); any other extension writes nothing and
    // raises no finish step. An empty name sets Aborting only.
    void SaveToFile(const std::string& FileName);
    // The file savers write beside the target, which is replaced only when the save succeeded: a save that fails,
    // is stopped or has nothing to save leaves an existing file as it was. Nothing to save (no view, no images)
    // sets Aborting; every file save ends with one finish step.
    void SaveToFileGIF(const std::string& FileName);
    void SaveToFileTIFF(const std::string& FileName);
    void SaveToFileICO(const std::string& FileName);
    void SaveToFileDCX(const std::string& FileName);
    void SaveToFilePS(const std::string& FileName);
    void SaveToFilePDF(const std::string& FileName);
    // Stand-in until video files are written: writes nothing.
    void SaveToFileAVI(const std::string& FileName, const std::string& Compression);
    // The GIF stream carries the looping block (loop for ever) ahead of the first frame.
    void SaveToStreamGIF(TStream* Stream);
    void SaveToStreamTIFF(TStream* Stream);
    void SaveToStreamICO(TStream* Stream);
    void SaveToStreamDCX(TStream* Stream);
    void SaveToStreamPS(TStream* Stream);
    void SaveToStreamPDF(TStream* Stream);

    // Printing (corvane_mio_print.cpp); lengths in inches. The caller opens and closes the print job. ---------------
    // Image Index of the view, printed as TCorvaneIO's operations of the same names print a picture; nothing
    // without a view or outside its images.
    void PrintImagePos(int32_t Index, TCanvas* Canvas, double X, double Y, double Width, double Height,
                       double GammaCorrection);
    void PrintImage(int32_t Index, TCanvas* Canvas, double MarginLeft, double MarginTop, double MarginRight,
                    double MarginBottom, TCVVerticalPos VerticalPos, TCVHorizontalPos HorizontalPos, TCVSize Size,
                    double SpecWidth, double SpecHeight, double GammaCorrection);
    // The view's images (the multi-selected ones in selection order with SelectedOnly) on the printer's pages, in
    // Columns x Rows cells each, row by row, each as large as fits in its cell, centred, with its captions
    // (DrawText), a frame round the cell (DrawBox) and the view's thumbnail shadow (DrawShadow). Reports the
    // share of images done through OnProgress and stops when Aborting is set; ends with the finish step. Fewer
    // than one column or row, or no view, or no print job, prints nothing and sets Aborting; an image without
    // pixels leaves its cell empty of a picture.
    void PrintImages(int32_t Columns, int32_t Rows, double HorizontalSpacing, double VerticalSpacing, bool SelectedOnly,
                     double MarginLeft, double MarginTop, double MarginRight, double MarginBottom, bool DrawBox,
                     bool DrawText, bool DrawShadow);
    // Opens the print-preview form of many pictures on PrintPreviewParams (resetting the printer first with
    // AutoResetPrinter); true when it printed and was closed, false without a form to show.
    bool DoPrintPreviewDialog(const std::string& TaskName, bool PrintAnnotations, const std::string& Caption);

    // Acquisition stand-ins until scanners are reached: nothing is acquired, the answers are false. ----------------
    bool Acquire(TCVAcquireApi Api);
    bool AcquireOpen();
    void AcquireClose() {}
    bool SelectAcquireSource(TCVAcquireApi Api);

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

    bool GetAutoAdjustDPI() const { return FAutoAdjustDPI; }
    void SetAutoAdjustDPI(bool Value) { FAutoAdjustDPI = Value; }
    bool GetFilteredAdjustDPI() const { return FFilteredAdjustDPI; }
    void SetFilteredAdjustDPI(bool Value) { FFilteredAdjustDPI = Value; }

    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;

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
    // OnProgress with trunc(Done x 100 / Count).
    void ReportImage(int32_t Done, int32_t Count);

    // The frame loop the stream loaders share (corvane_mio_load.cpp).
    void RunLoad(const std::function<void(TCorvaneMView&)>& Load);
    void LoadFrames(TStream* Stream, const TFrameLoad& Format);
    void LoadGIFFrames(TStream* Stream);
    void KeepFrame(TCorvaneMView& View, int32_t Index, TCVBitmap& Bitmap, TIOParamsVals& Params, int32_t FileType,
                   bool CheckResolution, int32_t Delay);
    void LoadFileWith(const std::string& FileName, void (TCorvaneMIO::*StreamLoader)(TStream*));
    // One image at the insertion index, filled by the view's own read of frame 0.
    void LoadIntoOneImage(const std::function<bool(TCorvaneMView&, int32_t)>& Load);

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
    void WritePDF(TStream* Stream);
    void WriteICO(TStream* Stream);

    TCVView* FAttachedMView = nullptr;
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
};
