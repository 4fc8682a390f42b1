// Violation: the emulated services rank above the controls they use.
#include "platform/services/twain/source_manager.h"
