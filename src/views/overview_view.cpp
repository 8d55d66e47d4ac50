/*
 * Builds the project dashboard from the store and keeps it current. The constructor makes a fixed
 * header with the name field, a Done row, and a slot for a replaceable body. Store signals lead to
 * rebuild, which discards the body and calls body() to make a new one from a fresh
 * OverviewSummary. That summary is kept in shownSummary_ so followProject can skip rebuilds that
 * would look the same. Name edits reach the store through rename, grouped into undo steps by
 * nameEditKey_, which editingFinished and Return renew.
 */
#include "views/overview_view.h"

#include "model/project_integrity_check.h"
#include "store/project_store.h"
#include "store/ready_made_projects.h"
#include "views/dark_theme.h"
#include "views/overview_summary.h"
#include "views/styled_label.h"
#include "views/summary_card.h"
#include "views/symbol_icons.h"
#include "views/transparent_scroll_area.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavorin {

namespace {

QLabel* caption(const QString& text) {
    // Wraps so that long captions stay within the group's width.
    QLabel* label = styledLabel(text, 12, QFont::Normal, DarkTheme::white(0.6));
    label->setWordWrap(true);
    return label;
}

QPushButton* button(const QString& text, QWidget* context, std::function<void()> action) {
    auto* pushButton = new QPushButton(text);
    // With the view as context, the connection ends when the view is destroyed, so a lambda that
    // captured this is not called after that.
    QObject::connect(pushButton, &QPushButton::clicked, context, std::move(action));
    return pushButton;
}

QHBoxLayout* buttonRow(const QList<QWidget*>& buttons) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (QWidget* widget : buttons) {
        row->addWidget(widget);
    }
    // The trailing stretch keeps the buttons packed at the left.
    row->addStretch(1);
    return row;
}

QGroupBox* group(const QString& title, const QString& objectName) {
    auto* box = new QGroupBox(title);
    box->setObjectName(objectName);
    // The box owns a QVBoxLayout, and both add overloads below rely on that when they cast its
    // layout.
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    return box;
}

void add(QGroupBox* box, QWidget* widget) {
    // Valid only for boxes made by group, whose layout is a QVBoxLayout.
    static_cast<QVBoxLayout*>(box->layout())->addWidget(widget);
}

void add(QGroupBox* box, QLayout* layout) {
    static_cast<QVBoxLayout*>(box->layout())->addLayout(layout);
}

// An abbreviated date and a short time in the user's locale: "Dec 24, 2024, 1:26 AM".
QString dateText(const QDateTime& instant) {
    const QLocale locale;
    // The instant is converted to local time first, so a UTC timestamp shows the user's clock
    // time.
    const QDateTime local = instant.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ") +
           locale.toString(local.time(), QLocale::ShortFormat);
}

}  // namespace

OverviewView::OverviewView(ProjectStore& store, std::optional<ProjectFileActions> fileActions,
                           QWidget* parent)
    : QWidget(parent), store_(store), fileActions_(std::move(fileActions)) {
    setObjectName(QStringLiteral("overview"));
    setMinimumSize(980, 700);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);
    // header() must run before rebuild, because rebuild reads nameField_, which header creates.
    column->addWidget(header());
    bodySlot_ = new QVBoxLayout;
    bodySlot_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(bodySlot_);
    column->addStretch(1);
    QScrollArea* scroll = transparentScrollArea(content, Qt::Vertical);
    // The scroll bar is always shown, so the content's width does not jump when the body grows
    // past the view's height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 12);
    outer->addWidget(scroll, 1);
    // Done sits outside the scroll area, so it stays visible however far the body scrolls.
    auto* done = new QPushButton(QStringLiteral("Done"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &OverviewView::doneRequested);
    auto* doneRow = new QHBoxLayout;
    doneRow->setContentsMargins(24, 0, 24, 0);
    doneRow->addStretch(1);
    doneRow->addWidget(done);
    outer->addLayout(doneRow);

    // Project changes go through followProject, which may skip the rebuild. A change in validation
    // issues always rebuilds.
    connect(&store_, &ProjectStore::projectChanged, this, &OverviewView::followProject);
    connect(&store_, &ProjectStore::validationIssuesChanged, this, &OverviewView::rebuild);
    // Fills the body slot for the first time.
    rebuild();
}

