// Every public operation of the processing component with extreme arguments, on pictures of every kind and of
// degenerate sizes: each call ends, without a sanitizer report, and either succeeds or fails through the abort
// flag with the picture as it was and no undo entry. The table names every public method, so a new one without
// a row fails the test.
#include "processing/component/corvane_proc.h"
#include "processing/component/operation_parameters.h"

#include "core/base/allocation_account.h"
#include "core/bitmap/picture_limit.h"
#include "core/bitmap_test_util.h"
#include "core/pixel_format_names.h"
#include "processing/analysis/statistics.h"
#include "processing/filters/fourier.h"
#include "processing/picture_test_support.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// The extremes every argument is tried with. Integers take the ones that are integers: the others would only
// repeat a saturated or truncated one.
const std::array<double, 11> kExtremes{0, -1, kIntMin, kIntMax, 1e9, 1e-300, 1e300, -1e300, kNaN, kInf, -kInf};

bool IsIntegerExtreme(double Value)
{
    return std::isfinite(Value) && Value == std::trunc(Value) && std::abs(Value) <= 1e9 * 4;
}

// The arguments of one call: slot k holds Values[k]. An integer argument takes the value saturated to 32 bits
// (a NaN as 0), the way a caller converting a script's number would have to.
struct TArgs
{
    std::vector<double> Values;

    double D(size_t k) const { return Values[k]; }
    int32_t I(size_t k) const
    {
        const double v = Values[k];
        if (std::isnan(v))
            return 0;
        return static_cast<int32_t>(std::clamp(v, double{kIntMin}, double{kIntMax}));
    }
};

// What a probe call may use beside its arguments: a second picture, a Fourier image, buffers.
struct TProbeKit
{
    TCVBitmap Other;
    std::array<uint8_t, 64> Bytes{};
    std::array<TRGB, 256> Palette{};
    THistogram Histogram{};
    std::vector<int32_t> Rows;
    std::vector<int32_t> Columns;
    // A copy of the picture as the call finds it, for the calls handed one.
    std::unique_ptr<TCVBitmap> Snapshot;
};

using TProbeCall = std::function<void(TCorvaneProc&, const TArgs&, TProbeKit&)>;

// What a row needs beside its call.
enum class TRowNote : uint8_t
{
    None,
    NeedsHistory, // works on undo and redo entries, saved before the call
};

// One operation: its name as declared, its argument kinds ('i' integer, 'd' double), and the call.
struct TProbeRow
{
    const char* Method;
    const char* Kinds;
    TProbeCall Call;
    TRowNote Note = TRowNote::None;
};

const TCVChannels kAllChannels{cvcRed, cvcGreen, cvcBlue};

template <typename T>
T Kind(int32_t Ordinal)
{
    return static_cast<T>(Ordinal);
}

