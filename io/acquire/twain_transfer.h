// The transfers that run when an enabled source reports a page ready: one page into the session's target bitmap,
// or every pending page through the session's page callback. Pages come through the source's native transfer
// only: one bitmap per page, whatever transfer mode the session asked for.
#pragma once

struct TCVTWainSession;

void CVTW_XferReady(TCVTWainSession& S);
void CVTW_XferReadyMulti(TCVTWainSession& S);
