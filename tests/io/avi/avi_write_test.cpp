// Writing AVI files through the I/O component, read back by ffprobe and ffmpeg and by the component itself: each
// frame layout, per-frame colour tables, the conversions before writing, sizes avimux cannot carry, the
// compressor list and dialog.
#include "tests/io/avi/avi_test_support.h"

#include "io/avi/avi_codecs.h"
#include "io/component/corvane_io.h"
#include "platform/ui/dialogs/compressor_dialog.h"
#include "platform/ui/windows/modal.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qm::test {
namespace {

// Frames that differ. FewColours: four colours a frame, other ones in each frame, so an 8-bit frame holds them
// exactly and each needs a colour table of its own.
std::unique_ptr<TCVBitmap> Frame(int32_t Index, int32_t Width = 64, int32_t Height = 48, bool FewColours = false)
{
    return MakePicture(Width, Height, [&](int32_t X, int32_t Y) {
        const auto level = static_cast<uint8_t>(40 * Index + ((X / 8 + Y / 8) % 4) * 50);
        return FewColours ? TRGB{level, static_cast<uint8_t>(255 - level), static_cast<uint8_t>(60 * Index)}
                          : TRGB{level, static_cast<uint8_t>(255 - level), static_cast<uint8_t>(X * 3)};
    });
}

// How often Code stands in the file's bytes.
int CountCode(const std::string& File, const char* Code)
{
    const std::vector<uint8_t> bytes = TTempFolder::Read(File);
    int count = 0;
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        count += std::memcmp(bytes.data() + i, Code, 4) == 0 ? 1 : 0;
    return count;
}

// How far the component's decode of a lossy frame may lie from ffmpeg's: the decoders' conversions to blue,
// green and red round apart.
constexpr int kDecoderRounding = 12;
// The average sample difference the lossy compressors leave in the test pictures at their default quality.
constexpr double kMeanCodingLoss = 12;

// The average difference of the samples of two 24-bit pictures of one size.
double MeanDifference(TCVBitmap& A, TCVBitmap& B)
{
    double sum = 0;
    for (int32_t y = 0; y < A.GetHeight(); ++y) {
        const auto* a = static_cast<const uint8_t*>(A.GetScanLine(y));
        const auto* b = static_cast<const uint8_t*>(B.GetScanLine(y));
        for (int32_t x = 0; x < A.GetWidth() * 3; ++x)
            sum += std::abs(a[x] - b[x]);
    }
    return sum / (3.0 * A.GetWidth() * A.GetHeight());
}

// Writes the pictures with the compressor Codec at Rate, the component's parameters set by Setup.
void WriteClip(TCorvaneIO& IO, const std::string& Name, const std::string& Codec,
               const std::vector<std::unique_ptr<TCVBitmap>>& Pictures,
               const std::function<void(TIOParamsVals&)>& Setup = {})
{
    IO.Params().Width = Pictures.front()->GetWidth();
    IO.Params().Height = Pictures.front()->GetHeight();
    if (Setup)
        Setup(IO.Params());
    IO.CreateAVIFile(Name, 25, Codec);
    ASSERT_FALSE(IO.GetAborting());
    for (const auto& picture : Pictures) {
        IO.SetAttachedCVBitmap(picture.get());
        IO.SaveToAVI();
        ASSERT_FALSE(IO.GetAborting());
    }
    IO.CloseAVIFile();
    IO.SetAttachedCVBitmap(nullptr);
}

std::vector<std::unique_ptr<TCVBitmap>> Frames(bool FewColours = false, int32_t Width = 64, int32_t Height = 48)
{
    std::vector<std::unique_ptr<TCVBitmap>> frames;
    for (int32_t i = 0; i < 3; ++i)
        frames.push_back(Frame(i, Width, Height, FewColours));
    return frames;
}

struct TWriteCase
{
    const char* Name;
    const char* Codec;
    bool Grey; // the parameters describe 8-bit grey
    int32_t Width;
    const char* Codec_name; // what ffprobe says of the stream
    const char* PixFmt;     // nullptr: any
    int Tolerance;          // of ffmpeg's frames from the written pictures
};

const TWriteCase kWriteCases[] = {
    {"24-bit", "DIB ", false, 64, "rawvideo", "bgr24", 0},
    {"8-bit grey parameters: a colour table a frame", "DIB ", true, 64, "rawvideo", "pal8", 0},
    {"narrower than avimux takes", "DIB ", false, 8, "rawvideo", "bgr24", 0},
    {"MJPG", "MJPG", false, 64, "mjpeg", nullptr, 24},
};

TEST(AviWrite, FilesReadBackByFfmpegAndTheComponent)
{
    TTempFolder folder;
    for (const TWriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.Name);
        const std::string name = folder.File("clip.avi");
        const auto pictures = Frames(c.Grey, c.Width);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        WriteClip(*io, name, c.Codec, pictures, [&](TIOParamsVals& P) {
            P.BitsPerSample = 8;
            P.SamplesPerPixel = c.Grey ? 1 : 3;
        });
        // The second and third frames change the colour table: two changes, each in the movie list and the index.
        EXPECT_EQ(CountCode(name, "00pc"), c.Grey ? 4 : 0);
        const std::string probe = ProbeVideo(name);
        EXPECT_NE(probe.find("codec_name=" + std::string(c.Codec_name) + "\n"), std::string::npos) << probe;
        if (c.PixFmt != nullptr) {
            EXPECT_NE(probe.find("pix_fmt=" + std::string(c.PixFmt) + "\n"), std::string::npos) << probe;
        }
        EXPECT_NE(probe.find("width=" + std::to_string(c.Width) + "\nheight=48\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("r_frame_rate=25/1\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=3\n"), std::string::npos) << probe;
        const std::vector<uint8_t> frames = FfmpegFramesBGR(name);
        auto reader = MakeComponent<TCorvaneIO>(nullptr);
        ASSERT_EQ(reader->OpenAVIFile(name), 3);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_LE(DifferenceFromFrames(frames, *pictures[static_cast<size_t>(i)], i), c.Tolerance) << i;
            // The component's own read gives ffmpeg's frame (within a JPEG decoder's rounding).
            reader->LoadFromAVI(i);
            ASSERT_FALSE(reader->GetAborting());
            EXPECT_LE(DifferenceFromFrames(frames, *reader->GetCVBitmap(), i), c.Tolerance == 0 ? 0 : 3) << i;
        }
        EXPECT_EQ(reader->Params().AVI_FrameDelayTime, 40);
    }
}

TEST(AviWrite, EveryOfferedCompressorSavesWholeFramesOrRefusesWithNoFileLeft)
{
    // Odd sides are where encoders fed 4:2:0 frames went wrong: one dropped the last row and column and reported
    // success, one ended the process. Even sizes are saved by every compressor offered, and odd ones by those that
    // code them whole, VP8 among them.
    TTempFolder folder;
    const std::unique_ptr<TStringList> codes = CVAVIGetCodecs();
    for (int32_t c = 0; c < codes->GetCount(); ++c) {
        const std::string code = codes->GetStrings(c);
        for (const auto& [width, height] : {std::pair{64, 48}, std::pair{63, 47}}) {
            SCOPED_TRACE(code + " at " + std::to_string(width) + " x " + std::to_string(height));
            const std::string name = folder.File("every.avi");
            // The case before left its file: a refused save keeps a file of its name, and this one is to make none.
            std::filesystem::remove(name);
            const auto pictures = Frames(false, width, height);
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            io->Params().Width = width;
            io->Params().Height = height;
            io->CreateAVIFile(name, 25, code);
            ASSERT_FALSE(io->GetAborting());
            bool refused = false;
            for (const auto& picture : pictures) {
                io->SetAttachedCVBitmap(picture.get());
                io->SaveToAVI();
                refused = refused || io->GetAborting();
            }
            io->CloseAVIFile();
            refused = refused || io->GetAborting();
            io->SetAttachedCVBitmap(nullptr);
            if (refused) {
                EXPECT_NE(width % 2, 0) << "an even size is refused";
                EXPECT_NE(code, "VP80") << "vp8enc codes odd sizes whole";
                EXPECT_FALSE(std::filesystem::exists(name));
                continue;
            }
            // The header's code says what the stream holds, and ffmpeg finds every frame at the picture's size.
            const std::string probe = ProbeVideo(name);
            if (code != "DIB ") {
                EXPECT_NE(probe.find("codec_tag_string=" + code + "\n"), std::string::npos) << probe;
            }
            EXPECT_NE(probe.find("width=" + std::to_string(width) + "\nheight=" + std::to_string(height) + "\n"),
                      std::string::npos)
                << probe;
            EXPECT_NE(probe.find("nb_read_frames=3\n"), std::string::npos) << probe;
            const std::vector<uint8_t> frames = FfmpegFramesBGR(name);
            auto reader = MakeComponent<TCorvaneIO>(nullptr);
            ASSERT_EQ(reader->OpenAVIFile(name), 3);
            for (int32_t i = 0; i < 3; ++i) {
                reader->LoadFromAVI(i);
                ASSERT_FALSE(reader->GetAborting()) << i;
                TCVBitmap& frame = *reader->GetCVBitmap();
                ASSERT_EQ(frame.GetWidth(), width);
                ASSERT_EQ(frame.GetHeight(), height);
                // The component decodes the frame ffmpeg decodes (colour conversions round apart), and it is the
                // picture saved (within a lossy coder's loss). Halved chroma over an odd side is placed apart by
                // ffmpeg's conversion to RGB and GStreamer's (their decodes of one VP8 frame of 63 x 47 differ by
                // some 9 levels on average, of 64 x 48 by 1): there the picture saved is the measure.
                if (width % 2 == 0) {
                    EXPECT_LE(DifferenceFromFrames(frames, frame, i), kDecoderRounding) << i;
                }
                EXPECT_LE(MeanDifference(frame, *pictures[static_cast<size_t>(i)]), kMeanCodingLoss) << i;
            }
        }
    }
}

TEST(AviWrite, APictureWithAlphaIsWrittenAs32BitWithTheAlphaInTheFourthByte)
{
    TTempFolder folder;
    const std::string name = folder.File("alpha.avi");
    auto picture = Frame(1);
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x)
            picture->SetAlpha(x, y, static_cast<uint8_t>(x * 4 + y));
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    std::vector<std::unique_ptr<TCVBitmap>> pictures;
    pictures.push_back(std::move(picture));
    WriteClip(*io, name, "DIB ", pictures);
    EXPECT_NE(ProbeVideo(name).find("pix_fmt=bgra\n"), std::string::npos);
    const std::vector<uint8_t> bgra =
        CommandOutput("ffmpeg -v error -i '" + name + "' -f rawvideo -pix_fmt bgra -", "Debian package ffmpeg");
    ASSERT_EQ(bgra.size(), 64u * 48 * 4);
    TCVBitmap& source = *pictures.front();
    int worst = 0;
    for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const uint8_t* p = bgra.data() + (static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4;
            const TRGB s = source.GetPixels_cv24RGB(x, y);
            worst = std::max({worst, std::abs(p[0] - s.b), std::abs(p[1] - s.g), std::abs(p[2] - s.r),
                              std::abs(p[3] - source.GetAlpha(x, y))});
        }
    EXPECT_EQ(worst, 0);
}

