// Bilinear and bicubic rotation of 24-bit and 8-bit pictures.
#include "processing/geometry/interpolating_rotator.h"

#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "processing/geometry/turn_runs.h"
#include "processing/parallel/row_bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int32_t kBorder = 3;

// The picture read in place as if framed by kBorder pixels of background: framed position (x, y) is picture
// pixel (x - kBorder, y - kBorder), and every position outside the picture reads the background.
struct TSampler
{
    TSampler(const std::vector<const uint8_t*>& rows, int32_t width, int32_t channels,
             const std::array<uint8_t, 3>& background)
        : Width(width), Height(static_cast<int32_t>(rows.size())), Channels(channels), Background(background),
          Rows(rows)
    {
    }

    // Whether the block of framed columns x .. x + w - 1 and rows y .. y + h - 1 lies inside the picture.
    bool Inside(int32_t x, int32_t y, int32_t w, int32_t h) const
    {
        return x >= kBorder && y >= kBorder && x + w <= Width + kBorder && y + h <= Height + kBorder;
    }
    // Whether the block lies wholly outside the picture, so that it reads the background only.
    bool Outside(int32_t x, int32_t y, int32_t w, int32_t h) const
    {
        return x + w <= kBorder || y + h <= kBorder || x >= Width + kBorder || y >= Height + kBorder;
    }
    uint8_t At(int32_t x, int32_t y, int32_t c) const
    {
        if (!Inside(x, y, 1, 1))
            return Background[static_cast<size_t>(c)];
        return Inner(x, y)[c];
    }
    // Framed pixel x of row y without the test: the caller has checked that it lies inside the picture.
    const uint8_t* Inner(int32_t x, int32_t y) const
    {
        return Rows[static_cast<size_t>(y - kBorder)] + static_cast<ptrdiff_t>(x - kBorder) * Channels;
    }

    int32_t Width;
    int32_t Height;
    int32_t Channels;
    std::array<uint8_t, 3> Background;
    const std::vector<const uint8_t*>& Rows;
};

// floor(v) for v well inside the int32 range, without a library call.
inline int32_t FloorToInt(double v)
{
    const auto t = static_cast<int32_t>(v);
    return t > v ? t - 1 : t;
}

// trunc(v) limited to 0 .. 255, v finite and well inside the int32 range.
inline uint8_t TruncToByte(double v)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(v), 0, 255));
}

// One channel between four neighbours: across the top pair, the bottom pair, then between the two.
inline uint8_t BilinearChannel(int32_t p00, int32_t p10, int32_t p01, int32_t p11, double fx, double fy)
{
    const double top = p00 + (p10 - p00) * fx;
    const double bottom = p01 + (p11 - p01) * fx;
    return TruncToByte(top + (bottom - top) * fy);
}

template <int32_t Channels>
void Bilinear(const TSampler& s, double sx, double sy, uint8_t* out)
{
    const int32_t x0 = FloorToInt(sx);
    const int32_t y0 = FloorToInt(sy);
    const double fx = sx - x0;
    const double fy = sy - y0;
    if (s.Inside(x0, y0, 2, 2)) {
        const uint8_t* a = s.Inner(x0, y0);
        const uint8_t* b = s.Inner(x0, y0 + 1);
        for (int32_t c = 0; c < Channels; ++c)
            out[c] = BilinearChannel(a[c], a[c + Channels], b[c], b[c + Channels], fx, fy);
        return;
    }
    // Four background reads blend into the background itself.
    if (s.Outside(x0, y0, 2, 2)) {
        for (int32_t c = 0; c < Channels; ++c)
            out[c] = s.Background[static_cast<size_t>(c)];
        return;
    }
    for (int32_t c = 0; c < Channels; ++c)
        out[c] =
            BilinearChannel(s.At(x0, y0, c), s.At(x0 + 1, y0, c), s.At(x0, y0 + 1, c), s.At(x0 + 1, y0 + 1, c), fx, fy);
}

// Cubic convolution weights (a = -1) for the offsets -1, 0, 1 and 2 at fraction f.
std::array<double, 4> CubicWeights(double f)
{
    return {-f * (1 - f) * (1 - f), 1 - 2 * f * f + f * f * f, f * (1 + f - f * f), f * f * (f - 1)};
}

