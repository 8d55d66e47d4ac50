// The application's remote-control switch: the dialog turns the server on and off, shows the
// token and renews it.

#include "app/remote_control_service.h"
#include "control/control_server.h"
#include "session/document_session.h"
#include "support/event_wait.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

using testing::waitUntil;

// Sends one authorized GET for /api/v1/status to localhost and returns the HTTP status code. It
// returns 0 when no connection could be made.
int statusWith(quint16 port, const QString& token) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Waits until the socket has either connected or fallen back to unconnected, i.e. the attempt
    // has settled.
    waitUntil([&] {
        return socket.state() == QAbstractSocket::ConnectedState ||
               socket.state() == QAbstractSocket::UnconnectedState;
    });
    if (socket.state() != QAbstractSocket::ConnectedState) {
        return 0;  // nobody listens
    }
    socket.write("GET /api/v1/status HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                 "Authorization: Bearer " + token.toLatin1() + "\r\n\r\n");
    QByteArray answer;
    // Reads until the server closes, gathering the whole reply.
    waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    // The code is the second space-separated word, e.g. "HTTP/1.1 401 Unauthorized" gives 401.
    // With no second word, value(1) is empty and toInt gives 0.
    return answer.split(' ').value(1).toInt();
}

TEST(RemoteControlServiceTest, TheDialogTurnsTheServerOnShowsAndRenewsTheToken) {
    QTemporaryDir config;
    // Points user settings at the temporary folder, so the port written next goes to a throwaway
    // file.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // Port 0 leaves the choice to the system; the actual port is read back from httpPort below.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavorin"),
              QStringLiteral("tavorin"))
        .setValue(QStringLiteral("remoteControl/port"), 0);

    DocumentSession session(Project{});
    // A process-wide instance, so its state carries over to anything else run in this process.
    RemoteControlService& service = RemoteControlService::instance();
    service.offer(session);
    EXPECT_FALSE(service.isEnabled()) << "off by default";
    EXPECT_EQ(service.server(), nullptr);

    service.showDialog(session, nullptr);
    // The dialog may be a child of the application object or a top-level widget, so both places
    // are searched.
    auto* dialog = qApp->findChild<QDialog*>(QStringLiteral("remoteControlDialog"));
    if (dialog == nullptr) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("remoteControlDialog")) {
                dialog = qobject_cast<QDialog*>(widget);
            }
        }
    }
    ASSERT_NE(dialog, nullptr);
    auto* tokenField = dialog->findChild<QLineEdit*>(QStringLiteral("token"));
    const QString token = tokenField->text();
    // The token field is filled as soon as the dialog shows, before the server is on.
    EXPECT_EQ(token.size(), 32);

    dialog->findChild<QCheckBox*>(QStringLiteral("enabled"))->setChecked(true);
    ASSERT_NE(service.server(), nullptr);
    EXPECT_TRUE(service.isEnabled());
    const quint16 port = service.server()->httpPort();
    // Reads httpPort only after the server exists; the same port is reused for the checks that
    // follow.
    EXPECT_EQ(statusWith(port, token), 200);

    dialog->findChild<QPushButton*>(QStringLiteral("renew"))->click();
    const QString renewed = tokenField->text();
    EXPECT_NE(renewed, token);
    // The running server rejects the old token once it is renewed.
    EXPECT_EQ(statusWith(port, token), 401);
    EXPECT_EQ(statusWith(port, renewed), 200);

    dialog->findChild<QCheckBox*>(QStringLiteral("enabled"))->setChecked(false);
    EXPECT_EQ(service.server(), nullptr);
    EXPECT_FALSE(service.isEnabled());
    // With the server off, nothing listens on the port, so the request cannot connect.
    EXPECT_EQ(statusWith(port, renewed), 0);
    delete dialog;
}

}  // namespace
}  // namespace tavorin