std::vector<TProbeRow> ProbeRows()
{
    using P = TCorvaneProc;
    using A = const TArgs&;
    using K = TProbeKit&;
    return {
        {"AdjustTint", "i", [](P& p, A a, K) { p.AdjustTint(a.I(0)); }},
        {"BumpMapping", "iiiii",
         [](P& p, A a, K) {
             p.BumpMapping(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), TRGB{10, 20, 30});
         }},
        {"Lens", "iiiid", [](P& p, A a, K) { p.Lens(a.I(0), a.I(1), a.I(2), a.I(3), a.D(4)); }},
        {"ShiftChannel", "iiii", [](P& p, A a, K) { p.ShiftChannel(a.I(0), a.I(1), a.I(2), a.I(3)); }},
        {"Wave", "iii", [](P& p, A a, K) { p.Wave(a.I(0), a.I(1), a.I(2), true); }},
        {"RadialStretch", "dddddddddddd",
         [](P& p, A a, K) {
             p.RadialStretch(a.D(0), a.D(1), a.D(2), a.D(3), a.D(4), a.D(5), a.D(6), a.D(7), a.D(8), a.D(9), a.D(10),
                             a.D(11));
         }},
        {"RoundImage", "ii", [](P& p, A a, K) { p.RoundImage(a.I(0), a.I(1)); }},
        {"RemoveRedEyes", "", [](P& p, A, K) { p.RemoveRedEyes(); }},
        {"AutoZeruzIrhance1", "iiii", [](P& p, A a, K) { p.AutoZeruzIrhance1(a.I(0), a.I(1), a.I(2), a.I(3)); }},
        {"AutoSharp", "id", [](P& p, A a, K) { p.AutoSharp(a.I(0), a.D(1)); }},
        {"AutoZeruzIrhance2", "iidi", [](P& p, A a, K) { p.AutoZeruzIrhance2(a.I(0), a.I(1), a.D(2), a.I(3), false); }},
        {"AutoZeruzIrhance3", "di", [](P& p, A a, K) { p.AutoZeruzIrhance3(a.D(0), a.I(1)); }},
        {"Resample", "ii", [](P& p, A a, K) { p.Resample(a.I(0), a.I(1), rfTriangle); }},
        {"ResampleTo", "ii", [](P& p, A a, K k) { p.ResampleTo(&k.Other, a.I(0), a.I(1), rfBilinear); }},
        {"ConvertToBWOrdered", "", [](P& p, A, K) { p.ConvertToBWOrdered(); }},
        {"ConvertToBWThreshold", "i", [](P& p, A a, K) { p.ConvertToBWThreshold(a.I(0)); }},
        {"ConvertToBW_FloydSteinberg", "", [](P& p, A, K) { p.ConvertToBW_FloydSteinberg(); }},
        {"ConvertToBWLocalThreshold", "ii",
         [](P& p, A a, K) { p.ConvertToBWLocalThreshold(a.I(0), cvtMedian, a.I(1)); }},
        {"ConvertTo", "i", [](P& p, A a, K) { p.ConvertTo(a.I(0), Kind<TCVDitherMethod>(1)); }},
        {"ConvertToPalette", "i",
         [](P& p, A a, K k) { p.ConvertToPalette(a.I(0), k.Palette, Kind<TCVDitherMethod>(0)); }},
        {"CalcImagePalette", "i", [](P& p, A a, K k) { p.CalcImagePalette(k.Palette, a.I(0)); }},
        {"ConvertTo24Bit", "", [](P& p, A, K) { p.ConvertTo24Bit(); }},
        {"WhiteBalance_coef", "ddd", [](P& p, A a, K) { p.WhiteBalance_coef(a.D(0), a.D(1), a.D(2)); }},
        {"WhiteBalance_GrayWorld", "", [](P& p, A, K) { p.WhiteBalance_GrayWorld(); }},
        {"WhiteBalance_WhiteAt", "ii", [](P& p, A a, K) { p.WhiteBalance_WhiteAt(a.I(0), a.I(1)); }},
        {"WhiteBalance_AutoWhite", "", [](P& p, A, K) { p.WhiteBalance_AutoWhite(); }},
        {"AdjustGainOffset", "", [](P& p, A, K) { p.AdjustGainOffset(); }},
        {"CastColor", "iii",
         [](P& p, A a, K) {
             p.CastColor(a.I(0), a.I(1), TRGB{1, 2, 3}, a.I(2));
         }},
        {"CastAlpha", "iiii", [](P& p, A a, K) { p.CastAlpha(a.I(0), a.I(1), a.I(2), a.I(3)); }},
        {"SetTransparentColors", "i",
         [](P& p, A a, K) {
             p.SetTransparentColors(TRGB{0, 0, 0}, TRGB{90, 90, 90}, a.I(0));
         }},
        {"Colorize", "iid", [](P& p, A a, K) { p.Colorize(a.I(0), a.I(1), a.D(2)); }},
        {"AdjustLumSatHistogram", "dd", [](P& p, A a, K) { p.AdjustLumSatHistogram(a.D(0), a.D(1)); }},
        {"DisposeChannels", "", [](P& p, A, K) { p.DisposeChannels("BRG"); }},
        {"GetRGBChannel", "i", [](P& p, A a, K) { p.GetRGBChannel(a.I(0)); }},
        {"GetHSVChannel", "i", [](P& p, A a, K) { p.GetHSVChannel(a.I(0)); }},
        {"GetRGBChannelAll", "",
         [](P& p, A, K) {
             TCVBitmap r, g, b;
             p.GetRGBChannelAll(&r, &g, &b);
         }},
        {"GetHSVChannelAll", "",
         [](P& p, A, K) {
             TCVBitmap h, s, v;
             p.GetHSVChannelAll(&h, &s, &v);
         }},
        {"GetHistogram", "", [](P& p, A, K k) { p.GetHistogram(&k.Histogram); }},
        {"CalcImageNumColors", "", [](P& p, A, K) { p.CalcImageNumColors(); }},
        {"GetDominantColor", "",
         [](P& p, A, K) {
             TRGB c{};
             p.GetDominantColor(c);
         }},
        {"CalcDensityHistogram", "ii",
         [](P& p, A a, K k) {
             TCVBitmap* picture = p.GetCVBitmap();
             k.Rows.assign(static_cast<size_t>(std::max(picture->GetHeight(), 1)), 0);
             k.Columns.assign(static_cast<size_t>(std::max(picture->GetWidth(), 1)), 0);
             p.CalcDensityHistogram(k.Rows.data(), k.Columns.data(), a.I(0), a.I(1));
         }},
        {"CompareHistogramWith", "", [](P& p, A, K k) { p.CompareHistogramWith(&k.Other, cvcmpRMSE, false); }},
        {"ComputeImageEquality", "",
         [](P& p, A, K k) {
             std::array<double, 10> f{};
             p.ComputeImageEquality(&k.Other, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9]);
         }},
        {"CompareWith", "",
         [](P& p, A, K k) {
             TCVBitmap diff;
             p.CompareWith(&k.Other, &diff);
         }},
        {"SkewDetection", "iid", [](P& p, A a, K) { p.SkewDetection(a.I(0), a.I(1), a.D(2), true); }},
        {"SkewDetectionFine", "ddi", [](P& p, A a, K) { p.SkewDetectionFine(a.D(0), a.D(1), a.I(2), false); }},
        {"SkewDetectionFine", "ddi", [](P& p, A a, K) { p.SkewDetectionFine(a.D(0), a.D(1), a.I(2), true); }},
        {"CalcOrientation", "", [](P& p, A, K) { p.CalcOrientation(); }},
        {"SeparateObjects", "i", [](P& p, A a, K) { p.SeparateObjects(a.I(0), true); }},
        {"SeparateObjects", "i",
         [](P& p, A a, K) {
             p.SeparateObjects(a.I(0), false, TRGB{0, 0, 0}, TRGB{128, 128, 128});
         }},
        {"FTCreateImage", "ii", [](P& p, A a, K) { p.FTCreateImage(cvitRGB, a.I(0), a.I(1)); }},
        {"FTDisplayFrom", "",
         [](P& p, A, K) {
             if (auto image = p.FTCreateImage(cvitGrayscale, -1, -1))
                 p.FTDisplayFrom(*image);
         }},
        {"FTConvertFrom", "",
         [](P& p, A, K) {
             if (auto image = p.FTCreateImage(cvitGrayscale, -1, -1))
                 p.FTConvertFrom(*image);
         }},
        {"ApplyFilter", "ii",
         [](P& p, A a, K) {
             TGraphFilter f{};
             for (auto& row : f.Values)
                 std::fill(std::begin(row), std::end(row), a.I(0));
             f.Divisor = a.I(1);
             p.ApplyFilter(f);
         }},
        {"ApplyFilterPreset", "i", [](P& p, A a, K) { p.ApplyFilterPreset(a.I(0)); }},
        {"Blur", "d", [](P& p, A a, K) { p.Blur(a.D(0)); }},
        {"Sharpen", "ii", [](P& p, A a, K) { p.Sharpen(a.I(0), a.I(1)); }},
        {"MedianFilter", "iiiiii",
         [](P& p, A a, K) {
             p.MedianFilter(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), Kind<TCVMedFilType>(a.I(0) & 1));
         }},
        {"WallisFilter", "iiiiiii",
         [](P& p, A a, K) { p.WallisFilter(a.I(0), a.I(1), a.I(2), a.I(3), a.I(4), a.I(5), a.I(6), false); }},
        {"MergeCVBitmap", "i", [](P& p, A a, K k) { p.MergeCVBitmap(&k.Other, a.I(0)); }},
        {"Merge", "i", [](P& p, A a, K) { p.Merge(nullptr, a.I(0)); }},
        {"Fill", "i", [](P& p, A a, K) { p.Fill(static_cast<TColor>(a.I(0))); }},
        {"PaintMark", "i",
         [](P& p, A a, K) {
             p.PaintMark(a.I(0), TRGB{200, 0, 0});
         }},
        {"PaintPenMarker", "iiii",
         [](P& p, A a, K) { p.PaintPenMarker(a.I(0), a.I(1), a.I(2), 0x0000ff, 0xffffff, a.I(3)); }},
        {"AddSoftShadow", "diii",
         [](P& p, A a, K) { p.AddSoftShadow(a.D(0), a.I(1), a.I(2), true, 0x202020, a.I(3)); }},
        {"AddInnerShadow", "dii", [](P& p, A a, K) { p.AddInnerShadow(a.D(0), a.I(1), a.I(2), 0x202020); }},
        {"HSLvar", "iii", [](P& p, A a, K) { p.HSLvar(a.I(0), a.I(1), a.I(2)); }},
        {"HSVvar", "iii", [](P& p, A a, K) { p.HSVvar(a.I(0), a.I(1), a.I(2)); }},
        {"Contrast", "i", [](P& p, A a, K) { p.Contrast(a.I(0)); }},
        {"ConvertToGray", "", [](P& p, A, K) { p.ConvertToGray(); }},
        {"IntensityRGBall", "iii", [](P& p, A a, K) { p.IntensityRGBall(a.I(0), a.I(1), a.I(2)); }},
        {"Negative", "", [](P& p, A, K) { p.Negative(); }},
        {"GammaCorrect", "d", [](P& p, A a, K) { p.GammaCorrect(a.D(0), kAllChannels); }},
        {"AdjustBrightnessContrastSaturation", "iii",
         [](P& p, A a, K) { p.AdjustBrightnessContrastSaturation(a.I(0), a.I(1), a.I(2)); }},
        {"Contrast2", "d", [](P& p, A a, K) { p.Contrast2(a.D(0)); }},
        {"AdjustSaturation", "i", [](P& p, A a, K) { p.AdjustSaturation(a.I(0)); }},
        {"Intensity", "iii", [](P& p, A a, K) { p.Intensity(a.I(0), a.I(1), a.I(2), true, true, false, true); }},
        {"Contrast3", "ii", [](P& p, A a, K) { p.Contrast3(a.I(0), a.I(1), true, true, true); }},
        {"CastColorRange", "",
         [](P& p, A, K) {
             p.CastColorRange(TRGB{0, 0, 0}, TRGB{100, 100, 100}, TRGB{1, 2, 3});
         }},
        {"Threshold", "",
         [](P& p, A, K) {
             p.Threshold(TRGB{10, 10, 10}, TRGB{200, 200, 200}, TRGB{0, 0, 0}, TRGB{255, 255, 255});
         }},
        {"Threshold2", "ii", [](P& p, A a, K) { p.Threshold2(a.I(0), a.I(1), true, false, true); }},
        {"HistEqualize", "",
         [](P& p, A, K) {
             p.HistEqualize(TRGB{10, 10, 10}, TRGB{200, 200, 200});
         }},
        {"HistAutoEqualize", "", [](P& p, A, K) { p.HistAutoEqualize(); }},
        {"CopyToClipboard", "", [](P& p, A, K) { p.CopyToClipboard(true); }},
        {"SelCopyToClip", "", [](P& p, A, K) { p.SelCopyToClip(false); }},
        {"SelCutToClip", "", [](P& p, A, K) { p.SelCutToClip(true); }},
        {"PasteFromClipboard", "", [](P& p, A, K) { p.PasteFromClipboard(); }},
        {"PointPasteFromClip", "ii", [](P& p, A a, K) { p.PointPasteFromClip(a.I(0), a.I(1), true); }},
        {"SelPasteFromClip", "", [](P& p, A, K) { p.SelPasteFromClip(false); }},
        {"SelPasteFromClipStretch", "", [](P& p, A, K) { p.SelPasteFromClipStretch(true); }},
        {"Clear", "", [](P& p, A, K) { p.Clear(); }},
        {"ClearSel", "", [](P& p, A, K) { p.ClearSel(); }},
        {"CropSel", "", [](P& p, A, K) { p.CropSel(true); }},
        {"Flip", "", [](P& p, A, K) { p.Flip(Kind<TFlipDir>(1)); }},
        {"Crop", "iiii", [](P& p, A a, K) { p.Crop(a.I(0), a.I(1), a.I(2), a.I(3)); }},
        {"AutoCrop", "i",
         [](P& p, A a, K) {
             p.AutoCrop(a.I(0), TRGB{0, 0, 0}, true);
         }},
        {"AutoCrop", "ii", [](P& p, A a, K) { p.AutoCrop(a.I(0), static_cast<TColor>(a.I(1)), true); }},
        {"AutoCrop2", "i", [](P& p, A a, K) { p.AutoCrop2(a.I(0), true); }},
        {"CutTransparentBorder", "", [](P& p, A, K) { p.CutTransparentBorder(); }},
        {"ImageResize", "iii", [](P& p, A a, K) { p.ImageResize(a.I(0), a.I(1), cvhCenter, cvvBottom, a.I(2)); }},
        {"MakeTile", "ii", [](P& p, A a, K) { p.MakeTile(a.I(0), a.I(1)); }},
        {"Rotate", "di", [](P& p, A a, K) { p.Rotate(a.D(0), true, Kind<TCVAntialiasMode>(1), a.I(1)); }},
        {"Rotate", "di", [](P& p, A a, K) { p.Rotate(a.D(0), false, Kind<TCVAntialiasMode>(0), a.I(1)); }},
        {"RotateAndCrop", "d", [](P& p, A a, K) { p.RotateAndCrop(a.D(0), false, Kind<TCVAntialiasMode>(0)); }},
        {"WriteHiddenData", "i",
         [](P& p, A a, K k) { p.WriteHiddenData(k.Bytes.data(), std::min<int32_t>(a.I(0), k.Bytes.size())); }},
        {"ReadHiddenData", "i",
         [](P& p, A a, K k) { p.ReadHiddenData(k.Bytes.data(), std::min<int32_t>(a.I(0), k.Bytes.size())); }},
        {"WriteHiddenText", "", [](P& p, A, K) { p.WriteHiddenText("hidden"); }},
        {"ReadHiddenText", "", [](P& p, A, K) { p.ReadHiddenText(); }},
        {"ClearHiddenText", "", [](P& p, A, K) { p.ClearHiddenText(); }},
        {"GetHiddenDataSpace", "", [](P& p, A, K) { p.GetHiddenDataSpace(); }},
        {"Encrypt", "", [](P& p, A, K k) { p.Encrypt(std::span<const uint8_t>(k.Bytes.data(), 16)); }},
        {"Decrypt", "", [](P& p, A, K k) { p.Decrypt(std::span<const uint8_t>(k.Bytes.data(), 16)); }},
        {"Encrypt", "", [](P& p, A, K) { p.Encrypt(std::string("password")); }},
        {"Decrypt", "", [](P& p, A, K) { p.Decrypt(std::string("password")); }},
        {"Maximum", "i", [](P& p, A a, K) { p.Maximum(a.I(0)); }},
        {"Minimum", "i", [](P& p, A a, K) { p.Minimum(a.I(0)); }},
        {"Opening", "i", [](P& p, A a, K) { p.Opening(a.I(0)); }},
        {"Closing", "i", [](P& p, A a, K) { p.Closing(a.I(0)); }},
        {"RemoveIsolatedPixels", "ii", [](P& p, A a, K) { p.RemoveIsolatedPixels(a.I(0), a.I(1)); }},
        {"RemoveNoise", "i", [](P& p, A a, K) { p.RemoveNoise(a.I(0), true); }},
        {"EdgeDetect_ShenCastan", "ddii",
         [](P& p, A a, K) { p.EdgeDetect_ShenCastan(a.D(0), a.D(1), a.I(2), a.I(3), true); }},
        {"EdgeDetect_Sobel", "", [](P& p, A, K) { p.EdgeDetect_Sobel(); }},
        {"Deinterlace", "", [](P& p, A, K) { p.Deinterlace(Kind<TCVDeinterlaceMode>(1)); }},
        {"UndoRect", "iiii", [](P& p, A a, K) { p.UndoRect(a.I(0), a.I(1), a.I(2), a.I(3)); }, TRowNote::NeedsHistory},
        {"Undo", "", [](P& p, A, K) { p.Undo(true); }, TRowNote::NeedsHistory},
        {"UndoAt", "i", [](P& p, A a, K) { p.UndoAt(a.I(0), true); }, TRowNote::NeedsHistory},
        {"Redo", "", [](P& p, A, K) { p.Redo(); }, TRowNote::NeedsHistory},
        {"RedoAt", "i", [](P& p, A a, K) { p.RedoAt(a.I(0)); }, TRowNote::NeedsHistory},
        {"ClearUndoAt", "i", [](P& p, A a, K) { p.ClearUndoAt(a.I(0)); }, TRowNote::NeedsHistory},
        {"UndoPeekAt", "i", [](P& p, A a, K) { p.UndoPeekAt(a.I(0)); }, TRowNote::NeedsHistory},
        {"RedoPeekAt", "i", [](P& p, A a, K) { p.RedoPeekAt(a.I(0)); }, TRowNote::NeedsHistory},
        {"GetUndoCaptions", "i", [](P& p, A a, K) { p.GetUndoCaptions(a.I(0)); }, TRowNote::NeedsHistory},
        {"SetUndoCaptions", "i", [](P& p, A a, K) { p.SetUndoCaptions(a.I(0), "renamed"); }, TRowNote::NeedsHistory},
        {"GetRedoCaptions", "i", [](P& p, A a, K) { p.GetRedoCaptions(a.I(0)); }, TRowNote::NeedsHistory},
        {"SetUndoLimit", "i", [](P& p, A a, K) { p.SetUndoLimit(a.I(0)); }, TRowNote::NeedsHistory},
        {"SaveUndo", "", [](P& p, A, K) { p.SaveUndo(cvuImage); }, TRowNote::NeedsHistory},
        {"SaveUndoPicture", "", [](P& p, A, K k) { p.SaveUndoPicture(std::move(k.Snapshot)); }, TRowNote::NeedsHistory},
        {"SaveRedo", "", [](P& p, A, K) { p.SaveRedo(cvuImage); }, TRowNote::NeedsHistory},
        {"SaveUndoCaptioned", "", [](P& p, A, K) { p.SaveUndoCaptioned("third", cvuImage); }, TRowNote::NeedsHistory},
        {"SaveRedoCaptioned", "", [](P& p, A, K) { p.SaveRedoCaptioned("again", cvuImage); }, TRowNote::NeedsHistory},
        {"ClearUndo", "", [](P& p, A, K) { p.ClearUndo(); }, TRowNote::NeedsHistory},
        {"ClearRedo", "", [](P& p, A, K) { p.ClearRedo(); }, TRowNote::NeedsHistory},
        {"ClearAllUndo", "", [](P& p, A, K) { p.ClearAllUndo(); }, TRowNote::NeedsHistory},
        {"ClearAllRedo", "", [](P& p, A, K) { p.ClearAllRedo(); }, TRowNote::NeedsHistory},
    };
}

