// The Fourier transform of pictures: tables, the radix-2 butterfly, centring, spectrum, inverse and filters.
#include "processing/filters/fourier.h"

#include "core/base/numeric.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_hand_over.h"
#include "core/bitmap/mask.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <numbers>
#include <utility>

namespace {

// Sequences transformed side by side: rows and columns are gathered this many at a time, so that every butterfly
// runs over a contiguous run of singles.
constexpr int32_t kLanes = 8;

// The bytes of a pixel that a plane feeds or fills: red 2, green 1, blue 0; grey all three.
struct TPlaneBytes
{
    // Borrowed: the image keeps the plane, so this pointer dies with the plane's next reset.
    qm::TCVFtPlane* Plane;
    int32_t First;
    int32_t Last;
};

// A value already scaled to 0..255, truncated; anything else (a coefficient set to infinity or NaN) is clamped.
uint8_t LevelOf(double v)
{
    return blimit(qm::TruncToInt32(v));
}

} // namespace

namespace qm {

std::unique_ptr<TCVFtPlane> TCVFtPlane::Create(int32_t N)
{
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<TCVFtPlane> plane(new TCVFtPlane(N));
    // The block is left uninitialised, so whoever creates a plane must write every single before
    // reading it; ForwardChannel and Duplicate do. A side of 8192 asks for 2 x 8192 x 8192
    // singles, 512 MiB, which is why failure comes back as nil here instead of as an exception.
    plane->FBlock.reset(new (std::nothrow) float[2 * static_cast<size_t>(N) * static_cast<size_t>(N)]);
    if (!plane->FBlock)
        return nullptr;
    return plane;
}

std::unique_ptr<TCVFtPlane> TCVFtPlane::Duplicate() const
{
    std::unique_ptr<TCVFtPlane> copy = Create(FN);
    if (copy)
        std::copy_n(FBlock.get(), 2 * static_cast<size_t>(FN) * static_cast<size_t>(FN), copy->FBlock.get());
    return copy;
}

// Ranks all values first and only then writes, so no level is mistaken for a value still to be
// ranked. With values 1, 2, 2, 3 and counts 2, 1, 1 for the first three levels, level 0 takes 1
// and 2, and the second 2 joins it. That uses up level 1's count of one, and level 2 takes the 3.
void FtRealToLevels(TCVFtPlane& Plane, std::span<const int32_t, 256> Counts)
{
    const int32_t n = Plane.Side();
    // Positions are kept as 64-bit indices, so every side the planes allow fits.
    std::vector<std::pair<float, int64_t>> values;
    values.reserve(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            values.emplace_back(std::abs(*Plane.Real(x, y)), int64_t{y} * n + x);
    // Pairs compare by value and then by position, so equal values come out in a fixed order.
    std::sort(values.begin(), values.end());

    const auto setLevel = [&](size_t i, int32_t level) {
        // The position was packed as y x n + x, so the remainder gives x and the quotient gives y.
        const int64_t position = values[i].second;
        *Plane.Real(static_cast<int32_t>(position % n), static_cast<int32_t>(position / n)) = static_cast<float>(level);
    };
    size_t next = 0;
    int64_t joined = 0; // values that joined the level before beyond its count
    for (int32_t level = 0; level < 256 && next < values.size(); ++level) {
        const int64_t quota = int64_t{Counts[static_cast<size_t>(level)]} - joined;
        // A debt larger than this level's count is carried on: 5 joined values against a count of
        // 2 give a quota of -3, and the next level starts with 3 to pay off.
        joined = std::max<int64_t>(-quota, 0);
        if (quota <= 0)
            continue;
        // The quota is positive and next lies inside the list, so at least one value is taken
        // here; the tie loop below relies on that when it reads values[i - 1].
        const size_t end = std::min(values.size(), next + static_cast<size_t>(quota));
        size_t i = next;
        for (; i < end; ++i)
            setLevel(i, level);
        // Equal values never end up in two levels.
        for (; i < values.size() && values[i].first == values[i - 1].first; ++i, ++joined)
            setLevel(i, level);
        next = i;
    }
    for (; next < values.size(); ++next)
        setLevel(next, 255);
}

} // namespace qm

TCVFtImage::TCVFtImage() = default;
TCVFtImage::~TCVFtImage() = default;

// The side, source size and type stay as well, so after a built transform GetFTImage and
// BuildBitmap still draw a picture, a black one.
void TCVFtImage::FreeAll()
{
    FRed.reset();
    FGreen.reset();
    FBlue.reset();
    FGray.reset();
}

void TCVFtImage::Assign(const TCVFtImage& Source)
{
    // Without this test FreeAll would destroy the very planes that are to be duplicated.
    if (&Source == this)
        return;
    FreeAll();
    FSide = Source.FSide;
    FNormalising = Source.FNormalising;
    // The tables follow from the side alone, so they are computed again rather than copied; the
    // inverse transform of the duplicated planes needs them.
    if (FSide > 0)
        BuildTables(FSide);
    FXOffset = Source.FXOffset;
    FYOffset = Source.FYOffset;
    FSourceWidth = Source.FSourceWidth;
    FSourceHeight = Source.FSourceHeight;
    OnProgress = Source.OnProgress;
    FImageType = Source.FImageType;
    const auto duplicate = [](const TPlane& plane) { return plane ? plane->Duplicate() : nullptr; };
    FRed = duplicate(Source.FRed);
    FGreen = duplicate(Source.FGreen);
    FBlue = duplicate(Source.FBlue);
    FGray = duplicate(Source.FGray);
}

// N must be a power of two, because the bit reversal permutes 0..N-1 only when the indices fill
// exactly FLog2N bits.
void TCVFtImage::BuildTables(int32_t N)
{
    FTableN = N;
    // The added half rounds to the nearest integer, so a quotient that comes out as 2.9999999
    // still gives 3.
    FLog2N = static_cast<int32_t>(std::trunc(std::log(static_cast<double>(N)) / std::log(2.0) + 0.5));
    // Rows and columns each apply this factor, which makes 1/N for one two-dimensional transform.
    // Forward and inverse together give the 1/N² that restores the values, so both directions
    // share the same scale.
    FScale = static_cast<float>(1.0 / std::sqrt(static_cast<double>(N)));
    FSine.assign(static_cast<size_t>(N), 0.0);
    FBitRev.assign(static_cast<size_t>(N), 0);
    for (int32_t i = 0; i < N; ++i) {
        FSine[static_cast<size_t>(i)] = std::sin(2.0 * std::numbers::pi * i / N);
        int32_t reversed = 0;
        for (int32_t bit = 0; bit < FLog2N; ++bit)
            if ((i >> bit) & 1)
                reversed |= 1 << (FLog2N - 1 - bit);
        // For N = 8, index 1 (001) maps to 4 (100) and index 3 (011) to 6 (110), while 2 (010)
        // maps to itself.
        FBitRev[static_cast<size_t>(i)] = reversed;
    }
}

// Takes the input in natural order, leaves the butterflies' output in bit-reversed order, and then
// sorts and scales it in place. Sign is the sign of the exponent: -1 for the forward transform, +1
// for the inverse. Re and Im must each hold FTableN x Lanes singles.
void TCVFtImage::TransformLanes(float* Re, float* Im, int32_t Lanes, float Sign) const
{
    const int32_t n = FTableN;
    // The butterflies of the recursive radix-2 transform, one depth after the other: each block only depends on
    // the block it was split from, so the values are those of the depth-first order.
    for (int32_t depth = 1; depth <= FLog2N; ++depth) {
        // Half the block length: element k of a block is paired with element k + b. For n = 8 the
        // depths use 4, 2 and 1.
        const int32_t b = n >> depth;
        const int32_t run = b * Lanes;
        for (int32_t start = 0; start < n; start += 2 * b) {
            // The block number start / b is always even, so its reversal stays below n / 2. For n
            // = 8 the last depth has block numbers 0, 2, 4, 6 and takes the table steps 0, 2, 1,
            // 3.
            const int32_t t = FBitRev[static_cast<size_t>(start / b)];
            // A quarter turn of the sine table is the cosine; below 4 entries there is no quarter turn, and there
            // t is always 0, whose cosine is 1.
            const auto c = static_cast<float>(n >= 4 ? FSine[static_cast<size_t>((t + n / 4) % n)] : 1.0);
            const auto d = static_cast<float>(Sign * FSine[static_cast<size_t>(t)]);
            float* pr = Re + static_cast<ptrdiff_t>(start) * Lanes;
            float* pi = Im + static_cast<ptrdiff_t>(start) * Lanes;
            float* qr = pr + run;
            float* qi = pi + run;
            for (int32_t k = 0; k < run; ++k) {
                const float tr = qr[k] * c - qi[k] * d;
                const float ti = qr[k] * d + qi[k] * c;
                // The lower half is written first because it needs the old upper values; the other
                // order would subtract from sums already updated.
                qr[k] = pr[k] - tr;
                qi[k] = pi[k] - ti;
                pr[k] = pr[k] + tr;
                pi[k] = pi[k] + ti;
            }
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = FBitRev[static_cast<size_t>(i)];
        // Bit reversal is its own inverse, so each pair is met twice; swapping only when i > j
        // keeps the second meeting from undoing the first.
        if (i > j)
            for (int32_t l = 0; l < Lanes; ++l) {
                std::swap(Re[i * Lanes + l], Re[j * Lanes + l]);
                std::swap(Im[i * Lanes + l], Im[j * Lanes + l]);
            }
    }
    for (int32_t i = 0; i < n * Lanes; ++i) {
        Re[i] *= FScale;
        Im[i] *= FScale;
    }
}

// Gathers up to kLanes rows, then columns, into scratch buffers, transforms them together and
// writes them back over the plane. The direction depends only on Sign.
void TCVFtImage::Transform2D(qm::TCVFtPlane& Plane, TProgressRec& Progress, float Sign)
{
    // FSide, FTableN and the plane's side must agree here: the loops use the first, TransformLanes
    // the second and Row the third.
    const int32_t n = FSide;
    const int32_t lanes = std::min(n, kLanes); // n is a power of two, so lanes divides it
    std::vector<float> re(static_cast<size_t>(n) * lanes);
    std::vector<float> im(re.size());
    const auto at = [lanes](int32_t i, int32_t l) { return static_cast<size_t>(i) * lanes + l; };

    for (int32_t y0 = 0; y0 < n; y0 += lanes) {
        for (int32_t l = 0; l < lanes; ++l) {
            const float* row = Plane.Row(y0 + l);
            for (int32_t i = 0; i < n; ++i) {
                re[at(i, l)] = row[i];
                im[at(i, l)] = row[n + i];
            }
        }
        TransformLanes(re.data(), im.data(), lanes, Sign);
        for (int32_t l = 0; l < lanes; ++l) {
            float* row = Plane.Row(y0 + l);
            for (int32_t i = 0; i < n; ++i) {
                row[i] = re[at(i, l)];
                row[n + i] = im[at(i, l)];
            }
        }
    }

    // Progress is counted in columns over all passes; the row phase reports nothing. With 3 passes
    // and n = 256 the factor is 100 / 768, so column 128 of the second plane stands at about 50
    // percent. The maximum with 1 avoids a division by zero.
    Progress.PercentFactor = 100.0 / (static_cast<double>(std::max(Progress.Passes, 1)) * n);
    const double factor = Progress.PercentFactor;
    // Each row is visited once for a whole group of columns instead of once for every column.
    for (int32_t x0 = 0; x0 < n; x0 += lanes) {
        for (int32_t i = 0; i < n; ++i) {
            const float* row = Plane.Row(i);
            for (int32_t l = 0; l < lanes; ++l) {
                re[at(i, l)] = row[x0 + l];
                im[at(i, l)] = row[n + x0 + l];
            }
        }
        TransformLanes(re.data(), im.data(), lanes, Sign);
        for (int32_t i = 0; i < n; ++i) {
            float* row = Plane.Row(i);
            for (int32_t l = 0; l < lanes; ++l) {
                row[x0 + l] = re[at(i, l)];
                row[n + x0 + l] = im[at(i, l)];
            }
        }
        // The columns of a group are reported one after the other once all of them are finished.
        // The last column of the last pass is still just below 100 percent.
        if (Progress.OnProgress)
            for (int32_t j = x0; j < x0 + lanes; ++j)
                Progress.OnProgress(Progress.Sender,
                                    qm::TruncToInt32(factor * j + factor * Progress.Done * static_cast<double>(n)));
    }
    // The next plane's percentages start where this plane's ended.
    ++Progress.Done;
}

// Channel is the byte offset in a pixel, or negative for the grey level computed from all three
// bytes. Square must be a cv24RGB picture with equal power-of-two sides.
TCVFtImage::TPlane TCVFtImage::ForwardChannel(TCVBitmap& Square, int32_t Channel, TProgressRec& Progress)
{
    // The channels of one picture share the tables, so only a change of side builds them again.
    if (Square.GetWidth() != FSide || FTableN != Square.GetWidth()) {
        BuildTables(Square.GetWidth());
        FSide = Square.GetWidth();
    }
    const int32_t n = FSide;
    TPlane plane = qm::TCVFtPlane::Create(n);
    if (!plane)
        return nullptr;
    float largest = 0;
    for (int32_t y = 0; y < n; ++y) {
        const uint8_t* pixels = Square.GetRow(y);
        float* row = plane->Row(y);
        for (int32_t x = 0; x < n; ++x) {
            const uint8_t* p = pixels + 3 * static_cast<ptrdiff_t>(x);
            row[x] = static_cast<float>(Channel >= 0 ? p[Channel] : qm::LibraryGrey(p[2], p[1], p[0]));
            row[n + x] = 0;
            largest = std::max(largest, row[x]);
        }
        Square.FreeRow(y);
    }
    if (FNormalising) {
        // A wholly black channel has a largest level of 0; dividing by 1 instead leaves it at
        // zero. Any other channel already has at least 1.
        largest = std::max(largest, 1.0f);
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x)
                *plane->Real(x, y) /= largest;
    }
    // Alternating signs move the zero frequency to the centre (n div 2, n div 2) of the spectrum.
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = (y + 1) & 1; x < n; x += 2) {
            *plane->Real(x, y) = -*plane->Real(x, y);
            *plane->Imag(x, y) = -*plane->Imag(x, y);
        }
    // The signs have to be in place before this call: negating the samples with odd x + y shifts
    // the spectrum by n / 2 in both directions.
    Transform2D(*plane, Progress, -1.0f);
    return plane;
}

