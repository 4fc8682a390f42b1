// One source of the folder: constants, an enumerator, a one-letter function, an overload and an alias its
// neighbours also define.
#include <cstdint>
#include <vector>

namespace {

constexpr int kShared = 1;
constexpr int kLow = 1, kHigh = 2;

enum : uint8_t
{
    kLevel = 1
};
using TBytes = std::vector<uint8_t>;

int Helper(int Value)
{
    return Value + kShared;
}

int C(int Value)
{
    return Value + kLow + kHigh + kLevel;
}

} // namespace

int WidgetOne()
{
    return Helper(static_cast<int>(TBytes(2).size()));
}
