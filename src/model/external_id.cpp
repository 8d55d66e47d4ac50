#include "model/external_id.h"

namespace tavorin {

QString ExternalId::make(QStringView scheme, const QString& value) {
    return scheme.toString() + u':' + value;
}

bool ExternalId::hasScheme(QStringView scheme) const {
    return text_.size() > scheme.size() && text_.startsWith(scheme) &&
           text_.at(scheme.size()) == u':';
}

std::optional<QString> ExternalId::valueOf(QStringView scheme) const {
    if (!hasScheme(scheme)) {
        return std::nullopt;
    }
    return text_.mid(scheme.size() + 1);
}

QString ExternalId::valueOrText(QStringView scheme) const {
    return valueOf(scheme).value_or(text_);
}

}  // namespace tavorin
