// The print log: one line per step of the print path, appended to a file when a name is set.
#pragma once

#include "platform/base/types.h"

#include <string>
#include <string_view>

// The print log's file name; empty means no log.
extern QM_CONSTINIT_STRING std::string cvgPrintLogFileName;

// Appends "<date> <time> : <Text>" and a line break to the log file (opened, written, flushed and closed on
// every call); does nothing when no name is set or the file cannot be opened.
void CVPrintLogWrite(std::string_view Text);
