#pragma once

#include "store/project_report.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>

namespace tavorin {

// One count badge of the report preview.
struct ReportBadge {
    qint64 count = 0;
    QString label;
    bool operator==(const ReportBadge&) const = default;
};

// The texts of the report preview, computed from the report.
namespace ReportPreviewModel {

// "Canvases", "Sources", "Mappings", "Outputs", "Routes", "Splits", "Issues", "Images".
QList<ReportBadge> badges(const ProjectReport& report);

// "Created: … · Updated: …"
QString datesLine(const ProjectReport& report, const QLocale& locale = QLocale());
// "Generated: …"
QString generatedLine(const ProjectReport& report, const QLocale& locale = QLocale());
// "Embedded Image Data: " and the size of the embedded images, or "None".
QString embeddedImageLine(const ProjectReport& report, const QLocale& locale = QLocale());

// A time as an abbreviated date and a short time in local time ("Dec 24, 2024, 1:26 AM").
QString abbreviatedDateTime(const QDateTime& time, const QLocale& locale);

}  // namespace ReportPreviewModel
}  // namespace tavorin
