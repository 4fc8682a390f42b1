// Deliberate: a Qt module header in the image library.
#include <QtGui/QImage>
