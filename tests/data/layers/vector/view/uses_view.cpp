// Allowed: the vector view is a picture view, above the views and the I/O component.
#include "io/component/corvane_io.h"
#include "view/picture/corvane_view.h"
