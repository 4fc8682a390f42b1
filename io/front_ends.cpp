// The per-format rows of TCorvaneIO's front ends, the resolution steps and stream headers of every format, and
// the steps where a format's loads differ from the frame.
#include "io/front_ends.h"

#include "codecs/gif_compose.h"
#include "codecs/io_params.h"
#include "core/base/buffered_streams.h"
#include "core/base/pixel_routines.h"
#include "io/builtin_codecs.h"
#include "io/corvane_io.h"
#include "platform/base/records.h"
#include "platform/base/streams.h"

#include <algorithm>

namespace qm {

namespace {

// Resolution steps ---------------------------------------------------------------------------------------------

struct TDPIRow
{
    TIOFileTypeCode FileType;
    TCVDPISteps Steps;
};

constexpr TCVDPISteps kAllDPISteps{true, true, true, true};

// The formats whose loads leave out some of the steps.
constexpr std::array<TDPIRow, 8> kDPISteps = {{
    // GIF checks the resolution of every frame it composes (its reader step), and does not tell the view.
    {ioGIF, {false, true, false, false}},
    {ioICO, {true, true, true, false}},
    {ioCUR, {true, true, true, false}},
    {ioTGA, {true, true, true, false}},
    {ioPXM, {true, true, false, false}},
    {ioWBMP, {true, false, false, false}},
    {ioDICOM, {false, false, false, false}},
    // Raw pixels take their whole layout, resolution included, from the parameters.
    {ioBMPRAW, {false, false, false, false}},
}};

// Stream headers -----------------------------------------------------------------------------------------------

struct THeaderRow
{
    TIOFileTypeCode FileType;
    TCVSaveHeader Header;
};

constexpr std::array<THeaderRow, 3> kSaveHeaders = {{
    {ioJPEG, {"JFIF", false}},
    {ioTIFF, {"TIFF", false}},
    {ioPCX, {"PCX2", true}},
}};

// The formats' own steps ---------------------------------------------------------------------------------------

// The component's background follows the colour the file asks to show around or under the picture.
void TakeBackground(TCorvaneIO& IO, const TRGB& Colour)
{
    IO.SetReBackground(TRGB2TColor(Colour));
}

// GIF: frame GIF_ImageIndex as a viewer shows it, every frame up to it drawn over the ones before.
std::optional<int32_t> ReadGIFFrames(TCVLoadStep& Step)
{
    TCVBitmap& bitmap = *Step.IO.GetCVBitmap();
    TCorvaneIO& io = Step.IO;
    return CVComposeGIFFrames(Step.Stream, bitmap, io.Params(), Step.Progress, [&io] { io.CheckDPI(); });
}

void GIFBackground(TCorvaneIO& IO)
{
    const TIOParamsVals& params = IO.Params();
    TakeBackground(IO, params.GIF_Transparent ? params.GIF_TranspColor : params.GIF_Background);
}

// PNG: a file without a background chunk leaves the component's background as it was.
void PNGBackgroundToParams(TCorvaneIO& IO)
{
    IO.Params().PNG_Background = TColor2TRGB(IO.GetReBackground());
}

void PNGBackground(TCorvaneIO& IO)
{
    TakeBackground(IO, IO.Params().PNG_Background);
}

constexpr int32_t kJpegFileBuffer = 8192;

// JPEG: a stream that starts with a "JFIF" stream header holds its data after it, and the load ends after that
// data; any other stream is read from where it stands. Loads look for the header whatever StreamHeaders says.
std::optional<int32_t> ReadJpegAfterHeader(TCVLoadStep& Step)
{
    // A file is read through a read-ahead buffer: the decoder asks for little at a time.
    std::optional<TCVBufferedReadStream> buffered;
    if (Step.FromFile)
        buffered.emplace(Step.Stream, kJpegFileBuffer, true);
    TStream* stream = buffered ? &*buffered : Step.Stream;
    const int64_t start = stream->GetPosition();
    TCVStreamHeader header;
    const bool tagged = ReadStreamHeader(stream, header) && header.TagIs("JFIF");
    if (!tagged)
        stream->SetPosition(start);
    TIOParamsVals& params = Step.IO.Params();
    JPEGRead(stream, Step.IO.GetCVBitmap(), params, Step.Progress, false);
    if (tagged)
        stream->SetPosition(start + kStreamHeaderSize + std::max(0, header.DataLength()));
    return 0;
}

// The rows. A format's named methods are its front end; the generic loads and saves reach them from here.
const std::array<TCVFrontEnd, 4> kFrontEnds = {{
    {ioGIF, [](TCorvaneIO& IO, const std::string& Name) { IO.LoadFromFileGIF(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.LoadFromStreamGIF(Stream); },
     [](TCorvaneIO& IO, const std::string& Name) { IO.SaveToFileGIF(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.SaveToStreamGIF(Stream); }, &ReadGIFFrames, nullptr, &GIFBackground},
    {ioBMP, [](TCorvaneIO& IO, const std::string& Name) { IO.LoadFromFileBMP(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.LoadFromStreamBMP(Stream); },
     [](TCorvaneIO& IO, const std::string& Name) { IO.SaveToFileBMP(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.SaveToStreamBMP(Stream); }, nullptr, nullptr, nullptr},
    {ioPNG, [](TCorvaneIO& IO, const std::string& Name) { IO.LoadFromFilePNG(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.LoadFromStreamPNG(Stream); },
     [](TCorvaneIO& IO, const std::string& Name) { IO.SaveToFilePNG(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.SaveToStreamPNG(Stream); }, nullptr, &PNGBackgroundToParams,
     &PNGBackground},
    {ioJPEG, [](TCorvaneIO& IO, const std::string& Name) { IO.LoadFromFileJpeg(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.LoadFromStreamJpeg(Stream); },
     [](TCorvaneIO& IO, const std::string& Name) { IO.SaveToFileJpeg(Name); },
     [](TCorvaneIO& IO, TStream* Stream) { IO.SaveToStreamJpeg(Stream); }, &ReadJpegAfterHeader, nullptr, nullptr},
}};

} // namespace

TCVDPISteps DPIStepsOf(TIOFileTypeCode FileType)
{
    const auto it = std::ranges::find(kDPISteps, FileType, &TDPIRow::FileType);
    return it != kDPISteps.end() ? it->Steps : kAllDPISteps;
}

TCVSaveHeader SaveHeaderOf(TIOFileTypeCode FileType)
{
    const auto it = std::ranges::find(kSaveHeaders, FileType, &THeaderRow::FileType);
    return it != kSaveHeaders.end() ? it->Header : TCVSaveHeader{nullptr, false};
}

const TCVFrontEnd* FindFrontEnd(TIOFileTypeCode FileType)
{
    const auto it = std::ranges::find(kFrontEnds, FileType, &TCVFrontEnd::FileType);
    return it != kFrontEnds.end() ? &*it : nullptr;
}

// Stream headers -----------------------------------------------------------------------------------------------

bool TCVStreamHeader::TagIs(std::string_view Tag) const
{
    const auto* text = reinterpret_cast<const char*>(Bytes.data());
    return std::string_view(text, static_cast<size_t>(std::find(text, text + 5, '\0') - text)) == Tag;
}

int32_t TCVStreamHeader::DataLength() const
{
    RecordReader r(Bytes.data() + 8, 4);
    return r.ReadI32();
}

bool ReadStreamHeader(TStream* Stream, TCVStreamHeader& Header)
{
    Header = TCVStreamHeader{};
    return Stream->Read(Header.Bytes.data(), kStreamHeaderSize) == kStreamHeaderSize;
}

void WriteStreamHeader(TStream* Stream, std::string_view Tag, int32_t DataLength)
{
    RecordWriter w;
    for (size_t i = 0; i < 4; ++i)
        w.WriteU8(i < Tag.size() ? static_cast<uint8_t>(Tag[i]) : 0);
    w.WriteI32(0);
    w.WriteI32(DataLength);
    Stream->WriteBuffer(w.Bytes().data(), kStreamHeaderSize);
}

} // namespace qm
