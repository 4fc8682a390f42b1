// Another source of the folder: the same constant (a clash), another overload and the same alias (no clash).
#include <cstdint>
#include <vector>

namespace {

constexpr int kShared = 2;
using TBytes = std::vector<uint8_t>;

int Helper(double Value)
{
    return static_cast<int>(Value) + kShared;
}

} // namespace

static int Counter = 0;

int WidgetTwo()
{
    return Helper(TBytes(3).size() * 1.0) + Counter;
}
