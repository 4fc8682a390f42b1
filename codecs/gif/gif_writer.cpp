// The GIF writer: one frame with a global colour table, its graphic control extension and the comments.
#include "codecs/gif/gif.h"

#include "codecs/gif/gif_format.h"
#include "codecs/gif/gif_frame_encoder.h"
#include "core/base/progress.h"
#include "core/bitmap/bitmap.h"
#include "platform/base/lists.h"

#include <algorithm>
#include <array>

namespace qm::gif_writer {

using namespace qm::gif;

namespace {

void WriteHeader(TGIFWriter& Out, const TIOParamsVals& Params, const TEncodedFrame& Frame)
{
    std::array<uint8_t, kHeaderSize> header{};
    std::copy_n(Params.GIF_Version.begin(), std::min<size_t>(Params.GIF_Version.size(), 6), header.begin());
    PutWord(header, kScreenWidthOffset, static_cast<uint32_t>(Frame.Width));
    PutWord(header, kScreenHeightOffset, static_cast<uint32_t>(Frame.Height));
    const auto size = static_cast<uint8_t>(Frame.Bits - 1);
    header[kScreenPackedOffset] = static_cast<uint8_t>(kHasColourTable | (size << 4) | size);
    header[kBackgroundOffset] = static_cast<uint8_t>(Frame.BackgroundIndex);
    header[kAspectOffset] = 0;
    Out.Bytes(header.data(), header.size());
}

// Each line is one sub-block whose length byte is the line's length modulo 256. A line whose length byte would
// be 0 is left out: that byte would end the comment, and the rest of the line would read as blocks.
void WriteComments(TGIFWriter& Out, const TStringList& Comments)
{
    Out.Byte(kExtension);
    Out.Byte(kComment);
    for (int32_t i = 0; i < Comments.GetCount(); ++i) {
        const std::string& line = Comments.GetStrings(i);
        const auto length = static_cast<uint8_t>(line.size() % 256);
        if (length == 0)
            continue;
        Out.Byte(length);
        Out.Bytes(line.data(), length);
    }
    Out.Byte(0);
}

} // namespace
} // namespace qm::gif_writer

void WriteGIFStream(TStream* Stream, TCVBitmap& Bitmap, TIOParamsVals& Params, TProgressRec& Progress)
{
    Progress.PercentFactor = 1.0;
    if (qm::ReportProgress(Progress, 0))
        return;
    qm::gif::TEncodedFrame frame;
    if (Stream == nullptr || Bitmap.IsEmpty() || Bitmap.GetWidth() > qm::gif::kMaxDimension ||
        Bitmap.GetHeight() > qm::gif::kMaxDimension ||
        !qm::gif::PrepareFrame(Bitmap, Params, qm::gif::TOneBitRule::ConvertToBlackWhite, frame)) {
        qm::SetAborted(Progress);
        return;
    }
    if (frame.HasAlpha)
        Params.GIF_Transparent = true;
    if (qm::ReportProgress(Progress, 30))
        return;

    qm::gif::TGIFWriter out(*Stream, Progress);
    qm::gif_writer::WriteHeader(out, Params, frame);
    out.ColourTable(frame.Palette);
    qm::gif::WriteGraphicControl(out, Params, frame);
    qm::gif::WriteDescriptor(out, Params, frame, false);
    if (qm::ReportProgress(Progress, 70))
        return;
    if (!qm::gif::WriteImageData(out, Params, frame)) {
        qm::SetAborted(Progress);
        return;
    }
    qm::gif_writer::WriteComments(out, Params.GIF_Comments);
    out.Byte(qm::gif::kTrailer);
    if (!qm::IsAborted(Progress))
        qm::ReportProgress(Progress, 100);
}
