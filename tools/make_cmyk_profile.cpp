// Makes the library's built-in CMYK profile from a small ink model and writes it, deflated, as
// core/colour/cmyk_profile_data.cpp.
//
// Usage: make_cmyk_profile <core/colour/cmyk_profile_data.cpp> [<seed folder>]
// With a seed folder it also writes the profile there as cmyk.icc, beside the library's sRGB profile (Little
// CMS's own, marked version 2.1 as the library marks it) as srgb.icc: the seeds of the profile fuzz target.
//
// The profile is an ICC version 2.1 output profile: colour space CMYK, connection space Lab (D50), with an AToB0
// table (CMYK to Lab, 7 grid points per ink) and a BToA0 table (Lab to CMYK, 17 grid points per axis, placed
// by input curves: dense in the shadows and near the neutral axis), both stored with 8-bit entries, a D50 media
// white point and its description and copyright texts. Its colours are media-relative: bare paper is Lab
// 100, 0, 0. Through it, a colour the profile separated comes back from sRGB within a few levels of each ink
// (mean about 3 of 255, at most about 12 from L* 40 up); deep shadows move more, as many ink mixes there look
// alike.
//
// The ink model, evaluated into the tables through Little CMS's pipeline API:
// - Each ink's solid on white paper is the commonly quoted sRGB look of the process inks: cyan 0, 174, 239,
//   magenta 236, 0, 140, yellow 255, 242, 0 and black 35, 31, 32. Decoded to linear light, each gives that
//   ink's transmittance in red, green and blue.
// - Dot gain: an ink amount v covers v + 4 * 0.12 * v * (1 - v) of the paper (12 % gain at 50 %).
// - Inks multiply: each channel's reflectance is the product over the inks of 1 - a * (1 - T), a the covered
//   share and T the ink's transmittance, then lifted by a 1 % flare: R = 0.01 + 0.99 * product. Bare paper
//   reflects 1; four solids bottom out near L* 9, as a press does.
// - Linear RGB goes to XYZ through the primaries of Little CMS's sRGB profile (already adapted to D50), and
//   XYZ to Lab against D50.
// - Separation (BToA0): Lab goes back to linear RGB, clipped to what paper and flare allow; cyan, magenta and
//   yellow alone are solved for it (Newton's method on the log reflectances, inks kept inside 0..1). Their
//   grey component g, the smallest of the three, sets the black: K = ((g - 0.3) / 0.7) ^ 1.2 above 0.3, none
//   below. Cyan, magenta and yellow are then solved again beside that black. Total ink is limited to 300 %:
//   while the sum is above, black grows by 1 % and the rest is solved again; at full black the three colour
//   inks are scaled down to fit.
#include <lcms2.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;
using Inks = std::array<double, 4>;

constexpr int kAToBGridPoints = 7;
constexpr int kBToAGridPoints = 17;
constexpr double kDotGain = 0.12;
constexpr double kFlare = 0.01;
constexpr double kInkLimit = 3.0;
constexpr double kBlackStart = 0.3;
constexpr double kBlackPower = 1.2;

// The profile's creation date, fixed so that the same model always gives the same bytes.
constexpr std::array<uint16_t, 6> kCreationDate{2024, 1, 1, 0, 0, 0};

struct ProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfilePtr = std::unique_ptr<void, ProfileCloser>;

struct PipelineFree
{
    void operator()(cmsPipeline* pipeline) const { cmsPipelineFree(pipeline); }
};
using PipelinePtr = std::unique_ptr<cmsPipeline, PipelineFree>;

struct MluFree
{
    void operator()(cmsMLU* mlu) const { cmsMLUfree(mlu); }
};

