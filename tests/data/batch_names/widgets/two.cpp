// Another source of the folder: the same constants, enumerator and one-letter function (clashes), another
// overload and the same alias (no clash).
#include <cstdint>
#include <vector>

namespace {

constexpr int kShared = 2;
constexpr int kHigh = 3;

enum
{
    kLevel = 2
};
using TBytes = std::vector<uint8_t>;

int Helper(double Value)
{
    return static_cast<int>(Value) + kShared;
}

int C(int Value)
{
    return Value - kHigh - kLevel;
}

} // namespace

static int Counter = 0;

int WidgetTwo()
{
    return Helper(TBytes(3).size() * 1.0) + Counter;
}