void Bicubic(const TSampler& s, double sx, double sy, uint8_t* out)
{
    const auto x0 = static_cast<int32_t>(std::trunc(sx));
    const auto y0 = static_cast<int32_t>(std::trunc(sy));
    // Sixteen background reads are the background itself: the weights sum to one, and taken in doubles their sum
    // would truncate a third of the uncovered pixels one level below it.
    if (s.Outside(x0 - 1, y0 - 1, 4, 4)) {
        std::memcpy(out, s.Background.data(), static_cast<size_t>(s.Channels));
        return;
    }
    const std::array<double, 4> wx = CubicWeights(sx - x0);
    const std::array<double, 4> wy = CubicWeights(sy - y0);
    // Inside the picture the 4 x 4 block is read through row pointers; the sums keep one order either way.
    if (s.Inside(x0 - 1, y0 - 1, 4, 4)) {
        std::array<const uint8_t*, 4> rows{};
        for (int32_t j = 0; j < 4; ++j)
            rows[static_cast<size_t>(j)] = s.Inner(x0 - 1, y0 - 1 + j);
        const int32_t n = s.Channels;
        for (int32_t c = 0; c < n; ++c) {
            double sum = 0;
            for (size_t j = 0; j < 4; ++j)
                for (size_t i = 0; i < 4; ++i)
                    sum += wx[i] * wy[j] * rows[j][static_cast<ptrdiff_t>(i) * n + c];
            out[c] = CVBicubicChannel(sum);
        }
        return;
    }
    for (int32_t c = 0; c < s.Channels; ++c) {
        double sum = 0;
        for (int32_t j = 0; j < 4; ++j)
            for (int32_t i = 0; i < 4; ++i)
                sum += wx[static_cast<size_t>(i)] * wy[static_cast<size_t>(j)] * s.At(x0 - 1 + i, y0 - 1 + j, c);
        out[c] = CVBicubicChannel(sum);
    }
}

// The turn's geometry in framed coordinates: result pixel (i, j) of the framed result samples the framed source
// at sx = (i - cdx) c - (j - cdy) s + csx, sy = (i - cdx) s + (j - cdy) c + csy. The column products are taken
// once, each row's once per row; the sums keep the order of the formula, so every position is the same double.
struct TTurn
{
    double Cos = 0, Sin = 0;
    double Csx = 0, Csy = 0, Cdx = 0, Cdy = 0;
    std::vector<double> ColumnCos; // (i - cdx) c of each computed column
    std::vector<double> ColumnSin; // (i - cdx) s
};

// The first framed column of the block a sample at S reads, and the block's width: a sample whose block lies wholly
// outside the picture is the background.
struct TBlock
{
    bool Cubic = false;

    int32_t First(double s) const { return Cubic ? static_cast<int32_t>(std::trunc(s)) - 1 : FloorToInt(s); }
    int32_t Side() const { return Cubic ? 4 : 2; }
};

// One result row: framed row j, its columns kBorder .. kBorder + width - 1. Only the run of columns whose blocks
// reach the picture is sampled (the sample positions move steadily along the row); the rest is the background,
// filled by runs, so that a turned strip costs what it reaches.
void RotateRow(const TSampler& sampler, const TTurn& t, TCVAntialiasMode mode, int32_t j, uint8_t* row)
{
    const double rowSin = (j - t.Cdy) * t.Sin;
    const double rowCos = (j - t.Cdy) * t.Cos;
    const auto width = static_cast<int32_t>(t.ColumnCos.size());
    const int32_t channels = sampler.Channels;
    const auto sxOf = [&](int32_t i) { return t.ColumnCos[static_cast<size_t>(i)] - rowSin + t.Csx; };
    const auto syOf = [&](int32_t i) { return t.ColumnSin[static_cast<size_t>(i)] + rowCos + t.Csy; };
    const TBlock block{mode == cvrBicubic};
    // A block reaches the picture when it ends past framed column kBorder and starts before its end.
    const auto [first, end] = qm::CommonRun(qm::RunWithin(width, kBorder - block.Side() + 1, sampler.Width + kBorder,
                                                          [&](int32_t i) { return block.First(sxOf(i)); }),
                                            qm::RunWithin(width, kBorder - block.Side() + 1, sampler.Height + kBorder,
                                                          [&](int32_t i) { return block.First(syOf(i)); }));
    qm::FillPixelRun(row, first, sampler.Background.data(), channels);
    qm::FillPixelRun(row + static_cast<ptrdiff_t>(end) * channels, width - end, sampler.Background.data(), channels);
    for (int32_t i = first; i < end; ++i) {
        const double sx = sxOf(i);
        const double sy = syOf(i);
        uint8_t* out = row + static_cast<ptrdiff_t>(i) * channels;
        if (mode == cvrBicubic)
            Bicubic(sampler, sx, sy, out);
        else if (channels == 3)
            Bilinear<3>(sampler, sx, sy, out);
        else
            Bilinear<1>(sampler, sx, sy, out);
    }
}

