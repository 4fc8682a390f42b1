// The clipboard over QClipboard: who holds it open, and its MIME types seen as numbered formats.
#include "platform/gfx/clipboard.h"

#include "platform/base/clipboard_formats.h"
#include "platform/gfx/bitmap_files.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Maps numbered clipboard formats to the MIME types of the data QClipboard holds, and lets callers
// at it only while an owner has it open. OpenClipboard records the owner in gOpenFor under gLock,
// and the listing, reading and writing calls return a failure value until that is set. Formats are
// worked out afresh from the clipboard's data on each query. Writes gather in PutData, and the
// whole set is handed to Qt each time, so EmptyClipboard must come first when old blocks should
// not return.
constinit std::mutex gLock;
// An optional, because owner 0 is a valid holder and must differ from nobody holding it.
constinit std::optional<HWND> gOpenFor; // the owner that holds the clipboard open
constinit std::atomic<bool> gHeldElsewhere{false};
constinit std::atomic<int32_t> gOpenCalls{0};

// How Qt carries another program's system clipboard format: the format's name inside this MIME type.
const QRegularExpression& WrappedFormatPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^application/x-qt-windows-mime;value=\"(.*)\"$"));
    return pattern;
}

constexpr const char* kRawMimeType = "application/x-quillmere-raw-bitmap";
constexpr const char* kBmpMimeType = "image/bmp";
constexpr const char* kPngMimeType = "image/png";
constexpr const char* kEmfMimeTypes[] = {"image/emf", "image/x-emf"};

uint32_t FormatOfMimeType(const QString& mime)
{
    if (mime == QLatin1String("text/plain"))
        return CF_TEXT;
    if (mime == QLatin1String(kBmpMimeType))
        return CF_DIB;
    for (const char* emf : kEmfMimeTypes)
        if (mime == QLatin1String(emf))
            return CF_ENHMETAFILE;
    if (mime == QLatin1String(kRawMimeType))
        return RegisterClipboardFormat(kCVRawClipboardName);
    if (mime == QLatin1String(kPngMimeType))
        return RegisterClipboardFormat(kPNGClipboardName);
    const QRegularExpressionMatch wrapped = WrappedFormatPattern().match(mime);
    // A wrapped type is registered under the name between its quotes, any other under its whole
    // MIME text, which MimeTypesOfFormat later recognises by its slash.
    const QString name = wrapped.hasMatch() ? wrapped.captured(1) : mime;
    return RegisterClipboardFormat(name.toStdString());
}

// The MIME types a format may be found under, the one it is written under first; empty for a number that is
// neither predefined here nor registered.
QStringList MimeTypesOfFormat(uint32_t Format)
{
    switch (Format) {
    case CF_TEXT:
        return {QStringLiteral("text/plain")};
    case CF_DIB:
        return {QLatin1String(kBmpMimeType)};
    case CF_ENHMETAFILE:
        return {QLatin1String(kEmfMimeTypes[0]), QLatin1String(kEmfMimeTypes[1])};
    default:
        break;
    }
    std::string name;
    if (!GetClipboardFormatName(Format, name))
        return {};
    // Registered numbers are not constants, so the name is registered again to compare. Both
    // special names must be tested before the general rule below, which would wrap them.
    if (Format == RegisterClipboardFormat(kCVRawClipboardName))
        return {QLatin1String(kRawMimeType)};
    if (Format == RegisterClipboardFormat(kPNGClipboardName))
        return {QLatin1String(kPngMimeType)};
    const QString text = QString::fromStdString(name);
    if (text.contains(QLatin1Char('/')))
        return {text};
    return {QStringLiteral("application/x-qt-windows-mime;value=\"%1\"").arg(text)};
}

// A view only: the QByteArray must outlive it, unchanged.
std::span<const uint8_t> BytesOf(const QByteArray& Bytes)
{
    return {reinterpret_cast<const uint8_t*>(Bytes.constData()), static_cast<size_t>(Bytes.size())};
}

QByteArray ByteArrayOf(std::span<const uint8_t> Bytes)
{
    return QByteArray(reinterpret_cast<const char*>(Bytes.data()), static_cast<qsizetype>(Bytes.size()));
}

// The blocks put since the last EmptyClipboard, keyed by MIME type. They are kept here because
// setMimeData replaces the clipboard's whole content.
std::vector<std::pair<QString, QByteArray>>& PutData()
{
    static std::vector<std::pair<QString, QByteArray>> data;
    return data;
}

QClipboard* SystemClipboard()
{
    return QGuiApplication::instance() != nullptr ? QGuiApplication::clipboard() : nullptr;
}

// Takes gLock itself, and the mutex is not recursive, so a caller must not hold it already.
bool IsOpen()
{
    const std::lock_guard guard(gLock);
    return gOpenFor.has_value();
}