double SrgbToLinear(double v)
{
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

Vec3 Multiply(const Mat3& m, const Vec3& v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

double Determinant(const Mat3& m)
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Solves m * x = b by Cramer's rule; false when m is singular.
bool Solve(const Mat3& m, const Vec3& b, Vec3& x)
{
    const double det = Determinant(m);
    if (std::fabs(det) < 1e-300)
        return false;
    for (size_t col = 0; col < 3; ++col) {
        Mat3 replaced = m;
        for (size_t row = 0; row < 3; ++row)
            replaced[row][col] = b[row];
        x[col] = Determinant(replaced) / det;
    }
    return true;
}

Mat3 Inverse(const Mat3& m)
{
    Mat3 inverse{};
    for (size_t col = 0; col < 3; ++col) {
        Vec3 unit{};
        unit[col] = 1.0;
        Vec3 x{};
        Solve(m, unit, x);
        for (size_t row = 0; row < 3; ++row)
            inverse[row][col] = x[row];
    }
    return inverse;
}

class InkModel
{
public:
    explicit InkModel(const Mat3& rgbToXYZ) : FRgbToXYZ(rgbToXYZ), FXYZToRgb(Inverse(rgbToXYZ))
    {
        constexpr std::array<std::array<int, 3>, 4> solids{{{0, 174, 239}, {236, 0, 140}, {255, 242, 0}, {35, 31, 32}}};
        for (size_t ink = 0; ink < 4; ++ink)
            for (size_t ch = 0; ch < 3; ++ch)
                FTransmittance[ink][ch] = SrgbToLinear(solids[ink][ch] / 255.0);
    }

    // Linear-light reflectance of paper under the given inks (0 none, 1 solid).
    Vec3 Reflectance(const Inks& inks) const
    {
        Vec3 r{1.0, 1.0, 1.0};
        for (size_t ink = 0; ink < 4; ++ink) {
            const double v = std::clamp(inks[ink], 0.0, 1.0);
            const double covered = v + 4.0 * kDotGain * v * (1.0 - v);
            for (size_t ch = 0; ch < 3; ++ch)
                r[ch] *= 1.0 - covered * (1.0 - FTransmittance[ink][ch]);
        }
        for (double& channel : r)
            channel = kFlare + (1.0 - kFlare) * channel;
        return r;
    }

    cmsCIELab Lab(const Inks& inks) const
    {
        const Vec3 xyz = Multiply(FRgbToXYZ, Reflectance(inks));
        const cmsCIEXYZ XYZ{xyz[0], xyz[1], xyz[2]};
        cmsCIELab lab;
        cmsXYZ2Lab(cmsD50_XYZ(), &lab, &XYZ);
        return lab;
    }

    Inks Separate(const cmsCIELab& lab) const
    {
        cmsCIEXYZ XYZ;
        cmsLab2XYZ(cmsD50_XYZ(), &XYZ, &lab);
        Vec3 target = Multiply(FXYZToRgb, Vec3{XYZ.X, XYZ.Y, XYZ.Z});
        for (double& channel : target)
            channel = std::clamp(channel, kFlare * 1.0001, 1.0);

        const Vec3 colourOnly = SolveColourInks(target, 0.0, Vec3{0.5, 0.5, 0.5});
        const double grey = std::min({colourOnly[0], colourOnly[1], colourOnly[2]});
        double black = grey <= kBlackStart ? 0.0 : std::pow((grey - kBlackStart) / (1.0 - kBlackStart), kBlackPower);
        Vec3 colour = SolveColourInks(target, black, colourOnly);
        while (colour[0] + colour[1] + colour[2] + black > kInkLimit && black < 1.0) {
            black = std::min(1.0, black + 0.01);
            colour = SolveColourInks(target, black, colour);
        }
        const double colourSum = colour[0] + colour[1] + colour[2];
        if (colourSum + black > kInkLimit)
            for (double& ink : colour)
                ink *= (kInkLimit - black) / colourSum;
        return {colour[0], colour[1], colour[2], black};
    }

private:
    Vec3 LogError(const Vec3& colour, double black, const Vec3& logTarget) const
    {
        const Vec3 r = Reflectance({colour[0], colour[1], colour[2], black});
        return {std::log(r[0]) - logTarget[0], std::log(r[1]) - logTarget[1], std::log(r[2]) - logTarget[2]};
    }

    static double Norm(const Vec3& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; }

    // Newton's method on the log reflectances, each step kept inside the ink range and shortened until it
    // improves; ends at the closest reachable colour when the target lies outside what the inks can do.
    Vec3 SolveColourInks(const Vec3& target, double black, Vec3 colour) const
    {
        const Vec3 logTarget{std::log(target[0]), std::log(target[1]), std::log(target[2])};
        Vec3 error = LogError(colour, black, logTarget);
        for (int iteration = 0; iteration < 100 && Norm(error) > 1e-20; ++iteration) {
            Mat3 jacobian{};
            for (size_t ink = 0; ink < 3; ++ink) {
                Vec3 moved = colour;
                const double h = colour[ink] > 0.5 ? -1e-6 : 1e-6;
                moved[ink] += h;
                const Vec3 movedError = LogError(moved, black, logTarget);
                for (size_t ch = 0; ch < 3; ++ch)
                    jacobian[ch][ink] = (movedError[ch] - error[ch]) / h;
            }
            Vec3 step{};
            if (!Solve(jacobian, Vec3{-error[0], -error[1], -error[2]}, step))
                break;
            bool improved = false;
            for (double scale = 1.0; scale > 1e-4 && !improved; scale *= 0.5) {
                Vec3 next{};
                for (size_t ink = 0; ink < 3; ++ink)
                    next[ink] = std::clamp(colour[ink] + scale * step[ink], 0.0, 1.0);
                const Vec3 nextError = LogError(next, black, logTarget);
                if (Norm(nextError) < Norm(error)) {
                    colour = next;
                    error = nextError;
                    improved = true;
                }
            }
            if (!improved)
                break;
        }
        return colour;
    }

    Mat3 FRgbToXYZ;
    Mat3 FXYZToRgb;
    std::array<Vec3, 4> FTransmittance{};
};

uint16_t ToWord(double v)
{
    return static_cast<uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0));
}

