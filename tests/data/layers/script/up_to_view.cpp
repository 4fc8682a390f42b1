// Deliberate: the script host, which links the image library only, includes a view.
#include "view/picture/corvane_view.h"