QWidget* OverviewView::header() {
    auto* logo = new QLabel;
    logo->setPixmap(SymbolIcons::pixmap(QStringLiteral("LogoMark"), Qt::white, 36));
    logo->setFixedSize(36, 36);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    titleRow->addWidget(logo);
    titleRow->addWidget(styledLabel(QStringLiteral("Tavorin"), 28, QFont::Bold, Qt::white));
    titleRow->addStretch(1);

    nameField_ = new QLineEdit;
    nameField_->setObjectName(QStringLiteral("projectNameField"));
    nameField_->setPlaceholderText(QStringLiteral("Project Name"));
    nameField_->setMaximumWidth(360);
    // textEdited fires only for the user's edits, not for setText in rebuild. Syncing the field
    // from the store therefore never writes a rename back.
    connect(nameField_, &QLineEdit::textEdited, this, &OverviewView::rename);
    connect(nameField_, &QLineEdit::editingFinished, this,
            [this] { nameEditKey_ = QUuid::createUuid().toString(); });
    nameField_->installEventFilter(this);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Project")));
    nameRow->addWidget(nameField_, 1);
    nameRow->addStretch(1);

    auto* box = new QWidget;
    auto* stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addLayout(titleRow);
    stack->addLayout(nameRow);
    return box;
}

bool OverviewView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == nameField_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return renames only when the text differs from the store. It then starts a new undo
            // group and consumes the key.
            if (nameField_->text() != store_.project().name) {
                rename(nameField_->text());
            }
            nameEditKey_ = QUuid::createUuid().toString();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The old body goes once the event that changed the store (possibly a click in it) is over.
// Moving mappings, as a drag does many times a second, changes nothing shown here unless a
// count does.
void OverviewView::followProject(const ProjectChange& change) {
    const RecordChanges& mappings = change.mappings;
    // The rebuild can be skipped in one case only. Mapping records were edited, with none added or
    // removed and no details change, and the recomputed summary still equals the one shown.
    const bool onlyMappingsEdited = change.canvases.isEmpty() && change.sources.isEmpty() &&
                                    change.outputs.isEmpty() && change.routes.isEmpty() &&
                                    change.splits.isEmpty() && mappings.added.isEmpty() &&
                                    mappings.removed.isEmpty() && !change.details;
    if (onlyMappingsEdited && OverviewSummary::of(store_.project()) == shownSummary_) {
        return;
    }
    rebuild();
}

void OverviewView::rebuild() {
    // The field is written only when it differs, so a rebuild caused by the user's own typing
    // leaves the text being typed alone.
    if (nameField_->text() != store_.project().name) {
        nameField_->setText(store_.project().name);
    }
    if (body_ != nullptr) {
        // Hidden at once, so the old and new bodies never show together.
        body_->hide();
        body_->deleteLater();
    }
    body_ = body();
    bodySlot_->addWidget(body_);
    body_->show();
}

QWidget* OverviewView::body() {
    const OverviewSummary summary = OverviewSummary::of(store_.project());
    // Stored before any widget is built, so followProject compares against exactly what this body
    // shows.
    shownSummary_ = summary;
    auto* widget = new QWidget;
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Quickstart appears only when the project has nothing in it at all.
    if (summary.isEmpty) {
        column->addWidget(quickstart());
    }
    column->addWidget(summaryCards(summary));
    column->addWidget(metadata(summary));
    column->addWidget(projectActions(summary));
    column->addWidget(exports());
    column->addWidget(validationIssues());
    return widget;
}

