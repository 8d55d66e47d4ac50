#pragma once

#include "views/project_file_actions.h"

#include <QWidget>

#include <optional>

class QScrollArea;
class QStackedLayout;

namespace tavorin {

class ProjectStore;
struct QuickFix;
struct ValidationIssue;

// The validation center: the store's current issues grouped by kind of record, each row
// explaining its issue in plain words with the quick fixes for it. A fix is one edit of the
// store; the list follows the store's next validation. "Preview Report" and "Export Report"
// run the window's file actions and are disabled outside a window.
class ValidationCenterView : public QWidget {
    Q_OBJECT

public:
    ValidationCenterView(ProjectStore& store, std::optional<ProjectFileActions> fileActions,
                         QWidget* parent = nullptr);

signals:
    void doneRequested();

private:
    QWidget* header();
    void rebuild();
    QWidget* issueList();
    QWidget* issueRow(const ValidationIssue& issue);
    QWidget* fixButton(const QuickFix& fix);

    ProjectStore& store_;
    std::optional<ProjectFileActions> fileActions_;
    QScrollArea* scroll_;
    QWidget* emptyState_;
    QStackedLayout* stack_;
};

}  // namespace tavorin
