/*
 * The main thread's side of the hand-off. attach and detach change the shared target only under
 * the mutex that the presenting thread holds while it draws. Each attach raises the generation, so
 * a window made again differs from the one used before.
 */
#include "io/display/display_surface.h"

#include <QWindow>

namespace tavorin {

DisplaySurface::DisplaySurface(QString displayName, QString serverProblem)
    : displayName_(std::move(displayName)), serverProblem_(std::move(serverProblem)) {
    // Until a window is attached, the problem shown is why there is no display server, which is
    // empty when there is one.
    target_.problem = serverProblem_;
}

void DisplaySurface::attach(QWindow* window, QScreen* screen, QSize pixelSize) {
    const quintptr windowId = window->winId();  // made here, on the window's own thread
    // The id is fetched before locking, so making the native window happens outside the lock.
    const std::lock_guard guard(mutex_);
    target_.window = window;
    target_.windowId = windowId;
    target_.screen = screen;
    target_.pixelSize = pixelSize;
    // The generation grows even when the same window is attached again.
    ++target_.generation;
    target_.problem.clear();
}

bool DisplaySurface::detach(const QWindow* window, const QString& problem,
                            std::chrono::milliseconds timeout) {
    std::unique_lock guard(mutex_, std::defer_lock);
    // Fails once `timeout` passes with the presenting thread still holding the lock; the caller
    // must then keep the window.
    if (!guard.try_lock_for(timeout)) {
        return false;
    }
    // A different window being attached means the one given was already replaced, so there is
    // nothing to take and this counts as success.
    if (target_.window != window) {
        return true;
    }
    // The generation is left alone, so the next attach still yields a new number.
    target_.window = nullptr;
    target_.windowId = 0;
    target_.screen = nullptr;
    target_.pixelSize = {};
    target_.problem = problem;
    return true;
}

}  // namespace tavorin
