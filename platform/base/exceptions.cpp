// Anchors the exception classes' virtual tables in the platform library.
#include "platform/base/exceptions.h"
