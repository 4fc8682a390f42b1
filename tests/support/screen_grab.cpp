/*
 * Compares a grab of the primary screen with a bitmap pixel by pixel, and waits for the screen to
 * reach a state. Both waits poll through QTest::qWaitFor, which handles Qt events between tries,
 * so painting goes on meanwhile. ScreenMismatch and the check given to Settled both report success
 * as an empty text, so the one can be repeated by the other until the picture agrees.
 */
#include "support/screen_grab.h"

#include "support/x_input.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include <sstream>
#include <utility>

namespace qm::test {

std::string ScreenMismatch(int32_t ScreenX, int32_t ScreenY, TBitmap& Expected)
{
    const int32_t w = Expected.GetWidth(), h = Expected.GetHeight();
    const QImage shot = QGuiApplication::primaryScreen()
                            ->grabWindow(0, ScreenX, ScreenY, w, h)
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    // A null grab measures 0 x 0 and ends here, before the loops read rows it lacks.
    if (shot.width() != w || shot.height() != h)
        return "the grab has the wrong size";
    for (int32_t y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int32_t x = 0; x < w; ++x) {
            // Expected stores blue, green, red in three bytes a pixel: x = 2 starts at byte 6.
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

void Settle()
{
    // Only a screen that keeps changing (something animated) or a hung server reaches the bound.
    QImage last;
    const bool rests = QTest::qWaitFor(
        [&last] {
            if (!XEventsTaken())
                return false;
            QImage now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            // The first grab meets a null last, so rest takes at least two; two failed grabs would
            // compare equal, hence isNull.
            const bool same = !now.isNull() && now == last;
            last = std::move(now);
            return same;
        },
        kScreenStateBoundMs);
    if (!rests)
        ADD_FAILURE() << "the screen did not come to rest within " << kScreenStateBoundMs << " ms";
}

std::string Settled(const std::function<std::string()>& Check, int32_t Ms)
{
    std::string answer;
    // The wait's result is dropped because answer carries it: still non-empty after a timeout.
    static_cast<void>(QTest::qWaitFor(
        [&] {
            answer = Check();
            return answer.empty();
        },
        Ms));
    return answer;
}

} // namespace qm::test
