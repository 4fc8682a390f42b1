// Planted for the compile check's self-test: Click overrides without saying so, beside Paint, which says so. GCC
// (-Wall -Wextra) accepts it; clang reports the missing override, an error under -Werror.
#pragma once

struct TControl
{
    virtual ~TControl() = default;
    virtual int Click();
    virtual int Paint();
};

struct TButton : TControl
{
    int Click();
    int Paint() override;
};
