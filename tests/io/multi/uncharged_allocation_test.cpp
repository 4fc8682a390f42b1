// A reader that weighs nothing and allocates a gigabyte is stopped by its load's budget every way in: the load
// fails with Aborting, raises nothing, and keeps the pictures read before as a failed page would.
#include "mio_test_support.h"
#include "support/byte_fixtures.h"
#include "support/scratch_folder.h"
#include "support/wasteful_reader.h"

#include "codecs/gif/gif_lzw.h"
#include "io/component/corvane_io.h"
#include "platform/base/streams.h"
#include "view/picture/corvane_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {
namespace {

// What a load left: its flag and whether a picture came of it.
struct TLoadOutcome
{
    bool Aborting = false;
    bool Picture = false;
};

// The I/O component of a picture view, its picture empty.
TLoadOutcome ThroughComponent(const std::function<void(TCorvaneIO&)>& Load)
{
    auto view = MakeComponent<TCorvaneView>(nullptr);
    TCorvaneIO& io = *view->GetCorvaneIO();
    Load(io);
    return {io.GetAborting(), !view->GetCVBitmap()->IsEmpty()};
}

struct TLoadWay
{
    const char* Name;
    std::function<TLoadOutcome(const std::string& Path)> Load;
};

std::vector<TLoadWay> LoadWaysIn()
{
    return {
        {"LoadFromFile",
         [](const std::string& Path) { return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFile(Path); }); }},
        {"LoadFromFileFormat",
         [](const std::string& Path) {
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFileFormat(Path, kWastefulCode); });
         }},
        {"LoadFromFileAuto",
         [](const std::string& Path) { return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFileAuto(Path); }); }},
        {"LoadFromStream",
         [](const std::string& Path) {
             TFileStream file(Path, fmOpenRead | fmShareDenyWrite);
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromStream(&file); });
         }},
        {"LoadFromStreamFormat",
         [](const std::string& Path) {
             TFileStream file(Path, fmOpenRead | fmShareDenyWrite);
             return ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromStreamFormat(&file, kWastefulCode); });
         }},
        {"LoadFromBuffer",
         [](const std::string& Path) {
             const TBytes bytes = ReadFileBytes(Path);
             return ThroughComponent([&](TCorvaneIO& IO) {
                 IO.LoadFromBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), ioUnknown);
             });
         }},
        {"ParamsFromFile",
         [](const std::string& Path) {
             return ThroughComponent([&](TCorvaneIO& IO) {
                 IO.ParamsFromFile(Path);
                 EXPECT_EQ(IO.Params().FileType, ioUnknown);
             });
         }},
        {"LoadFromFile on a worker",
         [](const std::string& Path) {
             TCVBitmap picture;
             auto io = MakeComponent<TCorvaneIO>(nullptr);
             io->SetAttachedCVBitmap(&picture);
             io->SetAsyncMode(true);
             io->LoadFromFile(Path);
             io->WaitThreads(false);
             return TLoadOutcome{io->GetAborting(), !picture.IsEmpty()};
         }},
        {"the thumbnail view's LoadFromFile",
         [](const std::string& Path) {
             TMioView v;
             v.MIO->LoadFromFile(Path);
             return TLoadOutcome{v.MIO->GetAborting(), v.View->GetImageCount() > 0};
         }},
    };
}

TEST(UnchargedAllocations, AReaderThatAllocatesAGigabyteFailsEveryWayIn)
{
    const TWastefulFormat format;
    const TScratchFolder folder;
    const std::string path = folder.Prefix() + "wasteful." + kWastefulExtension;
    WriteFileBytes(path, TWastefulFormat::FileBytes());
    for (const TWaste waste : {TWaste::Block, TWaste::Container}) {
        gWaste = waste;
        for (const TLoadWay& way : LoadWaysIn()) {
            SCOPED_TRACE(std::string(way.Name) + (waste == TWaste::Block ? ", one block" : ", a container"));
            TLoadOutcome got;
            EXPECT_NO_THROW(got = way.Load(path));
            EXPECT_TRUE(got.Aborting);
            EXPECT_FALSE(got.Picture);
        }
    }
    gWaste = TWaste::Block;
}

// The GIF decoder's hook, decoding the first frames it is asked for and spending a gigabyte on the next.
std::atomic<int> gDecodesLeft{0};
uint8_t* volatile gDecoderWaste = nullptr;

void DecodeThenWaste(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Output)
{
    if (gDecodesLeft.fetch_sub(1) > 0) {
        GIFLZWDecompress(Stream, Height, Width, Interlaced, Output);
        return;
    }
    std::vector<uint8_t> table(size_t{1} << 30);
    gDecoderWaste = table.data();
}

// Sets the hook for a test's life; the components and parameters made meanwhile take it.
class TWastefulDecoder
{
public:
    TWastefulDecoder() : FSaved(DefGIF_LZWDECOMPFUNC) { DefGIF_LZWDECOMPFUNC = &DecodeThenWaste; }
    ~TWastefulDecoder() { DefGIF_LZWDECOMPFUNC = FSaved; }
    TWastefulDecoder(const TWastefulDecoder&) = delete;
    TWastefulDecoder& operator=(const TWastefulDecoder&) = delete;

private:
    TGIFLZWDecompFunc FSaved;
};

// A built-in reader that spends past its budget: the frames read before stay where a load keeps them, and the
// frame that spent it adds nothing.
TEST(UnchargedAllocations, ADecoderThatAllocatesAGigabyteStopsTheLoadAndTheFramesReadBeforeStay)
{
    const TWastefulDecoder decoder;
    const std::string gif = TestDataDir() + "/load_budget/gif-honest.gif";
    {
        SCOPED_TRACE("the I/O component");
        gDecodesLeft = 0;
        TLoadOutcome got;
        EXPECT_NO_THROW(got = ThroughComponent([&](TCorvaneIO& IO) { IO.LoadFromFile(gif); }));
        EXPECT_TRUE(got.Aborting);
    }
    {
        SCOPED_TRACE("the thumbnail view, every frame");
        gDecodesLeft = 1;
        TMioView v;
        EXPECT_NO_THROW(v.MIO->LoadFromFile(gif));
        EXPECT_TRUE(v.MIO->GetAborting());
        EXPECT_EQ(v.View->GetImageCount(), 1) << "the first frame stays, the second adds nothing";
        EXPECT_EQ(v.Finishes, 1);
    }
    {
        SCOPED_TRACE("the thumbnail view's frames, each read when shown");
        gDecodesLeft = 1;
        TMioView v;
        v.View->LoadFromFileOnDemand(gif);
        ASSERT_GE(v.View->GetImageCount(), 2);
        EXPECT_TRUE(v.View->ObtainImageNow(0));
        EXPECT_FALSE(v.View->ObtainImageNow(1));
    }
}

} // namespace
} // namespace qm::test
