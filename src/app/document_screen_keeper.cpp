#include "app/document_screen_keeper.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QWidget>
#include <QWindow>

namespace tavorin {
namespace {

// The screens covered by the shown windows of native outputs, with the output each shows.
QHash<QScreen*, QString> screensWithOutputs() {
    QHash<QScreen*, QString> screens;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->property("tavorinOutputId").isValid()) {
            screens.insert(window->screen(), window->title());
        }
    }
    return screens;
}

QString displayName(QScreen* screen) {
    return QStringLiteral("Display %1").arg(QGuiApplication::screens().indexOf(screen) + 1);
}

}  // namespace

DocumentScreenKeeper::DocumentScreenKeeper(QWidget* window) : QObject(window), window_(window) {}

void DocumentScreenKeeper::check() {
    if (!window_ || !window_->isVisible() || window_->windowHandle() == nullptr) {
        return;
    }
    const QHash<QScreen*, QString> covered = screensWithOutputs();
    QScreen* here = window_->windowHandle()->screen();
    if (!covered.contains(here)) {
        return;
    }
    const QList<QScreen*> screens = QGuiApplication::screens();
    const auto free = std::find_if(screens.cbegin(), screens.cend(),
                                   [&](QScreen* screen) { return !covered.contains(screen); });
    if (free == screens.cend()) {
        return;  // every screen shows an output: the window stays where the user put it
    }
    const QRect available = (*free)->availableGeometry();
    QRect frame = window_->frameGeometry();
    frame.moveCenter(available.center());
    window_->windowHandle()->setScreen(*free);
    window_->move(frame.topLeft().x() < available.left() ? available.topLeft() : frame.topLeft());
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("Window Moved"),
        QStringLiteral("%1 now shows an output full screen, so this window moved to %2.")
            .arg(displayName(here), displayName(*free)),
        QMessageBox::Ok, window_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

}  // namespace tavorin
