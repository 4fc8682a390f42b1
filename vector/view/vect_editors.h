// The two in-place text editors of a vector view: a single-line editor for texts and a rich-text control for memos.
// Until in-place editing comes they are named stand-ins over the platform's text control (the platform has neither
// a single-line nor a rich-text control yet): created hidden and empty, never shown, so they need no window.
#pragma once

#include "platform/ui/std_controls.h"

class TCVEdit : public TMemo
{
public:
    using TMemo::TMemo;
};

class TCVTextControl : public TMemo
{
public:
    using TMemo::TMemo;
};
