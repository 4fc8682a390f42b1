// The processing component TCorvaneProc: its target picture and attachments, the operation frame every method
// runs in, undo and redo, and the processing unit's start-up.
#pragma once

#include "core/base/defs.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"
#include "platform/base/component.h"
#include "platform/base/lists.h"
#include "processing/analysis/statistics.h"
#include "processing/component/dialog_params.h"
#include "processing/component/operation_frame.h"
#include "processing/component/picture_attachments.h"
#include "processing/component/preview_dialog.h"
#include "processing/component/undo.h"
#include "processing/component/view_services.h"
#include "processing/convert/black_white.h"
#include "processing/filters/edges.h"
#include "processing/filters/filter_registry.h"
#include "processing/filters/neighbourhood_filters.h"
#include "processing/geometry/geometry.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/tone/tone.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class TCVFtImage;
enum TCVFtImageType : uint8_t;

enum TPRPreviewsParamsItems : uint8_t
{
    prppDefaultLockPreview,
    prppShowResetButton,
    prppHardReset,
};
QM_SET_ORDINALS(TPRPreviewsParamsItems, 3)
using TPRPreviewsParams = TSet<TPRPreviewsParamsItems>;

// The number of the clipboard format "CORVANE RAW FORMAT", registered by the processing unit's start-up.
extern constinit uint32_t CVRAWCLIPFORMAT;

void CVInitialize_corvaneproc();
void CVFinalize_corvaneproc();

// The non-visual processing component. It works on one target picture: its own, the picture of an attached
// view, a class-library bitmap or image control it wraps, or a TCVBitmap handed to it. The attachments exclude
// one another; setting one forgets the others.
class TCorvaneProc : public TComponent
{
public:
    explicit TCorvaneProc(TComponent* AOwner);
    ~TCorvaneProc() override;

    // The picture every operation works on; nil when there is none.
    TCVBitmap* GetCVBitmap() const { return FPictures.Picture(); }
    bool GetOwnsBitmap() const { return FPictures.OwnsPicture(); }

    // Attachment.
    TCVViewServices* GetAttachedCorvane() const { return FPictures.View(); }
    void SetAttachedCorvane(TCVViewServices* View);
    TCVImageHolder* GetAttachedTImage() const { return FPictures.Image(); }
    void SetTImage(TCVImageHolder* Image);
    TBitmap* GetAttachedBitmap() const { return FPictures.LentBitmap(); }
    void SetAttachedBitmap(TBitmap* Bitmap);
    void SetAttachedCVBitmap(TCVBitmap* Bitmap);
    void SetCVBitmap(TCVBitmap* Bitmap);
    int32_t GetBitmapChangeHandle() const { return FPictures.ChangeHandle(); }
    // The callback registered with the attached view.
    void OnBitmapChange(TObject* Sender, bool Destroying);

    // Properties.
    bool GetAutoUndo() const { return FAutoUndo; }
    void SetAutoUndo(bool Value) { FAutoUndo = Value; }
    TColor GetReBackground();
    void SetReBackground(TColor Value);
    int32_t GetDPIX();
    int32_t GetDPIY();
    TPRPreviewsParams GetPRPreviewParams() const { return FPreviewsParams; }
    void SetPRPreviewParams(TPRPreviewsParams Value) { FPreviewsParams = Value; }
    const std::string& GetFiltersInitialDir() const { return FFiltersInitialDir; }
    void SetFiltersInitialDir(const std::string& Value) { FFiltersInitialDir = Value; }
    TStringList* GetPreviewsOperations() { return &FPreviewsOperations; }
    bool GetAutoConvertFormat() const { return FAutoConvertFormat; }
    void SetAutoConvertFormat(bool Value) { FAutoConvertFormat = Value; }
    TCVLocation GetUndoLocation() const { return FUndoLocation; }
    void SetUndoLocation(TCVLocation Value) { FUndoLocation = Value; }
    int32_t GetUndoLimit() const { return FUndoLimit; }
    // Existing entries are trimmed at the next save. A negative limit counts as 0.
    void SetUndoLimit(int32_t Value);

