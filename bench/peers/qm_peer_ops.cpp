// One operation of the peer comparison through the library, as bench/peers/run_peers.py asks for it:
//   bench_peer_ops <operation> <input> <output> [--threads N]
// times the operation alone on a steady clock and prints "seconds <value>". A picture operation reads its PNM input
// into memory first and writes the picture it made; an encoder writes its file as saving a file does, and the JPEG
// decoder reads its file as opening one does, into a new picture (jpeg-decode) or into one that already holds a
// picture of its size (jpeg-decode-held); the TIFF reader reads from memory. The runner checks what they made.
// Two more commands serve the runner:
//   bench_peer_ops make-input noise|photo <width> <height> <output.ppm>   the pictures every side works on
//   bench_peer_ops compare <a.pnm> <b.pnm>                                how far two pictures lie apart
//   bench_peer_ops flatness <picture.ppm>                                 how far its grey histogram is from flat
#include "bench/bench_picture.h"
#include "bench/peers/peer_program.h"
#include "codecs/compression/tiff_lzw.h"
#include "codecs/jpeg/jpeg.h"
#include "codecs/params/io_params.h"
#include "codecs/tiff/tiff.h"
#include "codecs/tiff/tiff_writer.h"
#include "core/base/streams.h"
#include "core/bitmap/bitmap.h"
#include "core/bitmap/bitmap_copies.h"
#include "core/bitmap/mask.h"
#include "platform/base/streams.h"
#include "platform/base/temp_file.h"
#include "processing/filters/blur.h"
#include "processing/filters/morphology.h"
#include "processing/filters/neighbourhood_filters.h"
#include "processing/geometry/interpolating_rotator.h"
#include "processing/parallel/row_bands.h"
#include "processing/resample/resample.h"
#include "processing/tone/thresholds.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace qm::peers;

// Reads a PNM picture straight into a picture held in memory (cv24RGB or cv8g).
void LoadPicture(const std::string& Name, TCVBitmap& Picture)
{
    const TPnmSize size = ReadPnm(
        Name,
        [&](const TPnmSize& s) {
            if (!qm::bench::AllocateInMemory(Picture, s.Width, s.Height, s.Channels == 3 ? cv24RGB : cv8g))
                throw std::runtime_error("no memory for " + Name);
            return s;
        },
        [&](int32_t y) { return Picture.GetScanLine(y); });
    // The library keeps blue first in cv24RGB rows; PNM keeps red first.
    if (size.Channels == 3)
        for (int32_t y = 0; y < size.Height; ++y)
            _BGR2RGB(reinterpret_cast<TRGB*>(Picture.GetScanLine(y)), size.Width);
}

void SavePicture(const std::string& Name, TCVBitmap& Picture)
{
    const TCVPixelFormat format = Picture.GetPixelFormat();
    if (format != cv24RGB && format != cv8g)
        throw std::runtime_error("the operation made a picture in neither cv24RGB nor cv8g");
    const TPnmSize size{Picture.GetWidth(), Picture.GetHeight(), format == cv24RGB ? 3 : 1};
    std::vector<uint8_t> row(size.RowBytes());
    WritePnm(Name, size, [&](int32_t y) {
        if (size.Channels == 3)
            _CopyBGR_RGB(reinterpret_cast<TRGB*>(row.data()), reinterpret_cast<const TRGB*>(Picture.GetScanLine(y)),
                         size.Width);
        else
            std::copy_n(Picture.GetScanLine(y), row.size(), row.begin());
        return row.data();
    });
}

// A progress record whose abort flag tells a codec's failure.
struct TWatchedProgress
{
    std::atomic<bool> Aborting{false};
    TProgressRec Progress;

    TWatchedProgress() { Progress.AbortFlag = &Aborting; }
    void Check(const char* What) const
    {
        if (Aborting)
            throw std::runtime_error(std::string(What) + " failed");
    }
};

// --- the operations on a picture: in place, or into Result -----------------------------------------------------

using TPictureOperation = std::function<void(TCVBitmap& Picture, TCVBitmap& Result)>;

void Dilate(TCVBitmap& Picture, TCVBitmap&)
{
    _MorphFilter(Picture, 1, 0, 0, 0, Picture.GetWidth(), Picture.GetHeight());
}

