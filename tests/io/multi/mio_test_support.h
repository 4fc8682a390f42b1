// What the multi-image component's tests share: a thumbnail view with its component, the events it raises, the
// fixtures of tests/data/mio and the tools' pictures to compare with.
#pragma once

#include "../page_test_support.h"

#include "codecs/png/png.h"
#include "core/base/pixel_routines.h"
#include "core/bitmap/bitmap.h"
#include "io/multi/corvane_mio.h"
#include "platform/base/component.h"
#include "support/netpbm.h"
#include "view/thumbnails/thumbnail_view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm::test {

inline std::string MioFixture(const std::string& Name)
{
    return TestDataDir() + "/mio/" + Name;
}

// A thumbnail view storing whole pictures, its component, and what the component reported. Progress -1 marks an
// abort asked for from OnProgress; AbortAfter asks it once the given number of reports arrived.
struct TMioView
{
    TComponentPtr<TCorvaneMView> View = MakeComponent<TCorvaneMView>(nullptr);
    TCorvaneMIO* MIO = View->GetCorvaneMIO();
    std::vector<int32_t> Progress;
    int Finishes = 0;
    int AbortAfter = -1;

    TMioView()
    {
        MIO->OnProgress = [this](TObject*, int32_t Percent) {
            Progress.push_back(Percent);
            if (AbortAfter >= 0 && static_cast<int>(Progress.size()) == AbortAfter)
                MIO->SetAborting(true);
        };
        MIO->OnFinishWork = [this](TObject*) { ++Finishes; };
    }

    // Appends Count plain images, each Width + i pixels wide, told apart by their ID (100 + i).
    void AddImages(int32_t Count, int32_t Width = 5)
    {
        for (int32_t i = 0; i < Count; ++i) {
            const int32_t at = View->GetImageCount();
            View->InsertImageEx(at);
            TCVBitmap picture(Width + i, 3, cv24RGB);
            picture.Fill(TRGB2TColor(TRGB{static_cast<uint8_t>(40 * i), 90, 200}));
            View->SetCVBitmapEx(at, &picture);
            View->SetImageID(at, 100 + i);
        }
    }

    std::vector<int32_t> IDs() const
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; i < View->GetImageCount(); ++i)
            ids.push_back(View->GetImageID(i));
        return ids;
    }

    std::unique_ptr<TCVBitmap> Picture(int32_t Index)
    {
        auto picture = std::make_unique<TCVBitmap>();
        View->CopyToCVBitmap(Index, picture.get());
        return picture;
    }

    void ClearEvents()
    {
        Progress.clear();
        Finishes = 0;
    }
};

// A PNG the tools wrote, with its transparency as the alpha channel.
inline std::unique_ptr<TCVBitmap> ReadToolPNG(const std::string& Path)
{
    auto picture = std::make_unique<TCVBitmap>();
    const auto stream = StreamOf(ReadFileBytes(Path));
    TIOParamsVals params(nullptr);
    std::atomic<bool> aborting{false};
    TProgressRec progress;
    progress.AbortFlag = &aborting;
    ReadPNGStream(stream.get(), *picture, params, progress, false);
    EXPECT_FALSE(aborting.load()) << Path;
    return picture;
}

// The picture equals the tool's: same size, same alpha, and the same colour wherever the tool's pixel shows.
inline void ExpectSamePicture(TCVBitmap& Loaded, TCVBitmap& Tool)
{
    ASSERT_EQ(Loaded.GetWidth(), Tool.GetWidth());
    ASSERT_EQ(Loaded.GetHeight(), Tool.GetHeight());
    const bool toolAlpha = Tool.GetHasAlphaChannel();
    int32_t wrong = 0;
    for (int32_t y = 0; y < Tool.GetHeight(); ++y)
        for (int32_t x = 0; x < Tool.GetWidth(); ++x) {
            const int32_t alpha = toolAlpha ? Tool.GetAlpha(x, y) : 255;
            const int32_t loadedAlpha = Loaded.GetHasAlphaChannel() ? Loaded.GetAlpha(x, y) : 255;
            const TRGB a = Loaded.GetPixels(x, y);
            const TRGB b = Tool.GetPixels(x, y);
            if (alpha != loadedAlpha || (alpha != 0 && (a.r != b.r || a.g != b.g || a.b != b.b)))
                ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels unlike the tool's";
}

// The pixels of a tool's PPM as a picture.
inline std::unique_ptr<TCVBitmap> ReadToolPPM(const std::string& Path)
{
    const TNetpbm pnm = ReadNetpbm(ReadFileBytes(Path));
    auto picture = std::make_unique<TCVBitmap>(pnm.Width, pnm.Height, cv24RGB);
    for (int32_t y = 0; y < pnm.Height && y < static_cast<int32_t>(pnm.Rows.size()); ++y)
        for (int32_t x = 0; x < pnm.Width; ++x) {
            const auto at = static_cast<size_t>(x) * 3;
            picture->SetPixels_cv24RGB(x, y, TRGB{pnm.Rows[y][at + 2], pnm.Rows[y][at + 1], pnm.Rows[y][at]});
        }
    return picture;
}

} // namespace qm::test