// Pads the picture to a black-bordered square and transforms the channels one by one from that one
// copy.
bool TCVFtImage::BuildFT(TCVBitmap& Picture, TCVFtImageType ImageType)
{
    FImageType = ImageType;
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = this;
    progress.Done = 0;
    // The old planes go before any check, so every refusal below leaves the image without planes,
    // and their memory is free for the new ones.
    FreeAll();
    const int32_t w = Picture.GetWidth();
    const int32_t h = Picture.GetHeight();
    if (Picture.GetPixelFormat() != cv24RGB || w <= 0 || h <= 0)
        return false;
    // A picture of 300 x 200 gets a side of 512, and one of exactly 512 x 512 keeps 512.
    const auto side = std::bit_ceil(static_cast<uint32_t>(std::max(w, h)));
    // The planes' rows hold at most 2 x 8192 singles: a larger square is refused rather than overrun.
    if (side > static_cast<uint32_t>(kMaxSide))
        return false;
    const auto n = static_cast<int32_t>(side);
    FSourceWidth = w;
    FSourceHeight = h;
    // For 300 x 200 in 512 the offsets are 106 and 156. An odd remainder puts the extra column or
    // row on the right or at the bottom. BuildBitmap cuts the picture out again at these offsets.
    FXOffset = (n - w) / 2;
    FYOffset = (n - h) / 2;
    if (ImageType != cvitRGB && ImageType != cvitGrayscale)
        return false;
    TCVBitmap square;
    if (!square.Allocate(n, n, cv24RGB))
        return false;
    square.Fill(0);
    Picture.CopyRectTo(square, 0, 0, FXOffset, FYOffset, w, h);

    FNormalising = true;
    bool built = false;
    if (ImageType == cvitRGB) {
        progress.Passes = 3;
        FRed = ForwardChannel(square, 2, progress);
        // A channel is tried only when the one before it was built, so a plane in FBlue proves
        // that all three exist.
        FGreen = FRed ? ForwardChannel(square, 1, progress) : nullptr;
        FBlue = FGreen ? ForwardChannel(square, 0, progress) : nullptr;
        built = FBlue != nullptr;
    } else {
        progress.Passes = 1;
        FGray = ForwardChannel(square, -1, progress);
        built = FGray != nullptr;
    }
    FNormalising = false;
    if (!built)
        FreeAll(); // no memory for every plane: none is kept
    return built;
}

