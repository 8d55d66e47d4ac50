#pragma once

#include "views/overview_summary.h"
#include "views/project_file_actions.h"

#include <QUuid>
#include <QWidget>

#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace tavorin {

class ProjectStore;
struct ProjectChange;

// The project dashboard: the project's name and counts, quick-start and file actions, clean-up
// of unused sources and outputs, the integrity check and the validation messages. Everything
// but the name field is rebuilt from the store whenever it publishes. The file actions are
// disabled outside a window.
class OverviewView : public QWidget {
    Q_OBJECT

public:
    OverviewView(ProjectStore& store, std::optional<ProjectFileActions> fileActions,
                 QWidget* parent = nullptr);

    // The message of the integrity check, as its alert shows it.
    QString integrityMessage() const;

signals:
    void doneRequested();

protected:
    // Return in the name field ends the name's edit there: it does not reach the sheet's
    // default button.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* header();
    void followProject(const ProjectChange& change);
    void rebuild();
    QWidget* body();
    QWidget* quickstart();
    QWidget* summaryCards(const OverviewSummary& summary);
    QWidget* metadata(const OverviewSummary& summary);
    QWidget* projectActions(const OverviewSummary& summary);
    QWidget* cleanup(const OverviewSummary& summary);
    QWidget* exports();
    QWidget* validationIssues();
    void rename(const QString& name);
    void runIntegrityCheck();

    ProjectStore& store_;
    std::optional<ProjectFileActions> fileActions_;
    QLineEdit* nameField_;
    QString nameEditKey_ = QUuid::createUuid().toString();
    QVBoxLayout* bodySlot_;
    QWidget* body_ = nullptr;
    OverviewSummary shownSummary_;
};

}  // namespace tavorin
