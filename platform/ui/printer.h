// The program's printer: which printer is selected, its device mode (the job settings its driver keeps) and the
// job title.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

enum TPrinterOrientation : uint8_t
{
    poPortrait,
    poLandscape
};

// Paper sizes under the system's numbers.
inline constexpr int32_t DMPAPER_LETTER = 1;
inline constexpr int32_t DMPAPER_A3 = 8;
inline constexpr int32_t DMPAPER_A4 = 9;

// The job settings a printer's driver keeps. A fresh one holds the printer's defaults.
struct TDeviceMode
{
    int32_t Copies = 1;
    TPrinterOrientation Orientation = poPortrait;
    int32_t PaperSize = DMPAPER_A4;
    bool Color = true;
};

class TPrinter : public TObject
{
public:
    TPrinter();

    // The selected printer's device (its name), driver and port names, and its device mode.
    void GetPrinter(std::string& Device, std::string& Driver, std::string& Port, TDeviceMode& DeviceMode) const;
    // Selects a printer; without a device mode (nullptr) it takes a fresh one with the printer's defaults.
    void SetPrinter(const std::string& Device, const std::string& Driver, const std::string& Port,
                    const TDeviceMode* DeviceMode);

    int32_t GetCopies() const { return FDeviceMode.Copies; }
    void SetCopies(int32_t Value) { FDeviceMode.Copies = Value; }
    TPrinterOrientation GetOrientation() const { return FDeviceMode.Orientation; }
    void SetOrientation(TPrinterOrientation Value) { FDeviceMode.Orientation = Value; }
    const std::string& GetTitle() const { return FTitle; }
    void SetTitle(const std::string& Value) { FTitle = Value; }
    TDeviceMode& DeviceMode() { return FDeviceMode; }

private:
    std::string FDevice;
    std::string FDriver;
    std::string FPort;
    TDeviceMode FDeviceMode;
    std::string FTitle;
};

// The program's printer, made on first use with the system's default printer selected.
TPrinter* Printer();
