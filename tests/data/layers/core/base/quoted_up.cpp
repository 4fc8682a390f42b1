// Deliberate: the lowest core folder includes a codec header.
#include "codecs/bmp/bmp.h"
