// Draws the four preset thumbnail frames and writes them as PNG files and as the C++ source that carries them.
//
//   cmake --build --preset release --target make_preset_frames
//   build/release/tools/make_preset_frames view/thumbnails/preset_images_data.cpp [folder for the .png files]
//   clang-format -i view/thumbnails/preset_images_data.cpp
//
// The PNG files are written here with zlib alone (filter 0 on every row, zlib's default level), not with the
// library's own PNG writer, so that the library's reader is tested on files it did not make:
//   0  162 x 159, 8-bit RGB with alpha: a white card with rounded corners and a soft drop shadow; opening
//      18, 29 - 140, 119
//   1  112 x 100, 8-bit RGB: a blue film strip with sprocket holes down both sides; opening 13, 1 - 95, 98
//   2  163 x 108, 8-bit palette, colour 0 transparent: a spiral-bound notebook page; opening 30, 14 - 147, 92
//   3  150 x 150, 8-bit palette: a bevelled metallic picture frame; opening 17, 17 - 131, 131
// The drawing is plain arithmetic on integers and doubles, so the same program writes the same bytes.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TOpening
{
    int32_t Left, Top, Right, Bottom;
    bool Contains(int32_t x, int32_t y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

// A picture as PNG wants it: rows of Channels bytes a pixel (1 for palette indices), top row first.
struct TPicture
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Channels = 0;
    uint8_t ColourType = 0; // 2 RGB, 3 palette, 6 RGB with alpha
    std::vector<uint8_t> Pixels;
    std::vector<std::array<uint8_t, 3>> Palette;
    std::vector<uint8_t> Transparency; // tRNS: the alpha of the first palette entries

    TPicture(int32_t W, int32_t H, int32_t C, uint8_t Type)
        : Width(W), Height(H), Channels(C), ColourType(Type), Pixels(static_cast<size_t>(W * H * C))
    {
    }
    uint8_t* At(int32_t x, int32_t y) { return &Pixels[static_cast<size_t>((y * Width + x) * Channels)]; }
};

void PutU32(std::vector<uint8_t>& Out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        Out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& Out, const char* Type, const std::vector<uint8_t>& Data)
{
    PutU32(Out, static_cast<uint32_t>(Data.size()));
    std::vector<uint8_t> typed(Type, Type + 4);
    typed.insert(typed.end(), Data.begin(), Data.end());
    Out.insert(Out.end(), typed.begin(), typed.end());
    PutU32(Out, static_cast<uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

std::vector<uint8_t> EncodePNG(const TPicture& P)
{
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutU32(header, static_cast<uint32_t>(P.Width));
    PutU32(header, static_cast<uint32_t>(P.Height));
    header.insert(header.end(), {8, P.ColourType, 0, 0, 0});
    PutChunk(out, "IHDR", header);
    if (!P.Palette.empty()) {
        std::vector<uint8_t> palette;
        for (const auto& c : P.Palette)
            palette.insert(palette.end(), c.begin(), c.end());
        PutChunk(out, "PLTE", palette);
    }
    if (!P.Transparency.empty())
        PutChunk(out, "tRNS", P.Transparency);
    std::vector<uint8_t> raw;
    const size_t rowBytes = static_cast<size_t>(P.Width * P.Channels);
    for (int32_t y = 0; y < P.Height; ++y) {
        raw.push_back(0);
        const auto row = P.Pixels.begin() + static_cast<std::ptrdiff_t>(y * rowBytes);
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(rowBytes));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) !=
        Z_OK)
        throw std::runtime_error("deflate failed");
    packed.resize(packedSize);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

// Signed distance from (x, y) to a rectangle with rounded corners of radius R: negative inside.
double RoundedRectDistance(double x, double y, double Left, double Top, double Right, double Bottom, double R)
{
    const double cx = (Left + Right) / 2;
    const double cy = (Top + Bottom) / 2;
    const double qx = std::abs(x - cx) - ((Right - Left) / 2 - R);
    const double qy = std::abs(y - cy) - ((Bottom - Top) / 2 - R);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - R;
}

uint8_t Clamp(double v)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(std::lround(v)), 0, 255));
}

