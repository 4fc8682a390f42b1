// Globals of the I/O unit that the image library reads without depending on the I/O component.
#pragma once

#include <string>

// Folder for the library's temporary files; empty means the system's temporary folder.
extern constinit std::string DefTEMPPATH;
