// Violation: the registration ranks above the dialogs it installs.
#include "components/component_registration.h"