// The pointers are borrowed and hold only until FreeAll, Assign or BuildFT replaces the planes.
// Absent planes are left out, so callers need no nil test.
std::vector<qm::TCVFtPlane*> TCVFtImage::TypePlanes()
{
    std::vector<qm::TCVFtPlane*> planes;
    const auto add = [&](const TPlane& plane) {
        if (plane)
            planes.push_back(plane.get());
    };
    if (FImageType == cvitRGB) {
        add(FRed);
        add(FGreen);
        add(FBlue);
    } else if (FImageType == cvitGrayscale) {
        add(FGray);
    }
    return planes;
}

namespace {

// The planes of a transform with the pixel bytes each stands for, in the order they are worked.
std::vector<TPlaneBytes> PlaneBytes(TCVFtImageType Type, qm::TCVFtPlane* Red, qm::TCVFtPlane* Green,
                                    qm::TCVFtPlane* Blue, qm::TCVFtPlane* Gray)
{
    std::vector<TPlaneBytes> result;
    if (Type == cvitRGB) {
        for (const TPlaneBytes& p : {TPlaneBytes{Red, 2, 2}, TPlaneBytes{Green, 1, 1}, TPlaneBytes{Blue, 0, 0}})
            if (p.Plane != nullptr)
                result.push_back(p);
    } else if (Type == cvitGrayscale && Gray != nullptr) {
        result.push_back({Gray, 0, 2});
    }
    return result;
}

// A black picture made apart, so that a transform without planes gives a defined picture and the target is
// replaced only by a whole result (HandOver). No memory for it raises std::bad_alloc.
void AllocateBlack(TCVBitmap& Made, int32_t Width, int32_t Height)
{
    if (!Made.Allocate(Width, Height, cv24RGB))
        throw std::bad_alloc();
    Made.Fill(0);
}

// Target becomes the picture made, as a new picture: without the alpha channel it had.
void HandOver(TCVBitmap& Target, TCVBitmap& Made)
{
    if (!qm::MoveBitmapInto(Target, Made))
        throw std::bad_alloc();
}

} // namespace

