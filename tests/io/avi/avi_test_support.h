// Shared pieces of the AVI tests: the fixtures (tests/data/avi, MAKE.txt), ffmpeg's and ffprobe's view of a file,
// and pictures to write.
#pragma once

#include "core/bitmap/bitmap.h"
#include "platform/base/records.h"
#include "tests/io/io_test_support.h"
#include "tests/support/ffmpeg_frames.h"
#include "tests/support/test_paths.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace qm::test {

inline std::string AviFixture(const std::string& Name)
{
    return TestDataDir() + "/avi/" + Name;
}

// The largest sample difference of a 24-bit picture from ffmpeg's frame Index.
inline int DifferenceFromFrames(const std::vector<uint8_t>& Frames, TCVBitmap& Picture, int Index)
{
    return MaxDifference(Frames, Picture.GetWidth(), Picture.GetHeight(), Index,
                         [&](int Y) { return static_cast<const uint8_t*>(Picture.GetScanLine(Y)); });
}

// ffprobe's fields of the first video stream, one "key=value" a line.
inline std::string ProbeVideo(const std::string& File)
{
    const std::vector<uint8_t> out = CommandOutput(
        "ffprobe -v error -select_streams v:0 -count_frames -show_entries "
        "stream=codec_name,codec_tag_string,pix_fmt,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
            File + "'",
        "Debian package ffmpeg");
    return std::string(out.begin(), out.end());
}

// A RIFF AVI file whose only stream is audio: a header list with an "auds" stream and an empty movie list.
inline std::vector<uint8_t> AudioOnlyAvi()
{
    RecordWriter strl;
    strl.WriteBytes("strh", 4);
    strl.WriteU32(56);
    strl.WriteBytes("auds", 4);
    for (int i = 0; i < 13; ++i)
        strl.WriteU32(i == 4 ? 1 : i == 5 ? 8000 : 0); // scale 1, rate 8000
    std::vector<uint8_t> list = strl.Take();
    RecordWriter w;
    w.WriteBytes("RIFF", 4);
    w.WriteU32(static_cast<uint32_t>(4 + 8 + 4 + 8 + 56 + 8 + 4 + list.size() + 12));
    w.WriteBytes("AVI ", 4);
    w.WriteBytes("LIST", 4);
    w.WriteU32(static_cast<uint32_t>(4 + 8 + 56 + 8 + 4 + list.size()));
    w.WriteBytes("hdrl", 4);
    w.WriteBytes("avih", 4);
    w.WriteU32(56);
    for (int i = 0; i < 14; ++i)
        w.WriteU32(i == 6 ? 1 : 0); // one stream
    w.WriteBytes("LIST", 4);
    w.WriteU32(static_cast<uint32_t>(4 + list.size()));
    w.WriteBytes("strl", 4);
    w.WriteBytes(list.data(), list.size());
    w.WriteBytes("LIST", 4);
    w.WriteU32(4);
    w.WriteBytes("movi", 4);
    return w.Take();
}

// A cv24RGB picture whose pixels Pixel gives.
inline std::unique_ptr<TCVBitmap> MakePicture(int32_t Width, int32_t Height,
                                              const std::function<TRGB(int32_t X, int32_t Y)>& Pixel)
{
    auto b = std::make_unique<TCVBitmap>(Width, Height, cv24RGB);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            b->SetPixels_cv24RGB(x, y, Pixel(x, y));
    return b;
}

} // namespace qm::test
