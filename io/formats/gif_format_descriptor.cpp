// GIF as the I/O component loads and saves it: a load composes the frames up to GIF_ImageIndex as a viewer shows
// them and counts the file's frames; a parameters read reads the file's blocks only.
#include "io/formats/format_list.h"

#include "codecs/gif/gif.h"
#include "codecs/gif/gif_compose.h"
#include "codecs/params/io_params.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/mask.h"

#include <array>
#include <cstring>
#include <memory>

namespace qm {

namespace {

void GIFRead(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress, bool Preview)
{
    if (Preview) {
        std::unique_ptr<TCVMask> mask;
        int32_t frames = 0;
        ReadGIFStream(Stream, *Bitmap, frames, IOParams, Progress, true, mask, true);
        return;
    }
    CVComposeGIFFrames(Stream, *Bitmap, IOParams, Progress, {});
}

void GIFWrite(TStream* Stream, TCVBitmap* Bitmap, TIOParamsVals& IOParams, TProgressRec& Progress)
{
    WriteGIFStream(Stream, *Bitmap, IOParams, Progress);
}

// Frame GIF_ImageIndex as a viewer shows it, every frame up to it drawn over the ones before; the resolution of
// every frame is checked as it is composed.
std::optional<int32_t> ReadGIFFrames(TCVLoadStep& Step)
{
    TCVBitmap& bitmap = *Step.Host.GetCVBitmap();
    TCVFormatHost& host = Step.Host;
    return CVComposeGIFFrames(Step.Stream, bitmap, host.Params(), Step.Progress, [&host] { host.CheckDPI(); });
}

// The component's background follows the file's transparent colour when it has one, else its background.
void GIFBackground(TCVFormatHost& Host)
{
    const TIOParamsVals& params = Host.Params();
    Host.SetReBackground(TRGB2TColor(params.GIF_Transparent ? params.GIF_TranspColor : params.GIF_Background));
}

constexpr std::array<TCVSignature, 1> kGifSignatures = {{
    {13, 13, [](const uint8_t* head) { return std::memcmp(head, "GIF", 3) == 0; }},
}};

} // namespace

constinit const TCVFormatDescriptor kGIFFormat{
    .FileType = ioGIF,
    .CodecName = "gif",
    .FullName = "CompuServe Bitmap",
    .Extension = "GIF",
    .DialogPage = {ppGIF},
    .CanRead = true,
    .CanWrite = true,
    .Read = &GIFRead,
    .Write = &GIFWrite,
    .Signatures = kGifSignatures,
    .Routes = kRasterRoutes,
    .Pictures = TCVFilePictures::Pages,
    .SaveExtensions = "gif",
    // The frames' resolutions are checked as they are composed (the reader step), and the view is not told.
    .DPI = {.Check = false, .Adjust = true, .ViewerFromFile = false, .ViewerFromStream = false},
    .ReadStep = &ReadGIFFrames,
    .AfterLoad = &GIFBackground,
    .TypeText = [](const TIOParamsVals& Params) { return std::string(Params.GIF_Interlaced ? " Interlaced" : ""); },
};

} // namespace qm
