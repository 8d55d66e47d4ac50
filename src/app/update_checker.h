#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace tavorin {

// Updates of Tavorin come with the system's package manager; the check on request tells the
// running version and says so. Started once at launch; checks before that do nothing.
class UpdateChecker : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void start() { started_ = true; }

    // The text of the answer, and the answer shown as an alert on `window`.
    static QString message();
    static QString detail();
    void checkForUpdates(QWidget* window);

private:
    bool started_ = false;
};

}  // namespace tavorin