void Erode(TCVBitmap& Picture, TCVBitmap&)
{
    _MorphFilter(Picture, 1, 1, 0, 0, Picture.GetWidth(), Picture.GetHeight());
}

void Equalise(TCVBitmap& Picture, TCVBitmap&)
{
    _HistAutoEqualize(Picture, 0, 0, Picture.GetWidth(), Picture.GetHeight(), {}, nullptr);
}

// Counterclockwise by 30 degrees onto a white background, the canvas grown to hold the turned picture.
void Rotate30(TCVBitmap& Picture, TCVBitmap&)
{
    _CVQRotate(Picture, 30.0, 0xFFFFFF, cvrBilinear);
}

// The plain median mode; brightness, edge gain and sharpness as the application's dialog starts them.
void Median5(TCVBitmap& Picture, TCVBitmap&)
{
    _CVMedianFilter(Picture, 5, 5, 50, 1, 50, 50, mfMedianFilter);
}

// The Gaussian of standard deviation 5.
void Blur5(TCVBitmap& Picture, TCVBitmap&)
{
    _CVGBlur(Picture, 5.0);
}

// Into a picture of a quarter of the width and height.
void FastLinearQuarter(TCVBitmap& Picture, TCVBitmap& Result)
{
    _ResampleEx(Picture, Result, rfFastLinear);
}

void Lanczos3Half(TCVBitmap& Picture, TCVBitmap& Result)
{
    _ResampleEx(Picture, Result, rfLanczos3);
}

// The size of the picture an operation writes into, made before the timing; 0 for the operations in place.
int32_t ResultDivisor(const std::string& Operation)
{
    if (Operation == "fastlinear-quarter")
        return 4;
    if (Operation == "lanczos3-half")
        return 2;
    return 0;
}

const std::map<std::string, TPictureOperation>& PictureOperations()
{
    static const std::map<std::string, TPictureOperation> operations = {
        {"dilate", Dilate},
        {"erode", Erode},
        {"equalise", Equalise},
        {"rotate30", Rotate30},
        {"median5", Median5},
        {"blur5", Blur5},
        {"fastlinear-quarter", FastLinearQuarter},
        {"lanczos3-half", Lanczos3Half},
    };
    return operations;
}

double RunPictureOperation(const std::string& Operation, const std::string& Input, const std::string& Output)
{
    TCVBitmap picture;
    LoadPicture(Input, picture);
    TCVBitmap result;
    const int32_t divisor = ResultDivisor(Operation);
    if (divisor > 0 && !qm::bench::AllocateInMemory(result, picture.GetWidth() / divisor, picture.GetHeight() / divisor,
                                                    picture.GetPixelFormat()))
        throw std::runtime_error("no memory for the result");
    const TPictureOperation& operation = PictureOperations().at(Operation);
    const double seconds = TimeOf([&] { operation(picture, result); });
    SavePicture(Output, divisor > 0 ? result : picture);
    return seconds;
}

// --- the codecs -----------------------------------------------------------------------------------------------

// The picture read from Input, encoded by Write with Params into the file Output, as saving a file does: into the
// stream a save writes (a new file beside the one it replaces). Committing it, which syncs the file to disk before it
// takes the name, is left out of the timing, as the peers that write files do not sync.
using TWriter = std::function<void(TStream& Out, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress)>;

double Encode(const char* What, TIOParamsVals& Params, const TWriter& Write, const std::string& Input,
              const std::string& Output)
{
    TCVBitmap picture;
    LoadPicture(Input, picture);
    qm::TReplacingFileStream out(Output);
    TWatchedProgress progress;
    const double seconds = TimeOf([&] { Write(out, picture, Params, progress.Progress); });
    progress.Check(What);
    if (!out.Commit())
        throw std::runtime_error("cannot write " + Output);
    return seconds;
}

// Where a decoder reads the encoded file from: the file opened by name and read through the file stream a load
// reads, as opening a file does; or a memory stream filled before the timing.
enum class TSource
{
    File,
    Memory
};

// Which picture a decoder fills: a new one, as opening a file does; or one that already holds a picture of the same
// size, as opening the next photograph into a view does (the picture keeps its memory, so no page is touched for
// the first time: the condition tjbench times its decode in, with a buffer it filled before the timing).
enum class TTarget
{
    New,
    Held
};

