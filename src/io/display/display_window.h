#pragma once

#include <QWindow>

#include <functional>

namespace tavorin {

// The window of one native output: frameless, covering its whole screen, above the show's other
// windows, without a cursor, drawn only by its output's presenting thread. No key closes it and
// the window manager's close request is refused: a stray key must not blank a screen of the
// show. Only Tavorin takes it down: its output is stopped, or the application quits (which
// closes every window, once the close handler has taken the window from its presenting thread).
class DisplayWindow : public QWindow {
    Q_OBJECT

public:
    DisplayWindow(QScreen* screen, const QString& title);

    // Covers `screen` (again), e.g. after the screen changed size.
    void cover(QScreen* screen);
    // Asked when the application closes the window; false keeps it open.
    void setCloseHandler(std::function<bool()> handler) { closeHandler_ = std::move(handler); }
    // The screen's size in device pixels.
    static QSize pixelSizeOf(const QScreen* screen);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<bool()> closeHandler_;
    bool applicationQuits_ = false;  // the application is asking its windows to close
};

}  // namespace tavorin
