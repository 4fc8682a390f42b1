// The processing component's Fourier transform: a transform of the picture, its spectrum and its inverse. None of
// the three records an undo entry.
#include "core/base/numeric.h"
#include "processing/component/corvane_proc.h"
#include "processing/filters/fourier.h"
#include "processing/resample/stretch.h"

namespace {

inline constexpr TCVPixelFormatSet kFourierFormats{cv24RGB};

// A size from the other one and the picture's proportions, in 64 bits and held in the 32-bit range.
int32_t Proportional(int32_t Other, int32_t PictureOther, int32_t PictureSide)
{
    if (PictureOther == 0)
        return 0;
    return qm::ClampToInt32(int64_t{Other} * PictureSide / PictureOther);
}

} // namespace

std::unique_ptr<TCVFtImage> TCorvaneProc::FTCreateImage(TCVFtImageType ImageType, int32_t Width, int32_t Height)
{
    return AsOneCall<std::unique_ptr<TCVFtImage>>(nullptr, [&]() -> std::unique_ptr<TCVFtImage> {
        if (!ParametersFit("FTCreateImage", Width, Height))
            return nullptr;
        TCVBitmap converted;
        TCVBitmap* const read = PictureToRead(kFourierFormats, converted);
        if (read == nullptr)
            return nullptr;
        TCVBitmap& picture = *read;
        TCVBitmap stretched;
        TCVBitmap* source = &picture;
        if (Width >= 0 || Height >= 0) {
            if (Width < 0)
                Width = Proportional(Height, picture.GetHeight(), picture.GetWidth());
            if (Height < 0)
                Height = Proportional(Width, picture.GetWidth(), picture.GetHeight());
            if (!stretched.Allocate(Width, Height, picture.GetPixelFormat())) {
                FAborting = true; // no room for the copy
                return nullptr;
            }
            _CVBmpStretchEx(picture, stretched);
            source = &stretched;
        }
        auto image = std::make_unique<TCVFtImage>();
        image->OnProgress = OnProgress;
        const bool built = image->BuildFT(*source, ImageType);
        DoFinishWork();
        if (!built) {
            FAborting = true; // a type without planes, or planes without room
            return nullptr;
        }
        return image;
    });
}

namespace {

// The picture becomes what Make draws from the transform, then is shown.
void ShowFromTransform(TCorvaneProc& Proc, TCVFtImage& Image, void (TCVFtImage::*Make)(TCVBitmap&))
{
    if (!Proc.MakeConsistentBitmap({}))
        return;
    (Image.*Make)(*Proc.GetCVBitmap());
    Proc.Update();
    Proc.DoFinishWork();
}

} // namespace

void TCorvaneProc::FTDisplayFrom(TCVFtImage& Image)
{
    AsOneCall([&] { ShowFromTransform(*this, Image, &TCVFtImage::GetFTImage); });
}

void TCorvaneProc::FTConvertFrom(TCVFtImage& Image)
{
    AsOneCall([&] { ShowFromTransform(*this, Image, &TCVFtImage::BuildBitmap); });
}
