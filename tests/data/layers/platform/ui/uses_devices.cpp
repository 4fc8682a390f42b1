// Allowed: the user-interface platform stands on the device drivers.
#include "platform/devices/scanner.h"
