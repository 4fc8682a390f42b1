// The colour matrices camera rows set: fixed ones measured for particular sensors, the three-layer sensor's scaled
// by its multipliers, and the one computed for sensors with four complementary filters.
#include "codecs/camera_raw/camera_raw_cameras.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

namespace qm::camera_raw {

namespace {

using TMatrix = std::array<std::array<double, 4>, 3>;
using TSquare = std::array<std::array<double, 3>, 3>;

void SetMatrix(TCVRawState& State, const TMatrix& Values)
{
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c)
            State.Matrix[r][c] = static_cast<float>(Values[r][c]);
    State.UseMatrix = 1;
}

// The inverse of A by Gauss-Jordan elimination, pivoting on the largest entry of each column so that the
// sensitivity matrices (which have no zero pivot, but small ones) lose no precision.
TSquare Invert(TSquare A)
{
    TSquare inverse{};
    for (size_t i = 0; i < 3; ++i)
        inverse[i][i] = 1;
    for (size_t col = 0; col < 3; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < 3; ++r)
            if (std::fabs(A[r][col]) > std::fabs(A[pivot][col]))
                pivot = r;
        std::swap(A[col], A[pivot]);
        std::swap(inverse[col], inverse[pivot]);
        const double scale = A[col][col];
        for (size_t c = 0; c < 3; ++c) {
            A[col][c] /= scale;
            inverse[col][c] /= scale;
        }
        for (size_t r = 0; r < 3; ++r) {
            if (r == col)
                continue;
            const double factor = A[r][col];
            for (size_t c = 0; c < 3; ++c) {
                A[r][c] -= factor * A[col][c];
                inverse[r][c] -= factor * inverse[col][c];
            }
        }
    }
    return inverse;
}

} // namespace

void cmyg_matrix(TCVRawState& State)
{
    // How strongly each filter (channels 0 to 3: green, magenta, yellow, cyan) passes red, green and blue.
    constexpr std::array<std::array<double, 3>, 4> kSensitivity = {{
        {0.11, 0.86, 0.08},
        {0.50, 0.29, 0.51},
        {0.11, 0.92, 0.75},
        {0.81, 0.98, 0.08},
    }};
    // Any three of the four channels determine red, green and blue; the four solutions are summed so that every
    // channel contributes, and each row is then scaled so that equal channels give grey of the same level.
    TMatrix matrix{};
    for (size_t left = 0; left < 4; ++left) {
        std::array<size_t, 3> kept{};
        TSquare sensitivity{};
        for (size_t c = 0, k = 0; c < 4; ++c)
            if (c != left) {
                kept[k] = c;
                sensitivity[k++] = kSensitivity[c];
            }
        const TSquare inverse = Invert(sensitivity);
        for (size_t r = 0; r < 3; ++r)
            for (size_t k = 0; k < 3; ++k)
                matrix[r][kept[k]] += inverse[r][k];
    }
    for (auto& row : matrix) {
        const double sum = row[0] + row[1] + row[2] + row[3];
        for (double& m : row)
            m /= sum;
    }
    SetMatrix(State, matrix);
}

void foveon_matrix(TCVRawState& State)
{
    constexpr TSquare kLayers = {{
        {2.034395, -0.727533, -0.306746},
        {-0.228719, 1.231793, -0.002829},
        {-0.008615, -0.153336, 1.161781},
    }};
    TMatrix matrix{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            matrix[r][c] = kLayers[r][c] * State.Multipliers[r];
    SetMatrix(State, matrix);
}

void e950_matrix(TCVRawState& State)
{
    SetMatrix(State, {{
                         {-1.936280, 1.800443, -1.448486, 2.584324},
                         {1.405365, -0.524955, -0.289090, 0.408680},
                         {-1.204965, 1.082304, 2.941367, -1.818705},
                     }});
}

void f828_matrix(TCVRawState& State)
{
    SetMatrix(State, {{
                         {1.321918, 0, 0.149829, -0.471747},
                         {-0.288764, 1.129213, -0.486517, 0.646067},
                         {0.061336, -0.199343, 1.138007, 0},
                     }});
}

void dc20_matrix(TCVRawState& State, float Weight)
{
    constexpr TMatrix kMeasured = {{
        {2.25, 0.75, -1.75, -0.25},
        {-0.25, 0.75, 0.75, -0.25},
        {-0.25, -1.75, 0.75, 2.25},
    }};
    // Red, the mean of the two greens and blue taken straight from the channels.
    constexpr TMatrix kSeparated = {{
        {1, 0, 0, 0},
        {0, 0.5, 0.5, 0},
        {0, 0, 0, 1},
    }};
    TMatrix matrix{};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c)
            matrix[r][c] = Weight * kMeasured[r][c] + (1 - Weight) * kSeparated[r][c];
    SetMatrix(State, matrix);
}

} // namespace qm::camera_raw