void TCVFtImage::GetFTImage(TCVBitmap& Target)
{
    const int32_t n = FSide;
    if (n <= 0)
        return; // nothing transformed: nothing to show
    TCVBitmap made;
    AllocateBlack(made, n, n);
    std::vector<float> v(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (const TPlaneBytes& target : PlaneBytes(FImageType, FRed.get(), FGreen.get(), FBlue.get(), FGray.get())) {
        // No logarithm of a finite magnitude comes near these bounds, so the first coefficient
        // replaces both.
        float largest = -1e20f;
        float smallest = 1e20f;
        for (int32_t y = 0; y < n; ++y)
            for (int32_t x = 0; x < n; ++x) {
                const float re = *target.Plane->Real(x, y);
                const float im = *target.Plane->Imag(x, y);
                const float sum = re * re + im * im; // summed in single precision
                const float m = std::sqrt(sum);
                // Half the natural logarithm of the magnitude: 100 gives about 2.30. A zero
                // magnitude has no logarithm and takes 0, the value that a magnitude of 1 also
                // gives.
                const float value = m > 0 ? static_cast<float>(std::log(std::sqrt(static_cast<double>(m)))) : 0.0f;
                v[static_cast<size_t>(y) * n + x] = value;
                largest = std::max(largest, value);
                smallest = std::min(smallest, value);
            }
        if (smallest > -1e-5f && smallest < 1e-5f)
            smallest = 0;
        // Stretches the plane's own range: values from -3 to 2 give a factor of 51, so 0 becomes
        // level 153. When all values are equal the factor is 0, which avoids the division and
        // leaves the channel black.
        const double factor = largest != smallest ? 255.0 / (double{largest} - smallest) : 0.0;
        for (int32_t y = 0; y < n; ++y) {
            uint8_t* row = made.GetRow(y);
            for (int32_t x = 0; x < n; ++x) {
                const uint8_t level = LevelOf((double{v[static_cast<size_t>(y) * n + x]} - smallest) * factor);
                for (int32_t b = target.First; b <= target.Last; ++b)
                    row[3 * static_cast<ptrdiff_t>(x) + b] = level;
            }
        }
    }
    HandOver(Target, made);
}

// Overwrites the real parts, so it must be given a scratch plane, as BuildBitmap does; the
// imaginary parts are ignored.
void TCVFtImage::RealToBytes(qm::TCVFtPlane& Plane)
{
    const int32_t n = Plane.Side();
    float largest = 0;
    float smallest = 0;
    bool first = true;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            float& re = *Plane.Real(x, y);
            // The absolute value also takes away the alternating signs the centring left.
            re = std::abs(re);
            // The first value sets both extremes. Otherwise smallest would stay at its initial 0,
            // and a plane running from 40 to 90 would not reach level 0.
            largest = first ? re : std::max(largest, re);
            smallest = first ? re : std::min(smallest, re);
            first = false;
        }
    // For values from 40 to 90 the factor is 5.1, so 65 becomes 127.5, which LevelOf later cuts to
    // 127.
    const double factor = largest != smallest ? 255.0 / (double{largest} - smallest) : 0.0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            float& re = *Plane.Real(x, y);
            re = static_cast<float>((double{re} - smallest) * factor);
        }
}

