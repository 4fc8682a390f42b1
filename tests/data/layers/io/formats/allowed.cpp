// Allowed: a format's record sees the component through its host, and uses the codecs below it.
#include "codecs/bmp/bmp.h"
#include "io/formats/format_host.h"
