#pragma once

// Editing a parsed JSON document by key path, to make variants of a valid file in tests.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <optional>

namespace tavorin::testing {

// Sets (or, with no value, removes) the member at `path`, for example
// {"canvases", "0", "screen_mode"}. Array elements are addressed by their index.
inline QJsonValue editedJson(const QJsonValue& node, QStringList path,
                             const std::optional<QJsonValue>& value) {
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int index = head.toInt();
        if (path.isEmpty()) {
            if (value) {
                array[index] = *value;
            } else {
                array.removeAt(index);
            }
        } else {
            array[index] = editedJson(array[index], path, value);
        }
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty()) {
        if (value) {
            object[head] = *value;
        } else {
            object.remove(head);
        }
    } else {
        object[head] = editedJson(object[head], path, value);
    }
    return object;
}

inline QByteArray withMember(const QByteArray& json, const QString& dottedPath,
                             const std::optional<QJsonValue>& value) {
    const QJsonValue root = QJsonDocument::fromJson(json).object();
    return QJsonDocument(editedJson(root, dottedPath.split(QLatin1Char('.')), value).toObject())
        .toJson();
}

// Renames a member: the value moves to `newKey` in the same object.
inline QByteArray withRenamedMember(const QByteArray& json, const QString& dottedPath,
                                    const QString& newKey) {
    QStringList path = dottedPath.split(QLatin1Char('.'));
    QJsonValue node = QJsonDocument::fromJson(json).object();
    for (const QString& part : path) {
        node = node.isArray() ? node.toArray().at(part.toInt()) : node.toObject().value(part);
    }
    const QByteArray removed = withMember(json, dottedPath, std::nullopt);
    path.last() = newKey;
    return withMember(removed, path.join(QLatin1Char('.')), node);
}

}  // namespace tavorin::testing
