// A source that includes <string>: in a batch, the sources after it see the header too.
#include <string>

std::string WidgetName()
{
    return "widget";
}
