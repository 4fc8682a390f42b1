// Deliberate: the top of the image library includes a device driver.
#include "platform/devices/scanner.h"
