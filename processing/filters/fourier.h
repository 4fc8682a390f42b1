// The two-dimensional discrete Fourier transform of a picture: complex single-precision planes, filters that clear
// coefficients, the log-magnitude spectrum and the inverse transform back to a picture.
#pragma once

#include "core/base/defs.h"
#include "platform/base/types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TCVBitmap;
class TCVMask;

enum TCVFtImageType : uint8_t
{
    cvitUnknown,
    cvitRGB,       // three planes: red, green, blue
    cvitGrayscale, // one plane of the grey level
};

// The coefficient (x, y) of every plane: pointers to its real and imaginary single, nil for absent planes.
struct TCVComplexColor
{
    float* RedReal = nullptr;
    float* RedImag = nullptr;
    float* BlueReal = nullptr;
    float* BlueImag = nullptr;
    float* GreenReal = nullptr;
    float* GreenImag = nullptr;
    float* GrayImag = nullptr;
    float* GrayReal = nullptr;
};

namespace qm {

// An N x N plane of complex singles: row y holds the N real parts, then the N imaginary parts. One block holds
// every row, so rows are transformed in place.
class TCVFtPlane
{
public:
    // Nil when the memory cannot be had.
    static std::unique_ptr<TCVFtPlane> Create(int32_t N);
    std::unique_ptr<TCVFtPlane> Duplicate() const;

    int32_t Side() const { return FN; }
    float* Row(int32_t y) { return FBlock.get() + static_cast<size_t>(y) * 2 * static_cast<size_t>(FN); }
    const float* Row(int32_t y) const { return FBlock.get() + static_cast<size_t>(y) * 2 * static_cast<size_t>(FN); }
    float* Real(int32_t x, int32_t y) { return Row(y) + x; }
    float* Imag(int32_t x, int32_t y) { return Row(y) + FN + x; }

private:
    explicit TCVFtPlane(int32_t N) : FN(N) {}
    int32_t FN;
    std::unique_ptr<float[]> FBlock;
};

// Replaces the real part of every coefficient by a level 0..255: the absolute real parts in ascending order,
// level k taken by the next Counts[k] of them; values equal to the last one given a level join it, and the next
// level takes that many fewer. Values left after level 255 take 255. Imaginary parts stay.
void FtRealToLevels(TCVFtPlane& Plane, std::span<const int32_t, 256> Counts);

} // namespace qm

// The transform of one picture, with the tables of its square's side N (a power of two, at most kMaxSide).
class TCVFtImage : public TObject
{
public:
    static constexpr int32_t kMaxSide = 8192;

    TCVFtImage();
    ~TCVFtImage() override;
    TCVFtImage(const TCVFtImage&) = delete;
    TCVFtImage& operator=(const TCVFtImage&) = delete;

    // Frees the planes; the tables stay.
    void FreeAll();
    // A deep copy of Source: its square, offsets, source size, OnProgress, type and a duplicate of each plane.
    void Assign(const TCVFtImage& Source);

    // The forward transform of a cv24RGB picture, centred in the smallest power-of-two square that holds it, each
    // channel normalised by its largest level. False, with no plane built, for another format, an empty picture,
    // a square above kMaxSide, a type that has no plane or planes that cannot be allocated.
    bool BuildFT(TCVBitmap& Picture, TCVFtImageType ImageType);
    // Target becomes the N x N cv24RGB log-magnitude spectrum (black without planes).
    void GetFTImage(TCVBitmap& Target);
    // Target becomes the source-sized cv24RGB inverse transform, each channel stretched so that its square's
    // smallest absolute value maps to 0 and its largest to 255 (black without planes).
    // Both make the picture apart and hand it over whole, without Target's alpha channel: without memory they raise
    // std::bad_alloc with Target as it was, and before any transform was built they leave it as it is.
    void BuildBitmap(TCVBitmap& Target);
    // Clear the coefficients within (HiPass) or beyond (LoPass) Radius of the centre (N div 2, N div 2).
    void HiPass(int32_t Radius);
    void LoPass(int32_t Radius);
    // Sets the coefficients of the inclusive rectangle, cut to the square, to (Real, Imag).
    void ClearZone(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float Real, float Imag);
    // Sets the coefficients whose mask pixel is nonzero, within the mask's box cut to the square.
    void ClearZone(const TCVMask& Mask, float Real, float Imag);
    // Every pointer nil outside the square.
    TCVComplexColor GetComplexImage(int32_t x, int32_t y);

    int32_t GetSide() const { return FSide; }
    int32_t GetXOffset() const { return FXOffset; }
    int32_t GetYOffset() const { return FYOffset; }
    int32_t GetSourceWidth() const { return FSourceWidth; }
    int32_t GetSourceHeight() const { return FSourceHeight; }
    TCVFtImageType GetImageType() const { return FImageType; }

    TCVProgressEvent OnProgress;

private:
    using TPlane = std::unique_ptr<qm::TCVFtPlane>;

    // The sine and bit-reversal tables for transforms of length N.
    void BuildTables(int32_t N);
    // The planes of the image type, in the order red, green, blue or grey.
    std::vector<qm::TCVFtPlane*> TypePlanes();
    // The forward transform of one channel of the square picture into a new plane; nil without memory.
    TPlane ForwardChannel(TCVBitmap& Square, int32_t Channel, TProgressRec& Progress);
    // Transforms every row, then every column, reporting after each column.
    void Transform2D(qm::TCVFtPlane& Plane, TProgressRec& Progress, float Sign);
    // The one-dimensional transform of Lanes sequences held side by side (element i of lane l at i x Lanes + l).
    void TransformLanes(float* Re, float* Im, int32_t Lanes, float Sign) const;
    // Clears the coefficients whose distance from the centre is within Radius (Within) or beyond it.
    void ClearByDistance(int32_t Radius, bool Within);
    // Maps the plane's absolute real parts onto 0..255 over the whole square.
    static void RealToBytes(qm::TCVFtPlane& Plane);

    std::vector<double> FSine;
    std::vector<int32_t> FBitRev;
    int32_t FTableN = 0;
    int32_t FLog2N = 0;
    float FScale = 1;
    int32_t FSide = 0;
    bool FNormalising = false;
    TPlane FRed;
    TPlane FGreen;
    TPlane FBlue;
    TPlane FGray;
    int32_t FXOffset = 0;
    int32_t FYOffset = 0;
    int32_t FSourceWidth = 0;
    int32_t FSourceHeight = 0;
    TCVFtImageType FImageType = cvitUnknown;
};