// The public methods that are not operations on the picture: properties, attachment, the frame's steps, undo
// and redo, and the dialog (a modal window, probed by the dialog tests).
const std::set<std::string> kNotOperations{"TCorvaneProc",
                                           "GetCVBitmap",
                                           "GetOwnsBitmap",
                                           "GetAttachedCorvane",
                                           "SetAttachedCorvane",
                                           "GetAttachedTImage",
                                           "SetTImage",
                                           "GetAttachedBitmap",
                                           "SetAttachedBitmap",
                                           "SetAttachedCVBitmap",
                                           "SetCVBitmap",
                                           "GetBitmapChangeHandle",
                                           "OnBitmapChange",
                                           "GetAutoUndo",
                                           "SetAutoUndo",
                                           "GetReBackground",
                                           "SetReBackground",
                                           "GetDPIX",
                                           "GetDPIY",
                                           "GetPRPreviewParams",
                                           "SetPRPreviewParams",
                                           "GetFiltersInitialDir",
                                           "SetFiltersInitialDir",
                                           "GetPreviewsOperations",
                                           "GetAutoConvertFormat",
                                           "SetAutoConvertFormat",
                                           "GetUndoLocation",
                                           "SetUndoLocation",
                                           "GetUndoLimit",
                                           "GetAborting",
                                           "SetAborting",
                                           "AsOneCall",
                                           "BeginImageProcessing",
                                           "EndImageProcessing",
                                           "BeginImageAnalysis",
                                           "EndImageAnalysis",
                                           "MakeConsistentBitmap",
                                           "CheckFormat",
                                           "GetReSel",
                                           "Update",
                                           "DoFinishWork",
                                           "RunInFrame",
                                           "RunAnalysis",
                                           "RunOnWholePicture",
                                           "ParametersFit",
                                           "DoPreviews",
                                           "GetIPDialogParams",
                                           "GetMsgLanguage",
                                           "SetMsgLanguage",
                                           "GetPreviewFont",
                                           "SetPreviewFont",
                                           "GetUndoCount",
                                           "GetRedoCount",
                                           "GetCanUndo",
                                           "GetCanRedo"};

