// Violation: the dialogs rank above the I/O component, which opens them through the hook table.
#include "dialogs/files/save_picture_dialog.h"
