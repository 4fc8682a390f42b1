// The middle of the circle, in a header.
#pragma once
#include "codecs/ring_three/three.h"
