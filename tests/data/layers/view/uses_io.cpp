// Allowed: a view attaches the I/O component below it.
#include "io/component/corvane_io.h"
