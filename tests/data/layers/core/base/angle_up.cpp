// Deliberate: an angle-bracket include of a component header.
#include <view/corvane_view.h>
