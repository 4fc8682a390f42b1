#include "io/acquire/twain_negotiation.h"

#include "io/acquire/twain_log.h"

bool CVTW_SetCapabilities(TCVTWainSession&)
{
    CVTW_Log("CVTW_SetCapabilities");
    return true;
}
