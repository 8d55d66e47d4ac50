#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace tavorin {

// Announces one DNS-SD service on the local network through the Avahi daemon, with the
// client library loaded at run time (libavahi-client.so.3): nothing is needed to build, and a
// machine without Avahi only goes unannounced. The library's own thread (its threaded poll)
// is started and stopped here; what it reports later comes back as `failed` on the main thread.
class AvahiAnnouncer : public QObject {
    Q_OBJECT

public:
    explicit AvahiAnnouncer(QObject* parent = nullptr);
    ~AvahiAnnouncer() override;

    // Announces `name` of `type` ("_tavorin-node._tcp") on `port` with the TXT records `text`
    // ("key=value"); why not, when the library or the daemon is missing.
    std::optional<QString> announce(const QString& type, const QString& name, quint16 port,
                                     const QStringList& text);

signals:
    // The announcement was refused or withdrawn after it started: why.
    void failed(const QString& reason);

private:
    struct Library;
    struct Session;
    void report(const QString& reason);

    std::unique_ptr<Session> session_;
};

}  // namespace tavorin