// A table's input curve as an 8-bit table stores it: 256 entries, each an 8-bit position on the grid. It lets a
// coarse grid put its points where the model bends most.
class GridCurve
{
public:
    // Position: the grid position (0..1) of an encoded input (0..1).
    explicit GridCurve(double (*position)(double))
    {
        for (size_t i = 0; i < FEntries.size(); ++i)
            FEntries[i] = static_cast<uint16_t>(std::lround(std::clamp(position(i / 255.0), 0.0, 1.0) * 255.0) * 257);
    }

    const std::array<uint16_t, 256>& Entries() const { return FEntries; }

    // The encoded input that the stored curve takes to grid position u, as Little CMS interpolates it.
    double Input(double u) const
    {
        const double word = u * 65535.0;
        size_t i = 0;
        while (i + 1 < FEntries.size() && FEntries[i + 1] < word)
            ++i;
        if (i + 1 == FEntries.size())
            return 1.0;
        const double low = FEntries[i];
        const double high = FEntries[i + 1];
        const double within = high > low ? std::clamp((word - low) / (high - low), 0.0, 1.0) : 0.5;
        return (i + within) / 255.0;
    }

private:
    std::array<uint16_t, 256> FEntries{};
};

double EvenPosition(double v)
{
    return v;
}

// L*: everything below the four-ink solid (about L* 9) shares the first cell; above it the points crowd into
// the shadows, where a separation changes fastest.
double LightnessPosition(double v)
{
    constexpr double darkest = 9.0;
    constexpr double firstCell = 1.0 / (kBToAGridPoints - 1);
    const double L = 100.0 * v;
    if (L < darkest)
        return L / darkest * firstCell;
    return firstCell + (1.0 - firstCell) * std::pow((L - darkest) / (100.0 - darkest), 0.6);
}

// a* and b*: points crowd near the neutral axis, where the inks' gamut lies; saturated corners far outside it
// share wide cells.
double ChromaPosition(double v)
{
    constexpr double spread = 4.0;
    const double c = (255.0 * v - 128.0) / 128.0;
    return 0.5 + 0.5 * std::asinh(spread * c) / std::asinh(spread);
}

struct TableModel
{
    const InkModel* Model;
    std::vector<GridCurve> Curves; // one per input

    // The encoded input of the model at a grid point, through the curves.
    std::array<double, 4> Inputs(const cmsUInt16Number In[]) const
    {
        std::array<double, 4> inputs{};
        for (size_t i = 0; i < Curves.size(); ++i)
            inputs[i] = Curves[i].Input(In[i] / 65535.0);
        return inputs;
    }
};

