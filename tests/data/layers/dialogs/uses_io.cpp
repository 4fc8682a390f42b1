// Allowed: a dialog uses the components below it.
#include "io/corvane_io.h"
#include "view/picture/corvane_view.h"
