// TCorvaneIO's AVI files: frames read through the media layer's reader, frames written through its writers.
#include "codecs/params/io_params.h"
#include "core/base/view_globals.h"
#include "core/bitmap/dib_bitmap.h"
#include "io/avi/avi_codecs.h"
#include "io/avi/avi_file_state.h"
#include "io/component/corvane_io.h"
#include "io/media/motion_jpeg.h"
#include "platform/base/exceptions.h"
#include "processing/convert/dib_draw.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace {

using qm::media::TMediaFrame;

// Milliseconds a frame: 1000 / (rate / scale), truncated; 0 for a stream without a rate or a scale, whose frames
// have no time.
int32_t FrameDelay(const qm::media::TAviStreamInfo& Info)
{
    if (Info.dwRate == 0 || Info.dwScale == 0)
        return 0;
    return static_cast<int32_t>(1000.0 / (static_cast<double>(Info.dwRate) / static_cast<double>(Info.dwScale)));
}

// The parameters' depth by a frame's bit count.
void SetDepth(TIOParamsVals& Params, int32_t BitCount)
{
    switch (BitCount) {
    case 1:
    case 4:
    case 8:
        Params.BitsPerSample = BitCount;
        Params.SamplesPerPixel = 1;
        break;
    case 15:
        Params.BitsPerSample = 5;
        Params.SamplesPerPixel = 3;
        break;
    default:
        Params.BitsPerSample = 8;
        Params.SamplesPerPixel = 3;
        break;
    }
}

// A DIB frame drawn into the picture; its bit count, 0 when the DIB was refused.
int32_t DrawDibFrame(const TMediaFrame& Frame, TCVBitmap& Picture)
{
    TCVDibbitmap dib;
    const int32_t bitCount = _CVCopyDIB2Bitmap2Ex(Frame.Bytes, dib);
    if (bitCount != 0)
        Picture.CopyFromTDibBitmap(&dib);
    return bitCount;
}

// A motion-JPEG frame decoded by the JPEG reader; 24 when it was decoded, 0 when not.
int32_t DecodeJpegFrame(const TMediaFrame& Frame, TCVBitmap& Picture)
{
    return DecodeMotionJpegFrame(Frame.Bytes.data(), Frame.Bytes.size(), Picture) ? 24 : 0;
}

// The rows of a picture as a DIB holds them: bottom row first, each padded to 32 bits.
std::vector<uint8_t> BottomUpRows(TCVBitmap& Picture, uint16_t BitCount)
{
    const auto width = static_cast<uint32_t>(Picture.GetWidth());
    const int32_t height = Picture.GetHeight();
    const auto rowLength = static_cast<size_t>(qm::media::DibRowLength(width, BitCount));
    const size_t used = (static_cast<size_t>(width) * BitCount + 7) / 8;
    std::vector<uint8_t> rows(rowLength * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = Picture.GetScanLine(y);
        std::copy(line, line + used,
                  rows.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(height - 1 - y) * rowLength));
    }
    return rows;
}

bool DescribesEightBitGrey(const TIOParamsVals& Params)
{
    return Params.BitsPerSample == 8 && Params.SamplesPerPixel == 1;
}

// Why the system refused a write of the file being written, for the error raised; empty when it refused none.
std::string SystemRefusal(const TCVAviFileState& State)
{
    const std::string& reason = State.Writer->Failure();
    return reason.empty() ? reason : "Cannot write \"" + State.WriteFile->Target() + "\": " + reason;
}

} // namespace

int32_t TCorvaneIO::OpenAVIFile(const std::string& FileName)
{
    SetAborting(false);
    CloseAVIFileBeforeOpening();
    FParams->AVI_FrameCount = 0;
    FParams->FileName = FileName;
    FParams->FileType = ioUnknown;
    std::unique_ptr<qm::media::TAviFrameReader> reader;
    if (qm::CVStartAVIFile())
        reader = qm::media::TAviFrameReader::Open(FileName);
    if (!reader) {
        SetAborting(true);
        return 0;
    }
    FAVI = std::make_unique<TCVAviFileState>();
    FAVI->Reader = std::move(reader);
    const auto length = static_cast<int32_t>(std::min<uint32_t>(FAVI->Reader->Info().dwLength, INT32_MAX));
    FParams->AVI_FrameCount = length;
    FParams->AVI_FrameDelayTime = 0;
    return length;
}