// A public method as the component's header declares it: its name and its parameter list.
struct TDeclaration
{
    std::string Name;
    std::string Parameters;
};

// The public methods declared in the component's header: the class's public section with comments and inline
// bodies taken out, each declaration's first name followed by its parenthesised parameters.
std::vector<TDeclaration> DeclaredPublicDeclarations()
{
    std::ifstream file(qm::test::SourceDir() + "/processing/component/corvane_proc.h");
    std::stringstream text;
    text << file.rdbuf();
    std::string header = std::regex_replace(text.str(), std::regex("//[^\n]*"), "");
    const size_t classStart = header.find("class TCorvaneProc : public TComponent");
    const size_t publicStart = header.find("public:", classStart);
    const size_t publicEnd = header.find("protected:", publicStart);
    std::string section = header.substr(publicStart, publicEnd - publicStart);
    std::string flat;
    int depth = 0;
    for (const char c : section) {
        if (c == '{' && depth++ == 0)
            flat += ';';
        else if (c == '}')
            --depth;
        else if (depth == 0)
            flat += c;
    }
    std::vector<TDeclaration> declarations;
    const std::regex firstCall(R"((\w+)\s*\(([^)]*)\))");
    std::stringstream parts(flat);
    for (std::string declaration; std::getline(parts, declaration, ';');) {
        std::smatch m;
        if (std::regex_search(declaration, m, firstCall))
            declarations.push_back({m[1], m[2]});
    }
    return declarations;
}

std::set<std::string> DeclaredPublicMethods()
{
    std::set<std::string> names;
    for (const TDeclaration& d : DeclaredPublicDeclarations())
        names.insert(d.Name);
    return names;
}

// Whether a parameter list holds a number passed by value: an integer or a real, not a pointer to one.
bool TakesANumber(const std::string& Parameters)
{
    static const std::regex number(R"((^|,)\s*(const\s+)?(int32_t|int64_t|uint32_t|double|float)\s+\w+)");
    return std::regex_search(Parameters, number);
}

// A picture of the format and size with valid content for its format.
void MakePicture(TCVBitmap& Picture, TCVPixelFormat Format, int32_t Width, int32_t Height)
{
    Picture.FreeImage(true);
    if (Width == 0 || Height == 0)
        return;
    ASSERT_TRUE(Picture.Allocate(Width, Height, Format));
    qm::test::WritePattern(Picture, 7);
    if (Format == cv32f)
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const float level = static_cast<float>((x * 7 + y * 3) % 10) / 10.0f;
                std::memcpy(Picture.GetScanLine(y) + 4 * x, &level, 4);
            }
}

// What must stay when a call fails.
struct TPictureState
{
    int32_t Width;
    int32_t Height;
    TCVPixelFormat Format;
    std::vector<uint8_t> Bytes;
    int32_t UndoCount;
    int32_t RedoCount;

    bool operator==(const TPictureState&) const = default;
};

TPictureState StateOf(TCorvaneProc& Proc)
{
    TCVBitmap& b = *Proc.GetCVBitmap();
    TPictureState state{b.GetWidth(),        b.GetHeight(),
                        b.GetPixelFormat(),  b.IsEmpty() ? std::vector<uint8_t>{} : qm::test::PixelBytesOf(b),
                        Proc.GetUndoCount(), Proc.GetRedoCount()};
    // The bits of a row's last byte past its last pixel are no pixel's: they read 0.
    const int64_t bits = int64_t{state.Width} * (state.Bytes.empty() ? 0 : b.GetBitCount());
    if (bits % 8 != 0)
        for (size_t end = static_cast<size_t>((bits + 7) / 8); end <= state.Bytes.size(); end += (bits + 7) / 8)
            state.Bytes[end - 1] = static_cast<uint8_t>(state.Bytes[end - 1] & (0xFF00u >> (bits % 8)));
    return state;
}

struct TPictureKind
{
    TCVPixelFormat Format;
    int32_t Width;
    int32_t Height;
};

std::string Describe(const TProbeRow& Row, const TArgs& Args, const TPictureKind& Kind)
{
    std::ostringstream s;
    s << Row.Method << "(";
    for (size_t i = 0; i < Args.Values.size(); ++i)
        s << (i != 0 ? ", " : "") << (Row.Kinds[i] == 'i' ? static_cast<double>(Args.I(i)) : Args.D(i));
    s << ") on format " << static_cast<int>(Kind.Format) << " " << Kind.Width << " x " << Kind.Height;
    return s.str();
}

class OperationParametersTest : public qm::test::BitmapTest
{
protected:
    // The probes run under a budget of seconds, not minutes, so that every call that fits ends in moments: what
    // they prove is that each call either runs or is refused cleanly. The table's own bounds are the rows test's.
    OperationParametersTest() { qm::SetOperationWorkBudget(double{1 << 26}); }
    ~OperationParametersTest() override { qm::SetOperationWorkBudget(qm::kOperationWorkBudget); }

    // A fresh picture of Kind, the kit and, for the rows that need it, a history.
    void Prepare(const TProbeRow& Row, const TPictureKind& Kind)
    {
        MakePicture(Picture, Kind.Format, Kind.Width, Kind.Height);
        Proc->SetAttachedCVBitmap(&Picture);
        Proc->ClearAllUndo();
        Proc->ClearAllRedo();
        Proc->SetAborting(false);
        MakePicture(Kit.Other, cv24RGB, 16, 12);
        if (Row.Note == TRowNote::NeedsHistory) {
            Proc->SetUndoLimit(3);
            Proc->SaveUndoCaptioned("first", cvuImage);
            Proc->SaveUndoCaptioned("second", cvuImage);
            Proc->SaveRedoCaptioned("again", cvuImage);
            // The picture moves on from what the entries hold, so that an undo or a redo that is not made shows.
            if (!Picture.IsEmpty())
                qm::test::WritePattern(Picture, 8);
            Kit.Snapshot = std::make_unique<TCVBitmap>();
            Kit.Snapshot->Assign(&Picture);
        }
    }

