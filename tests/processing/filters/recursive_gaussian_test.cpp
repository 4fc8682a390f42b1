// The recursive Gaussians: lines worked by hand, the Gaussian each coefficient set stands for, the mirrored and
// the steady-tail line ends, and plane and many-lane filtering giving each line's own result.
#include "processing/filters/recursive_gaussian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The mean and variance of a filter's response to a unit impulse in the middle of a long line.
struct TMoments
{
    double Sum = 0;
    double Variance = 0;
};

TMoments MomentsOf(const std::vector<float>& Response)
{
    const double centre = (static_cast<double>(Response.size()) - 1) / 2;
    TMoments m;
    for (size_t i = 0; i < Response.size(); ++i) {
        m.Sum += Response[i];
        m.Variance += Response[i] * (static_cast<double>(i) - centre) * (static_cast<double>(i) - centre);
    }
    m.Variance /= m.Sum;
    return m;
}

std::vector<float> Impulse(size_t Length)
{
    std::vector<float> line(Length, 0.0f);
    line[Length / 2] = 1.0f;
    return line;
}

// The steady-tail filter by its definition, in double: the line followed by a long run of its last sample, the
// anti-causal pass started from nothing at the far end of the run, and the first n results kept.
std::vector<double> WithConstantTail(const qm::TSteadyTailGaussian& F, const std::vector<float>& Line)
{
    std::vector<double> x(Line.begin(), Line.end());
    x.resize(Line.size() + 6000, Line.back());
    std::vector<double> w(x.size());
    double w1 = x[0] / F.B, w2 = w1, w3 = w1;
    for (size_t k = 0; k < x.size(); ++k) {
        w[k] = x[k] + F.a1 * w1 + F.a2 * w2 + F.a3 * w3;
        w3 = w2;
        w2 = w1;
        w1 = w[k];
    }
    std::vector<double> y(x.size() + 3, 0.0);
    // Starting the far end at the steady value makes the long tail needed shorter still.
    const double steady = x.back() / ((1 - F.a1 - F.a2 - F.a3) * (1 - F.a1 - F.a2 - F.a3)) * F.B * F.B;
    y[x.size()] = y[x.size() + 1] = y[x.size() + 2] = steady;
    for (size_t k = x.size(); k-- > 0;)
        y[k] = F.B * F.B * w[k] + F.a1 * y[k + 1] + F.a2 * y[k + 2] + F.a3 * y[k + 3];
    y.resize(Line.size());
    return y;
}

TEST(MirroredGaussian, LinesWorkedByHand)
{
    struct Case
    {
        qm::TMirroredGaussian Filter;
        std::vector<float> Line;
        std::vector<float> Expected;
    };
    const Case cases[] = {
        // Extended 4 2 2 4 4 2: forward 2 2 2 3 3.5 2.75, backward over the last four from a zero start.
        {{0.5, 0.5, 0, 0}, {2, 4}, {2.359375f, 2.71875f}},
        // A single sample: the earlier terms at the start count as 0, so the middle is below the level.
        {{0.5, 0.25, 0.125, 0.125}, {8}, {3.21875f}},
        {{0.5, 0.25, 0.125, 0.125}, {8, 0}, {3.3968505859375f, 1.56103515625f}},
    };
    for (const Case& c : cases) {
        std::vector<float> line = c.Line;
        qm::MirroredGaussianLine(c.Filter, line);
        EXPECT_EQ(line, c.Expected) << c.Line.size() << " samples";
    }
}

