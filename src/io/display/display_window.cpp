#include "io/display/display_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

#include <cmath>

namespace tavorin {

DisplayWindow::DisplayWindow(QScreen* screen, const QString& title) {
    setSurfaceType(QSurface::OpenGLSurface);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(1);  // each swap waits for the screen's refresh where it has one
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    setFormat(format);
    setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setTitle(title);
    setCursor(Qt::BlankCursor);
    cover(screen);
    QCoreApplication::instance()->installEventFilter(this);
}

void DisplayWindow::cover(QScreen* screen) {
    setScreen(screen);
    setGeometry(screen->geometry());
    showFullScreen();
}

QSize DisplayWindow::pixelSizeOf(const QScreen* screen) {
    const double ratio = screen->devicePixelRatio();
    return {int(std::lround(screen->size().width() * ratio)),
            int(std::lround(screen->size().height() * ratio))};
}

bool DisplayWindow::event(QEvent* event) {
    if (event->type() == QEvent::Close) {
        if (!applicationQuits_ || (closeHandler_ && !closeHandler_())) {
            event->ignore();
            return true;
        }
    }
    return QWindow::event(event);
}

// Quitting closes every window first: the one close request this window follows.
bool DisplayWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
        applicationQuits_ = true;
        // Quitting may be refused (a document with unsaved changes stays open).
        QTimer::singleShot(0, this, [this] { applicationQuits_ = false; });
    }
    return QWindow::eventFilter(watched, event);
}

void DisplayWindow::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

}  // namespace tavorin
