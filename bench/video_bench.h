// What the video benches share: the file they read (made once by ffmpeg, or named by an environment variable) and
// ffmpeg decoding the same file as the reference. Their main is qt_bench_main's.
#pragma once

#include "support/scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace qm::bench {

// The file named by EnvName when it is set; otherwise "f.avi" in a folder of its own, made once per run by
// `ffmpeg -v error <FfmpegArguments> -y f.avi`.
inline std::string VideoBenchFile(const char* EnvName, const std::string& FfmpegArguments)
{
    if (const char* given = std::getenv(EnvName))
        return given;
    static const qm::test::TScratchFolder folder;
    const std::string name = folder.Prefix() + "f.avi";
    if (std::system(("ffmpeg -v error " + FfmpegArguments + " -y '" + name + "'").c_str()) != 0)
        std::abort();
    return name;
}

// ffmpeg decoding every frame of File to blue, green, red rows, once per iteration.
inline void RunFfmpegDecode(benchmark::State& State, const std::string& File)
{
    const std::string command = "ffmpeg -v error -i '" + File + "' -f rawvideo -pix_fmt bgr24 -y /dev/null";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0)
            State.SkipWithError("ffmpeg failed");
}

} // namespace qm::bench
