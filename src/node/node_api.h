#pragma once

#include "control/http_request_handler.h"
#include "node/node_service.h"

#include <QJsonObject>
#include <QStringList>

namespace tavorin {

// The HTTP requests of a display node, answered from its NodeService:
//   GET    /api/v1/node                  the node and its screens
//   PUT    /api/v1/node/screens/{index}  what a screen shows
//   DELETE /api/v1/node/screens/{index}  a screen back to black
//   GET    /api/v1/node/status           what every screen shows now
// Every answer is immediate. Lives on the main thread.
class NodeApi : public HttpRequestHandler {
public:
    explicit NodeApi(NodeService& node);

    void handle(const ApiRequest& request, QObject* receiver, const Reply& reply) override;

    QJsonObject node() const;
    QJsonObject status() const;

private:
    HttpResponse serve(const ApiRequest& request, const QStringList& segments);
    HttpResponse screen(const ApiRequest& request, const QString& indexText);
    HttpResponse statusWithMeasure(const ApiRequest& request);
    QJsonObject screenStatus(int index) const;

    NodeService& node_;
};

}  // namespace tavorin