void TCVFtImage::BuildBitmap(TCVBitmap& Target)
{
    if (FSourceWidth <= 0 || FSourceHeight <= 0)
        return; // nothing transformed: nothing to show
    TCVBitmap made;
    AllocateBlack(made, FSourceWidth, FSourceHeight);
    const std::vector<TPlaneBytes> planes = PlaneBytes(FImageType, FRed.get(), FGreen.get(), FBlue.get(), FGray.get());
    TProgressRec progress;
    progress.OnProgress = OnProgress;
    progress.Sender = this;
    progress.Passes = FImageType == cvitRGB ? 3 : 1;
    progress.Done = 0;
    for (const TPlaneBytes& source : planes) {
        // The inverse works on a copy, so the coefficients survive and can be filtered further and
        // drawn again.
        std::unique_ptr<qm::TCVFtPlane> inverse = source.Plane->Duplicate();
        if (!inverse)
            throw std::bad_alloc(); // a channel left black would be no inverse
        // The division by the channel's largest level is not undone, since RealToBytes stretches
        // the result anyway.
        Transform2D(*inverse, progress, 1.0f);
        RealToBytes(*inverse);
        for (int32_t y = 0; y < FSourceHeight; ++y) {
            uint8_t* row = made.GetRow(y);
            // Skips the border that BuildFT added: with offsets 106 and 156, picture row 0 starts
            // at column 106 of square row 156.
            const float* values = inverse->Row(y + FYOffset) + FXOffset;
            for (int32_t x = 0; x < FSourceWidth; ++x) {
                const uint8_t level = LevelOf(values[x]);
                for (int32_t b = source.First; b <= source.Last; ++b)
                    row[3 * static_cast<ptrdiff_t>(x) + b] = level;
            }
        }
    }
    HandOver(Target, made);
}

