// Recursive Gaussian filters, whose cost per sample does not grow with the width of the Gaussian: the third-order
// filter of Young and van Vliet over mirrored line ends (the multi-scale Retinex), and the third-order filter of
// Young, van Vliet and Verbeek whose line ends behave as if the end sample went on for ever (the method Triggs
// and Sdika published; the luminance enhancement).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace qm {

// Mirrored ends ---------------------------------------------------------------------------------------------------

// w[k] = Bc x[k] + b1 w[k-1] + b2 w[k-2] + b3 w[k-3], forwards and then backwards.
struct TMirroredGaussian
{
    double Bc;
    double b1;
    double b2;
    double b3;
};

TMirroredGaussian MirroredGaussian(double Sigma);

// Filters a line in place: the line is put between two reversed copies of itself (3n samples, each end sample
// thus twice in a row), the forward pass runs over all 3n from a zero start, the backward pass from a zero start
// over the last 2n, and the middle n samples are the result. The samples are single precision; each step is
// computed in double and stored as a float.
void MirroredGaussianLine(const TMirroredGaussian& Filter, std::span<float> Line);

// Where a plane's rows come from: Row receives the Width samples of row y.
using TPlaneRowSource = std::function<void(int32_t y, float* Row)>;

// Blurs a Width x Height plane: every row of Source filtered into Out (Width x Height floats, rows one after
// the other), then every column of Out in place. Each line gets exactly the arithmetic of MirroredGaussianLine.
void MirroredGaussianBlur(const TMirroredGaussian& Filter, const TPlaneRowSource& Source, float* Out, int32_t Width,
                          int32_t Height);

// Steady tails --------------------------------------------------------------------------------------------------

// Causal w[k] = x[k] + a1 w[k-1] + a2 w[k-2] + a3 w[k-3], anti-causal y[k] = B^2 w[k] + a1 y[k+1] + a2 y[k+2] +
// a3 y[k+3]. M maps the causal pass's last three values, less their steady value, to the anti-causal pass's
// first three, so that the line ends as if its last sample were repeated for ever.
struct TSteadyTailGaussian
{
    double a1;
    double a2;
    double a3;
    double B;
    std::array<std::array<double, 3>, 3> M;
};

TSteadyTailGaussian SteadyTailGaussian(double Sigma);

// The boundary matrix of a1, a2, a3: rows g, g A and g A^2, where A is the causal recursion's state matrix and g
// solves g (I - a1 A - a2 A^2 - a3 A^3) = (1, 0, 0), which is what summing the anti-causal recursion over a
// tail that follows the causal recursion's own decay gives. All zero when that system has no solution.
std::array<std::array<double, 3>, 3> SteadyTailMatrix(double a1, double a2, double a3);

// Called after each step of each sweep: Sweep 0 is the causal sweep, 1 the anti-causal; Step counts the steps
// done in that sweep from 0.
using TSweepStep = std::function<void(int32_t Sweep, int64_t Step)>;

// Filters Lanes lines side by side: sample k of lane j is In[k x Stride + j], and its result goes to the same
// place in Out, plus Offset. Out may be In. The causal pass starts from w[-1] = w[-2] = w[-3] = x[0] / B; the
// anti-causal pass starts from y[n-1], y[n], y[n+1] = B^2 (v + M (w[n-1] - u, w[n-2] - u, w[n-3] - u)) with
// u = x[n-1] / (1 - a1 - a2 - a3) and v = u / (1 - a1 - a2 - a3). The recursions run in double; the causal
// values wait in Out as floats until the anti-causal pass reads them.
void SteadyTailGaussianLanes(const TSteadyTailGaussian& Filter, const float* In, float* Out, int64_t Count,
                             int64_t Lanes, int64_t Stride, double Offset, const TSweepStep& OnStep = {});

} // namespace qm
