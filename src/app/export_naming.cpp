#include "app/export_naming.h"

#include <QChar>

namespace tavorin::ExportNaming {

namespace {

bool isAllowed(char32_t scalar) {
    if (scalar == U'-' || scalar == U'_' || QChar::isLetterOrNumber(scalar)) {
        return true;
    }
    switch (QChar::category(scalar)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            return false;
    }
}

QString nameOrDefault(const Project& project) {
    return project.name.isEmpty() ? QStringLiteral("Tavorin_Project") : project.name;
}

}  // namespace

QString sampleFilename() {
    return QStringLiteral("Tavorin_Sample");
}

QString sanitizedFilename(const QString& text) {
    QList<uint> scalars = text.toUcs4();
    for (uint& scalar : scalars) {
        if (!isAllowed(scalar)) {
            scalar = U'_';
        }
    }
    QString result =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()), scalars.size());
    result.replace(QStringLiteral("__"), QStringLiteral("_"));
    const auto isTrimmed = [](QChar c) { return c == u'_' || c == u'-'; };
    qsizetype start = 0;
    qsizetype end = result.size();
    while (start < end && isTrimmed(result.at(start))) {
        ++start;
    }
    while (end > start && isTrimmed(result.at(end - 1))) {
        --end;
    }
    return result.mid(start, end - start);
}

QString projectFilename(const Project& project) {
    return sanitizedFilename(nameOrDefault(project));
}

QString reportFilename(const Project& project) {
    return sanitizedFilename(nameOrDefault(project) + QStringLiteral("_report"));
}

}  // namespace tavorin::ExportNaming
