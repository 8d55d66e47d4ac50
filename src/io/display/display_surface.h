#pragma once

#include <QSize>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

class QScreen;
class QWindow;

namespace tavorin {

// The hand-off between the display engine (main thread), which owns the window of one native
// output, and the output's presenting thread, which draws into it. The presenting thread holds
// the lock for as long as it uses the window; the engine takes the window away only under the
// lock, so that it can destroy the window as soon as it has.
class DisplaySurface {
public:
    // Where the output is shown, as last set by the engine.
    struct Target {
        QWindow* window = nullptr;  // null while the output has nowhere to show
        quintptr windowId = 0;      // the window's id on the display server (X11: its XID)
        QScreen* screen = nullptr;
        QSize pixelSize;         // the screen's size in device pixels
        quint64 generation = 0;  // grows with every new window
        QString problem;         // why there is no window ("Display 2 is not connected")
    };

    // `displayName` names the display in messages ("Display 2"); `serverProblem` is why there
    // is no display server at all, empty when there is one.
    DisplaySurface(QString displayName, QString serverProblem);

    const QString& displayName() const { return displayName_; }
    const QString& serverProblem() const { return serverProblem_; }

    // Main thread: the window to draw into from now on.
    void attach(QWindow* window, QScreen* screen, QSize pixelSize);
    // Main thread: takes `window` (null: no window) away once the presenting thread has let go of
    // it, waiting at most `timeout`, and tells why there is none; false when the thread did not
    // let go in time (the window must then be kept). Another window being drawn is left alone.
    bool detach(const QWindow* window, const QString& problem, std::chrono::milliseconds timeout);

    // Presenting thread: holds the target still while it draws.
    std::unique_lock<std::timed_mutex> lock() { return std::unique_lock(mutex_); }
    // Read with the lock held.
    const Target& target() const { return target_; }

private:
    const QString displayName_;
    const QString serverProblem_;
    std::timed_mutex mutex_;
    Target target_;
};

}  // namespace tavorin