bool TCorvaneIO::IsOpenAVI() const
{
    return FAVI && FAVI->Reader;
}

void TCorvaneIO::LoadFromAVI(int32_t Index)
{
    if (StartAsync(TCVIOCall::ForIndex(&TCorvaneIO::LoadFromAVI, Index)))
        return;
    SetAborting(false);
    if (!MakeConsistentBitmap({}) || !IsOpenAVI() || Index < 0 ||
        static_cast<uint32_t>(Index) >= FAVI->Reader->Info().dwLength) {
        DoFinishWork();
        return;
    }
    const qm::media::TAviStreamInfo& info = FAVI->Reader->Info();
    FParams->AVI_FrameCount = static_cast<int32_t>(std::min<uint32_t>(info.dwLength, INT32_MAX));
    FParams->AVI_FrameDelayTime = FrameDelay(info);
    TCVBitmap& picture = *GetCVBitmap();
    int32_t bitCount = 0;
    // A frame may cost what the file's movie data stand for, its reading and decoding alike.
    const qm::media::TAviFileLayout& layout = FAVI->Reader->Layout();
    const bool spent = ReadWithinBudget(static_cast<int64_t>(layout.MovieAt + layout.MovieSize), [&] {
        const std::optional<TMediaFrame> frame = FAVI->Reader->Frame(static_cast<uint32_t>(Index));
        if (frame)
            bitCount =
                frame->Kind == TMediaFrame::Jpeg ? DecodeJpegFrame(*frame, picture) : DrawDibFrame(*frame, picture);
    });
    if (bitCount == 0 || spent) {
        // No frame, or one that cannot be decoded: the picture stays as it was and the caller learns it.
        SetAborting(true);
        DoFinishWork();
        return;
    }
    SetDepth(*FParams, bitCount);
    FParams->SetDpiX(gDefaultDPIX);
    FParams->SetDpiY(gDefaultDPIY);
    FParams->Width = picture.GetWidth();
    FParams->OriginalWidth = picture.GetWidth();
    FParams->Height = picture.GetHeight();
    FParams->OriginalHeight = picture.GetHeight();
    FParams->ColorMap.clear();
    Update();
    DoFinishWork();
}

void TCorvaneIO::LoadAVIFile(const std::string& FileName)
{
    if (StartAsync(TCVIOCall::ForFile(&TCorvaneIO::LoadAVIFile, FileName)))
        return;
    const int32_t index = FParams->GetImageIndex();
    if (OpenAVIFile(FileName) == 0 || index < 0 || index >= FParams->AVI_FrameCount) {
        // Nothing to load from, or no frame at the index: one finish step, and the caller learns that nothing was
        // loaded.
        FailAndFinish();
    } else {
        LoadFromAVI(index);
    }
    const bool failed = GetAborting();
    CloseAVIFile();
    SetAborting(failed);
    FParams->FileName = FileName;
    FParams->FileType = ioAVI;
}

void TCorvaneIO::CreateAVIFile(const std::string& FileName, int32_t Rate, const std::string& Codec)
{
    SetAborting(false);
    qm::CVStartAVIFile();
    // The file is written beside any file of its name, which keeps every byte until a close completes the new one.
    std::unique_ptr<qm::TReplacingFile> file;
    try {
        file = std::make_unique<qm::TReplacingFile>(FileName);
    } catch (const Exception& error) {
        SetAborting(true);
        throw EInvalidGraphic(std::string("unable to create AVI file: ") + error.what());
    }
    const std::string code = Codec.empty() ? CVAVISelectCodec() : Codec.substr(0, 4);
    const std::optional<qm::media::TMediaCompressor> compressor =
        code.empty() ? std::nullopt : qm::media::FindCompressor(code);
    if (!compressor) {
        // Cancelled, or a compressor nobody installed: nothing stays open, and no empty file stays behind.
        SetAborting(true);
        return;
    }
    const uint16_t bits = DescribesEightBitGrey(*FParams) ? 8 : 24;
    qm::media::TAviStreamSetup setup;
    setup.Rate = Rate > 0 ? static_cast<uint32_t>(Rate) : 0;
    setup.Width = FParams->Width;
    setup.Height = FParams->Height;
    // A hint only: 0 (none) for a size no frame can have.
    setup.SuggestedBufferSize = qm::media::DibImageSize(FParams->Width, std::max(FParams->Height, 0), bits).value_or(0);
    std::unique_ptr<qm::media::TAviWriter> writer = qm::media::CreateAviWriter(file->Name(), *compressor, setup);
    if (!writer)
        throw EInvalidGraphic("unable to create AVI file");
    CloseAVIFileBeforeOpening();
    FAVI = std::make_unique<TCVAviFileState>();
    FAVI->Writer = std::move(writer);
    FAVI->WriteFile = std::move(file);
    FAVI->AVIFrameIndex = 0;
}

