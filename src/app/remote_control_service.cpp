#include "app/remote_control_service.h"

#include "control/control_server.h"
#include "control/control_token_store.h"
#include "io/builtin/builtin_technologies.h"
#include "session/document_session.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace tavorin {
namespace {

const QString kEnabledKey = QStringLiteral("remoteControl/enabled");

// `$XDG_CONFIG_HOME/tavorin/tavorin.conf`, next to the token's file.
std::unique_ptr<QSettings> settings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("tavorin"), QStringLiteral("tavorin"));
}

ControlServerOptions optionsFromSettings() {
    const std::unique_ptr<QSettings> stored = settings();
    ControlServerOptions options;
    const QString bind = stored->value(QStringLiteral("remoteControl/bindAddress")).toString();
    if (!bind.isEmpty()) {
        options.httpAddress.setAddress(bind);
    }
    options.httpPort = quint16(stored
                                   ->value(QStringLiteral("remoteControl/port"),
                                          ControlServerOptions::kDefaultHttpPort)
                                   .toUInt());
    const uint osc = stored->value(QStringLiteral("remoteControl/oscPort"), 0).toUInt();
    if (osc > 0 && osc <= 65535) {
        options.oscAddress = options.httpAddress;
        options.oscPort = quint16(osc);
    }
    return options;
}

QMenu* projectMenu(QMenuBar& menuBar) {
    for (QAction* action : menuBar.actions()) {
        if (action->menu() != nullptr && action->text() == QLatin1String("Project")) {
            return action->menu();
        }
    }
    return menuBar.addMenu(QStringLiteral("Project"));
}

}  // namespace

void shareControlTokenWithTechnologies() {
    installUserTokenSource([] { return ControlTokenStore().loadOrCreate(); });
}

RemoteControlService& RemoteControlService::instance() {
    static RemoteControlService* service = new RemoteControlService;
    return *service;
}

RemoteControlService::RemoteControlService() = default;
RemoteControlService::~RemoteControlService() = default;

void RemoteControlService::addMenuItem(QMenuBar& menuBar, DocumentSession& session) {
    RemoteControlService& service = instance();
    service.offer(session);
    QMenu* menu = projectMenu(menuBar);
    menu->addSeparator();
    QAction* item = menu->addAction(QStringLiteral("Remote Control..."));
    QWidget* window = menuBar.window();
    QPointer<DocumentSession> guarded(&session);
    connect(item, &QAction::triggered, &service, [guarded, window] {
        if (guarded) {
            instance().showDialog(*guarded, window);
        }
    });
}

void RemoteControlService::offer(DocumentSession& session) {
    offered_.append(&session);
    connect(&session, &QObject::destroyed, this, &RemoteControlService::forget,
            Qt::UniqueConnection);
    if (!server_ && isEnabled()) {
        start(session);
    }
}

bool RemoteControlService::isEnabled() const {
    return settings()->value(kEnabledKey, false).toBool();
}

std::optional<QString> RemoteControlService::setEnabled(bool enabled, DocumentSession* session) {
    settings()->setValue(kEnabledKey, enabled);
    stop();
    std::optional<QString> error;
    if (enabled && session != nullptr) {
        error = start(*session);
    }
    emit changed();
    return error;
}

std::optional<QString> RemoteControlService::start(DocumentSession& session) {
    QString error;
    const QString secret = token(&error);
    if (secret.isEmpty()) {
        return error;
    }
    auto server = std::make_unique<ControlServer>(session, secret, optionsFromSettings());
    if (auto failure = server->listen()) {
        return failure;
    }
    server_ = std::move(server);
    served_ = &session;
    return std::nullopt;
}

void RemoteControlService::stop() {
    server_.reset();
    served_ = nullptr;
}

// The served window is closing: its server goes first, then another window is served.
void RemoteControlService::forget(QObject* session) {
    offered_.removeIf([session](const QPointer<DocumentSession>& s) { return !s || s == session; });
    if (served_ == session || (server_ && !served_)) {
        stop();
        if (isEnabled() && !offered_.isEmpty()) {
            start(*offered_.first());
        }
        emit changed();
    }
}

QString RemoteControlService::token(QString* error) const {
    const Result<QString> token = ControlTokenStore().loadOrCreate();
    if (!token) {
        if (error != nullptr) {
            *error = token.error().description;
        }
        return {};
    }
    return token.value();
}

std::optional<QString> RemoteControlService::renewToken() {
    const Result<QString> token = ControlTokenStore().renew();
    if (!token) {
        return token.error().description;
    }
    if (server_) {
        server_->setToken(token.value());
    }
    emit changed();
    return std::nullopt;
}

QString RemoteControlService::pageUrl() const {
    return server_ ? server_->pageUrl() : QString();
}

void RemoteControlService::showDialog(DocumentSession& session, QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Remote Control"));
    dialog->setObjectName(QStringLiteral("remoteControlDialog"));
    auto* enabled = new QCheckBox(QStringLiteral("Serve remote control (HTTP, WebSocket, OSC)"));
    enabled->setObjectName(QStringLiteral("enabled"));
    auto* address = new QLabel;
    address->setObjectName(QStringLiteral("address"));
    address->setTextInteractionFlags(Qt::TextBrowserInteraction);
    address->setOpenExternalLinks(true);
    auto* tokenField = new QLineEdit;
    tokenField->setObjectName(QStringLiteral("token"));
    tokenField->setReadOnly(true);
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    auto* renew = new QPushButton(QStringLiteral("Renew Token"));
    renew->setObjectName(QStringLiteral("renew"));
    auto* message = new QLabel;
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    auto* tokenRow = new QHBoxLayout;
    tokenRow->addWidget(tokenField, 1);
    tokenRow->addWidget(copy);
    tokenRow->addWidget(renew);
    auto* form = new QFormLayout(dialog);
    form->addRow(enabled);
    form->addRow(QStringLiteral("Control page:"), address);
    form->addRow(QStringLiteral("Token:"), tokenRow);
    form->addRow(message);
    form->addRow(new QLabel(QStringLiteral(
        "Clients send the token as \"Authorization: Bearer TOKEN\"; anyone who has it can put "
        "outputs live or off. Renewing it disconnects clients that use the old one.")));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);

    const auto refresh = [=, this] {
        enabled->setChecked(server_ != nullptr || isEnabled());
        const QString url = pageUrl();
        address->setText(url.isEmpty() ? QStringLiteral("off")
                                       : QStringLiteral("<a href=\"%1\">%1</a>").arg(url.toHtmlEscaped()));
        QString error;
        tokenField->setText(token(&error));
        if (!error.isEmpty()) {
            message->setText(error);
        }
    };
    connect(this, &RemoteControlService::changed, dialog, refresh);
    connect(enabled, &QCheckBox::toggled, dialog, [=, this, guarded = QPointer(&session)](bool on) {
        if (on == (server_ != nullptr)) {
            return;
        }
        const std::optional<QString> error = setEnabled(on, guarded.data());
        message->setText(error.value_or(QString()));
    });
    connect(copy, &QPushButton::clicked, dialog,
            [tokenField] { QGuiApplication::clipboard()->setText(tokenField->text()); });
    connect(renew, &QPushButton::clicked, dialog, [=, this] {
        message->setText(renewToken().value_or(QStringLiteral("A new token is in use.")));
    });
    refresh();
    dialog->show();
}

}  // namespace tavorin
