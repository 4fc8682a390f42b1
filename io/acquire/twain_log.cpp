/*
 * Appends timestamped lines to the TWAIN log and turns condition codes into readable text. The
 * logger keeps no stream between calls: it looks at cvgTWainLogName anew on each one, so a name
 * set or cleared while the program runs takes effect from the next line. The code-to-text function
 * touches neither the log nor any state.
 */
#include "io/acquire/twain_log.h"

#include "io/component/io_unit.h"
#include "platform/base/datetime.h"

#include <fstream>

void CVTW_Log(const std::string& Message)
{
    if (cvgTWainLogName.empty())
        return;
    // The clock is read once for both formats: two readings around midnight could pair the old
    // date with the new time.
    const TDateTime now = Now();
    std::ofstream file(cvgTWainLogName, std::ios::app);
    file << FormatDateTime("ddddd", now) << ' ' << FormatDateTime("t", now) << " : " << Message << '\n';
    file.flush();
}

// The codes are matched as plain numbers and the gaps between them are left to the default branch,
// so 7 gives "Unknown Condition 7".
std::string CVTW_ConditionText(uint16_t ConditionCode)
{
    switch (ConditionCode) {
    case 0:
        return "Operation worked.";
    case 1:
        return "General failure. Unload Source immediately.";
    case 2:
        return "Not enough memory to complete operation.";
    case 3:
        return "Source Manager unable to find the specified Source.";
    case 4:
        return "Source is connected to maximum supported number of applications.";
    case 5:
        return "Source or Source Manager reported an error to the user and handled the error; no application "
               "action required.";
    case 6:
        return "Capability not supported by Source or operation (get,set) is not supported on capability, or "
               "capability had dependencies on other capabilities and cannot be operated upon at this time";
    case 9:
        return "Unrecognized operation triplet.";
    case 10:
        return "Data parameter out of supported range.";
    case 11:
        return "Illegal operation for current Source Manager Source state.";
    case 12:
        return "Unknown destination in DSM_Entry.";
    case 13:
        return "Capability not supported by Source.";
    case 14:
        return "Operation not supported on capability.";
    case 15:
        return "Capability has dependencies on other capabilities and cannot be operated upon at this time.";
    case 16:
        return "File System operation is denied (file is protected).";
    case 17:
        return "Operation failed because file already exists.";
    case 18:
        return "File not found.";
    case 19:
        return "Operation failed because directory is not empty.";
    // Two codes share one text, so the log line alone does not tell 20 from 21.
    case 20:
    case 21:
        return "Transfer failed because of a feeder error";
    default:
        return "Unknown Condition " + std::to_string(ConditionCode);
    }
}