    // The failure flag. Every call clears it as it starts (AsOneCall, else MakeConsistentBitmap) and sets it when it
    // cannot run (no picture, a format it cannot have, arguments it cannot use or that ask for more work than the
    // picture allows, see ParametersFit), cannot allocate what it needs, or is stopped: a routine that throws or that
    // stops through its progress record, which points at this flag. A caller may set it, from OnProgress for example,
    // to stop a routine that checks its progress record. A call that ends with the flag set leaves the picture, its
    // format and the undo history as they were, and what the standard library raises in a call (no memory, a worker
    // thread that cannot start) ends it so instead of leaving the method (AsOneCall).
    bool GetAborting() const { return FAborting.load(); }
    void SetAborting(bool Value) { FAborting = Value; }

    // Events.
    TCVProgressEvent OnProgress;
    TNotifyEvent OnFinishWork;
    TCVSaveUndoEvent OnSaveUndo;

    // The frame (operation_frame.cpp).
    // Runs Body as one whole call of a public method: the standard library's exceptions (no memory, a worker
    // thread that cannot start) become the abort flag and Failed is returned, and a call that ends with the flag
    // set leaves the picture, its format and the undo history as they were: a picture the frame converted comes
    // back as it was before, else one the call saved in its undo entry, and the undo and redo entries it saved go.
    // The class library's own exceptions, which some methods document, still pass, after the same restoring.
    // Nested calls belong to the outermost one: their exceptions pass up to it, and the flag a step sets stays set
    // for the steps after it (none clears it) until the outermost call ends and restores.
    template <typename TResult, typename TBody>
    TResult AsOneCall(TResult Failed, TBody&& Body)
    {
        TCallScope scope(*this);
        try {
            TResult result = Body();
            scope.End();
            return result;
        } catch (...) {
            if (scope.Failed())
                throw;
        }
        return Failed;
    }
    template <typename TBody>
    void AsOneCall(TBody&& Body)
    {
        AsOneCall(true, [&] {
            Body();
            return true;
        });
    }
    // Undo entry, format check, selection: true when the routine may run on ProcBitmap over x1..x2, y1..y2.
    bool BeginImageProcessing(TCVPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                              const std::string& OpName, TCVBitmap*& ProcBitmap, TCVMask*& Mask);
    // Writes a working copy back through the mask and frees it, then Update.
    void EndImageProcessing(TCVBitmap*& ProcBitmap, TCVMask* Mask);
    // The frame of operations that only read the picture: no undo entry, no write-back, and the picture keeps its
    // format (ProcBitmap is a converted copy where the routine takes another; see PictureToRead).
    bool BeginImageAnalysis(TCVPixelFormatSet AllowedFormats, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2,
                            TCVBitmap*& ProcBitmap, TCVMask*& Mask);
    void EndImageAnalysis(TCVBitmap*& ProcBitmap);
    bool MakeConsistentBitmap(TCVPixelFormatSet AllowedFormats);
    bool CheckFormat(TCVPixelFormatSet AllowedFormats);
    // The rectangle to work on (the selection's box, else the whole picture) and the view's selection mask.
    virtual bool GetReSel(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2, const TPoint*& PolySel,
                          int32_t& PolySelCount, TCVMask*& Mask);
    // Refreshes whatever shows the target after a change.
    void Update();
    // The last step of every operation: the final 100 and OnFinishWork.
    virtual void DoFinishWork();

    // A whole operation method: Begin, the routine, End and, unless told otherwise, DoFinishWork, as one call
    // (AsOneCall). False (and no finish step) when the frame refused or the routine threw; a routine that fails
    // or is stopped through the abort flag leaves the picture as it was. The working copy is freed.
    bool RunInFrame(TCVPixelFormatSet AllowedFormats, const std::string& Caption, const TCVFrameRoutine& Routine,
                    TCVFrameFinish Finish = TCVFrameFinish::Finish);
    // An analysis: BeginImageAnalysis, the routine, EndImageAnalysis; no finish step.
    bool RunAnalysis(TCVPixelFormatSet AllowedFormats, const TCVFrameRoutine& Routine);
    // A conversion of the whole picture, selection or not: the picture brought into AllowedFormats (or nothing
    // done and false), the undo entry when AutoUndo is on, the routine with the component's progress, then the
    // refresh and the finish step.
    bool RunOnWholePicture(TCVPixelFormatSet AllowedFormats, const std::string& Caption,
                           const std::function<void(TCVBitmap&, TProgressRec&)>& Routine);
    // The entry check of an operation with numeric arguments (its row in operation_parameters.cpp): false, with
    // the abort flag set and nothing done, when an argument lies outside the range the operation can use or the
    // work the arguments ask for passes what the picture allows. Values come in the order the method declares.
    template <typename... TValues>
    bool ParametersFit(std::string_view Operation, TValues... Values)
    {
        const std::array<double, sizeof...(TValues)> values{static_cast<double>(Values)...};
        return CheckParameters(Operation, values);
    }

