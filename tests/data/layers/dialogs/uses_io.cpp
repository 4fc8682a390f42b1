// Allowed: a dialog uses the components below it.
#include "io/component/corvane_io.h"
#include "view/picture/corvane_view.h"