// A white card with rounded corners on a soft shadow falling to the bottom right; the opening is a pale grey
// field with a thin grey edge.
TPicture CardFrame()
{
    TPicture p(162, 159, 4, 6);
    const TOpening opening{18, 29, 140, 119};
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            uint8_t* px = p.At(x, y);
            const double card = RoundedRectDistance(x + 0.5, y + 0.5, 6, 6, 151, 148, 12);
            if (card <= 0) {
                const bool edge = card > -1.0;
                const bool inOpening = opening.Contains(x, y);
                const bool openingEdge = inOpening && (x == opening.Left || y == opening.Top ||
                                                       x == opening.Right - 1 || y == opening.Bottom - 1);
                const uint8_t v = edge ? 225 : openingEdge ? 200 : inOpening ? 242 : 255;
                px[0] = px[1] = px[2] = v;
                px[3] = 255;
                continue;
            }
            // The shadow: the card's shape moved 6 down and right, fading over 7 pixels.
            const double shadow = RoundedRectDistance(x + 0.5, y + 0.5, 12, 12, 157, 154, 12);
            const double strength = std::clamp(1.0 - (shadow + 3.0) / 7.0, 0.0, 1.0);
            // The colour is the shadow's look over white, so a frame drawn without its alpha looks the same on a
            // white cell.
            px[3] = Clamp(110.0 * strength * strength);
            px[0] = px[1] = px[2] = static_cast<uint8_t>(255 - px[3]);
        }
    return p;
}

// A blue film strip: rounded light sprocket holes down both edges, a dark opening with a lighter rim.
TPicture FilmStripFrame()
{
    TPicture p(112, 100, 3, 2);
    const TOpening opening{13, 1, 95, 98};
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            uint8_t* px = p.At(x, y);
            std::array<uint8_t, 3> c{28, 62, 158};
            const bool leftHoles = x >= 3 && x < 10;
            const bool rightHoles = x >= 102 && x < 109;
            const int32_t inPitch = (y + 2) % 12;
            if ((leftHoles || rightHoles) && inPitch >= 3 && inPitch < 10) {
                const double cx = leftHoles ? 6.5 : 105.5;
                const double hole = RoundedRectDistance(x + 0.5, (inPitch + 0.5), cx - 3.5, 3, cx + 3.5, 10, 2);
                if (hole <= 0)
                    c = {226, 232, 244};
            }
            if (opening.Contains(x, y)) {
                const bool rim =
                    x == opening.Left || x == opening.Right - 1 || y == opening.Top || y == opening.Bottom - 1;
                c = rim ? std::array<uint8_t, 3>{90, 120, 200} : std::array<uint8_t, 3>{18, 20, 32};
            }
            std::copy(c.begin(), c.end(), px);
        }
    return p;
}

// A cream page with blue rules and a red margin, a spiral of rings through punched holes down its left edge;
// left of the page and around the rings it is transparent.
TPicture NotebookFrame()
{
    TPicture p(163, 108, 1, 3);
    enum : uint8_t
    {
        kClear,
        kPage,
        kRule,
        kMargin,
        kRingDark,
        kRingLight,
        kHole,
        kPageEdge
    };
    p.Palette = {{0, 0, 0},     {255, 252, 238}, {168, 198, 234}, {214, 92, 92},
                 {88, 90, 104}, {196, 198, 210}, {64, 62, 60},    {196, 194, 182}};
    p.Transparency = {0};
    const int32_t pageLeft = 14, pageTop = 2, pageRight = 161, pageBottom = 106;
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            uint8_t v = kClear;
            if (x >= pageLeft && x < pageRight && y >= pageTop && y < pageBottom) {
                const bool edge = x == pageLeft || x == pageRight - 1 || y == pageTop || y == pageBottom - 1;
                v = edge ? kPageEdge : x == 26 ? kMargin : (y - pageTop) % 8 == 4 && y > 10 ? kRule : kPage;
            }
            // Rings every 10 rows: a hole punched in the page and an elliptic wire around the edge.
            const int32_t ringRow = (y - 4) % 10;
            if (y >= 4 && y < 104 && ringRow >= 0) {
                const double dy = ringRow - 4.5;
                const double hole = std::hypot((x + 0.5 - 20.0) / 2.2, dy / 2.2);
                if (hole <= 1.0)
                    v = kHole;
                const double wire = std::hypot((x + 0.5 - 12.0) / 9.0, dy / 3.6);
                if (wire > 0.78 && wire <= 1.0 && x < 20)
                    v = dy < 0 ? kRingLight : kRingDark;
            }
            *p.At(x, y) = v;
        }
    return p;
}

