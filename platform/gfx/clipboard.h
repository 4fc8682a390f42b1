// The system clipboard under the system's calls: opening it for one owner at a time and listing its formats.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <vector>

// Predefined format numbers.
inline constexpr uint32_t CF_TEXT = 1;
// A packed DIB (header, colour table, rows); other programs see it as "image/bmp", a file header before it.
inline constexpr uint32_t CF_DIB = 8;
// An enhanced metafile; read from "image/emf" or "image/x-emf".
inline constexpr uint32_t CF_ENHMETAFILE = 14;

// The registered names of the formats that travel under their own MIME types: the raw bitmap block under a private
// type, and PNG files as "image/png".
inline constexpr const char* kCVRawClipboardName = "CORVANE RAW FORMAT";
inline constexpr const char* kPNGClipboardName = "PNG";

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
// While the clipboard is open: whether it holds Format now.
bool IsClipboardFormatAvailable(uint32_t Format);
// While the clipboard is open: removes everything on it; false when it is not open.
bool EmptyClipboard();
// While the clipboard is open: puts Data under Format beside what was put since EmptyClipboard (replacing an
// earlier block of the same format). False, the clipboard unchanged, when it is not open, for format 0, for an
// unregistered number other than the predefined ones, and for a CF_DIB block too short for its header.
bool SetClipboardData(uint32_t Format, const std::vector<uint8_t>& Data);
// While the clipboard is open: a copy of the bytes under Format (a CF_DIB without the file header); empty when
// the clipboard is not open, does not hold the format, or its data cannot be had.
std::optional<std::vector<uint8_t>> GetClipboardData(uint32_t Format);

namespace qm {

// Up to Attempts tries to open the clipboard for the program, DelayMs apart; false when all failed.
bool OpenClipboardWithRetries(int32_t Attempts = 10, int32_t DelayMs = 20);

// Settings for tests: another program holds the clipboard open (so that OpenClipboard fails), and the number of
// OpenClipboard calls made so far.
void SetClipboardHeldElsewhere(bool Held);
int32_t ClipboardOpenCalls();

} // namespace qm
