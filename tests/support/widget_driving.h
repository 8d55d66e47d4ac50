#pragma once

// Helpers for driving windows as a person would: menu items by their text, modal dialogs as
// they come up, and the deletion of closed windows.

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace tavorin::testing {

// A menu item's text as the menu shows it: "&&" is one ampersand, a single "&" marks the
// mnemonic and is not shown.
inline QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            ++i;
            if (i == text.size()) {
                break;
            }
        }
        shown.append(text[i]);
    }
    return shown;
}

// The item of the menu `menu` in the window's menu bar that shows the text `item`, or nothing.
inline QAction* menuItem(QMainWindow& window, const QString& menu, const QString& item) {
    for (QAction* menuAction : window.menuBar()->actions()) {
        if (shownText(menuAction->text()) != menu || menuAction->menu() == nullptr) {
            continue;
        }
        for (QAction* action : menuAction->menu()->actions()) {
            if (shownText(action->text()) == item) {
                return action;
            }
        }
    }
    return nullptr;
}

// Runs `answer` on the modal dialog that comes up next (the one a blocking call waits in).
inline void whenModal(std::function<void(QWidget*)> answer) {
    QTimer::singleShot(0, qApp,
                       [answer = std::move(answer)] { answer(QApplication::activeModalWidget()); });
}

// Presses the button of a message box that has the given role or standard button.
inline void press(QWidget* dialog, QMessageBox::StandardButton button) {
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box != nullptr && box->button(button) != nullptr) {
        box->button(button)->click();
    }
}

// Types `path` into a file dialog and presses its accept button.
inline void chooseFile(QFileDialog* dialog, const QString& path) {
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
}

// Deletes the widgets that closed themselves (WA_DeleteOnClose) or were deleted later.
inline void deleteClosedWidgets() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace tavorin::testing