// A metallic frame: four bevelled faces lit from the top left, a ridge along the middle of each, a dark line at
// the opening and a mid-grey opening.
TPicture MetalFrame()
{
    TPicture p(150, 150, 1, 3);
    for (int32_t i = 0; i < 256; ++i)
        p.Palette.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(i), Clamp(i * 1.03 + 6)});
    const TOpening opening{17, 17, 131, 131};
    for (int32_t y = 0; y < p.Height; ++y)
        for (int32_t x = 0; x < p.Width; ++x) {
            double v = 128;
            if (!opening.Contains(x, y)) {
                // Which face: the nearest edge of the frame, measured as a share of that side's border width.
                const std::array<double, 4> share{static_cast<double>(y) / opening.Top,
                                                  static_cast<double>(x) / opening.Left,
                                                  static_cast<double>(p.Height - 1 - y) / (p.Height - opening.Bottom),
                                                  static_cast<double>(p.Width - 1 - x) / (p.Width - opening.Right)};
                const auto face = static_cast<size_t>(std::min_element(share.begin(), share.end()) - share.begin());
                constexpr std::array<double, 4> light{206, 178, 84, 108};
                const double t = std::clamp(share[face], 0.0, 1.0);
                v = light[face] + 38.0 * std::sin(std::numbers::pi * t) - 18.0 * t;
                if (share[face] >= 0.94)
                    v = 40; // the dark line along the opening
                if (share[face] < 0.06)
                    v = face < 2 ? 236 : 52; // the outer edge catches or loses the light
            }
            *p.At(x, y) = Clamp(v);
        }
    return p;
}

void WriteArray(std::ostream& Out, const std::string& Name, const std::vector<uint8_t>& Bytes)
{
    Out << "extern const uint8_t " << Name << "[] = {";
    for (size_t i = 0; i < Bytes.size(); ++i) {
        if (i % 20 == 0)
            Out << "\n    ";
        Out << static_cast<int>(Bytes[i]) << (i + 1 < Bytes.size() ? "," : "");
    }
    Out << "\n};\nextern const int32_t " << Name << "Size = " << Bytes.size() << ";\n\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: make_preset_frames <data .cpp to write> [folder for the .png files]\n";
        return 2;
    }
    const std::array<std::vector<uint8_t>, 4> files{EncodePNG(CardFrame()), EncodePNG(FilmStripFrame()),
                                                    EncodePNG(NotebookFrame()), EncodePNG(MetalFrame())};
    std::ofstream source(argv[1], std::ios::binary);
    source << "// The four preset thumbnail frames as PNG files, written by tools/make_preset_frames.cpp; remake them "
              "with it\n"
              "// rather than by hand.\n"
              "#include \"view/thumbnails/preset_images.h\"\n\n";
    for (size_t i = 0; i < files.size(); ++i)
        WriteArray(source, "cvPRESETTHUMB" + std::to_string(i + 1), files[i]);
    if (!source) {
        std::cerr << "cannot write " << argv[1] << "\n";
        return 1;
    }
    if (argc > 2)
        for (size_t i = 0; i < files.size(); ++i) {
            std::ofstream png(std::string(argv[2]) + "/preset" + std::to_string(i + 1) + ".png", std::ios::binary);
            png.write(reinterpret_cast<const char*>(files[i].data()), static_cast<std::streamsize>(files[i].size()));
        }
    return 0;
}
