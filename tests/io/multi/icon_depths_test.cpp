// Icon saves keep every picture at its own depth where an icon has one: the entries as icoutils lists them and
// their pixels as ImageMagick decodes them, for each pixel format, through every call that writes an icon at the
// depth of its pictures.
#include "core/bitmap/bitmap.h"
#include "io/component/corvane_io.h"
#include "io/files/page_files.h"
#include "mio_test_support.h"
#include "platform/base/component.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm::test {
namespace {

constexpr int32_t kSide = 16;

// A picture of kSide square in Format, of seven colours or of black and white only, its sample layout as a load
// would have left it in the parameters, and the depth its icon entry keeps: Depth, or InAView where it was held by a
// picture view, which keeps 16-bit grey as 8-bit grey. A layout of fewer colours than the picture holds (a picture
// coloured after it was read) is not kept, nor 24 bits for a picture whose transparency is more than all or nothing
// (an alpha channel added after it was read): 24-bit entries carry a mask, and 32-bit ones an alpha channel.
enum class TAlpha
{
    None,
    Partial,      // a transparent top row and a half-transparent left column
    AllOrNothing, // a transparent top row and left column
};

struct TFormatRow
{
    const char* Name;
    TCVPixelFormat Format;
    bool BlackAndWhite;
    int32_t Bits;
    int32_t Samples;
    TAlpha Alpha;
    int32_t Depth;
    int32_t InAView;
};

const TFormatRow kPictureFormats[] = {
    {"palette", cv8p, false, 8, 1, TAlpha::None, 8, 8},
    {"grey", cv8g, true, 8, 1, TAlpha::None, 8, 8},
    {"grey16", cv16g, true, 16, 1, TAlpha::None, 24, 8},
    {"rgb48", cv48RGB, false, 16, 3, TAlpha::None, 24, 24},
    {"cmyk", cvCMYK, false, 8, 4, TAlpha::None, 24, 24},
    {"rgba32", cv32RGB, false, 8, 4, TAlpha::Partial, 32, 32},
    {"mono", cv1g, true, 1, 1, TAlpha::None, 1, 1},
    {"rgb24", cv24RGB, false, 8, 3, TAlpha::None, 24, 24},
    {"rgb24 with a transparent colour", cv24RGB, false, 8, 3, TAlpha::AllOrNothing, 24, 24},
    {"rgb24 made half transparent after it was read", cv24RGB, false, 8, 3, TAlpha::Partial, 32, 32},
    {"rgb24 read from a 1-bit file", cv24RGB, true, 1, 1, TAlpha::None, 1, 1},
    {"rgb24 read from a 1-bit file, coloured", cv24RGB, false, 1, 1, TAlpha::None, 24, 24},
};

// Six colours in bands and a diagonal in a seventh (black and white only for BlackAndWhite), with the row's
// transparency.
std::unique_ptr<TCVBitmap> Picture(const TFormatRow& Row)
{
    static constexpr TRGB kBands[] = {{200, 30, 40},  {20, 180, 60}, {30, 40, 220},
                                      {250, 250, 10}, {90, 90, 90},  {10, 200, 210}};
    auto b = std::make_unique<TCVBitmap>(kSide, kSide, cv24RGB);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            TRGB c = x == y ? TRGB{255, 255, 255} : kBands[static_cast<size_t>(y * 6 / kSide)];
            if (Row.BlackAndWhite)
                c = x == y || y >= kSide / 2 ? TRGB{255, 255, 255} : TRGB{0, 0, 0};
            b->SetPixels_cv24RGB(x, y, c);
        }
    EXPECT_TRUE(b->ConvertToPixelFormat(Row.Format)) << Row.Name;
    if (Row.Alpha != TAlpha::None) {
        TCVBitmap& alpha = *b->GetAlphaChannel();
        alpha.Fill(255);
        for (int32_t i = 0; i < kSide; ++i) {
            b->SetAlpha(i, 0, 0);
            b->SetAlpha(0, i, Row.Alpha == TAlpha::Partial ? 128 : 0);
        }
    }
    return b;
}

// The picture's pixels as RGBA bytes, as its icon entry must show them: its colours, and its alpha where the
// entry keeps it.
TBytes Expected(TCVBitmap& Source, bool KeepsAlpha)
{
    TCVBitmap rgb;
    rgb.Assign(&Source);
    EXPECT_TRUE(rgb.ConvertToPixelFormat(cv24RGB));
    TBytes out;
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            const TRGB c = rgb.GetPixels_cv24RGB(x, y);
            const uint8_t a = KeepsAlpha ? Source.GetAlpha(x, y) : 255;
            out.insert(out.end(), {c.r, c.g, c.b, a});
        }
    return out;
}

TBytes EntryPixels(const std::string& Path, size_t Index)
{
    return CommandOutput("convert " + Quoted(Path + "[" + std::to_string(Index) + "]") + " -depth 8 rgba:-",
                         "imagemagick");
}

using TPictures = std::vector<std::unique_ptr<TCVBitmap>>;

// An entry point that writes the pictures, each with the sample layout of its row, as icons in Folder and answers
// the files written, in the pictures' order (empty when it reported failure).
struct TIconWriter
{
    const char* Name;
    bool PictureViews;
    std::function<std::vector<std::string>(const TPictures& Pictures, const TTempFolder& Folder)> Write;
};

