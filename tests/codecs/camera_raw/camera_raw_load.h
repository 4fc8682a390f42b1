// Runs one sensor-data loader over a file on a state the test describes, the working picture allocated as the
// reader allocates it; and reads a whole file's sensor through the reader's sensor entry point.
#pragma once

#include "codecs/camera_raw/camera_raw.h"
#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
#include "codecs/params/io_params.h"
#include "core/base/streams.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qm::test::camera_raw {

using TSetup = std::function<void(qm::camera_raw::TCVRawState&)>;

// Runs Loader over File on a state Setup describes (sizes, margins, pattern, offsets).
struct TLoad
{
    std::unique_ptr<qm::camera_raw::TCVRawState> State = qm::camera_raw::MakeRawState();
    std::atomic<bool> Aborted{false};

    TLoad(const std::vector<uint8_t>& File, qm::camera_raw::TLoadRaw Loader, const TSetup& Setup)
    {
        TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
        qm::camera_raw::TCVRawState& s = *State;
        s.Stream = &stream;
        s.StreamSize = static_cast<int64_t>(File.size());
        s.Progress.AbortFlag = &Aborted;
        Setup(s);
        s.WorkHeight = (s.Height + s.Shrink) >> s.Shrink;
        s.WorkWidth = (s.Width + s.Shrink) >> s.Shrink;
        s.Image.assign(static_cast<size_t>(s.WorkHeight) * static_cast<size_t>(s.WorkWidth) * 4, 0);
        qm::camera_raw::SeekTo(s, s.DataOffset);
        Loader(s);
        s.Stream = nullptr;
    }
    uint16_t Channel(int32_t Row, int32_t Col, int32_t C) const
    {
        return State->Image[(static_cast<size_t>(Row) * static_cast<size_t>(State->WorkWidth) + Col) * 4 + C];
    }
    // The sample the filter pattern puts at picture position (Row, Col), at full size.
    uint16_t Sample(int32_t Row, int32_t Col) const
    {
        return Channel(Row, Col, qm::camera_raw::FilterColor(*State, Row, Col));
    }
};

// A whole file read from its container to the working picture: identification, the row's settings, the loader.
struct TSensorRead
{
    bool Read = false;
    TCVRawSensor Sensor;

    uint16_t Channel(int32_t Row, int32_t Col, int32_t C) const
    {
        return Sensor
            .Samples[(static_cast<size_t>(Row) * static_cast<size_t>(Sensor.Width) + static_cast<size_t>(Col)) * 4 +
                     static_cast<size_t>(C)];
    }
    // The sample the filter pattern puts at picture position (Row, Col).
    uint16_t Sample(int32_t Row, int32_t Col) const
    {
        return Channel(Row, Col,
                       static_cast<int32_t>((Sensor.FilterPattern >> (2 * (((Row * 2) & 14) + (Col & 1)))) & 3));
    }
};

inline TSensorRead ReadSensor(const std::vector<uint8_t>& File)
{
    TCVMemStream stream(File.data(), static_cast<int32_t>(File.size()));
    TIOParamsVals params(nullptr);
    TProgressRec progress;
    TSensorRead result;
    result.Read = CVReadCameraRAWSensor(&stream, params, progress, result.Sensor);
    return result;
}

} // namespace qm::test::camera_raw
