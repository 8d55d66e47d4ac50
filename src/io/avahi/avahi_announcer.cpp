#include "io/avahi/avahi_announcer.h"

#include "diagnostics/tv_log.h"

#include <QByteArray>
#include <QList>
#include <QMetaObject>

#include <dlfcn.h>

#include <cstdint>
#include <type_traits>
#include <vector>

namespace tavorin {
namespace {

// The parts of the Avahi client API used here, as its documentation gives them.
struct AvahiPoll;
struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;

constexpr int kClientRunning = 2;    // AVAHI_CLIENT_S_RUNNING
constexpr int kClientCollision = 3;  // AVAHI_CLIENT_S_COLLISION
constexpr int kClientFailure = 100;  // AVAHI_CLIENT_FAILURE
constexpr int kGroupCollision = 3;   // AVAHI_ENTRY_GROUP_COLLISION
constexpr int kGroupFailure = 4;     // AVAHI_ENTRY_GROUP_FAILURE
constexpr int kUnspecified = -1;     // AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC

using ClientCallback = void (*)(AvahiClient*, int state, void* userdata);
using GroupCallback = void (*)(AvahiEntryGroup*, int state, void* userdata);

struct Functions {
    AvahiThreadedPoll* (*pollNew)() = nullptr;
    void (*pollFree)(AvahiThreadedPoll*) = nullptr;
    const AvahiPoll* (*pollGet)(AvahiThreadedPoll*) = nullptr;
    int (*pollStart)(AvahiThreadedPoll*) = nullptr;
    int (*pollStop)(AvahiThreadedPoll*) = nullptr;
    void (*pollLock)(AvahiThreadedPoll*) = nullptr;
    void (*pollUnlock)(AvahiThreadedPoll*) = nullptr;
    AvahiClient* (*clientNew)(const AvahiPoll*, int flags, ClientCallback, void*, int* error) = nullptr;
    void (*clientFree)(AvahiClient*) = nullptr;
    int (*clientErrno)(AvahiClient*) = nullptr;
    AvahiEntryGroup* (*groupNew)(AvahiClient*, GroupCallback, void*) = nullptr;
    int (*groupAddService)(AvahiEntryGroup*, int interface, int protocol, int flags,
                           const char* name, const char* type, const char* domain,
                           const char* host, std::uint16_t port, ...) = nullptr;
    int (*groupCommit)(AvahiEntryGroup*) = nullptr;
    int (*groupReset)(AvahiEntryGroup*) = nullptr;
    const char* (*strerror)(int) = nullptr;
};

}  // namespace

// The two libraries, open for as long as the announcer lives.
struct AvahiAnnouncer::Library {
    void* client = nullptr;
    void* common = nullptr;
    Functions functions;

    ~Library() {
        if (client != nullptr) {
            ::dlclose(client);
        }
        if (common != nullptr) {
            ::dlclose(common);
        }
    }

    std::optional<QString> load() {
        common = ::dlopen("libavahi-common.so.3", RTLD_NOW | RTLD_LOCAL);
        client = ::dlopen("libavahi-client.so.3", RTLD_NOW | RTLD_LOCAL);
        if (common == nullptr || client == nullptr) {
            return QStringLiteral("the Avahi client library (libavahi-client.so.3) is not installed");
        }
        bool complete = true;
        auto bind = [&](void* library, auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(library, name));
            complete = complete && function != nullptr;
        };
        Functions& f = functions;
        bind(client, f.pollNew, "avahi_threaded_poll_new");
        bind(client, f.pollFree, "avahi_threaded_poll_free");
        bind(client, f.pollGet, "avahi_threaded_poll_get");
        bind(client, f.pollStart, "avahi_threaded_poll_start");
        bind(client, f.pollStop, "avahi_threaded_poll_stop");
        bind(client, f.pollLock, "avahi_threaded_poll_lock");
        bind(client, f.pollUnlock, "avahi_threaded_poll_unlock");
        bind(client, f.clientNew, "avahi_client_new");
        bind(client, f.clientFree, "avahi_client_free");
        bind(client, f.clientErrno, "avahi_client_errno");
        bind(client, f.groupNew, "avahi_entry_group_new");
        bind(client, f.groupAddService, "avahi_entry_group_add_service");
        bind(client, f.groupCommit, "avahi_entry_group_commit");
        bind(client, f.groupReset, "avahi_entry_group_reset");
        bind(client, f.strerror, "avahi_strerror");
        if (!complete) {
            return QStringLiteral("the Avahi client library lacks functions this program calls");
        }
        return std::nullopt;
    }
};