    // Runs the call on a fresh picture of Kind and checks the outcome.
    void Probe(const TProbeRow& Row, const TArgs& Args, const TPictureKind& Kind)
    {
        Prepare(Row, Kind);
        const TPictureState before = StateOf(*Proc);
        const std::clock_t start = std::clock();
        bool threw = false;
        try {
            Row.Call(*Proc, Args, Kit);
        } catch (const std::exception&) {
            threw = true;
        }
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        ++Calls;
        // A hang detector, far above what any call on these pictures takes. It counts the processor time of the
        // call's threads, the work it did: the time on the clock also counts every other process the machine
        // runs, and under a loaded run on two cores a call of a few seconds' work took more than ten.
        EXPECT_LT(seconds, 10.0) << Describe(Row, Args, Kind);
        const bool failed = threw || Proc->GetAborting();
        if (failed)
            EXPECT_TRUE(StateOf(*Proc) == before) << "failed and changed the picture: " << Describe(Row, Args, Kind);
        else
            Succeeded.insert(Row.Method);
        for (size_t i = 0; i < Args.Values.size(); ++i) {
            if (Row.Kinds[i] == 'd' && !std::isfinite(Args.D(i)) && !Picture.IsEmpty()) {
                EXPECT_TRUE(failed && StateOf(*Proc) == before)
                    << "took a non-finite argument: " << Describe(Row, Args, Kind);
            }
        }
    }

    TCVBitmap Picture;
    TProbeKit Kit;
    TComponentPtr<TCorvaneProc> Proc = MakeComponent<TCorvaneProc>(nullptr);
    int32_t Calls = 0;
    std::set<std::string> Succeeded;
};

const std::vector<TCVPixelFormat> kProbeFormats{cv1g,  cv8p,   cv8g,    cv16g,    cv24RGB,
                                                cv32f, cvCMYK, cv48RGB, cvCIELab, cv32RGB};

TEST_F(OperationParametersTest, EveryPublicMethodIsProbedOrNamedAsNoOperation)
{
    const std::set<std::string> declared = DeclaredPublicMethods();
    ASSERT_GT(declared.size(), 100u);
    std::set<std::string> probed;
    for (const TProbeRow& row : ProbeRows())
        probed.insert(row.Method);
    for (const std::string& name : declared)
        EXPECT_TRUE(probed.contains(name) || kNotOperations.contains(name))
            << name << " is a public method without a probe row";
    for (const std::string& name : probed)
        EXPECT_TRUE(declared.contains(name)) << name << " has a probe row but is not declared";
    // Every row of the component's parameter table is an operation.
    for (const std::string_view name : qm::OperationsWithParameterRows())
        EXPECT_TRUE(probed.contains(std::string(name))) << name;
}

// The operations whose numbers only choose among what the picture holds (positions, levels, channels, colour
// counts, entries of the history) or repeat a bounded step: their work follows the picture, whatever the values,
// and they need no row. A method with a number that is neither here nor in the table fails the test below.
const std::set<std::string> kWorkFollowsThePicture{"AdjustTint",
                                                   "BumpMapping",
                                                   "ShiftChannel",
                                                   "Wave",
                                                   "ConvertToBWThreshold",
                                                   "ConvertTo",
                                                   "ConvertToPalette",
                                                   "CalcImagePalette",
                                                   "WhiteBalance_WhiteAt",
                                                   "CastColor",
                                                   "CastAlpha",
                                                   "SetTransparentColors",
                                                   "GetRGBChannel",
                                                   "GetHSVChannel",
                                                   "CalcDensityHistogram",
                                                   "ApplyFilterPreset",
                                                   "MergeCVBitmap",
                                                   "Merge",
                                                   "PaintMark",
                                                   "HSLvar",
                                                   "HSVvar",
                                                   "Contrast",
                                                   "IntensityRGBall",
                                                   "AdjustBrightnessContrastSaturation",
                                                   "AdjustSaturation",
                                                   "Intensity",
                                                   "Contrast3",
                                                   "Threshold2",
                                                   "PointPasteFromClip",
                                                   "AutoCrop",
                                                   "AutoCrop2",
                                                   "WriteHiddenData",
                                                   "ReadHiddenData",
                                                   "RemoveIsolatedPixels",
                                                   "RemoveNoise",
                                                   "UndoAt",
                                                   "RedoAt",
                                                   "UndoRect",
                                                   "ClearUndoAt",
                                                   "UndoPeekAt",
                                                   "RedoPeekAt",
                                                   "GetUndoCaptions",
                                                   "SetUndoCaptions",
                                                   "GetRedoCaptions",
                                                   "SetUndoLimit"};

// Every operation that takes a number has its row in the parameter table, or is named above; the list is read
// from the header, so a new method with a number and neither fails here.
TEST_F(OperationParametersTest, EveryOperationWithANumberHasARowOrIsNamed)
{
    std::set<std::string> rows;
    for (const std::string_view name : qm::OperationsWithParameterRows())
        rows.insert(std::string(name));
    size_t withNumbers = 0;
    for (const TDeclaration& d : DeclaredPublicDeclarations()) {
        if (!TakesANumber(d.Parameters) || kNotOperations.contains(d.Name))
            continue;
        ++withNumbers;
        EXPECT_TRUE(rows.contains(d.Name) != kWorkFollowsThePicture.contains(d.Name))
            << d.Name << " takes a number: it needs a row, or its name in kWorkFollowsThePicture, not both";
    }
    EXPECT_GT(withNumbers, 60u);
    for (const std::string& name : kWorkFollowsThePicture)
        EXPECT_TRUE(DeclaredPublicMethods().contains(name)) << name << " is not declared";
}

// Every operation with every extreme in each argument in turn (the others ordinary), and in all of them at once,
// on a colour picture, with the pictures of other formats and degenerate sizes taken in turn; then every
// operation with ordinary arguments on every format and size.
TEST_F(OperationParametersTest, ExtremeArgumentsEndAndFailCleanly)
{
    Proc->SetAutoUndo(true);
    Proc->SetUndoLocation(cvMemory);
    const std::vector<TPictureKind> sizes{{cv24RGB, 0, 0}, {cv24RGB, 1, 1}, {cv24RGB, 1, 9}, {cv24RGB, 9, 1}};
    const std::vector<TCVPixelFormat>& formats = kProbeFormats;
    size_t turn = 0;
    const auto nextKind = [&] {
        const TCVPixelFormat f = formats[turn % formats.size()];
        TPictureKind k = sizes[turn % sizes.size()];
        ++turn;
        k.Format = f;
        return k;
    };
    for (const TProbeRow& row : ProbeRows()) {
        const size_t arity = std::strlen(row.Kinds);
        const TArgs ordinary{std::vector<double>(arity, 3)};
        for (const TCVPixelFormat f : formats)
            for (const TPictureKind& size : {TPictureKind{f, 16, 12}, TPictureKind{f, 1, 200}, TPictureKind{f, 1, 1}})
                Probe(row, ordinary, size);
        for (const double extreme : kExtremes) {
            if (arity > 1)
                Probe(row, TArgs{std::vector<double>(arity, extreme)}, {cv24RGB, 16, 12});
            for (size_t k = 0; k < arity; ++k) {
                TArgs args = ordinary;
                args.Values[k] = extreme;
                if (row.Kinds[k] == 'i' && !IsIntegerExtreme(extreme))
                    continue;
                Probe(row, args, {cv24RGB, 16, 12});
                Probe(row, args, {cv1g, 16, 12});
                Probe(row, args, nextKind());
            }
        }
    }
    EXPECT_GT(Calls, 1000);
    // An operation checked under a name its row does not have would refuse every call.
    for (const std::string_view name : qm::OperationsWithParameterRows())
        EXPECT_TRUE(Succeeded.contains(std::string(name))) << name << " never ran";
}

