// Deliberate: a vector component includes the application.
#include "app/main_window.h"