    // Effects scripts call (corvane_proc_effects.cpp).
    bool AdjustTint(int32_t Amount);
    bool BumpMapping(int32_t Left, int32_t Top, int32_t Width, int32_t Height, int32_t Src, TRGB Col);
    bool Lens(int32_t Left, int32_t Top, int32_t Width, int32_t Height, double Ref);
    bool ShiftChannel(int32_t dx, int32_t dy, int32_t Channel, int32_t Fill);

    // Distortions and red-eye removal (corvane_proc_distortions.cpp).
    bool Wave(int32_t Amplitude, int32_t WaveLength, int32_t Phase, bool Reflect);
    bool RadialStretch(double ra, double rb, double rc, double rd, double ga, double gb, double gc, double gd,
                       double ba, double bb, double bc, double bd);
    bool RoundImage(int32_t RoundWidth, int32_t RoundHeight);
    bool RemoveRedEyes();

    // Automatic enhancement (corvane_proc_enhance.cpp), each on the whole frame bitmap in cv24RGB.
    bool AutoZeruzIrhance1(int32_t WorkWidth, int32_t SlopeAngle, int32_t Limit, int32_t LUTRadius);
    bool AutoSharp(int32_t Intensity, double Rate);
    bool AutoZeruzIrhance2(int32_t ScalesCount, int32_t ScaleMode, double Dynamic, int32_t MaxScale,
                           bool LuminanceOnly);
    bool AutoZeruzIrhance3(double Gamma, int32_t Saturation);

    // Resampling (resample_proc.cpp). ResampleTo fills Dest, allocated there, from the target without an undo
    // entry; Resample replaces the target by its resampled copy. A size of -1 keeps the proportions, 0 the
    // current size, anything else its absolute value.
    void Resample(int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter);
    void ResampleTo(TCVBitmap* Dest, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter);

    // The processing dialog with previews and its remembered settings (corvane_proc_previews.cpp). True when the
    // user confirmed; the picture, or the selection, then takes the dialog's result with one undo entry.
    bool DoPreviews(TPreviewEffects Effects, bool Sizeable = false, int32_t Width = 0, int32_t Height = 0,
                    int32_t Left = -1, int32_t Top = -1);
    TIPDialogParams& GetIPDialogParams() { return FIPDialogParams; }
    TMsgLanguage GetMsgLanguage() const { return FMsgLanguage; }
    void SetMsgLanguage(TMsgLanguage Value) { FMsgLanguage = Value; }
    const TFont& GetPreviewFont() const { return FPreviewFont; }
    void SetPreviewFont(const TFont& Font);
    TCVPreviewEvent OnPreview;

    // Black-and-white conversion (black_white_proc.cpp): the whole picture, brought to cv24RGB first, becomes
    // cv1g; the selection is not consulted. The undo entry is taken after that format change.
    void ConvertToBWOrdered();
    void ConvertToBWThreshold(int32_t Threshold);
    void ConvertToBW_FloydSteinberg();
    void ConvertToBWLocalThreshold(int32_t WinSize, TCVThreshMode Mode, int32_t Offset);

