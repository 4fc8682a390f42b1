// Violation: the views rank above the I/O component they attach; io/ sees a view through the link it declares.
#include "view/picture/corvane_view.h"
