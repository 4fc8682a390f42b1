// Allowed: the components share one rank, so the I/O component may use the vector component.
#include "vector/vector_shapes.h"
