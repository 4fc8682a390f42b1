// Deliberate: a folder every codec shares includes a format.
#include "codecs/tiff/tiff.h"
