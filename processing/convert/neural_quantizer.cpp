// The neural-network quantiser: set-up, learning by contest and neighbourhood moves, palette and green index.
#include "processing/convert/neural_quantizer.h"

#include "processing/convert/quantizer_source.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

namespace qm {
namespace {

constexpr int32_t kChannelShift = 4;        // channels learn at 16 times a byte
constexpr int32_t kChannelRange = 4096;     // initial channels spread over 0 .. 4095
constexpr int32_t kAlphaScale = 1024;       // alpha 1024 moves a neuron all the way to the sample
constexpr int32_t kNeighbourScale = 262144; // radius powers are alpha times 256 at most
constexpr int32_t kRadiusScale = 64;        // radius in 64ths of a neuron
constexpr int32_t kRadiusPowerScale = 256;
constexpr int32_t kRadiusDecrease = 30;
constexpr int32_t kFrequencyScale = 65536; // frequencies sum to about this
constexpr int32_t kFrequencyShift = 10;    // a frequency loses 1/1024 per sample ...
constexpr int32_t kBiasShift = 12;         // ... and a bias is compared at 1/4096
constexpr int32_t kWinFrequency = 64;
constexpr int32_t kWinBias = 65536;
constexpr int32_t kMaxSamplingFactor = 30;
constexpr int32_t kSmallPicture = 2000; // pixels below which every pixel is learnt from
constexpr int32_t kSearchStart = 1000;  // above the largest distance, 3 * 255
// Beyond this many neurons the initial frequency would be 0 and the radius would outgrow 32 bits; palettes
// are far smaller.
constexpr int32_t kMaxNetSize = 65536;

// Biases drift by whole multiples of 1024 per sample; they wrap like the 32-bit integers they are.
int32_t WrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t RadiusOf(int32_t Radius)
{
    return Radius > 127 ? Radius / kRadiusScale : 0;
}

// Pixels are visited in steps of a prime that does not divide the sample length (three bytes a pixel).
int64_t SampleStep(int64_t PixelCount)
{
    const int64_t sampleLength = PixelCount * 3;
    for (const int64_t prime : {499, 491, 487})
        if (sampleLength % prime != 0)
            return prime;
    return 503;
}

// (PixelCount * 13 - 26000) / 148000 + 2, halves to even, in integers so that no rounding of doubles enters.
int32_t AutomaticSamplingFactor(int64_t PixelCount)
{
    if (PixelCount < kSmallPicture)
        return 1;
    // Far beyond the size that reaches the largest factor; keeps the product below 64-bit overflow.
    const int64_t pixels = std::min<int64_t>(PixelCount, int64_t{1} << 40);
    const int64_t numerator = pixels * 13 - 26000;
    constexpr int64_t kDenominator = 148000;
    int64_t quotient = numerator / kDenominator;
    const int64_t twiceRemainder = 2 * (numerator % kDenominator);
    if (twiceRemainder > kDenominator || (twiceRemainder == kDenominator && (quotient & 1) != 0))
        ++quotient;
    return static_cast<int32_t>(std::clamp<int64_t>(quotient + 2, 1, kMaxSamplingFactor));
}

} // namespace

int32_t TCVNeuralQuantizer::SamplingFactor(int64_t PixelCount, int32_t Quality)
{
    if (Quality == -1)
        return AutomaticSamplingFactor(PixelCount);
    // (100 - q) / 100 * 29 truncated is exact in integers for every q. A quality outside 0..100 would make a
    // factor of 0 (a division by zero) or a negative one, so the factor keeps to the range 0..100 gives.
    const int64_t factor = (100 - static_cast<int64_t>(Quality)) * 29 / 100 + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(factor, 1, kMaxSamplingFactor));
}

TCVNeuralQuantizer::TCVNeuralQuantizer(TQuantizerSource& Source, std::span<TRGB> ColorMap, int32_t Quality,
                                       int32_t NCol)
    : FNetSize(std::clamp(NCol, 1, kMaxNetSize)), FSamplingFactor(SamplingFactor(Source.PixelCount(), Quality))
{
    const auto n = static_cast<size_t>(FNetSize);
    FNetwork.resize(n);
    FBias.assign(n, 0);
    FFrequency.assign(n, kFrequencyScale / FNetSize);
    FRadiusPower.assign(static_cast<size_t>(FNetSize / 8), 0);
    for (int32_t i = 0; i < FNetSize; ++i) {
        const int32_t v = static_cast<int32_t>(static_cast<int64_t>(i) * kChannelRange / FNetSize);
        FNetwork[static_cast<size_t>(i)] = TNeuron{v, v, v, 0};
    }
    Learn(Source);
    Unbias(ColorMap);
    BuildGreenIndex();
}