// The rows of a picture kept in a file, copied out on worker threads into a picture in memory: that lies in the
// large pages a picture in memory gets, which the slanted reads of a turn need and a file's mapping lacks.
class TSourceCopy
{
public:
    explicit TSourceCopy(TCVBitmap& picture)
    {
        FCopy.SetMinFileSize(std::numeric_limits<int64_t>::max());
        FCopy.SetLocation(cvMemory);
        if (!FCopy.Allocate(picture.GetWidth(), picture.GetHeight(), picture.GetPixelFormat()))
            return;
        const std::vector<uint8_t*> from = qm::PictureRows(picture);
        const std::vector<uint8_t*> to = qm::PictureRows(FCopy);
        const auto bytes = static_cast<size_t>(picture.GetWidth()) * static_cast<size_t>(picture.GetBitCount() / 8);
        qm::RunRowBands(
            static_cast<int32_t>(from.size()), static_cast<int64_t>(bytes * from.size()),
            [&](int32_t first, int32_t last) {
                for (auto y = static_cast<size_t>(first); y < static_cast<size_t>(last); ++y)
                    std::memcpy(to[y], from[y], bytes);
            },
            {}, 64);
        FRows.assign(to.begin(), to.end());
    }

    bool Made() const { return !FRows.empty(); }
    const std::vector<const uint8_t*>& Rows() const { return FRows; }

private:
    TCVBitmap FCopy;
    std::vector<const uint8_t*> FRows;
};

// Whether Allocate gives the picture new storage the way AssignImage would: its own memory or file, not a
// wrapped bitmap or memory.
bool StorageReplaceable(const TCVBitmap& picture)
{
    return (picture.GetLocation() == cvMemory || picture.GetLocation() == cvFile) && !picture.GetWrapsForeignBitmap() &&
           !picture.GetWrapsForeignMemory();
}

// New storage of Width x Height for the picture, as AssignImage of a picture that size would give it, its alpha
// channel and palette kept; its old storage, pixels and all, goes to Old, where the turn can read it while the
// workers write the result straight into the new. The old storage is only set aside, never freed, before the new
// is had: when there is no memory for it, the old is handed back and the picture is exactly as it was.
bool Reshape(TCVBitmap& picture, TCVBitmap& old, int32_t width, int32_t height)
{
    const TCVPixelFormat format = picture.GetPixelFormat();
    picture.SwitchTo(old);
    if (!picture.Allocate(width, height, format)) {
        old.SwitchTo(picture);
        return false;
    }
    old.CopyPaletteTo(&picture);
    picture.SetAlphaChannel(old.SetAlphaChannel(nullptr));
    return true;
}

