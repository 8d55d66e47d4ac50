#pragma once

#include "store/project_report.h"

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace tavorin {

// The report preview: the report's totals and dates above its full JSON text, which can be
// edited in place and copied; "Export JSON" asks the window to export a report built anew,
// "Close" asks it to close the sheet.
class ProjectReportPreviewView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCopiedMs = 1200;

    ProjectReportPreviewView(const ProjectReport& report, const QString& jsonText,
                             QWidget* parent = nullptr);

    QString jsonText() const;
    // Puts the JSON text on the clipboard; the copy button reads "Copied" for a short while.
    void copyToClipboard();

signals:
    void exportRequested();
    void closeRequested();

private:
    QWidget* makeHeader(const ProjectReport& report);
    QWidget* makeFooter(const ProjectReport& report);
    void setDidCopy(bool copied);

    QPlainTextEdit* text_;
    QPushButton* copy_ = nullptr;
};

}  // namespace tavorin
