// The system clipboard under the system's calls: opening it for one owner at a time and listing its formats.
#pragma once

#include "platform/base/types.h"

#include <cstdint>

// Predefined format numbers.
inline constexpr uint32_t CF_TEXT = 1;

// Opens the clipboard for Owner (0: the program itself); false while another owner, or another program, holds it
// open. Opening it again for the owner that holds it succeeds. User-interface thread only.
bool OpenClipboard(HWND Owner);
// Closes it; false when it was not open.
bool CloseClipboard();
// While the clipboard is open: the format that follows Format among those the clipboard holds now (0 asks for the
// first); 0 after the last, for a format it does not hold, and when the clipboard is not open. Data other programs
// put there is listed as named formats: the name of a system-format wrapper, or else its MIME type; plain text is
// CF_TEXT.
uint32_t EnumClipboardFormats(uint32_t Format);

namespace qm {

// Settings for tests: another program holds the clipboard open (so that OpenClipboard fails), and the number of
// OpenClipboard calls made so far.
void SetClipboardHeldElsewhere(bool Held);
int32_t ClipboardOpenCalls();

} // namespace qm