    // Colour reduction (colour_reduction_proc.cpp): the whole picture, brought to cv24RGB first; the selection is
    // not consulted. NColors below 3 gives a cv1g picture by Dither, 3 to 1024 the quantiser's colours, more
    // nothing (the undo entry and finish step still come). ConvertToPalette hands the palette used to Palette
    // and does nothing for 0 colours; CalcImagePalette only fills Palette. ConvertTo24Bit expands a cv1g picture.
    void ConvertTo(int32_t NColors, TCVDitherMethod Dither);
    void ConvertToPalette(int32_t NColors, std::span<TRGB> Palette, TCVDitherMethod Dither);
    void CalcImagePalette(std::span<TRGB> Palette, int32_t MaxColors);
    void ConvertTo24Bit();

    // Colour balance and casts (colour_balance_proc.cpp): each runs its routine in the operation frame on the
    // frame bitmap (the selection's box when there is a selection); x, y are in that bitmap.
    bool WhiteBalance_coef(double Red, double Green, double Blue);
    bool WhiteBalance_GrayWorld();
    bool WhiteBalance_WhiteAt(int32_t X, int32_t Y);
    bool WhiteBalance_AutoWhite();
    bool AdjustGainOffset();
    bool CastColor(int32_t X, int32_t Y, TRGB Color, int32_t Tolerance);
    bool CastAlpha(int32_t X, int32_t Y, int32_t Tolerance, int32_t Alpha);
    bool SetTransparentColors(TRGB Lower, TRGB Upper, int32_t Alpha);
    bool Colorize(int32_t Hue, int32_t Saturation, double Luminosity);
    bool AdjustLumSatHistogram(double SaturationExponent, double BrightnessExponent);
    bool DisposeChannels(const std::string& Order);

    // Channel pictures (channels_proc.cpp): new or filled cv24RGB pictures of one channel of the picture, which
    // is brought to cv24RGB first; no undo entry. Nil, or nothing done, when the picture cannot be had in cv24RGB.
    std::unique_ptr<TCVBitmap> GetRGBChannel(int32_t Channel);
    std::unique_ptr<TCVBitmap> GetHSVChannel(int32_t Channel);
    void GetRGBChannelAll(TCVBitmap* Red, TCVBitmap* Green, TCVBitmap* Blue);
    void GetHSVChannelAll(TCVBitmap* Hue, TCVBitmap* Saturation, TCVBitmap* Value);

    // Measurements (statistics_proc.cpp): no undo entry, the picture unchanged unless a format change is needed.
    // The histogram of the selection (its mask honoured); no finish step.
    void GetHistogram(PHistogram Histogram);
    // Distinct colours within the selection's box (2 for cv1g, 0 for formats other than cv24RGB); no finish step.
    int32_t CalcImageNumColors();
    // The most frequent colour of the whole picture and its share in percent; -1 when it cannot be computed.
    double GetDominantColor(TRGB& Color);
    // Density profiles of the selection (of its box's copy when a mask selects), sized by the caller.
    void CalcDensityHistogram(int32_t* RowProfile, int32_t* ColumnProfile, int32_t RowScale, int32_t ColumnScale);
    // The histogram similarity of the picture, brought to cv24RGB, and Other; 0 when the picture cannot be had.
    double CompareHistogramWith(TCVBitmap* Other, TCVCmpMode Mode, bool GrayOnly);
    // Comparisons with another picture (comparison_proc.cpp). ComputeImageEquality gives the equal flag, false
    // (the figures as they were) unless both pictures are cv24RGB of one size; CompareWith gives 0 without a picture.
    bool ComputeImageEquality(TCVBitmap* Other, double& MinPSNR, double& MaxPSNR, double& MinMSE, double& MaxMSE,
                              double& MinRMSE, double& MaxRMSE, double& MinPeak, double& MaxPeak, double& MinMAE,
                              double& MaxMAE);
    double CompareWith(TCVBitmap* Other, TCVBitmap* DiffMap);
    // Skew and orientation of a scanned page (analysis_proc.cpp), in degrees; no undo entry.
    double SkewDetection(int32_t ResampleWidth, int32_t AngleRange, double Precision, bool EdgeDetect);
    // The base angle when the frame refuses.
    double SkewDetectionFine(double BaseAngle, double Step, int32_t Range, bool KeepSize);
    // 90 when the whole picture's text runs vertically, else 0 (also for formats without density profiles).
    int32_t CalcOrientation();
    // The inclusive boxes of the separate objects of the picture or selection; nothing when the frame refuses
    // (analysis_proc.cpp). The second form takes the objects' colours from a range.
    std::optional<std::vector<TRect>> SeparateObjects(int32_t Magnification, bool MergeIntersecting);
    std::optional<std::vector<TRect>> SeparateObjects(int32_t Magnification, bool MergeIntersecting, TRGB Lower,
                                                      TRGB Upper);
    // The Fourier transform (fourier_proc.cpp), without undo entries. FTCreateImage transforms the picture itself
    // when Width and Height are both negative, else a nearest-neighbour copy of that size (a negative side follows
    // the picture's proportions); nil, with the abort flag set, when the picture cannot be had in cv24RGB or the
    // transform cannot be built (a copy past the transform's largest side is refused before it is made).
    std::unique_ptr<TCVFtImage> FTCreateImage(TCVFtImageType ImageType, int32_t Width, int32_t Height);
    void FTDisplayFrom(TCVFtImage& Image);
    void FTConvertFrom(TCVFtImage& Image);

