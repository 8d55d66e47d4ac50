#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tavorin {

// The id a source or output has outside the project, as discovery writes it: a scheme naming
// the technology, a colon, then what that technology calls the thing ("ndi:STUDIO (Cam 1)",
// "decklink:42"). Only a scheme at the very start counts: a name that contains "ndi:" further on
// keeps it.
class ExternalId {
public:
    explicit ExternalId(QString text) : text_(std::move(text)) {}

    // "<scheme>:<value>".
    static QString make(QStringView scheme, const QString& value);

    const QString& text() const { return text_; }
    bool hasScheme(QStringView scheme) const;
    // What follows "<scheme>:"; nothing when the id does not start with it.
    std::optional<QString> valueOf(QStringView scheme) const;
    // What follows "<scheme>:", or the whole id when it does not start with it (an id written
    // by hand, or before schemes were written).
    QString valueOrText(QStringView scheme) const;

private:
    QString text_;
};

}  // namespace tavorin
