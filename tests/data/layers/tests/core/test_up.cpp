// Deliberate: a core test includes a processing header.
#include "processing/resample/resample.h"
