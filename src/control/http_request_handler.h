#pragma once

#include "control/http_response.h"

#include <QByteArray>

#include <functional>

class QObject;

namespace tavorin {

// One request of an HTTP API (or of the control WebSocket), as the server passes it on once the
// limits, the Origin rule and the token have let it through.
struct ApiRequest {
    QByteArray method;
    QByteArray path;  // as sent, percent-encoded, starting with /api/
    QByteArray query;
    QByteArray body;
    bool overWebSocket = false;
};

// What answers the requests under /api/ of an HttpApiServer. Lives on the main thread.
class HttpRequestHandler {
public:
    using Reply = std::function<void(const HttpResponse&)>;

    virtual ~HttpRequestHandler() = default;

    // Answers one request through `reply`, at once or later on the main thread unless
    // `receiver` is gone by then.
    virtual void handle(const ApiRequest& request, QObject* receiver, const Reply& reply) = 0;
};

}  // namespace tavorin