QWidget* OverviewView::quickstart() {
    QGroupBox* box = group(QStringLiteral("Quickstart"), QStringLiteral("quickstartGroup"));
    add(box, caption(QStringLiteral("Start by adding a canvas and a source, or load a sample "
                                    "project to explore workflows.")));
    add(box, buttonRow({
                 button(QStringLiteral("Create Canvas"), this, [this] { store_.addCanvas(); }),
                 button(QStringLiteral("Add Source"), this, [this] { store_.addSource(); }),
                 button(QStringLiteral("Add Output"), this, [this] { store_.addOutput(); }),
             }));
    // The last button replaces the whole project with a generated stress-test project through
    // store_.setProject.
    add(box, buttonRow({
                 fileActionButton(QStringLiteral("Load Sample"), fileActions_,
                                  &ProjectFileActions::loadSample),
                 fileActionButton(QStringLiteral("Replace With File"), fileActions_,
                                  &ProjectFileActions::importProject),
                 button(QStringLiteral("Load Stress Test"), this,
                        [this] { store_.setProject(stressTestProject(4, 12, 8)); }),
             }));
    return box;
}

QWidget* OverviewView::summaryCards(const OverviewSummary& summary) {
    auto* cards = new QWidget;
    cards->setObjectName(QStringLiteral("summaryCards"));
    auto* rows = new QVBoxLayout(cards);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    const auto cardRow = [rows](const QList<SummaryCard*>& row) {
        auto* layout = new QHBoxLayout;
        layout->setSpacing(16);
        for (SummaryCard* card : row) {
            card->setObjectName(QStringLiteral("summaryCard"));
            layout->addWidget(card, 1);  // cards of a row share its height
        }
        rows->addLayout(layout);
    };
    // Two rows of three cards. Only Sources and Outputs carry a subtitle.
    cardRow({new SummaryCard(QStringLiteral("Canvases"), summary.canvases),
             new SummaryCard(QStringLiteral("Sources"), summary.sources, summary.sourcesSubtitle()),
             new SummaryCard(QStringLiteral("Mappings"), summary.mappings)});
    cardRow({new SummaryCard(QStringLiteral("Outputs"), summary.outputs, summary.outputsSubtitle()),
             new SummaryCard(QStringLiteral("Routes"), summary.routes),
             new SummaryCard(QStringLiteral("Splits"), summary.splits)});
    return cards;
}

QWidget* OverviewView::metadata(const OverviewSummary& summary) {
    const Project& project = store_.project();
    QGroupBox* box = group(QStringLiteral("Metadata"), QStringLiteral("metadataGroup"));
    // Zero bytes reads "None" rather than a formatted size.
    const QString images = summary.embeddedImageBytes == 0
                               ? QStringLiteral("None")
                               : QLocale().formattedDataSize(summary.embeddedImageBytes);
    for (const QString& line : {QStringLiteral("Created: ") + dateText(project.createdAt),
                                QStringLiteral("Updated: ") + dateText(project.updatedAt),
                                QStringLiteral("Embedded Images: ") + images}) {
        add(box, new QLabel(line));
    }
    add(box, buttonRow({button(QStringLiteral("Run Integrity Check"), this,
                               [this] { runIntegrityCheck(); })}));
    return box;
}

QWidget* OverviewView::projectActions(const OverviewSummary& summary) {
    QGroupBox* box = group(QStringLiteral("Project Actions"), QStringLiteral("projectActionsGroup"));
    add(box, caption(QStringLiteral("Replace the current project or start from a template.")));
    add(box, buttonRow({
                 fileActionButton(QStringLiteral("Replace With File"), fileActions_,
                                  &ProjectFileActions::importProject),
                 fileActionButton(QStringLiteral("Load Sample"), fileActions_,
                                  &ProjectFileActions::loadSample),
                 fileActionButton(QStringLiteral("Reset Blank"), fileActions_,
                                  &ProjectFileActions::resetBlank),
             }));
    // The cleanup block is added only when there is something to remove.
    if (summary.unroutedOutputs() > 0 || summary.unmappedSources() > 0) {
        add(box, cleanup(summary));
    }
    return box;
}

