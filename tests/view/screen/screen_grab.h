// What a real screen shows over a control, compared with the picture it should show.
#pragma once

#include "platform/gfx/bitmap.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <sstream>
#include <string>

namespace qm::test {

// The first client pixel where the screen differs from Expected (24-bit, the client's size), described; empty when
// every pixel agrees.
inline std::string ScreenMismatch(QWidget& Client, TBitmap& Expected)
{
    const int32_t w = Expected.GetWidth(), h = Expected.GetHeight();
    const QPoint at = Client.mapToGlobal(QPoint(0, 0));
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w, h).toImage().convertToFormat(
        QImage::Format_RGB32);
    if (shot.width() != w || shot.height() != h)
        return "the grab has the wrong size";
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = Expected.ScanLine(y) + 3 * x;
            if (qBlue(row[x]) != p[0] || qGreen(row[x]) != p[1] || qRed(row[x]) != p[2]) {
                std::ostringstream out;
                out << "client (" << x << ", " << y << ") shows rgb(" << qRed(row[x]) << ", " << qGreen(row[x]) << ", "
                    << qBlue(row[x]) << "), expected rgb(" << int{p[2]} << ", " << int{p[1]} << ", " << int{p[0]}
                    << ")";
                return out.str();
            }
        }
    }
    return {};
}

} // namespace qm::test
