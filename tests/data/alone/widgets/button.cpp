/*
 * Gives TControl's two virtual methods 0 and TButton's overrides 1.
 */
#include "widgets/button.h"

int TControl::Click() { return 0; }
int TControl::Paint() { return 0; }
int TButton::Click() { return 1; }
int TButton::Paint() { return 1; }
