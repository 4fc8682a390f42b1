// The system beep. The image library sounds it; the user-interface layer supplies the sound when a display
// exists. Every call is counted, so that code run without a display (tests) can see that it beeped.
#pragma once

#include <cstdint>

using TBeepSound = void (*)();

// Counts the call and plays the supplied sound, if any. Type is accepted for the caller's sake and not used.
void MessageBeep(uint32_t Type);
// The sound MessageBeep plays; nullptr for none (the default).
void SetBeepSound(TBeepSound Sound);
// The number of MessageBeep calls since the program started.
int64_t BeepCount();
