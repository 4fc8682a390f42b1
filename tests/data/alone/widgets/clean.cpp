// A source that includes what it uses.
#include <vector>

int WidgetCount()
{
    return static_cast<int>(std::vector<int>(3).size());
}
