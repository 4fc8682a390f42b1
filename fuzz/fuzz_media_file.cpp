// Fuzzes media files: the bytes are opened through the I/O component's media graph, its first frames are loaded,
// and the frame reader takes frames of the same file. Containers, streams, sizes and rates all come from the
// input; a file that cannot be read must open to 0 with Aborting set and a reader that does nothing, rather than
// crash, hang or write past a picture.
#include <QGuiApplication>

#include <algorithm>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "io/component/corvane_io.h"
#include "io/media/media_reader.h"

namespace {

// A few frames reach every path of the load; more only repeat the seek.
constexpr int32_t kMaxFrames = 3;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    return qm::fuzz::StartComponents<QGuiApplication>(argc, argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!qm::fuzz::AcceptPictureInput(size, 4))
        return 0;
    const qm::fuzz::TInputFile file(data, size);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    const int32_t frames = io->OpenMediaFile(file.Name());
    qm::fuzz::Require(frames >= 0);
    qm::fuzz::Require(frames > 0 || io->GetAborting());
    for (int32_t i = 0; i < std::min(frames, kMaxFrames); ++i) {
        io->LoadFromMediaFile(i);
        TCVBitmap& picture = *io->GetCVBitmap();
        qm::fuzz::Require(picture.GetWidth() == 0 || picture.GetPixelFormat() == cv24RGB);
    }
    io->CloseMediaFile();
    qm::fuzz::Require(!io->IsOpenMediaFile());

    TCVMediaReader reader(file.Name());
    qm::fuzz::Require(reader.TotalFrames >= 0);
    TCVBitmap picture;
    for (int64_t i = 0; i < std::min<int64_t>(reader.TotalFrames, kMaxFrames); ++i)
        reader.GetSample(i, picture);
    if (reader.TotalFrames == 0) {
        reader.GetSample(0, picture);
        qm::fuzz::Require(picture.GetWidth() == 0);
    }
    return 0;
}