    // Neighbourhood filters (corvane_proc_filters.cpp). ApplyFilter makes no finish step.
    bool ApplyFilter(const TGraphFilter& Filter);
    // The registry's filter at Index; an index out of range raises EListError before anything else happens.
    bool ApplyFilterPreset(int32_t Index);
    bool Blur(double Radius);
    bool Sharpen(int32_t Intensity, int32_t Neighbourhood);
    bool MedianFilter(int32_t WinWidth, int32_t WinHeight, int32_t Brightness, int32_t EdgeGain, int32_t Sharpness,
                      int32_t Threshold, TCVMedFilType FilterType);
    bool WallisFilter(int32_t WinWidth, int32_t WinHeight, int32_t TargetMean, int32_t TargetStdDev, int32_t Gain,
                      int32_t Forcing, int32_t MaxStdDev, bool Binarize);
    // Drawing effects (corvane_proc_drawing.cpp). Merge blends a class-library bitmap as MergeCVBitmap does.
    bool MergeCVBitmap(TCVBitmap* Bitmap, int32_t Percent);
    bool Merge(TBitmap* Bitmap, int32_t Percent);
    bool Fill(TRGB Color);
    bool Fill(TColor Color);
    bool PaintMark(int32_t Step, TRGB Color);
    // Paints over the pixels near ReplaceColor round (x, y), without undo entry or finish step, and has a picture
    // view repaint the pen's square.
    void PaintPenMarker(int32_t x, int32_t y, int32_t Size, TColor Color, TColor ReplaceColor, int32_t Tolerance);
    bool AddSoftShadow(double Radius, int32_t OffsetX, int32_t OffsetY, bool AdaptSize, TColor Color,
                       int32_t Intensity);
    bool AddInnerShadow(double Radius, int32_t OffsetX, int32_t OffsetY, TColor Color);

    // Tone adjustments (corvane_proc_tone.cpp). Captions with numbers carry the arguments in decimal joined by
    // ","; the frame converts the picture to the formats named beside each routine first.
    void HSLvar(int32_t Hue, int32_t Saturation, int32_t Luminosity);
    void HSVvar(int32_t Hue, int32_t Saturation, int32_t Value);
    // Pivots are the mean levels of the whole picture, whatever the selection.
    void Contrast(int32_t Contrast);
    void ConvertToGray();
    void IntensityRGBall(int32_t Red, int32_t Green, int32_t Blue);
    void Negative();
    void GammaCorrect(double Gamma, TCVChannels Channels);
    // Each argument in percent, 0 = unchanged.
    void AdjustBrightnessContrastSaturation(int32_t Brightness, int32_t Contrast, int32_t Saturation);
    void Contrast2(double Exponent);
    void AdjustSaturation(int32_t Amount);
    void Intensity(int32_t Lowest, int32_t Highest, int32_t Amount, bool Luminosity, bool Red, bool Green, bool Blue);
    void Contrast3(int32_t Amount, int32_t Midpoint, bool Red, bool Green, bool Blue);