// Every operation with ordinary arguments on strips 65535 pixels long and 1, 4 and 8 thick, across and down, in
// each format, under the budget users have: each call ends, or fails with the picture as it was (Probe checks
// both). A strip's shape is what a row weighs wrongly or a routine's loops stumble on (a turn that visits the
// whole of its large bounding box), so the lowered budget of the other probes would hide what users meet. A case
// a format, so that the suite's shards share the column.
class ThinStripsTest : public OperationParametersTest, public testing::WithParamInterface<TCVPixelFormat>
{
protected:
    ThinStripsTest() { qm::SetOperationWorkBudget(qm::kOperationWorkBudget); }
};

TEST_P(ThinStripsTest, EndOrAreRefused)
{
    Proc->SetAutoUndo(true);
    Proc->SetUndoLocation(cvMemory);
    const TCVPixelFormat f = GetParam();
    for (const TProbeRow& row : ProbeRows()) {
        const TArgs ordinary{std::vector<double>(std::strlen(row.Kinds), 3)};
        for (const int32_t thickness : {1, 4, 8})
            for (const TPictureKind& strip : {TPictureKind{f, 65535, thickness}, TPictureKind{f, thickness, 65535}})
                Probe(row, ordinary, strip);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ThinStripsTest, testing::ValuesIn(kProbeFormats),
                         [](const testing::TestParamInfo<TCVPixelFormat>& Info) {
                             return qm::test::FormatName(Info.param);
                         });

// The allocations of one call refused in turn, each in a run of its own: every charge when there are few, else
// the first, the last and an even spread between.
std::vector<int64_t> ChargesToRefuse(int64_t Charges)
{
    constexpr int64_t kMostRuns = 160;
    std::vector<int64_t> picked;
    if (Charges <= kMostRuns) {
        for (int64_t n = 1; n <= Charges; ++n)
            picked.push_back(n);
        return picked;
    }
    for (int64_t i = 0; i < kMostRuns; ++i)
        picked.push_back(1 + i * (Charges - 1) / (kMostRuns - 1));
    return picked;
}

class FailedAllocationsTest : public OperationParametersTest
{
protected:
    // Runs the call with all its memory, then with each of its allocations refused in turn: each run either fails
    // through the abort flag with the picture, its format and the undo history as they were, or, where the call
    // had another way, ends as the run with all its memory ended. No exception leaves the component. The calls
    // named in Open only run so, their outcome unchecked.
    void RefuseEachAllocation(const TProbeRow& Row, const TArgs& Args, const TPictureKind& Kind,
                              const std::set<std::string>& Open = {})
    {
        Prepare(Row, Kind);
        qm::TAllocationAccount counting;
        {
            const qm::TAllocationScope scope(&counting);
            Row.Call(*Proc, Args, Kit);
        }
        const TPictureState whole = StateOf(*Proc);
        for (const int64_t n : ChargesToRefuse(counting.Charges())) {
            Prepare(Row, Kind);
            const TPictureState before = StateOf(*Proc);
            qm::TAllocationAccount account;
            account.FailCharge(n);
            bool threw = false;
            {
                const qm::TAllocationScope scope(&account);
                try {
                    Row.Call(*Proc, Args, Kit);
                } catch (...) {
                    threw = true;
                }
            }
            ++Calls;
            const std::string call = Describe(Row, Args, Kind) + ", allocation " + std::to_string(n) + " of " +
                                     std::to_string(counting.Charges()) + " refused";
            EXPECT_FALSE(threw) << call;
            if (Open.contains(Row.Method))
                continue;
            if (Proc->GetAborting())
                EXPECT_TRUE(StateOf(*Proc) == before) << "failed and changed the picture: " << call;
            else
                EXPECT_TRUE(StateOf(*Proc) == whole) << "reported success with another result: " << call;
        }
    }
};

// Every call on a 1-bit picture, which most operations have converted first, and the calls whose result can be
// larger than the picture (the rows that weigh a picture made) with arguments that make it larger, on a colour
// picture. A case takes every eighth row, so that the suite's shards share the column.
constexpr size_t kFailureShards = 8;

class FailedAllocationsShardTest : public FailedAllocationsTest, public testing::WithParamInterface<size_t>
{
};

TEST_P(FailedAllocationsShardTest, LeaveThePictureAsItWas)
{
    Proc->SetUndoLocation(cvMemory);
    const std::span<const std::string_view> making = qm::OperationsMakingPictures();
    const std::vector<TProbeRow> rows = ProbeRows();
    for (size_t i = GetParam(); i < rows.size(); i += kFailureShards) {
        const TProbeRow& row = rows[i];
        const size_t arity = std::strlen(row.Kinds);
        Proc->SetAutoUndo(true);
        RefuseEachAllocation(row, TArgs{std::vector<double>(arity, 3)}, {cv1g, 16, 12});
        if (std::ranges::find(making, std::string_view(row.Method)) == making.end())
            continue;
        // Without an undo entry to fall back on too: the result itself moves in whole or not at all.
        for (const bool autoUndo : {true, false}) {
            Proc->SetAutoUndo(autoUndo);
            RefuseEachAllocation(row, TArgs{std::vector<double>(arity, 40)}, {cv24RGB, 16, 12});
            if (arity == 4) // a rectangle reaching past the picture on every side
                RefuseEachAllocation(row, TArgs{{-8, -8, 40, 40}}, {cv24RGB, 16, 12});
        }
    }
}

// The calls that work on the picture in place in steps, without an undo entry, and keep the rows an earlier step
// wrote when memory runs out in a later one (the README names them): the picture is in their format already, so
// nothing was kept to give back.
const std::set<std::string> kInPlaceCallsKeepingRowsWritten{"Opening", "Closing", "Blur", "ClearHiddenText"};

// Every call without an undo entry on a picture the call need not convert: what it makes apart moves in whole or
// not at all.
TEST_P(FailedAllocationsShardTest, WithoutAnUndoEntryLeaveThePictureAsItWas)
{
    Proc->SetUndoLocation(cvMemory);
    Proc->SetAutoUndo(false);
    const std::vector<TProbeRow> rows = ProbeRows();
    for (size_t i = GetParam(); i < rows.size(); i += kFailureShards)
        RefuseEachAllocation(rows[i], TArgs{std::vector<double>(std::strlen(rows[i].Kinds), 3)}, {cv24RGB, 16, 12},
                             kInPlaceCallsKeepingRowsWritten);
}

INSTANTIATE_TEST_SUITE_P(EveryRow, FailedAllocationsShardTest, testing::Range(size_t{0}, kFailureShards));

// The history methods are in the column: every public method the header names for undo or redo has a row, but the
// properties and counts, which only read or set a field of the component.
TEST(FailedAllocationsColumn, HoldsEveryHistoryMethod)
{
    const std::set<std::string> fields{"GetAutoUndo",     "SetAutoUndo",  "GetUndoLocation",
                                       "SetUndoLocation", "GetUndoLimit", "GetUndoCount",
                                       "GetRedoCount",    "GetCanUndo",   "GetCanRedo"};
    std::set<std::string> rows;
    for (const TProbeRow& row : ProbeRows())
        rows.insert(row.Method);
    size_t history = 0;
    for (const std::string& name : DeclaredPublicMethods()) {
        if (name.find("Undo") == std::string::npos && name.find("Redo") == std::string::npos)
            continue;
        ++history;
        EXPECT_TRUE(rows.contains(name) != fields.contains(name))
            << name << ": a history method needs a row, or its name among the fields, not both";
    }
    EXPECT_GT(history, 25u);
}

// The calls a user makes on an ordinary picture run, however large the picture they make (a 9000 x 9000 result is
// 243 MB, far inside the picture limit).
TEST_F(OperationParametersTest, LargeResultsOfOrdinaryCallsAreMade)
{
    struct TCall
    {
        const char* Name;
        std::function<void(TCorvaneProc&)> Call;
        int32_t Side;
    };
    const TCall calls[] = {
        {"Resample", [](TCorvaneProc& p) { p.Resample(9000, 9000, rfTriangle); }, 9000},
        {"ImageResize", [](TCorvaneProc& p) { p.ImageResize(9000, 9000, cvhCenter, cvvBottom, 255); }, 9000},
        {"Crop", [](TCorvaneProc& p) { p.Crop(0, 0, 8999, 8999); }, 9000},
        {"MakeTile", [](TCorvaneProc& p) { p.MakeTile(100, 100); }, 10000},
    };
    for (const TCall& call : calls) {
        MakePicture(Picture, cv24RGB, 100, 100);
        Proc->SetAttachedCVBitmap(&Picture);
        call.Call(*Proc);
        EXPECT_FALSE(Proc->GetAborting()) << call.Name;
        EXPECT_EQ(Picture.GetWidth(), call.Side) << call.Name;
        EXPECT_EQ(Picture.GetHeight(), call.Side) << call.Name;
    }
}

// Requests past what the routine can make are refused at once, with the abort flag and the picture as it was: a
// transform past its largest side (the copy is neither made nor stretched), and a 1-bit picture resampled to a
// colour result past the picture limit. Within those bounds the same calls run.
TEST_F(OperationParametersTest, RequestsPastTheRoutinesOwnBoundsAreRefusedAtOnce)
{
    MakePicture(Picture, cv24RGB, 100, 100);
    Proc->SetAttachedCVBitmap(&Picture);
    for (const int32_t side : {9000, 30000, 500}) {
        Proc->SetAborting(false);
        const TPictureState before = StateOf(*Proc);
        const bool made = Proc->FTCreateImage(Kind<TCVFtImageType>(1), side, side) != nullptr;
        EXPECT_EQ(made, side <= TCVFtImage::kMaxSide) << side;
        EXPECT_EQ(Proc->GetAborting(), !made) << side;
        EXPECT_TRUE(StateOf(*Proc) == before) << side;
    }
    for (const int32_t side : {100000, 3000}) {
        MakePicture(Picture, cv1g, 100, 100);
        Proc->SetAttachedCVBitmap(&Picture);
        const TPictureState before = StateOf(*Proc);
        Proc->Resample(side, side, rfTriangle);
        EXPECT_EQ(Proc->GetAborting(), side == 100000) << side;
        EXPECT_EQ(StateOf(*Proc) == before, side == 100000) << side;
    }
}

// A strip too thin to show a line is refused at once by the fine skew search, with the picture as it was; a
// portrait page narrower than 256 is measured at the work picture's usual size.
TEST_F(OperationParametersTest, FineSkewRefusesAStripTooThinToMeasure)
{
    for (const bool keepSize : {false, true}) {
        MakePicture(Picture, cv24RGB, 1, 65535);
        Proc->SetAttachedCVBitmap(&Picture);
        const TPictureState before = StateOf(*Proc);
        EXPECT_EQ(Proc->SkewDetectionFine(1.5, 0.5, 5, keepSize), 1.5);
        EXPECT_TRUE(Proc->GetAborting());
        EXPECT_TRUE(StateOf(*Proc) == before);
    }
    MakePicture(Picture, cv24RGB, 100, 150);
    Proc->SetAttachedCVBitmap(&Picture);
    Proc->SkewDetectionFine(1.5, 0.5, 5, false);
    EXPECT_FALSE(Proc->GetAborting());
}

// A turn past the picture limit is refused with the picture and its undo history as they were; within the limit
// it is made.
TEST_F(OperationParametersTest, ATurnPastThePictureLimitIsRefused)
{
    const int64_t saved = qm::GetPictureLimit();
    Proc->SetAutoUndo(true);
    Proc->SetUndoLocation(cvMemory);
    for (const auto& [limit, turned] : {std::pair{int64_t{1} << 16, false}, std::pair{int64_t{1} << 32, true}}) {
        qm::SetPictureLimit(limit);
        for (const TCVPixelFormat format : {cv24RGB, cv8g, cv1g, cv48RGB}) {
            for (const bool crop : {false, true}) {
                MakePicture(Picture, format, 2000, 2);
                Proc->SetAttachedCVBitmap(&Picture);
                Proc->ClearAllUndo();
                const TPictureState before = StateOf(*Proc);
                if (crop)
                    Proc->RotateAndCrop(30, false, cvrFast);
                else
                    Proc->Rotate(30, true, cvrFast, -1);
                EXPECT_EQ(Proc->GetAborting(), !turned) << format << " " << crop;
                EXPECT_EQ(StateOf(*Proc) == before, !turned) << format << " " << crop;
            }
        }
    }
    qm::SetPictureLimit(saved);
}

// The rows on their own, on both sides of every bound: the largest ordinary call fits and the smallest runaway is
// refused. What an operation makes is weighed against the picture limit (2^32 bytes: 32768 rows of 32768 32-bit
// pixels), its work against minutes of processor time (2^38 pixel visits).
struct TRowCase
{
    const char* Operation;
    std::vector<double> Values;
    qm::TCVPictureExtent Picture;
    bool Fits;
};

TEST(OperationParameterTable, RowsRefuseOnlyRunawayRequests)
{
    const qm::TCVPictureExtent small{16, 12};
    const qm::TCVPictureExtent hundred{100, 100};
    const qm::TCVPictureExtent hundred32{100, 100, 32};
    const qm::TCVPictureExtent thousand{1000, 1000};
    const qm::TCVPictureExtent photo{4000, 3000};
    const qm::TCVPictureExtent page{2480, 3508};
    const qm::TCVPictureExtent huge{20000, 15000};
    const qm::TCVPictureExtent wideStrip{65535, 1};
    const qm::TCVPictureExtent tallStrip{1, 65535};
    const std::vector<TRowCase> cases{
        // Results: a 9000 x 9000 picture from a small one is made, one past the limit is not.
        {"Resample", {9000, 9000}, hundred, true},
        {"Resample", {32768, 32768}, hundred32, true},
        {"Resample", {32768, 32769}, hundred32, false},
        {"Resample", {-1, 600}, small, true},
        {"Resample", {kIntMin + 1, 3}, small, false},
        {"ResampleTo", {9000, 9000}, hundred, true},
        {"ResampleTo", {32769, 32768}, hundred32, false},
        // A 1-bit picture is resampled in colour: weighed at 24 bits, 37837 square fits and 37838 does not.
        {"Resample", {37837, 37837}, {100, 100, 1}, true},
        {"Resample", {37838, 37838}, {100, 100, 1}, false},
        {"Resample", {100000, 100000}, {100, 100, 1}, false},
        {"ResampleTo", {37838, 37838}, {100, 100, 1}, false},
        {"ImageResize", {9000, 9000, 255}, hundred, true},
        {"ImageResize", {32768, 32768, 255}, hundred32, true},
        {"ImageResize", {32768, 32769, 255}, hundred32, false},
        {"Crop", {0, 0, 8999, 8999}, hundred, true},
        {"Crop", {-2, -2, 20, 20}, small, true},
        {"Crop", {0, 0, 32767, 32767}, hundred32, true},
        {"Crop", {0, 0, 32767, 32768}, hundred32, false},
        {"Crop", {kIntMin, 0, 5, 5}, small, false},
        {"MakeTile", {100, 100}, hundred, true},
        {"MakeTile", {327, 327}, hundred32, true},
        {"MakeTile", {328, 328}, hundred32, false},
        {"MakeTile", {1000000, 1000000}, small, false},
        {"FTCreateImage", {8192, 8192}, hundred, true},
        {"FTCreateImage", {32768, 32769}, hundred32, false},
        {"FTCreateImage", {kIntMax, 3}, small, false},
        // The transform's square has at most 8192 on a side: a copy past it is refused before it is made.
        {"FTCreateImage", {8193, 10}, hundred, false},
        {"FTCreateImage", {9000, 9000}, hundred, false},
        {"FTCreateImage", {30000, 30000}, hundred, false},
        {"FTCreateImage", {-1, 8192}, {50, 100}, true},
        {"FTCreateImage", {-1, 8192}, {100, 50}, false},
        {"FTCreateImage", {-1, -1}, {8192, 8192}, true},
        {"FTCreateImage", {-1, -1}, {8193, 100}, false},
        // Sharpening slides its window's sums: the neighbourhood weighs nothing.
        {"Sharpen", {10, kIntMax}, huge, true},
        {"AddSoftShadow", {10, 5, 5, 50}, photo, true},
        {"AddSoftShadow", {0, 16334, 0, 50}, hundred32, true},    // 100 + 2 x 16334 = 32768 wide and high
        {"AddSoftShadow", {0.2, 16334, 0, 50}, hundred32, false}, // a radius of 0.2 reaches one more pixel
        {"AddSoftShadow", {kNaN, 5, 5, 50}, small, false},
        {"AddInnerShadow", {10, 5, 5}, photo, true},
        {"AddInnerShadow", {6533.6, 0, 0}, hundred32, true},
        {"AddInnerShadow", {6533.8, 0, 0}, hundred32, false},
        // A turn: the turned picture and the widest shear of it. A colour band 65535 x 100 turned by 19 degrees
        // stays inside the limit, by 20 it passes it; an 8-bit one twice as thick turned by 30 stays inside.
        {"Rotate", {30}, photo, true},
        {"Rotate", {19}, {65535, 100}, true},
        {"Rotate", {20}, {65535, 100}, false},
        {"Rotate", {-20}, {100, 65535}, false},
        {"Rotate", {30}, {65535, 200, 8}, true},
        {"Rotate", {90}, wideStrip, true},
        {"Rotate", {kNaN}, small, false},
        {"Rotate", {1e300}, small, false},
        {"RotateAndCrop", {5}, photo, true},
        // A turn that makes mostly background: past 256 times the picture and 64 Mpx it is refused. A line of
        // 11600 x 33 turned by 45 degrees grows 250 times to 91 Mpx, one of 11600 x 32 258 times; one of 9500 x 10
        // grows 673 times to 61 Mpx, one of 9800 x 10 to 65 Mpx. A strip 65535 long, a few pixels thick, grows
        // hundreds to thousands of times by a turn of a few degrees, 144 times by one degree when 8 thick.
        {"Rotate", {45}, {11600, 33}, true},
        {"Rotate", {45}, {11600, 32}, false},
        {"Rotate", {45}, {9500, 10}, true},
        {"Rotate", {45}, {9800, 10}, false},
        {"Rotate", {3}, wideStrip, false},
        {"Rotate", {-3}, {8, 65535, 32}, false},
        {"Rotate", {1}, {65535, 8, 32}, true},
        {"Rotate", {30}, {65535, 1, 8}, false},
        {"RotateAndCrop", {3}, {65535, 8}, false},
        {"RotateAndCrop", {1}, {65535, 8}, true},
        // Work: a local threshold window of 65 on a million pixels takes seconds, one of 524 minutes.
        {"ConvertToBWLocalThreshold", {65, 0}, thousand, true},
        {"ConvertToBWLocalThreshold", {524, 0}, thousand, true},
        {"ConvertToBWLocalThreshold", {525, 0}, thousand, false},
        {"ConvertToBWLocalThreshold", {kIntMax, 0}, small, true}, // the window reaches no further than the picture
        {"Maximum", {916}, huge, true},
        {"Maximum", {917}, huge, false},
        {"Maximum", {30000}, small, true},
        {"Maximum", {100000}, small, false}, // past the window range
        {"Minimum", {15}, photo, true},
        {"EdgeDetect_ShenCastan", {0.99, 0.9, 7, 0}, page, true},
        {"EdgeDetect_ShenCastan", {0.99, 0.9, 177, 0}, page, true},
        {"EdgeDetect_ShenCastan", {0.99, 0.9, 178, 0}, page, false},
        {"EdgeDetect_ShenCastan", {0.99, 3, 7, 0}, small, false},
        {"SeparateObjects", {4}, page, true},
        {"SeparateObjects", {22}, page, true}, // the page magnified, a byte a pixel, is traced in memory
        {"SeparateObjects", {23}, page, false},
        {"AutoZeruzIrhance2", {7635, 2, 1.2, 240}, photo, true},
        {"AutoZeruzIrhance2", {7636, 2, 1.2, 240}, photo, false},
        {"AutoZeruzIrhance2", {3, 2, kNaN, 240}, photo, false},
        {"AutoZeruzIrhance1", {100, 45, 50, 4}, photo, true},
        {"AutoZeruzIrhance1", {4000, 45, 50, 4}, photo, false}, // every pixel against every other
        {"AutoZeruzIrhance1", {3, 45, 50, 3}, tallStrip, true}, // reduced along its length to 1 x 47
        {"RoundImage", {300, 300}, photo, true},
        {"RoundImage", {kIntMax, 4}, small, false},
        {"PaintPenMarker", {5, 5, 290820, 10}, small, true},
        {"PaintPenMarker", {5, 5, 290822, 10}, small, false},
        {"SkewDetection", {1000, 20, 0.5}, small, true},
        {"SkewDetection", {1000000, 20, 0.5}, small, false},
        {"SkewDetection", {1000, 20, 0.5}, page, true},
        {"SkewDetection", {0, 20, 0.5}, huge, true},
        {"SkewDetection", {0, 20, 0.5}, {60000, 60000, 1}, false}, // edge-detected in colour: 10.8 GB
        // The transform's counters: an angle bin per tenth of a degree across a work picture 600000 wide would
        // pass the picture limit, a bin per degree does not.
        {"SkewDetection", {600000, 20, 1}, {65535, 8}, true},
        {"SkewDetection", {600000, 20, 0.1}, {65535, 8}, false},
        // A strip too thin to measure, and one that resampling would stretch into a tall empty picture.
        {"SkewDetection", {3, 3, 3}, {65535, 7}, false},
        {"SkewDetection", {100, 20, 0.5}, tallStrip, false},
        {"SkewDetection", {100, 20, 0.5}, {8, 8}, true},
        {"SkewDetectionFine", {0, 0.1, 20, 0}, photo, true},
        {"SkewDetectionFine", {0, 0.5, 5, 0}, {100, 150}, true},
        {"SkewDetectionFine", {0, 1e-300, 5, 0}, photo, false},
        {"SkewDetectionFine", {0, 0.5, 5, 0}, tallStrip, false}, // too thin to measure
        {"SkewDetectionFine", {0, 0.5, 5, 1}, wideStrip, false},
        {"SkewDetectionFine", {0, 0.5, 5, 0}, {8, 8}, true},
        {"SkewDetectionFine", {0, 0.5, 5, 0}, {7, 8}, false},
        // A strip turned is mostly background: a page may grow a few times, a strip 8 thick by hundreds.
        {"SkewDetectionFine", {0, 1, 90, 1}, {4000, 1000}, true},
        {"SkewDetectionFine", {0, 0.5, 5, 1}, {2000, 100}, true},
        {"SkewDetectionFine", {3, 3, 3, 1}, {8, 65535}, false},
        {"SkewDetectionFine", {0, 0.5, 5, 1}, {65535, 8}, false},
        {"MedianFilter", {3, 3, kIntMin, 0, 0, 0}, small, false},
        {"MedianFilter", {5, 5, 50, 1, 50, 50}, photo, true},
        {"WallisFilter", {50, 50, 50, 1e9, 1, 50, 50}, small, false},
        {"WallisFilter", {50, 50, 50, 50, 1, 50, kIntMin}, small, false},
        {"WallisFilter", {50, 50, 50, 50, 1, 50, 50}, small, true},
        {"Lens", {0, 0, 8, 8, kInf}, small, false},
        {"Colorize", {10, 50, kNaN}, small, false},
        // A row is written with its operation: unknown names and a wrong count are refused.
        {"NoSuchOperation", {1}, small, false},
        {"RoundImage", {1, 2, 3}, small, false},
    };
    for (const TRowCase& c : cases) {
        std::ostringstream values;
        for (const double v : c.Values)
            values << v << " ";
        EXPECT_EQ(qm::OperationParametersFit(c.Operation, c.Values, c.Picture), c.Fits)
            << c.Operation << " " << values.str() << "on " << c.Picture.Width << " x " << c.Picture.Height << " x "
            << c.Picture.BitsPerPixel;
    }
}

} // namespace