void TCVFtImage::ClearByDistance(int32_t Radius, bool Within)
{
    // The alternating signs in ForwardChannel put the zero frequency at this point.
    const int32_t c = FSide / 2;
    for (qm::TCVFtPlane* plane : TypePlanes())
        for (int32_t y = 0; y < FSide; ++y)
            for (int32_t x = 0; x < FSide; ++x) {
                const double dx = x - c;
                const double dy = y - c;
                // The distance is truncated before the comparison: dx = 5, dy = 3 gives 5.83,
                // which counts as 5 and lies within a radius of 5. For one radius HiPass and
                // LoPass clear complementary sets. A negative radius has nothing within it, so
                // HiPass clears nothing and LoPass everything.
                if ((std::trunc(std::sqrt(dx * dx + dy * dy)) <= Radius) == Within) {
                    *plane->Real(x, y) = 0;
                    *plane->Imag(x, y) = 0;
                }
            }
}

// From radius 0 upwards this also clears the zero frequency, which carries the channel's mean
// level.
void TCVFtImage::HiPass(int32_t Radius)
{
    ClearByDistance(Radius, true);
}

void TCVFtImage::LoPass(int32_t Radius)
{
    ClearByDistance(Radius, false);
}

// The spectrum of a real picture mirrors itself about the centre, (x, y) with (n - x, n - y), as
// complex conjugates. Changing one side alone gives the inverse an imaginary part, which
// BuildBitmap ignores.
void TCVFtImage::ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float Real, float Imag)
{
    // Cut to the square: coefficients outside it do not exist.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    // Before any transform FSide is 0, so this bound is at most -1 and the loops do not run;
    // corners given in the wrong order also select nothing.
    x2 = std::min(x2, FSide - 1);
    y2 = std::min(y2, FSide - 1);
    for (qm::TCVFtPlane* plane : TypePlanes())
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x) {
                *plane->Real(x, y) = Real;
                *plane->Imag(x, y) = Imag;
            }
}

