// The palette picker: its state, painting and mouse rules, and the Qt dialog that shows it.
#include "dialogs/palette/palette_dialog.h"

#include "core/base/pixel_routines.h"
#include "platform/base/system_colours.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_metrics.h"

#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

namespace {

constexpr int32_t kCell = 16;
constexpr int32_t kWidth = 520;
constexpr int32_t kHeight = 199;

// The dialog's client area: paints through the dialog's own Paint and hands mouse moves and clicks to it.
class TPaletteArea : public QWidget
{
public:
    TPaletteArea(TCorvanePaletteDialog& dialog, QDialog& window) : QWidget(&window), FDialog(dialog), FWindow(window)
    {
        setMouseTracking(true);
        // The keys reach the cells too: the arrows move the outline, Space chooses the colour.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        TBitmap bitmap;
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(width(), height());
        TCanvas* canvas = bitmap.GetCanvas();
        canvas->GetBrush()->SetColor(clBtnFace);
        canvas->FillRect(Rect(0, 0, width(), height()));
        FDialog.Paint(*canvas);
        const QImage image(bitmap.ScanLine(0), width(), height(), static_cast<qsizetype>(width()) * 4,
                           QImage::Format_RGB32);
        QPainter(this).drawImage(0, 0, image);
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        const QPoint at = event->position().toPoint();
        if (FDialog.MouseMove(at.x(), at.y()))
            update();
    }

    void mousePressEvent(QMouseEvent*) override { Choose(); }

    void keyPressEvent(QKeyEvent* event) override
    {
        const auto columns = static_cast<int32_t>(TCorvanePaletteDialog::kColumns);
        int32_t step = 0;
        switch (event->key()) {
        case Qt::Key_Left:
            step = -1;
            break;
        case Qt::Key_Right:
            step = 1;
            break;
        case Qt::Key_Up:
            step = -columns;
            break;
        case Qt::Key_Down:
            step = columns;
            break;
        case Qt::Key_Space:
            Choose();
            return;
        default:
            QWidget::keyPressEvent(event);
            return;
        }
        if (FDialog.MoveOutline(step))
            update();
    }

private:
    void Choose()
    {
        FDialog.Click();
        if (FDialog.GetModalResult() == mrOk)
            FWindow.accept();
    }

    TCorvanePaletteDialog& FDialog;
    QDialog& FWindow;
};

} // namespace

TCorvanePaletteDialog::TCorvanePaletteDialog(TComponent* AOwner) : TComponent(AOwner)
{
    const int32_t left = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
    const int32_t top = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
    FBounds = Rect(left, top, left + kWidth, top + kHeight);
}

void TCorvanePaletteDialog::SetPalette(const TRGB* Palette, int32_t Count)
{
    if (Palette == nullptr || Count <= 0)
        FPalette.clear();
    else
        FPalette.assign(Palette, Palette + Count);
    if (FIndexUnderMouse >= GetEntryCount())
        FIndexUnderMouse = -1;
}

TRect TCorvanePaletteDialog::CellRect(int32_t Index)
{
    const int32_t left = kCell * (Index % kColumns) + 1;
    const int32_t top = kCell * (Index / kColumns) + 1;
    return Rect(left, top, left + kCell - 1, top + kCell - 1);
}

int32_t TCorvanePaletteDialog::CellAt(int32_t X, int32_t Y)
{
    const int64_t column = (static_cast<int64_t>(X) - 1) / kCell;
    // Past the last column the row rule would point into the next row.
    if (column < 0 || column >= kColumns)
        return -1;
    const int64_t cell = column + int64_t{kColumns} * ((static_cast<int64_t>(Y) - 1) / kCell);
    return cell < 0 || cell > INT32_MAX ? -1 : static_cast<int32_t>(cell);
}

void TCorvanePaletteDialog::Paint(TCanvas& Canvas) const
{
    for (int32_t i = 0; i < GetEntryCount(); ++i) {
        const TRect cell = CellRect(i);
        Canvas.GetPen()->SetColor(i == FIndexUnderMouse ? clBlack : clWhite);
        Canvas.GetBrush()->SetStyle(bsSolid);
        Canvas.GetBrush()->SetColor(TRGB2TColor(FPalette[static_cast<size_t>(i)]));
        Canvas.Rectangle(cell.Left, cell.Top, cell.Right, cell.Bottom);
    }
}

bool TCorvanePaletteDialog::MouseMove(int32_t X, int32_t Y)
{
    const int32_t cell = CellAt(X, Y);
    if (cell < 0 || cell >= GetEntryCount() || cell == FIndexUnderMouse)
        return false;
    FIndexUnderMouse = cell;
    return true;
}

bool TCorvanePaletteDialog::MoveOutline(int32_t Step)
{
    // The first key outlines the first entry; a step past either end leaves the outline where it is.
    const int64_t to = FIndexUnderMouse < 0 ? 0 : int64_t{FIndexUnderMouse} + Step;
    if (to < 0 || to >= GetEntryCount() || to == FIndexUnderMouse)
        return false;
    FIndexUnderMouse = static_cast<int32_t>(to);
    return true;
}

void TCorvanePaletteDialog::Click()
{
    if (FIndexUnderMouse < 0)
        return;
    FColor = TRGB2TColor(FPalette[static_cast<size_t>(FIndexUnderMouse)]);
    FModalResult = mrOk;
}

bool TCorvanePaletteDialog::Execute()
{
    FModalResult = mrNone;
    if (const std::optional<TModalResult> answer = qm::AnswerModally(*this))
        FModalResult = *answer;
    else
        FModalResult = RunWindow();
    return FModalResult == mrOk;
}

TModalResult TCorvanePaletteDialog::RunWindow()
{
    QDialog window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle(QString::fromStdString(FCaption));
    window.setFixedSize(kWidth, kHeight);
    // Over the window that opens it, as the other dialogs open.
    FBounds = qm::CentredOverOpener(&window, kWidth, kHeight, FBounds);
    window.move(FBounds.Left, FBounds.Top);
    // The cells take the whole client area; the button lies over it.
    TPaletteArea area(*this, window);
    area.setGeometry(0, 0, kWidth, kHeight);
    QPushButton cancel(QString::fromStdString(FCancelButton.Caption), &window);
    cancel.move(FCancelButton.Left, FCancelButton.Top);
    // The dialog's Escape key rejects it, as the cancel button does.
    QObject::connect(&cancel, &QPushButton::clicked, &window, &QDialog::reject);
    // The keys start on the cells, where Space chooses the outlined colour; Return stays the cancel button's.
    cancel.setDefault(true);
    area.setFocus(Qt::OtherFocusReason);
    // The platform's loop, not QDialog::exec(): messages that workers post (progress, finish) are dispatched while
    // the palette is open.
    return qm::RunModalDialog(window) == QDialog::Accepted ? FModalResult : mrCancel;
}