void TCVNeuralQuantizer::ComputeRadiusPowers(int32_t Alpha, int32_t Rad)
{
    // In 64 bits: the squares outgrow 32 bits only for networks far larger than any palette.
    const int64_t radSquared = static_cast<int64_t>(Rad) * Rad;
    for (int32_t j = 0; j < Rad; ++j) {
        const int64_t share = (radSquared - static_cast<int64_t>(j) * j) * kRadiusPowerScale / radSquared;
        FRadiusPower[static_cast<size_t>(j)] = static_cast<int32_t>(Alpha * share);
    }
}

void TCVNeuralQuantizer::Learn(TQuantizerSource& Source)
{
    const int64_t pixelCount = Source.PixelCount();
    if (pixelCount <= 0)
        return;
    const int32_t width = Source.Width();
    const int32_t alphaDecrease = 30 + (FSamplingFactor - 1) / 3;
    // The sample length (three bytes a pixel) divided by three times the factor.
    const int64_t samples = pixelCount / FSamplingFactor;
    const int64_t delta = std::max<int64_t>(samples / 100, 1);
    const int64_t step = SampleStep(pixelCount);

    int32_t alpha = kAlphaScale;
    int32_t radius = (FNetSize / 8) * kRadiusScale;
    int32_t rad = RadiusOf(radius);
    ComputeRadiusPowers(alpha, rad);

    int64_t position = 0;
    for (int64_t i = 0; i < samples;) {
        const uint8_t* p = Source.Row(static_cast<int32_t>(position / width)) + (position % width) * 3;
        const int32_t blue = p[0] << kChannelShift;
        const int32_t green = p[1] << kChannelShift;
        const int32_t red = p[2] << kChannelShift;

        const int32_t winner = Contest(blue, green, red);
        MoveWinner(alpha, winner, blue, green, red);
        if (rad > 0)
            MoveNeighbours(rad, winner, blue, green, red);

        position = (position + step) % pixelCount;
        ++i;
        if (i % delta == 0) {
            alpha -= alpha / alphaDecrease;
            radius -= radius / kRadiusDecrease;
            rad = RadiusOf(radius);
            ComputeRadiusPowers(alpha, rad);
        }
    }
}

// Finds the nearest neuron and the neuron nearest after its bias, which wins; frequencies and biases make
// neurons that seldom win attract samples.
int32_t TCVNeuralQuantizer::Contest(int32_t Blue, int32_t Green, int32_t Red)
{
    int32_t bestDistance = std::numeric_limits<int32_t>::max();
    int32_t bestBiasDistance = std::numeric_limits<int32_t>::max();
    int32_t nearest = 0;
    int32_t winner = 0;
    for (int32_t i = 0; i < FNetSize; ++i) {
        const auto k = static_cast<size_t>(i);
        const TNeuron& n = FNetwork[k];
        const int32_t distance = std::abs(n.Blue - Blue) + std::abs(n.Green - Green) + std::abs(n.Red - Red);
        if (distance < bestDistance) {
            bestDistance = distance;
            nearest = i;
        }
        const int32_t biasDistance = distance - (FBias[k] >> kBiasShift);
        if (biasDistance < bestBiasDistance) {
            bestBiasDistance = biasDistance;
            winner = i;
        }
        const int32_t frequencyLoss = FFrequency[k] / (1 << kFrequencyShift);
        FFrequency[k] -= frequencyLoss;
        FBias[k] = WrapAdd(FBias[k], frequencyLoss * (1 << kFrequencyShift));
    }
    FFrequency[static_cast<size_t>(nearest)] += kWinFrequency;
    FBias[static_cast<size_t>(nearest)] = WrapAdd(FBias[static_cast<size_t>(nearest)], -kWinBias);
    return winner;
}

void TCVNeuralQuantizer::MoveWinner(int32_t Alpha, int32_t Winner, int32_t Blue, int32_t Green, int32_t Red)
{
    TNeuron& n = FNetwork[static_cast<size_t>(Winner)];
    n.Blue -= (n.Blue - Blue) * Alpha / kAlphaScale;
    n.Green -= (n.Green - Green) * Alpha / kAlphaScale;
    n.Red -= (n.Red - Red) * Alpha / kAlphaScale;
}

