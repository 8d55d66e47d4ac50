#include "views/validation_center_view.h"

#include "store/issue_presentation.h"
#include "store/project_store.h"
#include "store/quick_fix.h"
#include "views/dark_theme.h"
#include "views/empty_state_view.h"
#include "views/styled_label.h"
#include "views/transparent_scroll_area.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavorin {

ValidationCenterView::ValidationCenterView(ProjectStore& store,
                                           std::optional<ProjectFileActions> fileActions,
                                           QWidget* parent)
    : QWidget(parent),
      store_(store),
      fileActions_(std::move(fileActions)),
      scroll_(transparentScrollArea(new QWidget, Qt::Vertical)),
      emptyState_(new EmptyStateView(QStringLiteral("No Validation Issues"),
                                     QStringLiteral("Your project checks out cleanly."))) {
    setObjectName(QStringLiteral("validationCenter"));
    setMinimumSize(980, 700);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(header());
    stack_ = new QStackedLayout;
    stack_->addWidget(emptyState_);
    stack_->addWidget(scroll_);
    column->addLayout(stack_, 1);
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &ValidationCenterView::doneRequested);
    column->addWidget(done, 0, Qt::AlignRight);

    connect(&store_, &ProjectStore::validationIssuesChanged, this, &ValidationCenterView::rebuild);
    connect(&store_, &ProjectStore::projectChanged, this, &ValidationCenterView::rebuild);
    rebuild();
}

QWidget* ValidationCenterView::header() {
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(styledLabel(QStringLiteral("Validation Center"), 22, QFont::Bold, Qt::white));
    titles->addWidget(styledLabel(QStringLiteral("Review issues and apply quick fixes."), 13,
                                  QFont::Normal, DarkTheme::white(0.6)));
    auto* row = new QHBoxLayout;
    row->addLayout(titles, 1);
    row->addWidget(fileActionButton(QStringLiteral("Preview Report"), fileActions_,
                                    &ProjectFileActions::previewReport));
    row->addWidget(fileActionButton(QStringLiteral("Export Report"), fileActions_,
                                    &ProjectFileActions::exportReport));
    auto* box = new QWidget;
    box->setLayout(row);
    return box;
}

// Rebuilt from scratch on every change; the old list goes once the event that changed the
// store (possibly a click in it) is over.
void ValidationCenterView::rebuild() {
    const bool hasIssues = !store_.validationIssues().isEmpty();
    stack_->setCurrentWidget(hasIssues ? static_cast<QWidget*>(scroll_) : emptyState_);
    QWidget* old = scroll_->takeWidget();
    if (old != nullptr) {
        old->hide();
        old->deleteLater();
    }
    scroll_->setWidget(hasIssues ? issueList() : new QWidget);
}

QWidget* ValidationCenterView::issueList() {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("issueList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(16);
    for (const IssuePresentation::Group group : IssuePresentation::groups()) {
        QList<const ValidationIssue*> issues;
        for (const ValidationIssue& issue : store_.validationIssues()) {
            if (IssuePresentation::groupOf(issue.kind) == group) {
                issues << &issue;
            }
        }
        if (issues.isEmpty()) {
            continue;
        }
        auto* box = new QGroupBox(IssuePresentation::groupTitle(group));
        box->setObjectName(QStringLiteral("issueGroup"));
        auto* rows = new QVBoxLayout(box);
        rows->setSpacing(12);
        for (const ValidationIssue* issue : issues) {
            rows->addWidget(issueRow(*issue));
        }
        column->addWidget(box);
    }
    column->addStretch(1);
    return list;
}

QWidget* ValidationCenterView::issueRow(const ValidationIssue& issue) {
    const Project& project = store_.project();
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("issueRow"));
    row->setAccessibleName(issue.message());
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = styledLabel(IssuePresentation::title(issue, project), 14, QFont::DemiBold,
                                Qt::white);
    title->setObjectName(QStringLiteral("issueTitle"));
    QLabel* detail = styledLabel(IssuePresentation::detail(issue, project), 11, QFont::Normal,
                                 DarkTheme::white(0.6));
    detail->setObjectName(QStringLiteral("issueDetail"));
    texts->addWidget(title);
    texts->addWidget(detail);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(texts, 1);
    for (const QuickFix& fix : QuickFix::offeredFor(issue, project)) {
        layout->addWidget(fixButton(fix));
    }
    return row;
}

QWidget* ValidationCenterView::fixButton(const QuickFix& fix) {
    // "Create Output & Route" shows its ampersand rather than marking a mnemonic.
    auto* button = new QPushButton(QString(fix.title).replace(u'&', QStringLiteral("&&")));
    button->setObjectName(QStringLiteral("quickFixButton"));
    if (!fix.needsChoice()) {
        connect(button, &QPushButton::clicked, this, [this, fix] { fix.applyIn(store_); });
        return button;
    }
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("addRouteMenu"));
    for (const QuickFixChoice& choice : fix.choices) {
        QAction* item = menu->addAction(QString(choice.label).replace(u'&', QStringLiteral("&&")));
        connect(item, &QAction::triggered, this,
                [this, fix, output = choice.outputId] { fix.applyIn(store_, output); });
    }
    button->setMenu(menu);
    return button;
}

}  // namespace tavorin