TEST(AviWrite, PicturesOfOtherFormatsAreConvertedTo24BitInTheComponent)
{
    // cv8g is converted unless the parameters describe 8-bit grey; a 1-bit picture likewise, since a 24-bit
    // frame cannot carry 1-bit rows.
    TTempFolder folder;
    for (const TCVPixelFormat format : {cv8g, cv1g}) {
        SCOPED_TRACE(static_cast<int>(format));
        TCVBitmap picture(16, 16, format);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                picture.GetScanLine(y)[format == cv1g ? x / 8 : x] = static_cast<uint8_t>((x + y) % 2 ? 0xAA : 0x00);
        auto io = MakeComponent<TCorvaneIO>(nullptr);
        io->SetAttachedCVBitmap(&picture);
        io->Params().Width = 16;
        io->Params().Height = 16;
        io->CreateAVIFile(folder.File("converted.avi"), 10, "DIB ");
        io->SaveToAVI();
        EXPECT_FALSE(io->GetAborting());
        EXPECT_EQ(picture.GetPixelFormat(), cv24RGB);
        io->CloseAVIFile();
        const std::vector<uint8_t> frames = FfmpegFramesBGR(folder.File("converted.avi"));
        EXPECT_EQ(DifferenceFromFrames(frames, picture, 0), 0);
    }
}