// Neighbours within Rad on either side move by the radius power of their distance, nearest pairs first.
void TCVNeuralQuantizer::MoveNeighbours(int32_t Rad, int32_t Winner, int32_t Blue, int32_t Green, int32_t Red)
{
    const auto move = [&](TNeuron& n, int32_t power) {
        // Channels and samples lie in 0 .. 4095 and powers reach 262144: the products need 31 bits; 64-bit
        // arithmetic keeps them exact without relying on that.
        const auto pull = [power](int32_t channel, int32_t sample) {
            return static_cast<int32_t>(static_cast<int64_t>(channel - sample) * power / kNeighbourScale);
        };
        n.Blue -= pull(n.Blue, Blue);
        n.Green -= pull(n.Green, Green);
        n.Red -= pull(n.Red, Red);
    };
    const int32_t low = std::max(Winner - Rad, -1);
    const int32_t high = std::min(Winner + Rad, FNetSize);
    int32_t above = Winner + 1;
    int32_t below = Winner - 1;
    int32_t k = 1;
    while (above < high || below > low) {
        const int32_t power = FRadiusPower[static_cast<size_t>(k++)];
        if (above < high)
            move(FNetwork[static_cast<size_t>(above++)], power);
        if (below > low)
            move(FNetwork[static_cast<size_t>(below--)], power);
    }
}

// Back to bytes, rounded, and the palette in neuron order.
void TCVNeuralQuantizer::Unbias(std::span<TRGB> ColorMap)
{
    const auto toByte = [](int32_t v) { return std::clamp((v + 8) >> kChannelShift, 0, 255); };
    for (int32_t i = 0; i < FNetSize; ++i) {
        TNeuron& n = FNetwork[static_cast<size_t>(i)];
        n.Blue = toByte(n.Blue);
        n.Green = toByte(n.Green);
        n.Red = toByte(n.Red);
        n.Index = i;
        if (static_cast<size_t>(i) < ColorMap.size())
            ColorMap[static_cast<size_t>(i)] =
                TRGB{static_cast<uint8_t>(n.Blue), static_cast<uint8_t>(n.Green), static_cast<uint8_t>(n.Red)};
    }
}

// Sorts the neurons by green and records, per green value, the neuron a search starts from.
void TCVNeuralQuantizer::BuildGreenIndex()
{
    int32_t previous = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < FNetSize; ++i) {
        int32_t smallest = i;
        for (int32_t j = i + 1; j < FNetSize; ++j)
            if (FNetwork[static_cast<size_t>(j)].Green < FNetwork[static_cast<size_t>(smallest)].Green)
                smallest = j;
        if (smallest != i)
            std::swap(FNetwork[static_cast<size_t>(i)], FNetwork[static_cast<size_t>(smallest)]);
        const int32_t green = FNetwork[static_cast<size_t>(i)].Green;
        if (green != previous) {
            FGreenIndex[static_cast<size_t>(previous)] = (start + i) / 2;
            for (int32_t v = previous + 1; v < green; ++v)
                FGreenIndex[static_cast<size_t>(v)] = i;
            previous = green;
            start = i;
        }
    }
    FGreenIndex[static_cast<size_t>(previous)] = (start + FNetSize - 1) / 2;
    for (int32_t v = previous + 1; v < 256; ++v)
        FGreenIndex[static_cast<size_t>(v)] = FNetSize - 1;
}

// Walks outwards from the green index in both directions; a cursor stops once green alone is as far as the
// best colour found, and each distance term is added only while the sum can still win.
int32_t TCVNeuralQuantizer::Search(int32_t Blue, int32_t Green, int32_t Red) const
{
    int32_t bestDistance = kSearchStart;
    int32_t best = -1;
    const auto consider = [&](const TNeuron& n, int32_t greenDistance) {
        int32_t distance = std::abs(greenDistance) + std::abs(n.Blue - Blue);
        if (distance >= bestDistance)
            return;
        distance += std::abs(n.Red - Red);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = n.Index;
        }
    };
    int32_t up = FGreenIndex[static_cast<size_t>(std::clamp(Green, 0, 255))];
    int32_t down = up - 1;
    while (up < FNetSize || down >= 0) {
        if (up < FNetSize) {
            const TNeuron& n = FNetwork[static_cast<size_t>(up)];
            const int32_t greenDistance = n.Green - Green;
            if (greenDistance >= bestDistance) {
                up = FNetSize;
            } else {
                ++up;
                consider(n, greenDistance);
            }
        }
        if (down >= 0) {
            const TNeuron& n = FNetwork[static_cast<size_t>(down)];
            const int32_t greenDistance = Green - n.Green;
            if (greenDistance >= bestDistance) {
                down = -1;
            } else {
                --down;
                consider(n, greenDistance);
            }
        }
    }
    return best;
}

} // namespace qm
