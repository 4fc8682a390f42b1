// One source of the folder: a constant, an overload and an alias its neighbours also define.
#include <cstdint>
#include <vector>

namespace {

constexpr int kShared = 1;
using TBytes = std::vector<uint8_t>;

int Helper(int Value)
{
    return Value + kShared;
}

} // namespace

int WidgetOne()
{
    return Helper(static_cast<int>(TBytes(2).size()));
}
