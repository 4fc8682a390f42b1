// The tone steps of grey DICOM frames: rescale slope and intercept, the VOI window, negative values lifted, the
// stretch to the full range of the pixel format, and the inversion of MONOCHROME1 pictures.
#include "codecs/dicom/dicom_internal.h"

#include "core/bitmap/bitmap.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qm::dicom {
namespace {

// The stored sample as the data set means it: sign-extended from bits stored when the pixels are signed.
int64_t MeantValue(int64_t Stored, const TImageAttributes& A, int32_t FormatBits)
{
    if (A.PixelRepresentation != 1)
        return Stored;
    const int32_t bits = std::clamp(A.BitsStored, 1, FormatBits);
    const int64_t mask = (int64_t{1} << bits) - 1;
    const int64_t value = Stored & mask;
    return value >= (int64_t{1} << (bits - 1)) ? value - (int64_t{1} << bits) : value;
}

bool IsGreyFormat(TCVPixelFormat Format)
{
    return Format == cv8g || Format == cv16g;
}

} // namespace

std::vector<int64_t> RescaleSamples(const std::vector<int64_t>& Samples, const TImageAttributes& A, int64_t M)
{
    const double c = A.WindowCentre;
    const double w = A.WindowWidth;
    const bool windowing = c != -1 && w != -1;
    const double lo = std::trunc(c - 0.5 - (w - 1) / 2);
    const double hi = std::trunc(c - 0.5 + (w - 1) / 2);
    // Values are kept wide until the stretch, so a slope that leaves the format's range wraps nothing.
    std::vector<double> values(Samples.size());
    double lift = 0;
    for (size_t i = 0; i < Samples.size(); ++i) {
        double v = static_cast<double>(Samples[i]) * A.RescaleSlope + A.RescaleIntercept;
        if (windowing) {
            if (v <= lo)
                v = 0;
            else if (v >= hi)
                v = static_cast<double>(M);
            else
                v = ((v - (c - 0.5)) / (w - 1) + 0.5) * static_cast<double>(M);
        }
        // Negative values are lifted by the largest magnitude met so far; the stretch maps the range anyway.
        if (v < 0)
            lift = std::max(lift, -v);
        values[i] = std::trunc(v + lift);
    }
    std::vector<int64_t> out(Samples.size());
    if (values.empty())
        return out;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const double d = *low;
    const double e = *high;
    for (size_t i = 0; i < values.size(); ++i) {
        // A frame of one value has no range to stretch: it keeps that value, held inside the format.
        const double s = e == d ? std::clamp(values[i], 0.0, static_cast<double>(M))
                                : std::trunc((values[i] - d) / (e - d) * static_cast<double>(M));
        out[i] = static_cast<int64_t>(s);
    }
    return out;
}

void RescaleGrey(TCVBitmap& Bitmap, const TImageAttributes& A)
{
    const TCVPixelFormat format = Bitmap.GetPixelFormat();
    if (!IsGreyFormat(format) || Bitmap.GetWidth() < 1 || Bitmap.GetHeight() < 1)
        return;
    const bool wide = format == cv16g;
    const int32_t bits = wide ? 16 : 8;
    const int32_t width = Bitmap.GetWidth();
    const int32_t height = Bitmap.GetHeight();
    std::vector<int64_t> samples;
    samples.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x)
            samples.push_back(MeantValue(wide ? reinterpret_cast<const uint16_t*>(row)[x] : row[x], A, bits));
    }
    const std::vector<int64_t> out = RescaleSamples(samples, A, wide ? 65535 : 255);
    size_t i = 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (int32_t x = 0; x < width; ++x, ++i) {
            if (wide)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(out[i]);
            else
                row[x] = static_cast<uint8_t>(out[i]);
        }
    }
}

void InvertMonochrome1(TCVBitmap& Bitmap, const TImageAttributes& A)
{
    std::string photometric;
    for (const char ch : A.Photometric)
        photometric += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (photometric != "MONOCHROME1" || !IsGreyFormat(Bitmap.GetPixelFormat()))
        return;
    const size_t bytes = static_cast<size_t>(Bitmap.GetWidth()) * (Bitmap.GetPixelFormat() == cv16g ? 2 : 1);
    for (int32_t y = 0; y < Bitmap.GetHeight(); ++y) {
        uint8_t* row = Bitmap.GetScanLine(y);
        for (size_t i = 0; i < bytes; ++i)
            row[i] = static_cast<uint8_t>(~row[i]);
    }
}

} // namespace qm::dicom
