// Reaches ring_three through ring_two, which leads back here: a circle of codec folders.
#include "codecs/ring_two/two.h"
