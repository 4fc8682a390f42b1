// Deliberate: the image library includes the user-interface platform.
#include "platform/ui/controls.h"