void TCVFtImage::ClearZone(const TCVMask& Mask, float Real, float Imag)
{
    if (Mask.IsEmpty())
        return;
    const int32_t x1 = std::max(Mask.X1, 0);
    const int32_t y1 = std::max(Mask.Y1, 0);
    // The mask's own size is a limit too, so GetPixel is not asked for pixels beyond a mask
    // smaller than the square. Mask pixel (x, y) stands for coefficient (x, y), without an offset.
    const int32_t x2 = std::min({Mask.X2, FSide - 1, Mask.GetWidth() - 1});
    const int32_t y2 = std::min({Mask.Y2, FSide - 1, Mask.GetHeight() - 1});
    for (qm::TCVFtPlane* plane : TypePlanes())
        for (int32_t y = y1; y <= y2; ++y)
            for (int32_t x = x1; x <= x2; ++x)
                if (Mask.GetPixel(x, y) != 0) {
                    *plane->Real(x, y) = Real;
                    *plane->Imag(x, y) = Imag;
                }
}

// The pointers lead into the live planes: writing through them changes the transform, and they
// dangle once FreeAll, Assign or BuildFT replaces the planes.
TCVComplexColor TCVFtImage::GetComplexImage(int32_t x, int32_t y)
{
    TCVComplexColor c;
    if (x < 0 || y < 0 || x >= FSide || y >= FSide)
        return c;
    if (FRed) {
        c.RedReal = FRed->Real(x, y);
        c.RedImag = FRed->Imag(x, y);
    }
    if (FBlue) {
        c.BlueReal = FBlue->Real(x, y);
        c.BlueImag = FBlue->Imag(x, y);
    }
    if (FGreen) {
        c.GreenReal = FGreen->Real(x, y);
        c.GreenImag = FGreen->Imag(x, y);
    }
    if (FGray) {
        c.GrayImag = FGray->Imag(x, y);
        c.GrayReal = FGray->Real(x, y);
    }
    return c;
}
