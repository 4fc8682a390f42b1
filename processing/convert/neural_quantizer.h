// The neural-network quantiser: a self-organising map of colours that learns from sampled pixels in 32-bit
// integer arithmetic, and a search of the learnt colours ordered by green.
#pragma once

#include "core/base/defs.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qm {

class TQuantizerSource;

class TCVNeuralQuantizer
{
public:
    // Learns NCol colours (kept within 1 .. 65536) from Source with the given quality (-1 automatic, else 0..100) and
    // writes them, in neuron order, to ColorMap[0 .. NCol-1], no further than its end.
    TCVNeuralQuantizer(TQuantizerSource& Source, std::span<TRGB> ColorMap, int32_t Quality, int32_t NCol);

    // The palette index of the learnt colour nearest to (Blue, Green, Red).
    int32_t Search(int32_t Blue, int32_t Green, int32_t Red) const;

    // One pixel in this many is learnt from: automatic quality grows it with the picture's size, a quality q
    // gives (100 - q) * 29 / 100 + 1; always within 1 .. 30.
    static int32_t SamplingFactor(int64_t PixelCount, int32_t Quality);

    int32_t GetSamplingFactor() const { return FSamplingFactor; }

private:
    // Channels scaled by 16 while learning, bytes afterwards; Index is the neuron's palette entry.
    struct TNeuron
    {
        int32_t Blue;
        int32_t Green;
        int32_t Red;
        int32_t Index;
    };

    void Learn(TQuantizerSource& Source);
    int32_t Contest(int32_t Blue, int32_t Green, int32_t Red);
    void MoveWinner(int32_t Alpha, int32_t Winner, int32_t Blue, int32_t Green, int32_t Red);
    void MoveNeighbours(int32_t Rad, int32_t Winner, int32_t Blue, int32_t Green, int32_t Red);
    void ComputeRadiusPowers(int32_t Alpha, int32_t Rad);
    void Unbias(std::span<TRGB> ColorMap);
    void BuildGreenIndex();

    int32_t FNetSize;
    int32_t FSamplingFactor;
    std::vector<TNeuron> FNetwork;
    std::vector<int32_t> FBias;
    std::vector<int32_t> FFrequency;
    std::vector<int32_t> FRadiusPower; // FNetSize div 8 entries
    std::array<int32_t, 256> FGreenIndex{};
};

} // namespace qm
