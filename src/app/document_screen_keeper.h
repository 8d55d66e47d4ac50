#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tavorin {

// Keeps a document window off the screens that native outputs fill: when an output window
// comes up on the screen the document window is on (the user chose that screen for it), the
// document window moves to a screen without one, if there is one, and says so.
class DocumentScreenKeeper : public QObject {
    Q_OBJECT

public:
    explicit DocumentScreenKeeper(QWidget* window);

    // Looks at the output windows shown now; call when outputs start or stop.
    void check();

private:
    QPointer<QWidget> window_;
};

}  // namespace tavorin