void TCorvaneIO::SaveToAVI()
{
    if (!FAVI || !FAVI->Writer || !MakeConsistentBitmap({}))
        return;
    TCVBitmap& picture = *GetCVBitmap();
    const bool grey = DescribesEightBitGrey(*FParams);
    const TCVPixelFormat format = picture.GetPixelFormat();
    if (format != cv24RGB && !(format == cv1g && grey))
        picture.ConvertToPixelFormat(cv24RGB);
    TCVBitmap copy;
    copy.SetLocation(cvMemory);
    copy.Assign(&picture);
    qm::media::TAviFrameFormat frame;
    frame.Width = copy.GetWidth();
    frame.Height = copy.GetHeight();
    if (grey) {
        copy.ConvertToPixelFormat(cv8p);
        frame.BitCount = 8;
        for (int32_t i = 0; i < 256; ++i) {
            const TRGB c = i < copy.GetPaletteLen() ? copy.GetPalette(i) : TRGB{0, 0, 0};
            frame.ColourTable.push_back(static_cast<uint32_t>(c.b) | (static_cast<uint32_t>(c.g) << 8) |
                                        (static_cast<uint32_t>(c.r) << 16));
        }
    } else if (copy.GetHasAlphaChannel()) {
        copy.ConvertToPixelFormat(cv32RGB);
        copy.SynchronizeRGBA(false);
        frame.BitCount = 32;
    } else {
        frame.BitCount = 24;
    }
    if (FAVI->Writer->WriteFrame(frame, BottomUpRows(copy, frame.BitCount))) {
        ++FAVI->AVIFrameIndex;
        return;
    }
    SetAborting(true);
    FAVI->FrameRefused = true;
    if (FAVI->AVIFrameIndex == 0) {
        // Refused at once (a size the compressor's muxer cannot carry, a disk that takes nothing): no half-written
        // file stays open or behind, and a write the system refused says why.
        const std::string refused = SystemRefusal(*FAVI);
        FAVI.reset();
        if (!refused.empty())
            throw EWriteError(refused);
    }
}

void TCorvaneIO::CloseAVIFile()
{
    if (!FAVI)
        return;
    std::unique_ptr<TCVAviFileState> state = std::move(FAVI);
    if (!state->Writer)
        return;
    // A written file that could not be completed, or lacks a frame it was given, is no file to keep: its save
    // failed. So is an empty one, which an encoder closed before any frame leaves and no reader opens.
    bool failed = !state->Writer->Close() || state->FrameRefused;
    // A write the system refused (a full disk) is told with its reason, whatever frame it cut.
    std::string refused = SystemRefusal(*state);
    state->Writer.reset();
    std::error_code error;
    const std::string& written = state->WriteFile->Name();
    if (!failed && !state->WriteFile->IsDirect() && std::filesystem::file_size(written, error) == 0)
        failed = true;
    if (!failed && !state->WriteFile->Commit()) {
        failed = true;
        refused = state->WriteFile->Failure();
    }
    // Without a commit the new file is removed, and a file it was to replace keeps every byte.
    state.reset();
    if (failed)
        SetAborting(true);
    if (!refused.empty())
        throw EWriteError(refused);
}

void TCorvaneIO::CloseAVIFileBeforeOpening()
{
    try {
        CloseAVIFile();
    } catch (const std::exception&) {
        // A file left open and not completed is told by Aborting; the next one is still opened.
    }
}