QWidget* OverviewView::cleanup(const OverviewSummary& summary) {
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("cleanup"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(styledLabel(QStringLiteral("Cleanup"), 11, QFont::Bold, DarkTheme::white(0.6)));
    QList<QWidget*> buttons;
    // Each button exists only for a nonzero count, since the title is empty at zero. The check in
    // projectActions means at least one of the two is present.
    if (const auto title = summary.removeUnroutedTitle()) {
        buttons << button(*title, this, [this] { store_.removeUnroutedOutputs(); });
    }
    if (const auto title = summary.removeUnmappedTitle()) {
        buttons << button(*title, this, [this] { store_.removeUnmappedSources(); });
    }
    column->addLayout(buttonRow(buttons));
    return block;
}

QWidget* OverviewView::exports() {
    QGroupBox* box = group(QStringLiteral("Export"), QStringLiteral("exportGroup"));
    add(box, caption(QStringLiteral(
                 "Export the current project or generate a sample .tvrn file for sharing.")));
    add(box, buttonRow({
                 fileActionButton(QStringLiteral("Export Current Project"), fileActions_,
                                  &ProjectFileActions::exportCurrent),
                 fileActionButton(QStringLiteral("Export Sample Project"), fileActions_,
                                  &ProjectFileActions::exportSample),
                 fileActionButton(QStringLiteral("Preview Project Report"), fileActions_,
                                  &ProjectFileActions::previewReport),
                 fileActionButton(QStringLiteral("Export Project Report (JSON)"), fileActions_,
                                  &ProjectFileActions::exportReport),
             }));
    return box;
}

QWidget* OverviewView::validationIssues() {
    QGroupBox* box = group(QStringLiteral("Validation Issues"), QStringLiteral("issuesGroup"));
    const QList<ValidationIssue>& issues = store_.validationIssues();
    // An empty issue list shows a caption named noIssues instead of an empty list widget.
    if (issues.isEmpty()) {
        QLabel* none = caption(QStringLiteral("No issues found."));
        none->setObjectName(QStringLiteral("noIssues"));
        add(box, none);
        return box;
    }
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("issueMessages"));
    // The list is at least 200 px tall, however few issues it holds.
    list->setMinimumHeight(200);
    list->setWordWrap(true);
    for (const ValidationIssue& issue : issues) {
        list->addItem(issue.message());
    }
    add(box, list);
    return box;
}

// Each keystroke touches the project; the keystrokes of one visit to the field are one undo
// step.
void OverviewView::rename(const QString& name) {
    // Transactions that share a key form one undo step. The key changes only on editingFinished or
    // Return.
    store_.transact(
        QStringLiteral("Rename Project"),
        [&name](Project& next) {
            next.name = name;
            // Renaming also stamps the project's updated time in UTC, which Metadata shows after
            // the next rebuild.
            next.updatedAt = QDateTime::currentDateTimeUtc();
        },
        nameEditKey_);
}

QString OverviewView::integrityMessage() const {
    // The tavorin:: qualification calls the free function. Unqualified, the name would resolve to
    // this class's own runIntegrityCheck.
    return tavorin::runIntegrityCheck(store_.project()).message;
}

void OverviewView::runIntegrityCheck() {
    auto* alert = new QMessageBox(QMessageBox::Information, QStringLiteral("Project Integrity Check"),
                                  integrityMessage(), QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("integrityAlert"));
    // WA_DeleteOnClose frees the box when it closes. open() returns at once, and window modality
    // blocks only this window.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    alert->open();
}

}  // namespace tavorin
