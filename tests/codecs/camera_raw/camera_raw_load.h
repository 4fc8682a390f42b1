// Runs one sensor-data loader over a file on a state the test describes, the working picture allocated as the
// reader allocates it.
#pragma once

#include "codecs/camera_raw/camera_raw_huffman.h"
#include "codecs/camera_raw/camera_raw_internal.h"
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

} // namespace qm::test::camera_raw