// The encoded file decoded by Read into the picture Target says, as opening a file (or a stream) does.
using TReader = std::function<void(TStream& File, TCVBitmap& Picture, TIOParamsVals& Params, TProgressRec& Progress)>;

double Decode(const char* What, const TReader& Read, TSource Source, TTarget Target, const std::string& Input,
              const std::string& Output)
{
    TMemoryStream memory;
    if (Source == TSource::Memory)
        memory.LoadFromFile(Input);
    TCVBitmap picture;
    TIOParamsVals params(nullptr);
    TWatchedProgress progress;
    const auto decode = [&] {
        if (Source == TSource::Memory) {
            memory.SetPosition(0);
            Read(memory, picture, params, progress.Progress);
            return;
        }
        TCVWideFileStream file(Input, fmOpenRead | fmShareDenyWrite);
        Read(file, picture, params, progress.Progress);
    };
    if (Target == TTarget::Held) {
        decode();
        progress.Check(What);
    }
    const double seconds = TimeOf(decode);
    progress.Check(What);
    SavePicture(Output, picture);
    return seconds;
}

// TIFF strips with Compression at the writer's default deflate level (6); the writer chooses the predictor itself
// (LZW pages only).
double WriteTiff(TIOTIFFCompression Compression, const std::string& Input, const std::string& Output)
{
    TIOParamsVals params(nullptr);
    params.TIFF_Compression = Compression;
    return Encode(
        "the TIFF writer", params,
        [](TStream& out, TCVBitmap& picture, TIOParamsVals& p, TProgressRec& progress) {
            TIFFWriteStream(&out, false, &picture, p, progress);
        },
        Input, Output);
}

double ReadTiff(const std::string& Input, const std::string& Output)
{
    return Decode(
        "the TIFF reader",
        [](TStream& file, TCVBitmap& picture, TIOParamsVals& params, TProgressRec& progress) {
            std::unique_ptr<TCVMask> mask;
            int32_t pages = 0;
            TIFFReadStream(&picture, &file, pages, &params, progress, false, mask, true, false, false);
        },
        TSource::Memory, TTarget::New, Input, Output);
}

// Quality 80 with the codec's defaults: 4:2:0, the accurate integer DCT, standard Huffman tables.
double EncodeJpeg(const std::string& Input, const std::string& Output)
{
    TIOParamsVals params(nullptr);
    params.JPEG_Quality = 80;
    return Encode(
        "the JPEG writer", params,
        [](TStream& out, TCVBitmap& picture, TIOParamsVals& p, TProgressRec& progress) {
            WriteJPegStream(&out, picture, p, progress);
        },
        Input, Output);
}

double DecodeJpeg(TTarget Target, const std::string& Input, const std::string& Output)
{
    return Decode(
        "the JPEG reader",
        [](TStream& file, TCVBitmap& picture, TIOParamsVals& params, TProgressRec& progress) {
            ReadJPegStream(&file, nullptr, picture, params, progress,
                           {.LoadMetadata = true, .DropAppliedICC = true, .ReadICC = true});
        },
        TSource::File, Target, Input, Output);
}

double RunCodec(const std::string& Operation, const std::string& Input, const std::string& Output)
{
    if (Operation == "tiff-write-none")
        return WriteTiff(ioTIFF_UNCOMPRESSED, Input, Output);
    if (Operation == "tiff-write-deflate")
        return WriteTiff(ioTIFF_ZIP, Input, Output);
    if (Operation == "tiff-write-lzw")
        return WriteTiff(ioTIFF_LZW, Input, Output);
    if (Operation == "tiff-read")
        return ReadTiff(Input, Output);
    if (Operation == "jpeg-encode")
        return EncodeJpeg(Input, Output);
    if (Operation == "jpeg-decode")
        return DecodeJpeg(TTarget::New, Input, Output);
    if (Operation == "jpeg-decode-held")
        return DecodeJpeg(TTarget::Held, Input, Output);
    throw std::runtime_error("unknown operation " + Operation);
}

// --- the runner's helpers --------------------------------------------------------------------------------------

