// The service's two dialogs, our own (the system's are not there): choosing a device, and choosing what to scan
// from a device. Execute shows the dialog modally, or asks the test's modal answer, which may set the choice as
// a user would; true when it was accepted.
#pragma once

#include "platform/base/component.h"
#include "platform/services/wia/wia_service.h"

#include <string>
#include <vector>

class TWiaSelectDeviceDialog : public TComponent
{
public:
    using TComponent::TComponent;

    HWND Owner = 0; // the window the dialog is shown over; 0 for none
    std::vector<qm::wia::TDeviceInfo> Devices;
    int32_t Chosen = 0; // index into Devices
    bool Execute();
};

// The picture type and resolution of a scan, with the choices the device allows.
class TWiaAcquireDialog : public TComponent
{
public:
    using TComponent::TComponent;

    HWND Owner = 0; // the window the dialog is shown over; 0 for none
    std::string DeviceName;
    std::vector<int32_t> Datatypes; // kDatatypeThreshold, kDatatypeGrayscale, kDatatypeColor
    int32_t Datatype = qm::wia::kDatatypeColor;
    int32_t MinResolution = 0;
    int32_t MaxResolution = 0;
    int32_t Resolution = 0;
    bool Execute();
};