cmsInt32Number SampleAToB(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo)
{
    const auto& table = *static_cast<const TableModel*>(Cargo);
    const cmsCIELab lab = table.Model->Lab(table.Inputs(In));
    // 8-bit Lab tables carry the version 4 encoding scaled to 8 bits, which Little CMS reads for both versions.
    cmsFloat2LabEncoded(Out, &lab);
    return 1;
}

cmsInt32Number SampleBToA(const cmsUInt16Number In[], cmsUInt16Number Out[], void* Cargo)
{
    const auto& table = *static_cast<const TableModel*>(Cargo);
    const std::array<double, 4> inputs = table.Inputs(In);
    const cmsUInt16Number encoded[3] = {ToWord(inputs[0]), ToWord(inputs[1]), ToWord(inputs[2])};
    cmsCIELab lab;
    cmsLabEncoded2Float(&lab, encoded);
    const Inks inks = table.Model->Separate(lab);
    for (size_t i = 0; i < 4; ++i)
        Out[i] = ToWord(inks[i]);
    return 1;
}

cmsStage* CurveStage(const std::vector<GridCurve>& curves)
{
    std::vector<cmsToneCurve*> tones;
    for (const GridCurve& curve : curves)
        tones.push_back(cmsBuildTabulatedToneCurve16(nullptr, 256, curve.Entries().data()));
    cmsStage* stage = nullptr;
    if (std::find(tones.begin(), tones.end(), nullptr) == tones.end())
        stage = cmsStageAllocToneCurves(nullptr, static_cast<cmsUInt32Number>(tones.size()), tones.data());
    for (cmsToneCurve* tone : tones)
        if (tone != nullptr)
            cmsFreeToneCurve(tone);
    return stage;
}

// Input curves, the model sampled at gridPoints per input, identity output curves: the layout an 8-bit table
// stores (it writes its curves whatever they are, so both stages must be there).
PipelinePtr MakeTable(int gridPoints, int outputs, cmsSAMPLER16 sampler, const TableModel& table)
{
    const auto in = static_cast<cmsUInt32Number>(table.Curves.size());
    const auto out = static_cast<cmsUInt32Number>(outputs);
    PipelinePtr pipeline(cmsPipelineAlloc(nullptr, in, out));
    if (!pipeline)
        return nullptr;
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, static_cast<cmsUInt32Number>(gridPoints), in, out, nullptr);
    if (!cmsPipelineInsertStage(pipeline.get(), cmsAT_END, CurveStage(table.Curves)) ||
        !cmsPipelineInsertStage(pipeline.get(), cmsAT_END, clut) ||
        !cmsStageSampleCLut16bit(clut, sampler, const_cast<TableModel*>(&table), 0) ||
        !cmsPipelineInsertStage(pipeline.get(), cmsAT_END,
                                CurveStage(std::vector<GridCurve>(out, GridCurve(EvenPosition)))))
        return nullptr;
    cmsPipelineSetSaveAs8bitsFlag(pipeline.get(), TRUE);
    return pipeline;
}

bool WriteText(cmsHPROFILE profile, cmsTagSignature tag, const char* text)
{
    const std::unique_ptr<cmsMLU, MluFree> mlu(cmsMLUalloc(nullptr, 1));
    return mlu && cmsMLUsetASCII(mlu.get(), "en", "US", text) && cmsWriteTag(profile, tag, mlu.get());
}

// The primaries of Little CMS's sRGB profile as a matrix from linear RGB to XYZ (D50).
Mat3 SrgbPrimaries()
{
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    const std::array<cmsTagSignature, 3> tags{cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
    Mat3 m{};
    for (size_t col = 0; col < 3; ++col) {
        const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(srgb.get(), tags[col]));
        m[0][col] = xyz->X;
        m[1][col] = xyz->Y;
        m[2][col] = xyz->Z;
    }
    return m;
}

std::vector<uint8_t> SaveProfile(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    if (!cmsSaveProfileToMem(profile, nullptr, &size))
        return {};
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile, bytes.data(), &size) || bytes.size() < 128)
        return {};
    // The header's creation date (offset 24, six big-endian words) would otherwise be today's.
    for (size_t i = 0; i < kCreationDate.size(); ++i) {
        bytes[24 + 2 * i] = static_cast<uint8_t>(kCreationDate[i] >> 8);
        bytes[25 + 2 * i] = static_cast<uint8_t>(kCreationDate[i] & 0xFF);
    }
    return bytes;
}

