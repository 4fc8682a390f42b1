// Stock icons drawn in code at the size asked for, as the shell's generic document is (file_icon.cpp).
#include "platform/gfx/system_icons.h"

#include <QImage>
#include <QPainter>
#include <QPen>

namespace qm {

namespace {

// A red disc with a white cross, on a transparent square of Width x Height.
QImage DrawErrorIcon(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(Width / 32.0, Height / 32.0);
    painter.setPen(QPen(QColor(128, 0, 0), 1.0));
    painter.setBrush(QColor(220, 24, 24));
    painter.drawEllipse(QRectF(1.5, 1.5, 29.0, 29.0));
    painter.setPen(QPen(Qt::white, 4.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    painter.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
    return image;
}

} // namespace

bool DrawSystemIcon(TBitmap& Dest, int32_t Icon)
{
    const TPixelFormat format = Dest.GetPixelFormat();
    if (Icon != IDI_ERROR || (format != pf24bit && format != pf32bit) || Dest.GetWidth() <= 0 || Dest.GetHeight() <= 0)
        return false;
    const QImage icon = DrawErrorIcon(Dest.GetWidth(), Dest.GetHeight());
    const int step = format == pf24bit ? 3 : 4;
    for (int y = 0; y < icon.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        uint8_t* row = Dest.ScanLine(y);
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb p = source[x];
            const int alpha = qAlpha(p);
            uint8_t* d = row + x * step;
            // Premultiplied by nothing: ARGB32 holds straight colours, so blend them by alpha.
            const int channels[3] = {qBlue(p), qGreen(p), qRed(p)};
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((channels[c] * alpha + d[c] * (255 - alpha) + 127) / 255);
        }
    }
    Dest.SetModified(true);
    return true;
}

} // namespace qm
