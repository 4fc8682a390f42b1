// The clipboard over QClipboard: who holds it open, and its MIME types seen as numbered formats.
#include "platform/gfx/clipboard.h"

#include "platform/base/clipboard_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace {

constinit std::mutex gLock;
constinit std::optional<HWND> gOpenFor; // the owner that holds the clipboard open
constinit std::atomic<bool> gHeldElsewhere{false};
constinit std::atomic<int32_t> gOpenCalls{0};

// How Qt carries another program's system clipboard format: the format's name inside this MIME type.
const QRegularExpression& WrappedFormatPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^application/x-qt-windows-mime;value=\"(.*)\"$"));
    return pattern;
}

uint32_t FormatOfMimeType(const QString& mime)
{
    if (mime == QLatin1String("text/plain"))
        return CF_TEXT;
    const QRegularExpressionMatch wrapped = WrappedFormatPattern().match(mime);
    const QString name = wrapped.hasMatch() ? wrapped.captured(1) : mime;
    return RegisterClipboardFormat(name.toStdString());
}

// The formats on the clipboard now, each once, in the order its data lists them.
std::vector<uint32_t> AvailableFormats()
{
    std::vector<uint32_t> formats;
    const QClipboard* clipboard = QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return formats;
    for (const QString& mime : data->formats()) {
        const uint32_t format = FormatOfMimeType(mime);
        if (format != 0 && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    }
    return formats;
}

} // namespace

bool OpenClipboard(HWND Owner)
{
    ++gOpenCalls;
    if (gHeldElsewhere)
        return false;
    const std::lock_guard guard(gLock);
    if (gOpenFor && *gOpenFor != Owner)
        return false;
    gOpenFor = Owner;
    return true;
}

bool CloseClipboard()
{
    const std::lock_guard guard(gLock);
    if (!gOpenFor)
        return false;
    gOpenFor.reset();
    return true;
}

uint32_t EnumClipboardFormats(uint32_t Format)
{
    {
        const std::lock_guard guard(gLock);
        if (!gOpenFor)
            return 0;
    }
    const std::vector<uint32_t> formats = AvailableFormats();
    if (Format == 0)
        return formats.empty() ? 0 : formats.front();
    const auto at = std::find(formats.begin(), formats.end(), Format);
    return at == formats.end() || at + 1 == formats.end() ? 0 : *(at + 1);
}

namespace qm {

void SetClipboardHeldElsewhere(bool Held)
{
    gHeldElsewhere = Held;
}

int32_t ClipboardOpenCalls()
{
    return gOpenCalls;
}

} // namespace qm
