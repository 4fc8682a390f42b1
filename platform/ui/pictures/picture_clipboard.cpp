// The clipboard object's copies and pastes of pictures, over the system clipboard's calls.
#include "platform/ui/pictures/picture_clipboard.h"

#include "platform/base/exceptions.h"
#include "platform/gfx/clipboard.h"
#include "platform/ui/pictures/picture.h"

#include <optional>
#include <vector>

namespace {

// The clipboard held open for the program while it lives.
class TOpenClipboard
{
public:
    TOpenClipboard() : FOpen(OpenClipboard(0)) {}
    // Runs on each way out of a scope, a raise included, and closes only what the constructor
    // managed to open.
    ~TOpenClipboard()
    {
        if (FOpen)
            CloseClipboard();
    }
    // A copy would close the same clipboard a second time.
    TOpenClipboard(const TOpenClipboard&) = delete;
    TOpenClipboard& operator=(const TOpenClipboard&) = delete;

    bool IsOpen() const { return FOpen; }

private:
    bool FOpen;
};

} // namespace

bool TClipboard::HasFormat(uint32_t Format)
{
    const TOpenClipboard clipboard;
    return clipboard.IsOpen() && IsClipboardFormatAvailable(Format);
}

void TClipboard::Assign(TPicture& Source)
{
    uint32_t format = 0;
    std::vector<uint8_t> data;
    HPALETTE palette;
    // The data is made before the clipboard is opened and emptied, so a raise here costs the user
    // nothing already on it.
    Source.SaveToClipboardFormat(format, data, palette);
    const TOpenClipboard clipboard;
    if (!clipboard.IsOpen())
        throw Exception("Cannot open clipboard");
    EmptyClipboard();
    SetClipboardData(format, data);
}

bool TClipboard::AssignTo(TPicture& Dest)
{
    const TOpenClipboard clipboard;
    if (!clipboard.IsOpen())
        return false;
    // Passing 0 asks for the first format, passing a format asks for the one after it, and a
    // result of 0 ends the walk.
    for (uint32_t format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        if (!TPicture::SupportsClipboardFormat(format))
            continue;
        const std::optional<std::vector<uint8_t>> data = GetClipboardData(format);
        // A supported format without data ends the paste; later formats are not tried.
        if (!data)
            return false;
        Dest.LoadFromClipboardFormat(format, *data, HPALETTE());
        return true;
    }
    return false;
}

TClipboard& Clipboard()
{
    // Built on the first call, then shared by all callers.
    static TClipboard clipboard;
    return clipboard;
}