// One announcement: the poll thread, the client and its entry group. Its callbacks run on the
// poll thread.
struct AvahiAnnouncer::Session {
    AvahiAnnouncer* owner = nullptr;
    Library library;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    QByteArray type;
    QByteArray name;
    quint16 port = 0;
    QList<QByteArray> text;

    ~Session() {
        const Functions& f = library.functions;
        if (poll != nullptr) {
            f.pollStop(poll);  // joins the poll thread
        }
        if (client != nullptr) {
            f.clientFree(client);  // frees its entry group too
        }
        if (poll != nullptr) {
            f.pollFree(poll);
        }
    }

    QString errorText(int error) const {
        return QString::fromUtf8(library.functions.strerror(error));
    }

    // On the poll thread, once the daemon runs.
    void publish(AvahiClient* from) {
        const Functions& f = library.functions;
        if (group == nullptr) {
            group = f.groupNew(from, &Session::groupChanged, this);
            if (group == nullptr) {
                owner->report(errorText(f.clientErrno(from)));
                return;
            }
        }
        std::vector<const char*> records;
        for (const QByteArray& record : text) {
            records.push_back(record.constData());
        }
        while (records.size() < 4) {
            records.push_back(nullptr);
        }
        const int added = f.groupAddService(group, kUnspecified, kUnspecified, 0, name.constData(),
                                            type.constData(), nullptr, nullptr, port, records[0],
                                            records[1], records[2], records[3], nullptr);
        const int committed = added < 0 ? added : f.groupCommit(group);
        if (committed < 0) {
            owner->report(errorText(committed));
        }
    }

    static void clientChanged(AvahiClient* client, int state, void* userdata) {
        auto* session = static_cast<Session*>(userdata);
        if (state == kClientRunning) {
            session->publish(client);
        } else if (state == kClientCollision) {
            session->owner->report(QStringLiteral("the host name is taken on the network"));
        } else if (state == kClientFailure) {
            session->owner->report(
                session->errorText(session->library.functions.clientErrno(client)));
        }
    }

    static void groupChanged(AvahiEntryGroup*, int state, void* userdata) {
        auto* session = static_cast<Session*>(userdata);
        if (state == kGroupCollision) {
            session->owner->report(QStringLiteral("another service on the network is called \"%1\"")
                                       .arg(QString::fromUtf8(session->name)));
        } else if (state == kGroupFailure) {
            session->owner->report(QStringLiteral("the Avahi daemon withdrew the announcement"));
        }
    }
};

AvahiAnnouncer::AvahiAnnouncer(QObject* parent) : QObject(parent) {}

AvahiAnnouncer::~AvahiAnnouncer() = default;

std::optional<QString> AvahiAnnouncer::announce(const QString& type, const QString& name,
                                                quint16 port, const QStringList& text) {
    session_.reset();
    auto session = std::make_unique<Session>();
    session->owner = this;
    if (auto problem = session->library.load()) {
        return problem;
    }
    if (text.size() > 4) {
        return QStringLiteral("at most 4 TXT records are announced");
    }
    session->type = type.toUtf8();
    session->name = name.toUtf8();
    session->port = port;
    for (const QString& record : text) {
        session->text.append(record.toUtf8());
    }
    const Functions& f = session->library.functions;
    session->poll = f.pollNew();
    if (session->poll == nullptr) {
        return QStringLiteral("the Avahi client cannot start");
    }
    int error = 0;
    // Callbacks may run from here on: the poll's lock holds them until all is set.
    session->client = f.clientNew(f.pollGet(session->poll), 0, &Session::clientChanged,
                                  session.get(), &error);
    if (session->client == nullptr) {
        return session->errorText(error);
    }
    if (f.pollStart(session->poll) < 0) {
        return QStringLiteral("the Avahi client cannot start its thread");
    }
    session_ = std::move(session);
    return std::nullopt;
}

// From the poll thread: told on the main thread, where the announcer lives.
void AvahiAnnouncer::report(const QString& reason) {
    tvLog(QStringLiteral("[Avahi] %1").arg(reason));
    QMetaObject::invokeMethod(this, [this, reason] { emit failed(reason); }, Qt::QueuedConnection);
}

}  // namespace tavorin
