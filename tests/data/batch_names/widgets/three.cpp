// A source that leaves one macro defined and undefines the other, and defines Counter in a namespace of its own.
#define LEFT_DEFINED 1
#define UNDONE 2

namespace widgets {
static int Counter = LEFT_DEFINED + UNDONE;
} // namespace widgets

int WidgetThree()
{
    return widgets::Counter;
}

#undef UNDONE