std::vector<std::string> WriteThroughViews(const TPictures& Pictures, const TTempFolder& Folder)
{
    std::vector<TComponentPtr<TCorvaneView>> views;
    std::vector<TCVIOViewLink*> list;
    for (size_t i = 0; i < Pictures.size(); ++i) {
        auto view = MakeComponent<TCorvaneView>(nullptr);
        TCVBitmap* held = view->GetCVBitmap();
        held->Assign(Pictures[i].get());
        // A view holds no 48-bit or CMYK picture: loaded into it, such a file is RGB, its parameters saying what it
        // was.
        if (held->IsEmpty()) {
            TCVBitmap rgb;
            rgb.Assign(Pictures[i].get());
            rgb.ConvertToPixelFormat(cv24RGB);
            held->Assign(&rgb);
        }
        view->GetCorvaneIO()->Params().BitsPerSample = kPictureFormats[i].Bits;
        view->GetCorvaneIO()->Params().SamplesPerPixel = kPictureFormats[i].Samples;
        list.push_back(view.get());
        views.push_back(std::move(view));
    }
    const std::string path = Folder.File("views.ico");
    CVWriteICOImages(path, list);
    return {path}; // it has no way to report
}

// The thumbnail view's pictures, saved to a file or into a stream.
std::vector<std::string> WriteThroughThumbnailView(const TPictures& Pictures, const TTempFolder& Folder, bool Stream)
{
    TMioView v;
    for (size_t i = 0; i < Pictures.size(); ++i) {
        const auto at = static_cast<int32_t>(i);
        v.View->InsertImageEx(at);
        v.View->SetCVBitmapEx(at, Pictures[i].get());
        v.MIO->GetParams(at)->BitsPerSample = kPictureFormats[i].Bits;
        v.MIO->GetParams(at)->SamplesPerPixel = kPictureFormats[i].Samples;
    }
    const std::string path = Folder.File(Stream ? "stream.ico" : "thumbnails.ico");
    if (Stream) {
        TMemoryStream stream;
        v.MIO->SaveToStreamICO(&stream);
        Folder.Write("stream.ico", TBytes(stream.GetMemory(), stream.GetMemory() + stream.GetSize()));
    } else {
        v.MIO->SaveToFile(path);
    }
    if (v.MIO->GetAborting() || v.Finishes != 1)
        return {};
    return {path};
}

// The picture component's icon save, one file a picture, its one size asked at depth 0: the picture's own.
std::vector<std::string> WriteThroughComponent(const TPictures& Pictures, const TTempFolder& Folder)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < Pictures.size(); ++i) {
        const auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(Pictures[i].get());
        TIOParamsVals& params = io->Params();
        params.BitsPerSample = kPictureFormats[i].Bits;
        params.SamplesPerPixel = kPictureFormats[i].Samples;
        params.ICO_Sizes.fill(TSize{0, 0});
        params.ICO_Sizes[0] = {kSide, kSide};
        params.ICO_BitCount.fill(0);
        paths.push_back(Folder.File("picture" + std::to_string(i) + ".ico"));
        io->SaveToFile(paths.back());
        io->SetAttachedCVBitmap(nullptr);
        if (io->GetAborting())
            return {};
    }
    return paths;
}

const TIconWriter kWriters[] = {
    {"CVWriteICOImages", true, WriteThroughViews},
    {"TCorvaneMIO::SaveToFile", false,
     [](const TPictures& P, const TTempFolder& F) { return WriteThroughThumbnailView(P, F, false); }},
    {"TCorvaneMIO::SaveToStreamICO", false,
     [](const TPictures& P, const TTempFolder& F) { return WriteThroughThumbnailView(P, F, true); }},
    {"TCorvaneIO::SaveToFile", false, WriteThroughComponent},
};

TEST(IconDepths, EachEntryKeepsItsPicturesDepthAndPixels)
{
    if (!ToolInstalled("icotool") || !ToolInstalled("convert"))
        GTEST_SKIP() << "icoutils or imagemagick is missing";
    TPictures pictures;
    for (const TFormatRow& row : kPictureFormats)
        pictures.push_back(Picture(row));
    TTempFolder folder;
    for (const TIconWriter& writer : kWriters) {
        SCOPED_TRACE(writer.Name);
        std::vector<std::string> depths;
        for (const TFormatRow& row : kPictureFormats)
            depths.push_back(std::to_string(kSide) + "x" + std::to_string(kSide) + "/" +
                             std::to_string(writer.PictureViews ? row.InAView : row.Depth));
        const std::vector<std::string> files = writer.Write(pictures, folder);
        ASSERT_FALSE(files.empty()) << "the save reported failure";
        // Entry i of the pictures: the i-th of one file, or the only one of the i-th file.
        std::vector<std::string> entries;
        std::vector<std::pair<std::string, size_t>> where;
        for (const std::string& file : files) {
            const std::vector<std::string> listed = IcotoolEntries(file);
            for (size_t i = 0; i < listed.size(); ++i)
                where.emplace_back(file, i);
            entries.insert(entries.end(), listed.begin(), listed.end());
        }
        EXPECT_EQ(entries, depths);
        ASSERT_EQ(where.size(), pictures.size());
        for (size_t i = 0; i < pictures.size(); ++i) {
            SCOPED_TRACE(kPictureFormats[i].Name);
            EXPECT_EQ(EntryPixels(where[i].first, where[i].second),
                      Expected(*pictures[i], kPictureFormats[i].Alpha != TAlpha::None));
        }
    }
}

} // namespace
} // namespace qm::test
