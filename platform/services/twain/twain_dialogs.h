// The source manager's two dialogs, our own: choosing a source, and the source's own dialog with Scan and
// Cancel. Execute shows the dialog modally, or asks the test's modal answer, which may set the choice as a user
// would; true when it was accepted (Scan pressed).
#pragma once

#include "platform/base/component.h"

#include <string>
#include <vector>

class TTwainSelectSourceDialog : public TComponent
{
public:
    using TComponent::TComponent;

    HWND Owner = 0;                   // the window the dialog is shown over; 0 for none
    std::vector<std::string> Sources; // product names
    int32_t Chosen = 0;               // index into Sources
    bool Execute();
};

class TTwainSourceDialog : public TComponent
{
public:
    using TComponent::TComponent;

    std::string SourceName;
    bool Execute();
};
