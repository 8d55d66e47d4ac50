#include "views/report_preview_model.h"

namespace tavorin::ReportPreviewModel {

QList<ReportBadge> badges(const ProjectReport& report) {
    const ProjectReport::Counts& counts = report.counts;
    return {
        {counts.canvases, QStringLiteral("Canvases")},
        {counts.sources, QStringLiteral("Sources")},
        {counts.mappings, QStringLiteral("Mappings")},
        {counts.outputs, QStringLiteral("Outputs")},
        {counts.routes, QStringLiteral("Routes")},
        {counts.splits, QStringLiteral("Splits")},
        {report.validationIssues.size(), QStringLiteral("Issues")},
        {counts.embeddedImageSources, QStringLiteral("Images")},
    };
}

QString abbreviatedDateTime(const QDateTime& time, const QLocale& locale) {
    // The locale's long date without the weekday and with the month's short name.
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QStringLiteral("dddd, ")).remove(QStringLiteral("dddd "));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    const QDateTime local = time.toLocalTime();
    return locale.toString(local.date(), format) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString datesLine(const ProjectReport& report, const QLocale& locale) {
    return QStringLiteral("Created: %1 \u00B7 Updated: %2")
        .arg(abbreviatedDateTime(report.projectCreatedAt, locale),
             abbreviatedDateTime(report.projectUpdatedAt, locale));
}

QString generatedLine(const ProjectReport& report, const QLocale& locale) {
    return QStringLiteral("Generated: ") + abbreviatedDateTime(report.generatedAt, locale);
}

QString embeddedImageLine(const ProjectReport& report, const QLocale& locale) {
    const qint64 bytes = report.counts.embeddedImageBytes;
    return QStringLiteral("Embedded Image Data: ") +
           (bytes == 0 ? QStringLiteral("None")
                       : locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat));
}

}  // namespace tavorin::ReportPreviewModel
