// The system beep: a counter and the sound the user-interface layer supplies.
#include "platform/gfx/beep.h"

#include <atomic>

namespace {

constinit std::atomic<TBeepSound> gBeepSound{nullptr};
constinit std::atomic<int64_t> gBeepCount{0};

} // namespace

void MessageBeep(uint32_t /*Type*/)
{
    gBeepCount.fetch_add(1);
    if (const TBeepSound sound = gBeepSound.load())
        sound();
}

void SetBeepSound(TBeepSound Sound)
{
    gBeepSound.store(Sound);
}

int64_t BeepCount()
{
    return gBeepCount.load();
}