TEST(AviWrite, ACompressedFrameAvimuxCannotCarryIsRefusedAtTheFirstSave)
{
    TTempFolder folder;
    const std::string name = folder.File("small.avi");
    auto picture = Frame(0, 15, 48);
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    TEventLog events(*io);
    io->SetAttachedCVBitmap(picture.get());
    io->CreateAVIFile(name, 25, "MJPG");
    ASSERT_FALSE(io->GetAborting());
    io->SaveToAVI();
    EXPECT_TRUE(io->GetAborting());
    EXPECT_FALSE(std::filesystem::exists(name));
    // Nothing is left open: a further frame writes nothing.
    io->SetAborting(false);
    io->SaveToAVI();
    EXPECT_FALSE(io->GetAborting());
    EXPECT_FALSE(std::filesystem::exists(name));
    EXPECT_EQ(events.FinishCount(), 0);
}

// A file closed before its first frame: the uncompressed writer leaves a valid empty file, an encoder none, and a
// file of the name it was to replace keeps its bytes; either way the close tells the truth through Aborting.
TEST(AviWrite, AFileClosedWithoutAFrameIsValidOrFailsAndLeavesNothing)
{
    TTempFolder folder;
    const std::unique_ptr<TStringList> codes = CVAVIGetCodecs();
    for (int32_t c = 0; c < codes->GetCount(); ++c) {
        const std::string code = codes->GetStrings(c);
        SCOPED_TRACE(code);
        const std::string fresh = folder.File("fresh.avi");
        const std::string kept = folder.Write("kept.avi", {'o', 'l', 'd'});
        std::filesystem::remove(fresh);
        for (const std::string& name : {fresh, kept}) {
            auto io = MakeComponent<TCorvaneIO>(nullptr);
            io->Params().Width = 64;
            io->Params().Height = 48;
            io->CreateAVIFile(name, 25, code);
            ASSERT_FALSE(io->GetAborting());
            io->CloseAVIFile();
            if (io->GetAborting()) {
                EXPECT_NE(code, "DIB ");
                EXPECT_EQ(std::filesystem::exists(name), name == kept);
                if (name == kept) {
                    EXPECT_EQ(ReadFileBytes(kept), (TBytes{'o', 'l', 'd'}));
                }
            } else {
                // An AVI container with its stream header and no frame.
                const TBytes bytes = ReadFileBytes(name);
                ASSERT_GE(bytes.size(), 12u);
                EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
                EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "AVI ");
                EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("strh"), std::string::npos);
            }
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(kept).parent_path()), {}),
                  std::filesystem::exists(fresh) ? 2 : 1)
            << "nothing hidden is left";
    }
}

