// The program's printer over the system's printer list: the default printer and its default page.
#include "platform/ui/printing/printer.h"

#include <QPageSize>
#include <QPrinterInfo>

namespace {

// A fresh device mode of the named printer: its default page where the system knows it.
TDeviceMode DefaultDeviceMode(const std::string& device)
{
    TDeviceMode mode;
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(device));
    if (!info.isNull()) {
        if (const QPageSize page = info.defaultPageSize(); page.isValid())
            mode.SetPaper(qm::PaperOfPageSize(page));
        mode.Color = info.defaultColorMode() != QPrinter::GrayScale;
    }
    return mode;
}

} // namespace

TPrinter::TPrinter()
{
    SetPrinter(QPrinterInfo::defaultPrinterName().toStdString(), "", "", nullptr);
}

void TPrinter::GetPrinter(std::string& Device, std::string& Driver, std::string& Port, TDeviceMode& DeviceMode) const
{
    Device = FDevice;
    Driver = FDriver;
    Port = FPort;
    DeviceMode = FDeviceMode;
}

void TPrinter::SetPrinter(const std::string& Device, const std::string& Driver, const std::string& Port,
                          const TDeviceMode* DeviceMode)
{
    FDevice = Device;
    FDriver = Driver;
    FPort = Port;
    FDeviceMode = DeviceMode != nullptr ? *DeviceMode : DefaultDeviceMode(Device);
}

void TPrinter::ConfigureDocument()
{
    // Settings made while a document is open belong to the next one.
    if (FDocument.GetPrinting())
        return;
    FDocument.SetPrinterName(FDevice);
    FDocument.SetPaper(FDeviceMode.Paper(), FDeviceMode.Orientation);
    FDocument.SetMargins(FDeviceMode.Margins);
    FDocument.SetTitle(FTitle);
}

bool TPrinter::BeginDoc()
{
    ConfigureDocument();
    return FDocument.BeginDoc();
}

qm::TPageMargins TPrinter::GetPageMargins()
{
    ConfigureDocument();
    return FDocument.GetMargins();
}

int32_t TPrinter::GetPageWidth()
{
    ConfigureDocument();
    return FDocument.GetPageWidth();
}

int32_t TPrinter::GetPageHeight()
{
    ConfigureDocument();
    return FDocument.GetPageHeight();
}

TPrinter* Printer()
{
    // Kept to the end of the process, so that nothing of it runs after main.
    static TPrinter* const printer = new TPrinter;
    return printer;
}