// Rotates a one- or three-byte picture; the result replaces its pixels and size (the alpha channel is the
// caller's). Result rows are computed in bands on worker threads; progress is reported for every row of the
// framed result, the dropped frame rows included. False, with the picture as it was, when the memory for the
// result cannot be had.
bool Rotate(TCVBitmap& picture, double angle, const std::array<uint8_t, 3>& background, TCVAntialiasMode mode,
            const TCVProgressEvent& onProgress, TObject* sender)
{
    const int32_t fw = picture.GetWidth() + 2 * kBorder;
    const int32_t fh = picture.GetHeight() + 2 * kBorder;
    const double theta = angle * std::numbers::pi / 180.0;
    TTurn t;
    t.Cos = std::cos(theta);
    t.Sin = std::sin(theta);
    const auto rw = static_cast<int32_t>(std::nearbyint(std::abs(t.Sin * (fh - 1)) + std::abs(t.Cos * (fw - 1))));
    const auto rh = static_cast<int32_t>(std::nearbyint(std::abs(t.Cos * (fh - 1)) + std::abs(t.Sin * (fw - 1))));
    if (rw <= 2 * kBorder || rh <= 2 * kBorder)
        return true;
    const int32_t channels = picture.GetBitCount() / 8;
    const int32_t pictureWidth = picture.GetWidth();
    // Only the rows and columns inside the frame are computed: the rest would be dropped at the end.
    const int32_t resultWidth = rw - 2 * kBorder;
    const int32_t resultHeight = rh - 2 * kBorder;
    // The result goes straight into the picture's new storage where that can be had as AssignImage would give
    // it, else into a picture of its own that is copied in at the end.
    const bool replaceable = StorageReplaceable(picture);
    std::unique_ptr<TSourceCopy> copy;
    if (replaceable && picture.GetLocation() != cvMemory)
        copy = std::make_unique<TSourceCopy>(picture);
    const bool inPlace = replaceable && (!copy || copy->Made());
    TCVBitmap old;
    TCVBitmap result;
    std::vector<const uint8_t*> sourceRows;
    std::vector<uint8_t*> destRows;
    // Should the turn stop by an exception once the picture has its new storage, the old storage goes back.
    struct TOldBack
    {
        TCVBitmap& Picture;
        TCVBitmap& Old;
        bool Armed = false;
        ~TOldBack()
        {
            if (!Armed)
                return;
            Old.SetAlphaChannel(Picture.SetAlphaChannel(nullptr));
            Old.SwitchTo(Picture);
        }
    } oldBack{picture, old};
    if (inPlace) {
        if (!Reshape(picture, old, resultWidth, resultHeight))
            return false;
        oldBack.Armed = true;
        if (copy) {
            sourceRows = copy->Rows();
        } else {
            const std::vector<uint8_t*> rows = qm::PictureRows(old);
            sourceRows.assign(rows.begin(), rows.end());
        }
        destRows = qm::PictureRows(picture);
    } else {
        if (!result.Allocate(resultWidth, resultHeight, picture.GetPixelFormat()))
            return false;
        picture.CopyPaletteTo(&result);
        qm::TRowTables rows = qm::RowTables(picture, result);
        sourceRows = std::move(rows.Source);
        destRows = std::move(rows.Dest);
    }
    t.Csx = (fw - 1) / 2.0;
    t.Csy = (fh - 1) / 2.0;
    t.Cdx = (rw - 1) / 2.0;
    t.Cdy = (rh - 1) / 2.0;
    for (int32_t i = kBorder; i < rw - kBorder; ++i) {
        t.ColumnCos.push_back((i - t.Cdx) * t.Cos);
        t.ColumnSin.push_back((i - t.Cdx) * t.Sin);
    }
    const TSampler sampler(sourceRows, pictureWidth, channels, background);
    const auto report = [&](int32_t j) {
        if (onProgress)
            onProgress(sender, static_cast<int32_t>(static_cast<int64_t>(j) * 100 / rh));
    };
    for (int32_t j = 0; j < kBorder; ++j)
        report(j);
    qm::RunRowBands(
        resultHeight, int64_t{resultWidth} * resultHeight * channels * (mode == cvrBicubic ? 16 : 4),
        [&](int32_t first, int32_t last) {
            for (int32_t y = first; y < last; ++y)
                RotateRow(sampler, t, mode, y + kBorder, destRows[static_cast<size_t>(y)]);
        },
        [&](int32_t y) { report(y + kBorder); });
    for (int32_t j = rh - kBorder; j < rh; ++j)
        report(j);
    oldBack.Armed = false;
    return inPlace || picture.MoveImageFrom(result);
}

} // namespace

uint8_t CVBicubicChannel(double Sum)
{
    return static_cast<uint8_t>(std::min(std::abs(std::trunc(Sum)), 255.0));
}

bool _CVQRotate8(TCVBitmap& Bitmap, double Angle, int32_t Background, TCVAntialiasMode Mode)
{
    if (Bitmap.IsEmpty() || Bitmap.GetBitCount() != 8 || !TurnsPicture(Angle))
        return true;
    const auto level = static_cast<uint8_t>(std::clamp(Background, 0, 255));
    return Rotate(Bitmap, Angle, {level, level, level}, Mode, {}, nullptr);
}

bool _CVQRotate(TCVBitmap& Bitmap, double Angle, TColor Background, TCVAntialiasMode Mode,
                const TCVProgressEvent& OnProgress, TObject* Sender)
{
    if (Bitmap.IsEmpty() || Bitmap.GetPixelFormat() != cv24RGB || !TurnsPicture(Angle))
        return true;
    // The channel is turned first: without memory for it, the picture is not touched.
    std::unique_ptr<TCVBitmap> alpha;
    if (Bitmap.GetHasAlphaChannel()) {
        alpha = std::make_unique<TCVBitmap>();
        alpha->Assign(Bitmap.GetAlphaChannel());
        if (alpha->IsEmpty() || !_CVQRotate8(*alpha, Angle, 0, Mode))
            return false;
    }
    const TRGB bg = TColor2TRGB(Background);
    if (!Rotate(Bitmap, Angle, {bg.b, bg.g, bg.r}, Mode, OnProgress, Sender))
        return false;
    if (alpha && alpha->GetWidth() == Bitmap.GetWidth() && alpha->GetHeight() == Bitmap.GetHeight())
        Bitmap.SetAlphaChannel(std::move(alpha));
    return true;
}
