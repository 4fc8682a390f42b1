// Closes the circle back into ring_one.
#include "codecs/ring_one/one.h"
