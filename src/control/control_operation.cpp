/*
 * Turns a remote edit request, given as HTTP method, path segments and JSON body, into a
 * ControlOperation, and applies such an operation to a project. parse checks only the form: the
 * path picks the kind, the method must fit it, and the body is checked field by field, with errors
 * naming the field. applyTo then looks the targets up in the project and refuses with 404 or 409
 * before changing anything, so a failed operation leaves the project as it was.
 */
#include "control/control_operation.h"

#include <QJsonObject>

#include <cmath>

namespace tavorin {
namespace {

// The bound of every rect value: x and y may run from -1000000 to 1000000, and width and height
// from 1 to 1000000.
constexpr qint64 kMaxCoordinate = 1'000'000;

ApiError badRequest(const QString& message) {
    return {400, message};
}

// Accepts an id with or without braces; any other text yields nothing.
std::optional<QUuid> uuidOf(const QString& text) {
    const QUuid id = QUuid::fromString(text);
    return id.isNull() ? std::nullopt : std::optional(id);
}

QString quotedText(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// A whole number within ±kMaxCoordinate, or the error naming `key`.
Result<qint64, ApiError> wholeNumber(const QJsonObject& object, const QString& key,
                                     const QString& where, qint64 minimum) {
    // JSON numbers arrive as doubles, so a string such as "12" fails isDouble and 12.5 fails the
    // floor test. Example: a w of 0 gives "rect.w must be a whole number from 1 to 1000000".
    const QJsonValue value = object.value(key);
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || number < double(minimum) ||
        number > double(kMaxCoordinate)) {
        return badRequest(QStringLiteral("%1.%2 must be a whole number from %3 to %4")
                              .arg(where, key)
                              .arg(minimum)
                              .arg(kMaxCoordinate));
    }
    return qint64(number);
}

Result<PixelRect, ApiError> rectFrom(const QJsonValue& value) {
    if (!value.isObject()) {
        return badRequest(QStringLiteral("rect must be an object {\"x\", \"y\", \"w\", \"h\"}"));
    }
    const QJsonObject object = value.toObject();
    // Unknown keys are refused before any value is read, so a misspelt key is named as unknown
    // rather than reported as missing. A missing key reads as undefined and fails wholeNumber.
    for (auto key = object.constBegin(); key != object.constEnd(); ++key) {
        if (!QStringList{"x", "y", "w", "h"}.contains(key.key())) {
            return badRequest(QStringLiteral("rect: unknown field %1").arg(quotedText(key.key())));
        }
    }
    PixelRect rect;
    qint64* fields[] = {&rect.x, &rect.y, &rect.w, &rect.h};
    const char* names[] = {"x", "y", "w", "h"};
    // The first two fields, x and y, may be negative; w and h must be at least 1.
    for (int i = 0; i < 4; ++i) {
        auto number = wholeNumber(object, QLatin1String(names[i]), QStringLiteral("rect"),
                                  i < 2 ? -kMaxCoordinate : 1);
        if (!number) {
            return number.error();
        }
        *fields[i] = number.value();
    }
    return rect;
}

Result<ControlOperation, ApiError> mappingEdit(const QString& id, const QJsonValue& body) {
    if (!body.isObject()) {
        return badRequest(QStringLiteral("body must be a JSON object with sourceId and/or rect"));
    }
    const QJsonObject object = body.toObject();
    ControlOperation operation;
    operation.kind = ControlOperation::Kind::editMapping;
    operation.target = id;
    // Each key is checked as it comes. A sourceId that is not a string reads as empty text and so
    // fails uuidOf.
    for (auto key = object.constBegin(); key != object.constEnd(); ++key) {
        if (key.key() == QLatin1String("sourceId")) {
            operation.sourceId = uuidOf(key.value().toString());
            if (!operation.sourceId) {
                return badRequest(QStringLiteral("sourceId must be a source id"));
            }
        } else if (key.key() == QLatin1String("rect")) {
            auto rect = rectFrom(key.value());
            if (!rect) {
                return rect.error();
            }
            operation.rect = rect.value();
        } else {
            return badRequest(QStringLiteral("unknown field %1; a mapping takes sourceId and rect")
                                  .arg(quotedText(key.key())));
        }
    }
    // An empty object gets through the loop, so this check requires at least one of the two
    // fields.
    if (!operation.sourceId && !operation.rect) {
        return badRequest(QStringLiteral("body must set sourceId, rect or both"));
    }
    return operation;
}

Result<ControlOperation, ApiError> liveSwitch(const QString& target, const QJsonValue& body) {
    const QJsonValue live = body.toObject().value(QStringLiteral("live"));
    // A non-object body gives an empty object above, so `live` is undefined. Only a JSON true or
    // false passes, not 1 or "true".
    if (!body.isObject() || !live.isBool()) {
        return badRequest(QStringLiteral("body must be {\"live\": true} or {\"live\": false}"));
    }
    ControlOperation operation;
    operation.kind = ControlOperation::Kind::setLive;
    operation.target = target;
    operation.live = live.toBool();
    return operation;
}

Result<ControlOperation, ApiError> methodNotAllowed(const QByteArray& method,
                                                    const char* allowed) {
    return ApiError{405, QStringLiteral("%1 is not allowed here; use %2")
                             .arg(QString::fromLatin1(method), QLatin1String(allowed))};
}

}  // namespace

std::optional<Result<ControlOperation, ApiError>> ControlOperation::parse(
    const QByteArray& method, const QStringList& segments, const QJsonValue& body) {
    const qsizetype count = segments.size();
    // Paths are matched before methods, so 405 is given only on an edit path. The all-live and
    // stop-all bodies are never read.
    if (count == 2 && segments[0] == QLatin1String("outputs") &&
        (segments[1] == QLatin1String("all-live") || segments[1] == QLatin1String("stop-all"))) {
        if (method != "POST") {
            return methodNotAllowed(method, "POST");
        }
        ControlOperation operation;
        operation.kind = segments[1] == QLatin1String("all-live") ? Kind::allLive : Kind::stopAll;
        return operation;
    }
    // Here segments[1] is the output's id or name, left for applyTo to resolve.
    if (count == 3 && segments[0] == QLatin1String("outputs") &&
        segments[2] == QLatin1String("live")) {
        if (method != "POST") {
            return methodNotAllowed(method, "POST");
        }
        return liveSwitch(segments[1], body);
    }
    if (count == 2 && segments[0] == QLatin1String("mappings")) {
        if (method != "PATCH") {
            return methodNotAllowed(method, "PATCH");
        }
        return mappingEdit(segments[1], body);
    }
    // Any other path is not an edit and is left to the caller.
    return std::nullopt;
}

Result<qsizetype, ApiError> ControlOperation::findOutput(const Project& project,
                                                         const QString& idOrName) {
    // An id match returns at once, even when other outputs carry the same text as a name or label.
    // A name or label must match exactly one output. Example: two outputs labelled "Main" give 409
    // "\"Main\" names 2 outputs; use the output's id".
    const std::optional<QUuid> id = uuidOf(idOrName);
    QList<qsizetype> named;
    for (qsizetype i = 0; i < project.outputs.size(); ++i) {
        const Output& output = project.outputs[i];
        if (id && output.id == *id) {
            return i;
        }
        if (output.name == idOrName || output.label() == idOrName) {
            named.append(i);
        }
    }
    if (named.size() > 1) {
        return ApiError{409, QStringLiteral("%1 names %2 outputs; use the output's id")
                                 .arg(quotedText(idOrName))
                                 .arg(named.size())};
    }
    if (named.isEmpty()) {
        return ApiError{404, QStringLiteral("no output has the id or name %1")
                                 .arg(quotedText(idOrName))};
    }
    return named.first();
}

std::optional<ApiError> ControlOperation::applyTo(Project& project) const {
    switch (kind) {
    case Kind::setLive: {
        auto index = findOutput(project, target);
        if (!index) {
            return index.error();
        }
        Output& output = project.outputs[index.value()];
        // Only putting a disabled output live is refused; taking an output off is always allowed.
        if (live && !output.isEnabled) {
            return ApiError{409, QStringLiteral("output %1 is disabled; enable it in Tavorin "
                                                "before putting it live")
                                     .arg(quotedText(output.label()))};
        }
        output.isLive = live;
        return std::nullopt;
    }
    case Kind::allLive:
    case Kind::stopAll:
        for (Output& output : project.outputs) {
            // All-live sets each output's live state to its enabled state, so disabled outputs end
            // up off.
            output.isLive = kind == Kind::allLive ? output.isEnabled : false;
        }
        return std::nullopt;
    case Kind::editMapping: {
        const std::optional<QUuid> id = uuidOf(target);
        // A target that is not a uuid skips the search and reads as not found.
        const auto mapping =
            !id ? project.mappings.end()
                : std::find_if(project.mappings.begin(), project.mappings.end(),
                               [&](const Mapping& each) { return each.id == *id; });
        if (mapping == project.mappings.end()) {
            return ApiError{404, QStringLiteral("no mapping has the id %1").arg(quotedText(target))};
        }
        // Both checks come before either write, so a refused edit changes neither field.
        if (sourceId && std::none_of(project.sources.cbegin(), project.sources.cend(),
                                     [&](const Source& s) { return s.id == *sourceId; })) {
            return ApiError{409, QStringLiteral("sourceId: no source has the id %1")
                                     .arg(quotedText(sourceId->toString(QUuid::WithoutBraces)))};
        }
        if (sourceId) {
            mapping->sourceId = *sourceId;
        }
        if (rect) {
            mapping->rect = *rect;
        }
        return std::nullopt;
    }
    }
    // Reached only for a kind the switch does not list.
    return std::nullopt;
}

}  // namespace tavorin