TEST(AviWrite, CreatingAFileWhereNoneCanBeRaises)
{
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    EXPECT_THROW(io->CreateAVIFile("/nonexistent-folder/clip.avi", 25, "DIB "), EInvalidGraphic);
}

TEST(AviWrite, TheCompressorDialogChoosesOrCancels)
{
    TTempFolder folder;
    const std::unique_ptr<TStringList> codes = CVAVIGetCodecs();
    const std::unique_ptr<TStringList> descriptions = CVAVIGetCodecsDescription();
    ASSERT_EQ(codes->GetCount(), descriptions->GetCount());
    EXPECT_EQ(codes->GetStrings(0), "DIB ");
    const int32_t mjpg = codes->IndexOf("MJPG");
    ASSERT_GE(mjpg, 0);
    EXPECT_FALSE(descriptions->GetStrings(mjpg).empty());

    // The user picks MJPG: the file is written with it.
    qm::SetModalAnswer([&](TObject& Window) {
        auto* dialog = dynamic_cast<qm::TCompressorDialog*>(&Window);
        EXPECT_NE(dialog, nullptr);
        if (dialog != nullptr)
            dialog->SetItemIndex(mjpg);
        return mrOk;
    });
    EXPECT_EQ(CVAVISelectCodec(), "MJPG");
    auto io = MakeComponent<TCorvaneIO>(nullptr);
    WriteClip(*io, folder.File("chosen.avi"), "", Frames());
    EXPECT_NE(ProbeVideo(folder.File("chosen.avi")).find("codec_name=mjpeg"), std::string::npos);

    // Cancelled: nothing is open and no file stays behind.
    qm::SetModalAnswer([](TObject&) { return mrCancel; });
    EXPECT_EQ(CVAVISelectCodec(), "");
    io->CreateAVIFile(folder.File("cancelled.avi"), 25, "");
    EXPECT_TRUE(io->GetAborting());
    EXPECT_FALSE(std::filesystem::exists(folder.File("cancelled.avi")));
    io->CreateAVIFile(folder.File("unknown.avi"), 25, "none");
    EXPECT_TRUE(io->GetAborting());
    EXPECT_FALSE(std::filesystem::exists(folder.File("unknown.avi")));
    qm::SetModalAnswer({});
}

} // namespace
} // namespace qm::test
