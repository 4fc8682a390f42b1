// Deliberate: a format's record reaches into the I/O component above it, by name and by a relative path.
#include "../component/io_thread.h"
#include "io/component/corvane_io.h"
