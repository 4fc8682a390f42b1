// Sending the capability values the parameters ask for to the open source, before it is enabled.
#pragma once

struct TCVTWainSession;

// Sends nothing yet: the source scans with the values it holds. Always succeeds, so that acquisitions run with the
// source's own settings until the values are negotiated.
bool CVTW_SetCapabilities(TCVTWainSession& S);
