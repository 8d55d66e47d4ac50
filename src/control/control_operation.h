#pragma once

#include "model/project.h"
#include "model/result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tavorin {

// Why a request was refused: the HTTP status and a message that names what was wrong.
struct ApiError {
    int status = 400;
    QString message;
    bool operator==(const ApiError&) const = default;
};

// One edit a remote client asks for: switch an output, all outputs, or change a mapping. A
// request becomes an operation first (its form checked), then is applied to a copy of the
// project (its targets checked), so that a batch is checked as a whole before anything is
// committed.
struct ControlOperation {
    enum class Kind { setLive, allLive, stopAll, editMapping };

    Kind kind = Kind::setLive;
    QString target;  // output id or name, or mapping id, as the client gave it
    bool live = false;
    std::optional<QUuid> sourceId;
    std::optional<PixelRect> rect;

    // The operation of a request to `segments` (the path after /api/v1/, decoded segment by
    // segment); nothing when the path is not an edit. `method` must then fit the path.
    static std::optional<Result<ControlOperation, ApiError>> parse(const QByteArray& method,
                                                                   const QStringList& segments,
                                                                   const QJsonValue& body);
    // Applies the operation to `project`, which is left as it was on failure.
    std::optional<ApiError> applyTo(Project& project) const;
    // Live switches are not undo steps; every other edit is.
    bool onlySwitches() const { return kind != Kind::editMapping; }

    // The output named by `idOrName`: its id (with or without braces), else its name or label.
    static Result<qsizetype, ApiError> findOutput(const Project& project, const QString& idOrName);
};

}  // namespace tavorin
