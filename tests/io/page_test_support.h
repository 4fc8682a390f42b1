// Shared pieces of the page editing tests: the multi-page fixtures copied into a scratch folder, and what the
// independent tools (gifsicle, tiffinfo, tifftopnm, ImageMagick, icotool, pdfinfo) read from a file.
#pragma once

#include "core/bitmap/bitmap.h"
#include "io_test_support.h"
#include "support/byte_fixtures.h"
#include "support/command_output.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm::test {

inline std::string PagesFixture(const std::string& Name)
{
    return TestDataDir() + "/pages/" + Name;
}

// A scratch folder holding copies of the fixtures a test edits.
class TPagesFolder : public TTempFolder
{
public:
    std::string Copy(const std::string& Fixture, const std::string& As = "") const
    {
        return Write(As.empty() ? Fixture : As, ReadFileBytes(PagesFixture(Fixture)));
    }
};

inline std::string ToolText(const std::string& Command, const std::string& Hint)
{
    const TBytes out = CommandOutput(Command, Hint);
    return std::string(out.begin(), out.end());
}

inline std::string Quoted(const std::string& Path)
{
    return "'" + Path + "'";
}

// The pages pdfinfo counts in a PDF; -1 when it names none.
inline int32_t PdfPages(const std::string& Path)
{
    const std::string info = ToolText("pdfinfo " + Quoted(Path), "poppler-utils");
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

// One frame as gifsicle --info lists it: "WxH at X,Y" and its disposal ("none" when the block has none).
struct TGifFrame
{
    std::string Area;
    std::string Disposal = "none";

    bool operator==(const TGifFrame&) const = default;
};

inline std::ostream& operator<<(std::ostream& Out, const TGifFrame& Frame)
{
    return Out << Frame.Area << " " << Frame.Disposal;
}

struct TGifInfo
{
    std::string Screen;
    bool LoopsForever = false;
    std::vector<TGifFrame> Frames;
};

inline TGifInfo GifsicleInfo(const std::string& Path)
{
    std::istringstream lines(ToolText("gifsicle --info " + Quoted(Path), "gifsicle"));
    TGifInfo info;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "logical") {
            words >> word >> info.Screen;
        } else if (word == "loop") {
            words >> word;
            info.LoopsForever = word == "forever";
        } else if (word == "+") {
            // "+ image #N WxH", then " at X,Y" when the frame is not at 0,0, then other notes.
            std::string number, size, position = "0,0";
            words >> word >> number >> size;
            for (std::string note; words >> note;)
                if (note == "at")
                    words >> position;
            info.Frames.push_back({size + " at " + position});
        } else if (word == "disposal" && !info.Frames.empty()) {
            words >> info.Frames.back().Disposal;
        }
    }
    return info;
}

// "WxH" of each page tiffinfo finds.
inline std::vector<std::string> TiffinfoSizes(const std::string& Path)
{
    std::istringstream lines(ToolText("tiffinfo " + Quoted(Path) + " 2>/dev/null", "libtiff-tools"));
    std::vector<std::string> sizes;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string a, b, width, c, d, height;
        if (words >> a >> b >> width >> c >> d >> height && a == "Image" && b == "Width:")
            sizes.push_back(width + "x" + height);
    }
    return sizes;
}

// "WxH" of each picture ImageMagick finds in the file.
inline std::vector<std::string> MagickSizes(const std::string& Path)
{
    std::istringstream lines(ToolText("identify -format '%wx%h\\n' " + Quoted(Path), "imagemagick"));
    std::vector<std::string> sizes;
    for (std::string line; std::getline(lines, line);)
        sizes.push_back(line);
    return sizes;
}

// "WxH/depth" of each icon image icotool lists.
inline std::vector<std::string> IcotoolEntries(const std::string& Path)
{
    std::istringstream lines(ToolText("icotool -l " + Quoted(Path), "icoutils"));
    std::vector<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        std::string width, height, depth;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const auto value = word.substr(word.find('=') + 1);
            if (word.starts_with("--width="))
                width = value;
            else if (word.starts_with("--height="))
                height = value;
            else if (word.starts_with("--bit-depth="))
                depth = value;
        }
        entries.push_back(width + "x" + height + "/" + depth);
    }
    return entries;
}

// The RGB pixels of page Page as tifftopnm reads it (the page taken out by tiffcp), without the PNM header.
inline TBytes TiffPagePixels(const std::string& Path, int32_t Page, const TTempFolder& Folder)
{
    const std::string page = Folder.File("tool-page.tif");
    ToolText("tiffcp " + Quoted(Path + "," + std::to_string(Page)) + " " + Quoted(page), "libtiff-tools");
    TBytes pnm = CommandOutput("tifftopnm " + Quoted(page) + " 2>/dev/null", "libtiff-tools");
    // The header is "P6", width, height and maximum, each followed by one white-space byte.
    size_t at = 0;
    for (int field = 0; field < 4 && at < pnm.size(); ++field) {
        while (at < pnm.size() && std::isspace(pnm[at]) == 0)
            ++at;
        ++at;
    }
    return TBytes(pnm.begin() + static_cast<std::ptrdiff_t>(std::min(at, pnm.size())), pnm.end());
}

// The picture's pixels as red, green, blue bytes, rows top first.
inline TBytes RgbBytes(TCVBitmap& Picture)
{
    TBytes out;
    for (int32_t y = 0; y < Picture.GetHeight(); ++y)
        for (int32_t x = 0; x < Picture.GetWidth(); ++x) {
            const TRGB c = Picture.GetPixels(x, y);
            out.insert(out.end(), {c.r, c.g, c.b});
        }
    return out;
}

// A picture of three colour bands, unlike any page of the fixtures.
inline std::unique_ptr<TCVBitmap> BandedPicture(int32_t Width, int32_t Height)
{
    auto picture = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            picture->SetPixels_cv24RGB(x, y,
                                       x < Width / 3    ? TRGB{10, 20, 200}
                                       : y < Height / 2 ? TRGB{30, 200, 40}
                                                        : TRGB{220, 90, 90});
    return picture;
}

} // namespace qm::test
