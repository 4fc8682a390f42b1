// The TWAIN log: one line per step of every TWAIN session, while a log file is named, and the texts of the
// source manager's condition codes that go into it.
#pragma once

#include <cstdint>
#include <string>

// Appends "<date> <time> : <Message>" (the short date and time formats) to the log file named by
// cvgTWainLogName; nothing when no name is set. The file is opened and closed for each line, so that the log is
// whole up to the last step even when the program dies in a device's code.
void CVTW_Log(const std::string& Message);

// The text of a condition code as DAT_STATUS reports it.
std::string CVTW_ConditionText(uint16_t ConditionCode);
