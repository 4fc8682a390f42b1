// File-type icons from the freedesktop icon themes: the MIME database names the type's icon, the themes'
// PNG files hold it. Everything here works on QImage only, so any thread may call it.
#include "platform/gfx/file_icon.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMimeDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <cstring>
#include <map>
#include <mutex>

namespace qm {

namespace {

// Where the themes keep their pictures: the data folders, the themes in each, and the sizes nearest ours first.
QStringList IconFolders()
{
    QStringList folders;
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << data + "/icons";
    return folders;
}

QString FindThemePicture(const QString& IconName)
{
    static const QStringList kSizes = {"32x32",   "48x48",   "64x64",   "24x24", "96x96",
                                       "128x128", "256x256", "512x512", "22x22", "16x16"};
    for (const QString& folder : IconFolders()) {
        const QDir icons(folder);
        // The usual themes first, then any other installed one.
        QStringList themes = {"hicolor", "Adwaita"};
        for (const QString& theme : icons.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (!themes.contains(theme))
                themes << theme;
        for (const QString& theme : themes)
            for (const QString& size : kSizes)
                for (const QString& path : {folder + "/" + theme + "/" + size + "/mimetypes/" + IconName + ".png",
                                            folder + "/" + theme + "/mimetypes/" + size + "/" + IconName + ".png"})
                    if (QFileInfo::exists(path))
                        return path;
    }
    return {};
}

// A sheet of paper with a folded corner, for types no theme has a picture of.
QImage DrawGenericDocument()
{
    QImage image(kFileIconSize, kFileIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const QPolygon sheet({QPoint(6, 2), QPoint(20, 2), QPoint(26, 8), QPoint(26, 29), QPoint(6, 29)});
    painter.setPen(QColor(96, 96, 96));
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPolygon(sheet);
    painter.setBrush(QColor(210, 210, 210));
    painter.drawPolygon(QPolygon({QPoint(20, 2), QPoint(20, 8), QPoint(26, 8)}));
    painter.setPen(QColor(160, 160, 160));
    for (int y = 12; y <= 25; y += 3)
        painter.drawLine(9, y, 22, y);
    return image;
}

QImage LoadTypePicture(const QMimeType& Type)
{
    for (const QString& name : {Type.iconName(), Type.genericIconName()}) {
        const QString path = FindThemePicture(name);
        QImage image;
        if (!path.isEmpty() && image.load(path, "PNG"))
            return image.scaled(kFileIconSize, kFileIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32);
    }
    return DrawGenericDocument();
}

// One picture per type, made once; QImage copies share their pixels, so a cached picture is handed out cheaply.
QImage TypePicture(const QMimeType& Type)
{
    static std::mutex lock;
    static std::map<QString, QImage> cache;
    {
        const std::lock_guard guard(lock);
        if (const auto it = cache.find(Type.name()); it != cache.end())
            return it->second;
    }
    // Made outside the lock: two threads may both make a type's first picture, and the first stored wins.
    QImage picture = LoadTypePicture(Type);
    const std::lock_guard guard(lock);
    return cache.emplace(Type.name(), std::move(picture)).first->second;
}

} // namespace

TIconHandle GetFileTypeIcon(const std::string& FileName)
{
    const QMimeDatabase database;
    const QString name = QString::fromStdString(FileName);
    const QMimeType type = QFileInfo::exists(name) ? database.mimeTypeForFile(name)
                                                   : database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const QImage picture = TypePicture(type);
    auto icon = std::make_unique<TIcon>();
    try {
        icon->Color.SetPixelFormat(pf32bit);
        icon->Color.SetSize(picture.width(), picture.height());
        icon->Mask.SetPixelFormat(pf1bit);
        icon->Mask.SetSize(picture.width(), picture.height());
    } catch (const std::exception&) {
        return nullptr;
    }
    for (int y = 0; y < picture.height(); ++y) {
        // Format_ARGB32 is blue, green, red, alpha in memory on little-endian machines, as the icon's rows.
        const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uint8_t* colour = icon->Color.ScanLine(y);
        uint8_t* mask = icon->Mask.ScanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = source[x];
            colour[4 * x] = static_cast<uint8_t>(qBlue(p));
            colour[4 * x + 1] = static_cast<uint8_t>(qGreen(p));
            colour[4 * x + 2] = static_cast<uint8_t>(qRed(p));
            colour[4 * x + 3] = static_cast<uint8_t>(qAlpha(p));
            if (qAlpha(p) == 0)
                mask[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
        }
    }
    return icon;
}

} // namespace qm
