// The picture view's cursors: the pictures behind the cursor resource names, and the table that installs them in
// the screen's cursor list under the ids 1778 to 1814.
#pragma once

#include "platform/ui/screen/screen.h"

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr TCursor kFirstViewCursor = 1778;
inline constexpr int32_t kViewCursorCount = 37;
// The cursor a new view shows: "CROCE3".
inline constexpr TCursor kDefaultViewCursor = 1785;

// The resource name installed under each id, from 1778 on. Two pairs of ids share a picture ("CROCE2-" under 1795
// and 1796, "1803" under 1805 and 1806); there is no "1804".
inline constexpr std::array<std::string_view, kViewCursorCount> CVCursorNames{
    "ZOOMMENO", "ZOOMPIU", "CROCE", "GOMMA",   "MANO",    "PENNA",  "CROCE1",  "CROCE3",  "MOVE2",   "MOVEY",
    "MOVE1",    "MOVEX",   "MOVE",  "CROCE3+", "CROCE3-", "CROCE2", "CROCE2+", "CROCE2-", "CROCE2-", "1795",
    "1796",     "1797",    "1798",  "1799",    "1800",    "1801",   "1802",    "1803",    "1803",    "1805",
    "1806",     "1807",    "1808",  "ROT1",    "ROT2",    "ROT3",   "ROT4"};

// A new cursor made from the picture of a resource name (32 x 32, black with a white outline); 0 for a name the
// view has no picture for.
HCURSOR CVLoadCursor(std::string_view Name);
// Makes the 37 cursors and puts each under its id in the screen's cursor list, replacing the ones there.
void CVLoadViewCursors();
