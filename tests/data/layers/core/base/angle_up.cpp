// Deliberate: an angle-bracket include of a component header.
#include <view/picture/corvane_view.h>