// The formats on the clipboard now, each once, in the order its data lists them.
std::vector<uint32_t> AvailableFormats()
{
    std::vector<uint32_t> formats;
    const QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return formats;
    for (const QString& mime : data->formats()) {
        const uint32_t format = FormatOfMimeType(mime);
        // Two MIME types can give one number, as both EMF types give 14. With 14 listed twice,
        // EnumClipboardFormats(14) would find the first and answer 14 again without end.
        if (format != 0 && std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
    }
    return formats;
}

} // namespace

bool OpenClipboard(HWND Owner)
{
    // Counted before any check, so failed calls count too.
    ++gOpenCalls;
    if (gHeldElsewhere)
        return false;
    const std::lock_guard guard(gLock);
    if (gOpenFor && *gOpenFor != Owner)
        return false;
    // Opens are not counted: after two by the same owner, one CloseClipboard closes it.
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
    // With formats {1, 8}, asking 0 gives 1, asking 1 gives 8 and asking 8 gives 0. The list is
    // rebuilt on each call, so a format that vanished in between ends the walk.
    const auto at = std::find(formats.begin(), formats.end(), Format);
    return at == formats.end() || at + 1 == formats.end() ? 0 : *(at + 1);
}

bool IsClipboardFormatAvailable(uint32_t Format)
{
    if (!IsOpen() || Format == 0)
        return false;
    const std::vector<uint32_t> formats = AvailableFormats();
    return std::find(formats.begin(), formats.end(), Format) != formats.end();
}

bool EmptyClipboard()
{
    if (!IsOpen())
        return false;
    // Without this the next SetClipboardData would bring the removed blocks back.
    PutData().clear();
    if (QClipboard* clipboard = SystemClipboard())
        clipboard->clear();
    return true;
}

bool SetClipboardData(uint32_t Format, const std::vector<uint8_t>& Data)
{
    QClipboard* clipboard = SystemClipboard();
    const QStringList mimes = MimeTypesOfFormat(Format);
    if (!IsOpen() || clipboard == nullptr || mimes.isEmpty())
        return false;
    // Other programs take a DIB as a BMP file.
    const std::optional<std::vector<uint8_t>> file = Format == CF_DIB ? qm::BmpFileOfDIB(Data) : std::nullopt;
    // Refused before PutData is touched, so a bad block leaves the earlier ones as they were.
    if (Format == CF_DIB && !file)
        return false;
    QByteArray bytes = ByteArrayOf(file ? *file : Data);
    auto& put = PutData();
    // The first MIME type alone is the key, so putting a format again replaces its block in place
    // and keeps its position.
    const auto earlier =
        std::find_if(put.begin(), put.end(), [&](const auto& entry) { return entry.first == mimes.front(); });
    if (earlier != put.end())
        earlier->second = std::move(bytes);
    else
        put.emplace_back(mimes.front(), std::move(bytes));
    // Held until the clipboard takes it: running out of memory while it is filled must not leak it.
    auto data = std::make_unique<QMimeData>();
    for (const auto& [mime, block] : put)
        data->setData(mime, block);
    // The clipboard takes ownership of the object here.
    clipboard->setMimeData(data.release());
    return true;
}

std::optional<std::vector<uint8_t>> GetClipboardData(uint32_t Format)
{
    const QClipboard* clipboard = SystemClipboard();
    const QMimeData* data = clipboard != nullptr && IsOpen() ? clipboard->mimeData() : nullptr;
    if (data == nullptr)
        return std::nullopt;
    // The first MIME type present decides: if its data is empty the answer is none, and the next
    // type is not tried.
    for (const QString& mime : MimeTypesOfFormat(Format)) {
        if (!data->hasFormat(mime))
            continue;
        const QByteArray bytes = data->data(mime);
        if (bytes.isEmpty())
            return std::nullopt;
        if (Format == CF_DIB)
            return qm::DIBOfBmpFile(BytesOf(bytes));
        const std::span<const uint8_t> block = BytesOf(bytes);
        return std::vector<uint8_t>(block.begin(), block.end());
    }
    return std::nullopt;
}

namespace qm {

// Opens for owner 0, and success leaves it open for the caller to close. Each failed try sleeps on
// the calling thread, the last included: 10 tries of 20 ms take at least 200 ms. With Attempts at
// 0 or below it fails at once.
bool OpenClipboardWithRetries(int32_t Attempts, int32_t DelayMs)
{
    for (int32_t attempt = 0; attempt < Attempts; ++attempt) {
        if (OpenClipboard(0))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(DelayMs));
    }
    return false;
}

// Read only by OpenClipboard, so a clipboard already open stays usable.
void SetClipboardHeldElsewhere(bool Held)
{
    gHeldElsewhere = Held;
}

int32_t ClipboardOpenCalls()
{
    return gOpenCalls;
}

} // namespace qm