    // Thresholds and equalisation (corvane_proc_thresholds.cpp), on cv24RGB over the selection's box.
    void CastColorRange(TRGB Lower, TRGB Upper, TRGB NewColor);
    void Threshold(TRGB LowLimit, TRGB HighLimit, TRGB LowValue, TRGB HighValue);
    void Threshold2(int32_t First, int32_t Second, bool Red, bool Green, bool Blue);
    void HistEqualize(TRGB Low, TRGB High);
    void HistAutoEqualize();

    // Clipboard and selection editing (clipboard_editing.cpp, clipboard_paste.cpp). Copies return false when the
    // clipboard cannot be had or refuses the data. A paste that fails (a busy clipboard, a damaged block) changes
    // nothing but its undo entry; one without memory for the picture fails through the abort flag, with the
    // picture and its undo history as they were. With Raw
    // the raw bitmap block goes beside the DIB, keeping format, palette and alpha channel.
    bool CopyToClipboard(bool Raw);
    bool SelCopyToClip(bool Raw);
    bool SelCutToClip(bool Raw);
    void PasteFromClipboard();
    // x and y are client-area coordinates when the view's selection is based on its client area.
    void PointPasteFromClip(int32_t x, int32_t y, bool MergeAlpha);
    void SelPasteFromClip(bool MergeAlpha);
    void SelPasteFromClipStretch(bool MergeAlpha);
    void Clear();
    void ClearSel();
    void CropSel(bool ToAlpha);