std::vector<uint8_t> MakeCMYKProfile()
{
    const InkModel model(SrgbPrimaries());
    const ProfilePtr profile(cmsCreateProfilePlaceholder(nullptr));
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    cmsSetHeaderRenderingIntent(profile.get(), INTENT_PERCEPTUAL);
    const TableModel inks{&model, std::vector<GridCurve>(4, GridCurve(EvenPosition))};
    const TableModel lab{&model, {GridCurve(LightnessPosition), GridCurve(ChromaPosition), GridCurve(ChromaPosition)}};
    const PipelinePtr aToB = MakeTable(kAToBGridPoints, 3, SampleAToB, inks);
    const PipelinePtr bToA = MakeTable(kBToAGridPoints, 4, SampleBToA, lab);
    if (!aToB || !bToA || !WriteText(profile.get(), cmsSigProfileDescriptionTag, "Quillmere press CMYK") ||
        !WriteText(profile.get(), cmsSigCopyrightTag, "Public domain: made from a simple ink model") ||
        !cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ()) ||
        !cmsWriteTag(profile.get(), cmsSigAToB0Tag, aToB.get()) ||
        !cmsWriteTag(profile.get(), cmsSigBToA0Tag, bToA.get()))
        return {};
    return SaveProfile(profile.get());
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> deflated(size);
    if (compress2(deflated.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    deflated.resize(size);
    return deflated;
}

bool WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string DataSource(const std::vector<uint8_t>& deflated, size_t inflatedSize)
{
    std::string text =
        "// The built-in CMYK profile, deflated: generated by tools/make_cmyk_profile.cpp, do not edit.\n"
        "// To remake it (and the profile fuzz seeds), from the repository root with a configured release tree:\n"
        "//   cmake --build --preset release --target make_cmyk_profile\n"
        "//   build/release/tools/make_cmyk_profile core/colour/cmyk_profile_data.cpp fuzz/corpus/icc\n"
        "// clang-format off\n"
        "#include \"core/colour/cmyk_profile.h\"\n\n"
        "namespace {\n\n"
        "constexpr uint8_t kDeflated[] = {\n";
    std::string line;
    for (size_t i = 0; i < deflated.size(); ++i) {
        line += std::to_string(deflated[i]) + ",";
        if (line.size() >= 110 || i + 1 == deflated.size()) {
            text += line + "\n";
            line.clear();
        }
    }
    text += "};\n\n} // namespace\n\n"
            "constinit const std::span<const uint8_t> CVCMYKPROFILE{kDeflated};\n\n"
            "namespace qm {\n\n"
            "constinit const int32_t kCMYKProfileInflatedSize = " +
            std::to_string(inflatedSize) + ";\n\n} // namespace qm\n";
    return text;
}

std::vector<uint8_t> SrgbProfileBytes()
{
    const ProfilePtr srgb(cmsCreate_sRGBProfile());
    cmsSetProfileVersion(srgb.get(), 2.1);
    return SaveProfile(srgb.get());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <cmyk_profile_data.cpp> [<seed folder>]\n", argv[0]);
        return 2;
    }
    const std::vector<uint8_t> profile = MakeCMYKProfile();
    const std::vector<uint8_t> deflated = profile.empty() ? profile : Deflate(profile);
    if (deflated.empty()) {
        std::fprintf(stderr, "could not build the profile\n");
        return 1;
    }
    if (!WriteFile(argv[1], DataSource(deflated, profile.size()))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    if (argc == 3) {
        const std::filesystem::path seeds = argv[2];
        std::filesystem::create_directories(seeds);
        if (!WriteFile(seeds / "cmyk.icc", profile) || !WriteFile(seeds / "srgb.icc", SrgbProfileBytes())) {
            std::fprintf(stderr, "could not write the seeds into %s\n", argv[2]);
            return 1;
        }
    }
    std::printf("profile %zu bytes, deflated %zu bytes\n", profile.size(), deflated.size());
    return 0;
}
