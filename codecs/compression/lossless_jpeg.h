// The lossless JPEG process with Huffman coding: the markers up to the scan (frame, Huffman tables, restart
// interval, scan header), then the predictors 1 to 7 over one interleaved scan of components each sampled 1 x 1,
// and the point transform. DICOM frames are coded so, and camera raw files store their sensor data so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace qm::ljpeg {

inline constexpr int32_t kMaxCodeLength = 16;
inline constexpr size_t kTableSlots = 4;

// One Huffman table in the canonical form: per code length the largest code (-1 when none has that length) and
// what turns a code of that length into the index of its value.
struct THuffmanTable
{
    bool Defined = false;
    std::array<int32_t, kMaxCodeLength + 1> MaxCode{};
    std::array<int32_t, kMaxCodeLength + 1> ValueOffset{};
    std::vector<uint8_t> Values; // difference categories, 0 to 16
};

// The frame header as the data give it.
struct TFrame
{
    int32_t Precision = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    bool Lossless = false;             // a lossless frame with Huffman coding (SOF3)
    std::vector<uint8_t> ComponentIds; // in frame order
    bool OneByOne = true;              // every component sampled 1 x 1
};

// The scan header, with where its entropy-coded data start.
struct TScan
{
    std::vector<int32_t> Tables; // the table of each component, in frame order; -1 when the scan leaves it out
    int32_t Predictor = 0;
    int32_t PointTransform = 0;
    size_t DataStart = 0;
};

// Everything the markers up to the first scan define.
struct THeader
{
    TFrame Frame;
    TScan Scan;
    std::array<THuffmanTable, kTableSlots> Tables;
    int32_t RestartInterval = 0; // in pixels (a pixel of all components is one unit); 0 for none
};

// Reads the markers up to the first scan. False when the data end first, a marker segment does not fit them, a
// table is malformed, or the scan names another number of components than the frame.
bool ReadHeader(const uint8_t* Data, size_t Size, THeader& Header);

// How a row-by-row decoding ended: every row decoded, stopped by the row sink, not decodable (the scan is not one
// this decoder follows, or its coded data are damaged), or the data ended before the rows did.
enum class TScanEnd
{
    Complete,
    Stopped,
    Failed,
    Ended,
};

// Receives the decoded rows in turn: the row's index and its samples, Width x components in pixel order, shifted
// back by the point transform. Returning false stops the decoding.
using TRowSink = std::function<bool(int32_t Row, std::span<const uint16_t> Samples)>;

// Decodes the scan Header describes row by row, holding two rows at a time. Each restart interval starts its
// prediction afresh, as at the start of the scan. On a failure the rows handed on before it stay as decoded.
TScanEnd DecodeRows(const uint8_t* Data, size_t Size, const THeader& Header, const TRowSink& Sink);

// Decodes the scan Header describes into Out: the samples of each pixel in turn, rows top to bottom, shifted
// back by the point transform. False when the frame is not lossless, is empty or not sampled 1 x 1, its precision
// is not 2 to 16 bits, the predictor not 1 to 7, a component's table is not defined, or the coded data are damaged
// or end early (Out then holds no meaningful samples). Out takes Width x Height x components samples: a caller
// with untrusted data checks the frame's size first.
bool DecodeScan(const uint8_t* Data, size_t Size, const THeader& Header, std::vector<uint16_t>& Out);

// What a frame must be to fit a picture: its size, its components and at most this precision.
struct TShape
{
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 0;
    int32_t MaxPrecision = 0;
};

// Reads the header and decodes the scan when the frame is the picture Shape describes: another size, component
// count or a deeper precision would be written into a picture that cannot hold it.
bool Decode(const uint8_t* Data, size_t Size, const TShape& Shape, std::vector<uint16_t>& Out);

} // namespace qm::ljpeg
