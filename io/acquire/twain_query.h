// The TWAIN sessions that only ask the source manager something: the installed sources, the default source, the
// user's choice of source, the capability values of the selected source, and the release of the kept source
// manager. Each loads the source manager into the shared record when it is not there, opens it over the kept proxy
// window, asks, and closes it again, keeping the manager and the window for the next session; each step is logged.
// The capability reading can send the requested values first and keeps the requests marked.
//
// The parameters' own reads (their source list, default source and capabilities, and the release of their kept
// source manager) are these sessions and are defined with them (twain_query.cpp): sessions read the parameters,
// so the parameters' files include no session.
#pragma once

#include "io/acquire/twain_params.h"

#include <string>
#include <vector>

// Clears the list and adds the identity of every installed source with a name, in the source manager's order.
void CVTW_GetSourceList(std::vector<TCVTWainIdentity>& List, TCVTWainShared& Shared, HWND Owner);
// The default source's name; empty when there is none or the source manager cannot be reached.
std::string CVTW_GetDefaultSource(TCVTWainShared& Shared, HWND Owner);
// Shows the source manager's dialog for choosing a source. Name receives the chosen source's name (empty after a
// cancel); true when the user chose one.
bool CVTW_SelectImageSource(std::string& Name, TCVTWainShared& Shared, HWND Owner);
// Closes the open modeless session, destroys the kept proxy window and unloads the kept source manager; nothing
// when none is kept.
void CVTW_FreeResources(TCVTWainShared& Shared, HWND Owner);
// Opens the selected source without showing anything and reads every capability into Caps, putting defaults where
// one cannot be read. With Negotiate the requested values are sent first and the lists' change flags are kept as
// they were; without it they are cleared (values read are no requests). False when the source cannot be opened.
bool CVTW_GetCapabilities(TCVTWainParams& Params, TCVTWSourceCaps& Caps, bool Negotiate, TCVTWainShared& Shared,
                          HWND Owner);