    // Flips, crops, canvas size and tiles of the whole picture (corvane_proc_geometry.cpp). Rectangles are
    // inclusive; an empty or inverted one leaves the picture as it is, and one reaching past the picture takes
    // black, transparent pixels there.
    void Flip(TFlipDir Dir);
    void Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void Crop(const TRect& Rect) { Crop(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
    TRect AutoCrop(int32_t Tolerance, TRGB Background, bool DoCrop);
    TRect AutoCrop(int32_t Tolerance, TColor Background, bool DoCrop);
    TRect AutoCrop2(int32_t Tolerance, bool DoCrop);
    void CutTransparentBorder();
    void ImageResize(int32_t NewWidth, int32_t NewHeight, TCVHAlign HAlign, TCVVAlign VAlign, int32_t Alpha);
    void MakeTile(int32_t Columns, int32_t Rows);

    // Rotation by any angle in degrees, counter-clockwise, the canvas grown to hold the turned picture
    // (corvane_proc_rotation.cpp). Background -1 takes the component's background. 0 and non-finite angles do
    // nothing. RotateAndCrop then cuts the picture to the largest rectangle that its turned content fills.
    void Rotate(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode, TColor Background);
    void RotateAndCrop(double Angle, bool Antialias, TCVAntialiasMode AntialiasMode);

    // Hidden data in the low bits of the picture, brought to cv24RGB (hidden_data_proc.cpp). Write returns Size,
    // also when the picture held only part of it; reads give 0 (an empty text) when there is no valid data.
    int32_t WriteHiddenData(const uint8_t* Data, int32_t Size);
    int32_t ReadHiddenData(uint8_t* Buffer, int32_t Size);
    int32_t WriteHiddenText(const std::string& Text);
    std::string ReadHiddenText();
    void ClearHiddenText();
    int32_t GetHiddenDataSpace();

    // The picture cipher (encryption_proc.cpp): the picture's rows and its alpha channel's, in place. A key of
    // fewer than 16 bytes changes nothing and saves no undo entry. Compatibility scrambling, not protection.
    void Encrypt(std::span<const uint8_t> Key);
    void Decrypt(std::span<const uint8_t> Key);
    void Encrypt(const std::string& Password);
    void Decrypt(const std::string& Password);

    // Morphology and noise removal (corvane_proc_morphology.cpp): cv24RGB pictures by grey level, cv1g pictures
    // with black as the foreground; RemoveNoise runs kFill on the selection's box.
    bool Maximum(int32_t WinSize);
    bool Minimum(int32_t WinSize);
    bool Opening(int32_t WinSize);
    bool Closing(int32_t WinSize);
    bool RemoveIsolatedPixels(int32_t Color, int32_t MaxCount);
    bool RemoveNoise(int32_t Iterations, bool Invert);

    // Edge detection and deinterlacing (corvane_proc_edges.cpp): the whole picture, selection or not. Sobel and
    // Deinterlace make no finish step.
    bool EdgeDetect_ShenCastan(double Ratio, double Smoothing, int32_t WinSize, int32_t Thinning, bool Hysteresis);
    bool EdgeDetect_Sobel();
    bool Deinterlace(TCVDeinterlaceMode Mode);

    // Undo and redo (undo.cpp). Saving, undoing and redoing run as one call (AsOneCall): without memory for an
    // entry or a picture they set the abort flag, with the picture and both histories as they were. Reading and
    // renaming captions set it (and give an empty caption) when a caption cannot be copied; the others allocate
    // nothing.
    virtual void SaveUndo(TCVUndoSource Source);
    // SaveUndo (cvuImage) with Snapshot, the target's picture as the caller already holds it, as the entry
    // instead of a copy of the target: for a caller that kept the picture as it was and need not copy it again.
    void SaveUndoPicture(std::unique_ptr<TCVBitmap> Snapshot);
    virtual void SaveRedo(TCVUndoSource Source);
    void SaveUndoCaptioned(const std::string& Caption, TCVUndoSource Source);
    void SaveRedoCaptioned(const std::string& Caption, TCVUndoSource Source);
    virtual void Undo(bool SaveRedoFirst);
    virtual void UndoAt(int32_t Index, bool SaveRedoFirst);
    virtual void Redo();
    virtual void RedoAt(int32_t Index);
    void UndoRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ClearUndo();
    virtual void ClearRedo();
    void ClearAllUndo();
    void ClearAllRedo();
    void ClearUndoAt(int32_t Index);
    TCVUndoSource UndoPeekAt(int32_t Position);
    TCVUndoSource RedoPeekAt(int32_t Position);
    int32_t GetUndoCount() const { return FUndo.GetCount(); }
    int32_t GetRedoCount() const { return FRedo.GetCount(); }
    bool GetCanUndo() const { return GetUndoCount() > 0; }
    bool GetCanRedo() const { return GetRedoCount() > 0; }
    std::string GetUndoCaptions(int32_t Index);
    void SetUndoCaptions(int32_t Index, const std::string& Value);
    std::string GetRedoCaptions(int32_t Index);

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // The outermost public call in progress (operation_frame.cpp): what it must give back if it fails.
    class TCallScope
    {
    public:
        explicit TCallScope(TCorvaneProc& Proc);
        ~TCallScope();
        TCallScope(const TCallScope&) = delete;
        TCallScope& operator=(const TCallScope&) = delete;
        // The body ended: a set abort flag restores.
        void End();
        // The body raised the exception being handled: it restores, sets the abort flag, and says whether the
        // exception is one the caller is to see.
        bool Failed();
        // The picture as it was before the frame converted it (or before a step that cannot be taken back),
        // kept until the call ends.
        std::unique_ptr<TCVBitmap> BeforeConversion;
        // What a failure gives back: the kept picture, else the picture the call's first undo entry holds; nil
        // when the call holds neither.
        TCVBitmap* PictureToGiveBack();

    private:
        void Restore();
        TCorvaneProc& FProc;
        bool FOutermost;
        uint64_t FUndoAppends = 0;
        uint64_t FRedoAppends = 0;
    };
    TCallScope* FCall = nullptr;
    // Keeps the picture as it is, for the frame to give back should the call fail after a step that replaces it,
    // unless the call holds it already; false, with nothing changed, without room for the copy.
    bool KeepPictureForFailure();

    // Attachment helpers (corvane_proc.cpp).
    // The view or the image control is going: it is forgotten, and so is a target that shows its pixels.
    void DropViewTarget(bool Unregister);
    // The target (nil when there is none).
    TCVBitmap* Target() const { return FPictures.Picture(); }
    TCVPictureViewServices* PictureView() const;
    TCVVectorServices* VectorView() const;

    // The operation frame (operation_frame.cpp): what a begun frame works on.
    struct TFrameRun
    {
        int32_t X1 = 0;
        int32_t Y1 = 0;
        int32_t X2 = 0;
        int32_t Y2 = 0;
        TCVBitmap* Bitmap = nullptr;
        TCVMask* Mask = nullptr;
    };
    // ParametersFit's check, on the values as doubles.
    bool CheckParameters(std::string_view Operation, std::span<const double> Values);
    bool FormatToWorkIn(TCVPixelFormatSet AllowedFormats, TCVPixelFormat& Wanted) const;
    // What a measurement reads, which never changes the user's picture: the picture where its format is one of
    // AllowedFormats (or the set is empty), else Copy, made in the format MakeConsistentBitmap would convert the
    // picture to. Nil and the abort flag where MakeConsistentBitmap would refuse or the copy cannot be made.
    TCVBitmap* PictureToRead(TCVPixelFormatSet AllowedFormats, TCVBitmap& Copy);
    // What RunInFrame and RunAnalysis share: begins the frame (an operation with Caption for its undo entry, an
    // analysis without), and runs the routine; nothing when the frame refused. A working copy is freed when the
    // routine throws, and otherwise left for the end step.
    std::optional<TFrameRun> RunRoutineInFrame(TCVPixelFormatSet AllowedFormats, const std::string* Caption,
                                               const TCVFrameRoutine& Routine);
    // The shadow methods' shell: the picture as it is, an undo entry, the routine, refresh and finish.
    bool RunOnWholePicture(const std::string& Caption, const std::function<void(TCVBitmap&)>& Routine);

    // The picture takes the size of the dialog's source, which is copied to (x, y) with its alpha channel
    // (corvane_proc_previews.cpp).
    void TakeWholeSource(TCVBitmap& Source, int32_t x, int32_t y);
    // An undo entry of the picture with the caption when AutoUndo is on (clipboard_editing.cpp).
    void SaveUndoIfAuto(const std::string& Caption);
    // Takes back the undo entries saved since the history had taken Appends of them: an operation that failed
    // after saving its entry leaves none behind (undo.cpp).
    uint64_t UndoAppends() const;
    void DropUndoSince(uint64_t Appends);
    // Clipboard helpers (clipboard_editing.cpp, clipboard_paste.cpp).
    bool PutSelectionOnClipboard(bool Raw, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TCVMask* Mask);
    void SelPaste(bool MergeAlpha, bool Stretch, const std::string& Caption);

    // The cipher's common path (encryption_proc.cpp); false when nothing was done.
    bool CipherPicture(std::span<const uint8_t> Key, bool Encipher);

    // Undo helpers (undo.cpp).
    void AddEntry(qm::TUndoHistory& History, TCVUndoSource Source);
    bool BuildEntry(TCVUndoSource Source, qm::TUndoHistory::TEntry& Entry);
    // Makes Snapshot the picture entry; false (no entry) for a picture smaller than 2 x 2.
    bool PictureEntry(std::unique_ptr<TCVBitmap> Snapshot, qm::TUndoHistory::TEntry& Entry);
    void Restore(qm::TUndoHistory::TEntry& Entry);
    void RestorePicture(TCVBitmap& Snapshot);
    void RestoreLayers(TMemoryStream& Stream, TCVPictureViewServices& View);
    void SaveCaptioned(qm::TUndoHistory& History, const std::string& Caption, TCVUndoSource Source, bool Redo);
    void RestoreAt(qm::TUndoHistory& History, int32_t Index, bool SaveRedoFirst);

    bool FAutoUndo;
    std::atomic<bool> FAborting{false};
    // The target and its attachments; when the component owns a bitmap, that one is the target.
    qm::TCVPictureAttachments FPictures{*this};
    TColor FBackground = 0;
    TPRPreviewsParams FPreviewsParams{prppShowResetButton, prppHardReset};
    std::string FFiltersInitialDir;
    TStringList FPreviewsOperations;
    // The processing dialog's settings, language and font.
    TIPDialogParams FIPDialogParams;
    TMsgLanguage FMsgLanguage = msSystem;
    TFont FPreviewFont;
    bool FAutoConvertFormat = true;
    qm::TUndoHistory FUndo;
    qm::TUndoHistory FRedo;
    TCVLocation FUndoLocation = cvFile;
    int32_t FUndoLimit = 1;
};