void MakeInput(const std::string& Kind, int32_t Width, int32_t Height, const std::string& Output)
{
    TCVBitmap picture;
    if (Kind == "photo") {
        qm::bench::PaintPhotograph(picture, Width, Height, 4, 2);
    } else {
        if (!qm::bench::AllocateInMemory(picture, Width, Height, cv24RGB))
            throw std::runtime_error("no memory for the input");
        qm::bench::PaintNoisyGradients(picture);
    }
    SavePicture(Output, picture);
}

// Prints how far B lies from A over their common samples: the largest difference, the PSNR, and how many samples
// of A lie above and below B's ("above 0" tells that A is nowhere brighter than B). Different sizes are told and
// compared over the top-left part they share.
void Compare(const std::string& NameA, const std::string& NameB)
{
    const TPnm a = LoadPnm(NameA);
    const TPnm b = LoadPnm(NameB);
    if (a.Size.Channels != b.Size.Channels)
        throw std::runtime_error("one picture is grey, the other colour");
    const int32_t width = std::min(a.Size.Width, b.Size.Width);
    const int32_t height = std::min(a.Size.Height, b.Size.Height);
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(a.Size.Channels);
    int32_t maximum = 0;
    int64_t above = 0;
    int64_t below = 0;
    double squares = 0.0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* ra = a.Row(y);
        const uint8_t* rb = b.Row(y);
        int64_t rowSquares = 0;
        for (size_t i = 0; i < rowBytes; ++i) {
            const int32_t d = int32_t{ra[i]} - int32_t{rb[i]};
            maximum = std::max(maximum, std::abs(d));
            rowSquares += d * d;
            above += d > 0 ? 1 : 0;
            below += d < 0 ? 1 : 0;
        }
        squares += static_cast<double>(rowSquares);
    }
    const double mse = squares / (static_cast<double>(rowBytes) * height);
    const double psnr = mse == 0.0 ? 999.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    std::printf("size %dx%d %dx%d max %d psnr %.3f above %lld below %lld\n", a.Size.Width, a.Size.Height, b.Size.Width,
                b.Size.Height, maximum, psnr, static_cast<long long>(above), static_cast<long long>(below));
}

// Prints how far the grey histogram of a colour picture lies from flat: the largest gap between its cumulative share
// and the even one (0 for a perfectly equalised picture), grey as 0.299 red + 0.587 green + 0.114 blue.
void Flatness(const std::string& Name)
{
    const TPnm pnm = LoadPnm(Name);
    if (pnm.Size.Channels != 3)
        throw std::runtime_error(Name + " is not a colour picture");
    std::vector<int64_t> counts(256);
    for (int32_t y = 0; y < pnm.Size.Height; ++y) {
        const uint8_t* row = pnm.Row(y);
        for (int32_t x = 0; x < pnm.Size.Width; ++x, row += 3)
            ++counts[static_cast<size_t>((299 * row[0] + 587 * row[1] + 114 * row[2] + 500) / 1000)];
    }
    const double total = static_cast<double>(pnm.Size.Width) * pnm.Size.Height;
    double cumulative = 0.0;
    double gap = 0.0;
    for (size_t level = 0; level < counts.size(); ++level) {
        cumulative += static_cast<double>(counts[level]) / total;
        gap = std::max(gap, std::abs(cumulative - static_cast<double>(level + 1) / 256.0));
    }
    std::printf("flatness %.4f\n", gap);
}

int Run(int argc, char** argv)
{
    const std::vector<std::string> args = Positional(argc, argv);
    if (args.size() == 5 && args[0] == "make-input") {
        MakeInput(args[1], std::stoi(args[2]), std::stoi(args[3]), args[4]);
        return 0;
    }
    if (args.size() == 3 && args[0] == "compare") {
        Compare(args[1], args[2]);
        return 0;
    }
    if (args.size() == 2 && args[0] == "flatness") {
        Flatness(args[1]);
        return 0;
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_peer_ops <operation> <input> <output> [--threads N]\n");
        return 2;
    }
    qm::SetProcessingThreadCount(std::stoi(Option(argc, argv, "threads", "1")));
    CVInstallTIFFLZW();
    const bool onPicture = PictureOperations().count(args[0]) != 0;
    PrintSeconds(onPicture ? RunPictureOperation(args[0], args[1], args[2]) : RunCodec(args[0], args[1], args[2]));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return qm::peers::ReportingErrors("bench_peer_ops", [&] { return Run(argc, argv); });
}
