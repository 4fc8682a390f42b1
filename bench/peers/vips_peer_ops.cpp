// The peer side of the comparison: the same operations as bench_peer_ops through libvips's C interface, with the
// same command line,
//   vips_peer_ops <operation> <input> <output> [--threads N]
// The input lies in memory before the timing (a picture wrapped by vips_image_new_from_memory, or the encoded
// bytes for the loaders); the timing covers the operation and its evaluation into a new block of memory, which is
// how a program holding its pictures in memory uses the library. Concurrency is 1 unless --threads says more.
#include "bench/peers/peer_program.h"

#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace qm::peers;

struct TUnref
{
    void operator()(void* Object) const { g_object_unref(Object); }
};
using TImage = std::unique_ptr<VipsImage, TUnref>;

struct TGFree
{
    void operator()(void* Block) const { g_free(Block); }
};
using TBlock = std::unique_ptr<uint8_t, TGFree>;

void Check(int Result, const char* What)
{
    if (Result != 0)
        throw std::runtime_error(std::string(What) + ": " + vips_error_buffer());
}

// A finished picture in memory, packed rows, one byte a sample.
struct TResult
{
    TBlock Samples;
    TPnmSize Size;
};

TResult Evaluate(VipsImage* Image)
{
    if (Image->BandFmt != VIPS_FORMAT_UCHAR || (Image->Bands != 1 && Image->Bands != 3))
        throw std::runtime_error("the operation made something other than 8-bit grey or RGB");
    size_t bytes = 0;
    TResult result;
    result.Samples.reset(static_cast<uint8_t*>(vips_image_write_to_memory(Image, &bytes)));
    if (!result.Samples)
        throw std::runtime_error(std::string("evaluation: ") + vips_error_buffer());
    result.Size = {Image->Xsize, Image->Ysize, Image->Bands};
    return result;
}

void SaveResult(const std::string& Name, const TResult& Result)
{
    WritePnm(Name, Result.Size,
             [&](int32_t y) { return Result.Samples.get() + static_cast<size_t>(y) * Result.Size.RowBytes(); });
}

// The picture as an image of the library's, without a copy: Pnm must outlive it.
TImage Wrap(const TPnm& Pnm)
{
    TImage image(vips_image_new_from_memory(Pnm.Samples.data(), Pnm.Samples.size(), Pnm.Size.Width, Pnm.Size.Height,
                                            Pnm.Size.Channels, VIPS_FORMAT_UCHAR));
    if (!image)
        throw std::runtime_error(std::string("wrapping the input: ") + vips_error_buffer());
    return image;
}

// --- the operations on a picture ------------------------------------------------------------------------------

using TPictureOperation = std::function<VipsImage*(VipsImage* In)>;

// A 3x3 mask of 255: the maximum (dilation) or minimum (erosion) of each band over the 3x3 window.
VipsImage* Morph(VipsImage* In, VipsOperationMorphology Kind)
{
    const double ones[9] = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    TImage mask(vips_image_new_matrix_from_array(3, 3, ones, 9));
    VipsImage* out = nullptr;
    Check(vips_morph(In, &out, mask.get(), Kind, nullptr), "morph");
    return out;
}

const std::map<std::string, TPictureOperation>& PictureOperations()
{
    static const std::map<std::string, TPictureOperation> operations = {
        {"dilate", [](VipsImage* in) { return Morph(in, VIPS_OPERATION_MORPHOLOGY_DILATE); }},
        {"erode", [](VipsImage* in) { return Morph(in, VIPS_OPERATION_MORPHOLOGY_ERODE); }},
        {"equalise",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             Check(vips_hist_equal(in, &out, nullptr), "hist_equal");
             return out;
         }},
        {"rotate30",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             VipsInterpolate* bilinear = vips_interpolate_new("bilinear");
             VipsArrayDouble* white = vips_array_double_newv(3, 255.0, 255.0, 255.0);
             const int result = vips_rotate(in, &out, -30.0, "interpolate", bilinear, "background", white, nullptr);
             vips_area_unref(VIPS_AREA(white));
             g_object_unref(bilinear);
             Check(result, "rotate");
             return out;
         }},
        {"median5",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             Check(vips_median(in, &out, 5, nullptr), "median");
             return out;
         }},
        // The library's kernel keeps every tap of at least half a unit in 65536, about 1e-4 of the centre tap;
        // 0.001 is the least the property takes (a value below it is refused, and the default 0.2 would stand).
        {"blur5",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             Check(vips_gaussblur(in, &out, 5.0, "min_ampl", 1e-3, nullptr), "gaussblur");
             return out;
         }},
        {"fastlinear-quarter",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             Check(vips_shrink(in, &out, 4.0, 4.0, nullptr), "shrink");
             return out;
         }},
        {"lanczos3-half",
         [](VipsImage* in) {
             VipsImage* out = nullptr;
             Check(vips_resize(in, &out, 0.5, "kernel", VIPS_KERNEL_LANCZOS3, nullptr), "resize");
             return out;
         }},
    };
    return operations;
}

