// The dialog that asks the user to pick one of a list of names (a device, a source), shown over the owner's window
// so that it stays above it and is centred on it.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace qm {

// The widget of an owner window, for a dialog to be shown over; null for 0 or a window without one.
QWidget* OwnerWidget(HWND Owner);

// Shows the list modally with Chosen selected first: the row picked (by OK or a double click), or nothing when the
// user cancels or picks no row.
std::optional<int32_t> PickFromList(const std::string& Title, const std::vector<std::string>& Names, int32_t Chosen,
                                    HWND Owner);

} // namespace qm
