#include "node/node_assignment.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace tavorin {
namespace {

QString shown(const QJsonValue& value) {
    if (value.isString()) {
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    }
    if (value.isObject() || value.isArray()) {
        return value.isObject() ? QStringLiteral("an object") : QStringLiteral("an array");
    }
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact))
        .mid(1)
        .chopped(1);
}

Error fieldError(const QString& field, const QString& wanted, const QJsonValue& value) {
    return Error{QStringLiteral("%1 must be %2, not %3").arg(field, wanted, shown(value))};
}

// A whole number from `lowest` to `highest` (JSON numbers such as 2.0 count).
std::optional<qint64> wholeNumber(const QJsonValue& value, qint64 lowest, qint64 highest) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    if (number != std::floor(number) || number < double(lowest) || number > double(highest)) {
        return std::nullopt;
    }
    return qint64(number);
}

std::optional<Error> readCrop(const QJsonValue& value, NodeAssignment& assignment) {
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        return fieldError(QStringLiteral("crop"), QStringLiteral("an object {\"x\", \"y\", \"w\", \"h\"}"),
                          value);
    }
    const QJsonObject object = value.toObject();
    PixelRect rect;
    const struct {
        const char* name;
        qint64* field;
        qint64 lowest;
    } fields[] = {{"x", &rect.x, 0}, {"y", &rect.y, 0}, {"w", &rect.w, 1}, {"h", &rect.h, 1}};
    for (const auto& field : fields) {
        const QJsonValue item = object.value(QLatin1String(field.name));
        const std::optional<qint64> number = wholeNumber(item, field.lowest, 65535);
        if (!number) {
            return fieldError(QStringLiteral("crop.%1").arg(QLatin1String(field.name)),
                              field.lowest == 0 ? QStringLiteral("a whole number of pixels from 0")
                                                : QStringLiteral("a whole number of pixels from 1"),
                              item);
        }
        *field.field = *number;
    }
    assignment.crop = rect;
    return std::nullopt;
}

std::optional<Error> readFlag(const QJsonObject& object, const char* name, bool& flag) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isBool()) {
        return fieldError(QStringLiteral("transform.%1").arg(QLatin1String(name)),
                          QStringLiteral("true or false"), value);
    }
    flag = value.toBool();
    return std::nullopt;
}

std::optional<Error> readTransform(const QJsonValue& value, NodeAssignment& assignment) {
    if (value.isNull() || value.isUndefined()) {
        return std::nullopt;
    }
    if (!value.isObject()) {
        return fieldError(QStringLiteral("transform"),
                          QStringLiteral("an object {\"rotation\", \"mirrorHorizontal\", "
                                         "\"mirrorVertical\"}"),
                          value);
    }
    const QJsonObject object = value.toObject();
    const QJsonValue rotation = object.value(QLatin1String("rotation"));
    if (!rotation.isUndefined()) {
        const std::optional<qint64> degrees = wholeNumber(rotation, 0, 270);
        if (!degrees || *degrees % 90 != 0) {
            return fieldError(QStringLiteral("transform.rotation"),
                              QStringLiteral("0, 90, 180 or 270"), rotation);
        }
        assignment.transform.rotation = Rotation(*degrees / 90);
    }
    if (auto error = readFlag(object, "mirrorHorizontal", assignment.transform.mirrorHorizontal)) {
        return error;
    }
    return readFlag(object, "mirrorVertical", assignment.transform.mirrorVertical);
}

}  // namespace

Result<NodeAssignment> NodeAssignment::fromJson(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        return Error{QStringLiteral("body is not JSON: %1 at byte %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset)};
    }
    if (!document.isObject()) {
        return Error{QStringLiteral("body must be a JSON object with \"source\"")};
    }
    const QJsonObject object = document.object();
    NodeAssignment assignment;
    const QJsonValue source = object.value(QLatin1String("source"));
    if (source.isUndefined()) {
        return Error{QStringLiteral("source is missing: name the NDI source to show, "
                                    "e.g. \"HOST (Wall 1)\"")};
    }
    if (!source.isString() || source.toString().trimmed().isEmpty()) {
        return fieldError(QStringLiteral("source"), QStringLiteral("the name of an NDI source"),
                          source);
    }
    assignment.source = source.toString();
    if (auto error = readCrop(object.value(QLatin1String("crop")), assignment)) {
        return *error;
    }
    if (auto error = readTransform(object.value(QLatin1String("transform")), assignment)) {
        return *error;
    }
    const QJsonValue latency = object.value(QLatin1String("latencyFrames"));
    if (!latency.isUndefined()) {
        const std::optional<qint64> frames = wholeNumber(latency, 0, kMaxLatencyFrames);
        if (!frames) {
            return fieldError(QStringLiteral("latencyFrames"),
                              QStringLiteral("a whole number from 0 to %1").arg(kMaxLatencyFrames),
                              latency);
        }
        assignment.latencyFrames = int(*frames);
    }
    return assignment;
}

QJsonObject NodeAssignment::toJson(int index) const {
    QJsonValue cropValue;
    if (crop) {
        cropValue = QJsonObject{{QStringLiteral("x"), crop->x},
                                {QStringLiteral("y"), crop->y},
                                {QStringLiteral("w"), crop->w},
                                {QStringLiteral("h"), crop->h}};
    }
    return {{QStringLiteral("index"), index},
            {QStringLiteral("source"), source},
            {QStringLiteral("crop"), cropValue},
            {QStringLiteral("transform"),
             QJsonObject{{QStringLiteral("rotation"), int(transform.rotation) * 90},
                         {QStringLiteral("mirrorHorizontal"), transform.mirrorHorizontal},
                         {QStringLiteral("mirrorVertical"), transform.mirrorVertical}}},
            {QStringLiteral("latencyFrames"), latencyFrames}};
}

std::optional<QString> NodeAssignment::cropProblem(int width, int height) const {
    if (!crop || (crop->x + crop->w <= width && crop->y + crop->h <= height)) {
        return std::nullopt;
    }
    return QStringLiteral("crop %1,%2 %3×%4 does not lie inside the %5×%6 frame of \"%7\"")
        .arg(crop->x)
        .arg(crop->y)
        .arg(crop->w)
        .arg(crop->h)
        .arg(width)
        .arg(height)
        .arg(source);
}

}  // namespace tavorin