double RunPictureOperation(const TPictureOperation& Operation, const std::string& Input, const std::string& Output)
{
    const TPnm pnm = LoadPnm(Input);
    const TImage in = Wrap(pnm);
    TResult result;
    const double seconds = TimeOf([&] {
        TImage out(Operation(in.get()));
        result = Evaluate(out.get());
    });
    SaveResult(Output, result);
    return seconds;
}

// --- the codecs -----------------------------------------------------------------------------------------------

// Strips with the horizontal predictor for LZW (as the project's writer chooses), deflate at level 6 without it.
double WriteTiff(VipsForeignTiffCompression Compression, const std::string& Input, const std::string& Output)
{
    const TPnm pnm = LoadPnm(Input);
    const TImage in = Wrap(pnm);
    void* bytes = nullptr;
    size_t length = 0;
    const VipsForeignTiffPredictor predictor = Compression == VIPS_FOREIGN_TIFF_COMPRESSION_LZW
                                                   ? VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL
                                                   : VIPS_FOREIGN_TIFF_PREDICTOR_NONE;
    const double seconds = TimeOf([&] {
        Check(vips_tiffsave_buffer(in.get(), &bytes, &length, "compression", Compression, "predictor", predictor,
                                   "level", 6, nullptr),
              "tiffsave");
    });
    const TBlock owned(static_cast<uint8_t*>(bytes));
    SaveBytes(Output, owned.get(), length);
    return seconds;
}

// Quality 80, 4:2:0 (the saver's choice below quality 90), standard Huffman tables.
double EncodeJpeg(const std::string& Input, const std::string& Output)
{
    const TPnm pnm = LoadPnm(Input);
    const TImage in = Wrap(pnm);
    void* bytes = nullptr;
    size_t length = 0;
    const double seconds = TimeOf([&] {
        Check(vips_jpegsave_buffer(in.get(), &bytes, &length, "Q", 80, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON,
                                   nullptr),
              "jpegsave");
    });
    const TBlock owned(static_cast<uint8_t*>(bytes));
    SaveBytes(Output, owned.get(), length);
    return seconds;
}

// A loader from memory, evaluated into a new block of memory.
double Decode(int (*Load)(void*, size_t, VipsImage**, ...), const std::string& Input, const std::string& Output)
{
    std::vector<uint8_t> file = LoadBytes(Input);
    TResult result;
    const double seconds = TimeOf([&] {
        VipsImage* image = nullptr;
        Check(Load(file.data(), file.size(), &image, "access", VIPS_ACCESS_SEQUENTIAL, nullptr), "load");
        TImage owned(image);
        result = Evaluate(owned.get());
    });
    SaveResult(Output, result);
    return seconds;
}

double RunCodec(const std::string& Operation, const std::string& Input, const std::string& Output)
{
    if (Operation == "tiff-write-none")
        return WriteTiff(VIPS_FOREIGN_TIFF_COMPRESSION_NONE, Input, Output);
    if (Operation == "tiff-write-deflate")
        return WriteTiff(VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE, Input, Output);
    if (Operation == "tiff-write-lzw")
        return WriteTiff(VIPS_FOREIGN_TIFF_COMPRESSION_LZW, Input, Output);
    if (Operation == "tiff-read")
        return Decode(vips_tiffload_buffer, Input, Output);
    if (Operation == "jpeg-encode")
        return EncodeJpeg(Input, Output);
    if (Operation == "jpeg-decode")
        return Decode(vips_jpegload_buffer, Input, Output);
    throw std::runtime_error("unknown operation " + Operation);
}

int Run(int argc, char** argv)
{
    const std::vector<std::string> args = Positional(argc, argv);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vips_peer_ops <operation> <input> <output> [--threads N]\n");
        return 2;
    }
    if (VIPS_INIT(argv[0]) != 0)
        throw std::runtime_error("libvips did not start");
    // A setting the library refuses is only warned about, and the run would time its default instead: stop there.
    g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
    vips_concurrency_set(std::stoi(Option(argc, argv, "threads", "1")));
    const auto found = PictureOperations().find(args[0]);
    PrintSeconds(found != PictureOperations().end() ? RunPictureOperation(found->second, args[1], args[2])
                                                    : RunCodec(args[0], args[1], args[2]));
    vips_shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return qm::peers::ReportingErrors("vips_peer_ops", [&] { return Run(argc, argv); });
}
