// Which acquisition interface a front end asks for a scanner's pages.
#pragma once

#include <cstdint>

enum TCVAcquireApi : uint8_t
{
    cvaTWain,
    cvaWIA
};
