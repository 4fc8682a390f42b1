// Violation: the vector view ranks above the I/O component it loads through.
#include "vector/vector_shapes.h"