TEST(MirroredGaussian, CoefficientsStandForAGaussianOfTheirSigma)
{
    for (const double sigma : {1.0, 2.0, 5.0, 20.0}) {
        std::vector<float> line = Impulse(801);
        qm::MirroredGaussianLine(qm::MirroredGaussian(sigma), line);
        const TMoments m = MomentsOf(line);
        EXPECT_NEAR(m.Sum, 1.0, 1e-4) << sigma;
        // The published fit runs a little wider than its nominal sigma (a quarter at sigma 1, under a tenth at 20).
        EXPECT_GT(std::sqrt(m.Variance), sigma);
        EXPECT_LT(std::sqrt(m.Variance), 1.25 * sigma) << sigma;
    }
    // Below 0.5 the filter keeps its narrowest form.
    const qm::TMirroredGaussian narrow = qm::MirroredGaussian(0.1);
    const qm::TMirroredGaussian narrowest = qm::MirroredGaussian(-3);
    EXPECT_EQ(narrow.b1, narrowest.b1);
    EXPECT_NEAR(narrow.Bc + narrow.b1 + narrow.b2 + narrow.b3, 1.0, 1e-12);
}

TEST(MirroredGaussian, PlaneBlurGivesEveryRowAndColumnItsLineResult)
{
    // Sizes that leave partly filled strips of lines.
    const int32_t width = 37;
    const int32_t height = 21;
    std::vector<float> source(static_cast<size_t>(width * height));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<float>((i * 7919) % 251);
    const qm::TMirroredGaussian filter = qm::MirroredGaussian(4.0);
    std::vector<float> blurred(source.size());
    qm::MirroredGaussianBlur(
        filter, [&](int32_t y, float* row) { std::copy_n(source.data() + y * width, width, row); }, blurred.data(),
        width, height);

    std::vector<float> expected = source;
    for (int32_t y = 0; y < height; ++y)
        qm::MirroredGaussianLine(filter, std::span<float>(expected.data() + y * width, static_cast<size_t>(width)));
    for (int32_t x = 0; x < width; ++x) {
        std::vector<float> column(static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            column[static_cast<size_t>(y)] = expected[static_cast<size_t>(y * width + x)];
        qm::MirroredGaussianLine(filter, column);
        for (int32_t y = 0; y < height; ++y)
            expected[static_cast<size_t>(y * width + x)] = column[static_cast<size_t>(y)];
    }
    EXPECT_EQ(blurred, expected);
}

TEST(SteadyTailGaussian, BoundaryMatrixOfAFirstOrderRecursion)
{
    // With a1 alone the tail's distance decays by a1 a step, and the anti-causal sum of a1^j times it is
    // d / (1 - a1^2); one and two steps further on it is a1 and a1^2 times that.
    const auto m = qm::SteadyTailMatrix(0.5, 0, 0);
    const double g = 1 / (1 - 0.25);
    const double expected[3][3] = {{g, 0, 0}, {g * 0.5, 0, 0}, {g * 0.25, 0, 0}};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR(m[r][c], expected[r][c], 1e-15) << r << "," << c;
}

TEST(SteadyTailGaussian, ShortLineWorkedByHand)
{
    // x = 2, 4 with w[k] = x[k] + 0.5 w[k-1] from w[-1] = 2 / 0.5: w = 4, 6. The tail's steady values are
    // u = 8 and v = 16; y[1] = 0.25 (16 + 4/3 (6 - 8)) = 10/3, y[0] = 0.25 x 4 + 0.5 y[1] = 8/3. The offset
    // is added to what comes out, not to what the recursion carries.
    qm::TSteadyTailGaussian f{0.5, 0, 0, 0.5, qm::SteadyTailMatrix(0.5, 0, 0)};
    const std::vector<float> in{2, 4};
    std::vector<float> out(2);
    qm::SteadyTailGaussianLanes(f, in.data(), out.data(), 2, 1, 1, 1.0);
    EXPECT_NEAR(out[0], 8.0 / 3 + 1, 1e-6);
    EXPECT_NEAR(out[1], 10.0 / 3 + 1, 1e-6);
}

TEST(SteadyTailGaussian, LineEndsMatchTheLineFollowedByALongConstantTail)
{
    const std::vector<std::vector<float>> lines{
        {0.7f},
        {0.2f, 0.9f},
        {1.0f, 0.0f, 0.5f},
        {0.1f, 0.8f, 0.3f, 0.9f, 0.0f},
        {0.5f, 0.4f, 0.9f, 0.1f, 0.2f, 0.8f, 0.6f, 0.3f, 0.0f, 1.0f, 0.7f, 0.2f, 0.5f, 0.9f, 0.4f, 0.6f, 0.95f},
    };
    // Both branches of the width formula, and a Gaussian far wider than the lines.
    for (const double sigma : {1.5, 3.0, 8.0, 40.0}) {
        const qm::TSteadyTailGaussian f = qm::SteadyTailGaussian(sigma);
        for (const std::vector<float>& line : lines) {
            std::vector<float> out(line.size());
            qm::SteadyTailGaussianLanes(f, line.data(), out.data(), static_cast<int64_t>(line.size()), 1, 1, 0.0);
            const std::vector<double> expected = WithConstantTail(f, line);
            for (size_t k = 0; k < line.size(); ++k)
                EXPECT_NEAR(out[k], expected[k], 2e-6) << "sigma " << sigma << ", n " << line.size() << ", k " << k;
        }
    }
}

TEST(SteadyTailGaussian, ConstantLinesStayAndCoefficientsStandForTheirSigma)
{
    for (const double sigma : {1.5, 3.0, 5.0, 20.0}) {
        const qm::TSteadyTailGaussian f = qm::SteadyTailGaussian(sigma);
        // The gain is B^2 / (1 - a1 - a2 - a3)^2, which the published constants make 1.
        EXPECT_NEAR(f.B, 1 - f.a1 - f.a2 - f.a3, 1e-9) << sigma;
        const std::vector<float> level(9, 0.25f);
        std::vector<float> out(level.size());
        qm::SteadyTailGaussianLanes(f, level.data(), out.data(), 9, 1, 1, 0.0);
        for (const float v : out)
            EXPECT_NEAR(v, 0.25f, 1e-6) << sigma;
        std::vector<float> line = Impulse(801);
        qm::SteadyTailGaussianLanes(f, line.data(), line.data(), 801, 1, 1, 0.0);
        const TMoments m = MomentsOf(line);
        EXPECT_NEAR(m.Sum, 1.0, 1e-4) << sigma;
        EXPECT_GT(std::sqrt(m.Variance), sigma);
        EXPECT_LT(std::sqrt(m.Variance), 1.15 * sigma) << sigma;
    }
}

TEST(SteadyTailGaussian, LanesSideBySideGiveEachLineItsOwnResultAndReportBothSweeps)
{
    const int64_t lanes = 5;
    const int64_t count = 11;
    std::vector<float> plane(static_cast<size_t>(lanes * count));
    for (size_t i = 0; i < plane.size(); ++i)
        plane[i] = static_cast<float>((i * 37) % 17) / 16.0f;
    const qm::TSteadyTailGaussian f = qm::SteadyTailGaussian(2.0);
    std::vector<float> together = plane;
    std::vector<std::pair<int32_t, int64_t>> steps;
    qm::SteadyTailGaussianLanes(f, together.data(), together.data(), count, lanes, lanes, 0.5,
                                [&](int32_t sweep, int64_t step) { steps.emplace_back(sweep, step); });
    for (int64_t j = 0; j < lanes; ++j) {
        std::vector<float> line(static_cast<size_t>(count));
        for (int64_t k = 0; k < count; ++k)
            line[static_cast<size_t>(k)] = plane[static_cast<size_t>(k * lanes + j)];
        qm::SteadyTailGaussianLanes(f, line.data(), line.data(), count, 1, 1, 0.5);
        for (int64_t k = 0; k < count; ++k)
            EXPECT_EQ(together[static_cast<size_t>(k * lanes + j)], line[static_cast<size_t>(k)]) << j << "," << k;
    }
    ASSERT_EQ(steps.size(), static_cast<size_t>(2 * count));
    for (int64_t k = 0; k < count; ++k) {
        EXPECT_EQ(steps[static_cast<size_t>(k)], std::make_pair(0, k));
        EXPECT_EQ(steps[static_cast<size_t>(count + k)], std::make_pair(1, k));
    }
}

} // namespace
