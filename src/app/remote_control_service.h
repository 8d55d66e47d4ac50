#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QMenuBar;
class QWidget;

namespace tavorin {

class ControlServer;
class DocumentSession;

// Lets the technologies that present the user's control token to other machines (display nodes)
// load it from the token's store.
void shareControlTokenWithTechnologies();

// The desktop application's one remote-control server (see docs/remote-control.md). Off until
// turned on in Project > Remote Control... (remembered in the settings, key
// "remoteControl/enabled"; "remoteControl/bindAddress", "remoteControl/port" and
// "remoteControl/oscPort" change where it listens, 127.0.0.1, 9410 and no OSC by default).
// It serves the project of the window it was turned on from, or the first window opened when
// it starts on; when that window closes it moves to another open window. Main thread only.
class RemoteControlService : public QObject {
    Q_OBJECT

public:
    static RemoteControlService& instance();

    // Adds "Remote Control..." to the window's Project menu and offers the window's session.
    static void addMenuItem(QMenuBar& menuBar, DocumentSession& session);

    void offer(DocumentSession& session);
    bool isEnabled() const;
    // Turns the server on for `session` (or off); the error says why it could not listen.
    std::optional<QString> setEnabled(bool enabled, DocumentSession* session);
    // The token, made on first use; the error names the file.
    QString token(QString* error = nullptr) const;
    std::optional<QString> renewToken();
    // "http://127.0.0.1:9410/" while serving, else empty.
    QString pageUrl() const;
    const ControlServer* server() const { return server_.get(); }

    void showDialog(DocumentSession& session, QWidget* parent);

signals:
    void changed();

private:
    RemoteControlService();
    ~RemoteControlService() override;
    std::optional<QString> start(DocumentSession& session);
    void stop();
    void forget(QObject* session);

    std::unique_ptr<ControlServer> server_;
    QPointer<DocumentSession> served_;
    QList<QPointer<DocumentSession>> offered_;
};

}  // namespace tavorin
