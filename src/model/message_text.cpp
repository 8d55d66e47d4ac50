#include "model/message_text.h"

namespace tavorin {
namespace {

bool isControl(QChar c) {
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
}

}  // namespace

QString quoted(const QString& value) {
    return QLatin1Char('"') + escapedControls(value) + QLatin1Char('"');
}

QString escapedControls(const QString& value) {
    QString text;
    text.reserve(value.size());
    for (const QChar c : value) {
        if (isControl(c)) {
            text += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace tavorin
