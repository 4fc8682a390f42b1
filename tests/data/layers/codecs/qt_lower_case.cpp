// Deliberate: a lower-case Qt header in the image library.
#include <qimage.h>
