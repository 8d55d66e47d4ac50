#pragma once

#include "model/result.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace tavorin {

// A server of pictures that another program of this machine shares, as a frame exchange lists
// it.
struct ExchangeServer {
    QString id;
    QString name;
    QString appName;
    int width = 0;
    int height = 0;
    int clients = 0;
};

// Reads the pictures of one server.
class ExchangeReader {
public:
    enum class ReadStatus { newFrame, noNewFrame, serverGone, failed };

    virtual ~ExchangeReader() = default;
    // The newest frame, as a BGRA image, into `frame` when it is newer than the last one read;
    // on failure `error` says why.
    virtual ReadStatus read(QImage& frame, QString& error) = 0;
};

// Shares pictures as a server of its own, until it goes.
class ExchangePublisher {
public:
    virtual ~ExchangePublisher() = default;
    // The id other programs find it by.
    virtual QString id() const = 0;
    // Publishes a BGRA picture; copies it and never waits for a reader.
    virtual std::optional<Error> publish(const QImage& picture) = 0;
};

// Pictures shared with the other programs of this machine, as `tavorin-cli frames` lists, grabs
// and publishes them.
class FrameExchange {
public:
    virtual ~FrameExchange() = default;

    // Why nothing can be exchanged here; absent when the runtime is there.
    virtual std::optional<QString> unavailable() const = 0;
    // The servers there are now.
    virtual Result<QList<ExchangeServer>> servers() const = 0;
    // The first of `servers` that `name` (an external id, a label or a name) names.
    virtual std::optional<ExchangeServer> find(const QList<ExchangeServer>& servers,
                                               const QString& name) const = 0;
    virtual Result<std::unique_ptr<ExchangeReader>> attach(const ExchangeServer& server) const = 0;
    virtual Result<std::unique_ptr<ExchangePublisher>> publish(const QString& name,
                                                               const QString& appName) const = 0;
    // The largest side, in pixels, of a picture it carries.
    virtual int maxFrameSide() const = 0;
};

}  // namespace tavorin
