#include "ui/WindowPlacement.h"

#include <QGuiApplication>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace {

const QString kOrganisation = QStringLiteral("Signalo");
const QString kApplication = QStringLiteral("Signalo");
const QString kPositionKey = QStringLiteral("MainWindow/Position");
const QString kSizeKey = QStringLiteral("MainWindow/Size");
const QString kMaximizedKey = QStringLiteral("MainWindow/Maximized");
// The strip at the top of the window by which the user grabs and moves it.
constexpr int kGripHeight = 30;

// Whether a window placed there could still be grabbed: its top strip lies on some screen.
bool reachable(const QPoint& position, const QSize& size) {
    const QRect grip(position, QSize(size.width(), kGripHeight));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(grip))
            return true;
    return false;
}

} // namespace

void SaveWindowPlacement(const QWidget& window) {
    QSettings settings(QSettings::UserScope, kOrganisation, kApplication);
    const bool maximized = window.isMaximized();
    // The position is the frame's, the size the client area's: what move() and resize() take.
    // A maximized window keeps the place it returns to.
    QPoint position = window.pos();
    QSize size = window.size();
    if (maximized) {
        const QRect normal = window.normalGeometry();
        position = normal.topLeft() - (window.geometry().topLeft() - window.pos());
        size = normal.size();
    }
    settings.setValue(kPositionKey, position);
    settings.setValue(kSizeKey, size);
    settings.setValue(kMaximizedKey, maximized);
}

bool RestoreWindowPlacement(QWidget& window) {
    QSettings settings(QSettings::UserScope, kOrganisation, kApplication);
    const QSize size = settings.value(kSizeKey).toSize();
    const QVariant position = settings.value(kPositionKey);
    if (!size.isValid() || !position.canConvert<QPoint>())
        return false;
    // Never below the window's minimum; placed only where it can be reached (a screen that was
    // there last time may be gone).
    window.resize(size);
    if (reachable(position.toPoint(), window.size()))
        window.move(position.toPoint());
    if (settings.value(kMaximizedKey).toBool())
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}
