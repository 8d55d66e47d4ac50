#pragma once

#include <QObject>
#include <QString>

namespace tavorin {

// The process-wide broadcaster of menu commands: a command posted here reaches every open
// document window, each of which acts on it. Commands carry only their name
// ("com.tavorin.menu.resetBlank", ...). Main thread only.
class CommandBroadcaster : public QObject {
    Q_OBJECT

public:
    // The one broadcaster of the process, created on first use.
    static CommandBroadcaster& instance();

    void post(const QString& command);

signals:
    void commandPosted(const QString& command);

private:
    CommandBroadcaster() = default;
};

}  // namespace tavorin
