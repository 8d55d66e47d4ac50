/*
 * Shows a card listing what is wrong with one canvas, and keeps it hidden while nothing is.
 * display is the only entry point. It asks CanvasWorkspaceModel for the canvas's validation
 * issues, the engine errors of its routed outputs and its undecodable images, and throws away the
 * previous rows. It then either hides the frame or builds a header with a count badge, followed by
 * one row per problem. The row builders return parentless widgets, which display hands to rows_,
 * so each becomes a child of this frame; issue rows and image rows share messageRow, so they look
 * alike and carry the same object names.
 */
#include "views/canvas_workspace_diagnostics.h"

#include "views/canvas_workspace_style.h"
#include "views/dark_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tavorin {

namespace Style = CanvasWorkspaceStyle;
namespace Model = CanvasWorkspaceModel;

namespace {

// Maps a model severity to its theme colour. The trailing return covers a value outside the enum,
// which a switch over an enum class can still receive, and falls back to the mildest colour.
QColor severityColour(Model::Severity severity) {
    switch (severity) {
    case Model::Severity::red: return DarkTheme::red();
    case Model::Severity::orange: return DarkTheme::orange();
    case Model::Severity::yellow: return DarkTheme::yellow();
    }
    return DarkTheme::yellow();
}

}  // namespace

// Sets up an empty card. The style sheet's selector names this frame's object name, so the border
// and background apply to the card itself and not to the plain QWidget rows inside it.
CanvasWorkspaceDiagnostics::CanvasWorkspaceDiagnostics(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("diagnosticsCard"));
    setStyleSheet(QStringLiteral("QFrame#diagnosticsCard { background: rgb(38,20,20); border: 1px solid %1; "
                                 "border-radius: 12px; }")
                      .arg(Style::rgba(Style::withAlpha(DarkTheme::red(), 0.15))));
    // rows_ is the frame's own layout; display clears and refills it on every call. The bottom
    // margin of 8 leaves room under the last row, while the header and the rows set their own side
    // padding.
    rows_ = new QVBoxLayout(this);
    rows_->setContentsMargins(0, 0, 0, 8);
    rows_->setSpacing(0);
    // Starts hidden so an empty card takes no space until display finds something.
    setVisible(false);
}

// Rebuilds the card from scratch on every call, so repeated calls with the same data are harmless
// but recreate every row widget.
void CanvasWorkspaceDiagnostics::display(const Project& project, const QList<ValidationIssue>& issues,
                                      const QUuid& canvasId, const OutputStatusById& statuses) {
    const QList<ValidationIssue> concerning = Model::canvasIssues(project, issues, canvasId);
    const QList<Model::EngineError> errors =
        Model::engineErrors(Model::routedOutputs(project, canvasId), statuses);
    const QList<Model::ImageProblem> imageProblems = Model::imageProblems(project, canvasId);
    // The badge shows the total of the three lists. For example, 1 engine error, 2 issues and 0
    // image problems give a badge of 3.
    const qsizetype count = concerning.size() + errors.size() + imageProblems.size();
    // Old rows are removed before the visibility check, so an empty result leaves no stale rows
    // behind a hidden card.
    Style::clear(rows_);
    setVisible(count > 0);
    if (count == 0) {
        return;
    }
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->setSpacing(8);
    headerRow->addWidget(Style::symbol(QStringLiteral("exclamationmark.triangle.fill"), DarkTheme::red(), 14));
    headerRow->addWidget(Style::text(QStringLiteral("Issues"), DarkTheme::white(0.9), 11, true));
    QLabel* badge = Style::text(QString::number(count), DarkTheme::white(0.9), 9, true);
    badge->setObjectName(QStringLiteral("issueCount"));
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 1px 7px;")
                             .arg(Style::rgba(Style::withAlpha(DarkTheme::red(), 0.6))));
    headerRow->addWidget(badge);
    headerRow->addStretch(1);
    rows_->addWidget(header);
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(Style::rgba(Style::withAlpha(DarkTheme::red(), 0.1))));
    rows_->addWidget(divider);
    // Rows come in a fixed order: engine errors first, then validation issues, then image
    // problems, each list in the order the model returned it.
    for (const Model::EngineError& error : errors) {
        rows_->addWidget(engineErrorRow(error));
    }
    for (const ValidationIssue& issue : concerning) {
        rows_->addWidget(issueRow(issue, project));
    }
    for (const Model::ImageProblem& problem : imageProblems) {
        rows_->addWidget(imageProblemRow(problem));
    }
}

// One row per failing output: a red dot and the output's type symbol, then its label with "Engine
// Error", the status detail, and one dimmer line per info entry from infoLines. Every text is
// elided, so long details are cut rather than wrapped.
QWidget* CanvasWorkspaceDiagnostics::engineErrorRow(const Model::EngineError& error) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("engineErrorRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(8);
    layout->addWidget(Style::dot(DarkTheme::red(), 6), 0, Qt::AlignTop);
    layout->addWidget(Style::symbol(Model::outputSymbol(error.output.type), Style::withAlpha(DarkTheme::red(), 0.5), 12),
                      0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(Style::elidedText(QStringLiteral("%1 \u2014 Engine Error").arg(error.output.label()),
                                       Style::withAlpha(DarkTheme::red(), 0.85), 10, true));
    lines->addWidget(Style::elidedText(error.status.detail, DarkTheme::white(0.4), 9));
    for (const QString& line : Model::infoLines(error.status)) {
        lines->addWidget(Style::elidedText(line, DarkTheme::white(0.3), 8.5, false, true));
    }
    layout->addLayout(lines, 1);
    return row;
}

// Symbol, colour and wording all come from the model, which decides by the issue's kind. The
// project is passed so that ids in the issue can be turned into names.
QWidget* CanvasWorkspaceDiagnostics::issueRow(const ValidationIssue& issue, const Project& project) {
    return messageRow(Model::issueSymbol(issue), severityColour(Model::issueSeverity(issue)),
                      Model::friendlyIssueMessage(issue, project));
}

// Image problems are always yellow. The source is passed by address, so sourceSymbol picks the
// symbol of its kind, which is an empty string for an unregistered kind.
QWidget* CanvasWorkspaceDiagnostics::imageProblemRow(const Model::ImageProblem& problem) {
    return messageRow(Model::sourceSymbol(&problem.source), DarkTheme::yellow(),
                      Model::imageProblemMessage(problem));
}

// Shared layout of issue and image rows. The icon keeps its symbol name in a "symbol" property, so
// the symbol shown can be read back from the widget. The message word-wraps instead of eliding,
// unlike the texts of engine error rows.
QWidget* CanvasWorkspaceDiagnostics::messageRow(const QString& symbol, const QColor& colour,
                                                const QString& text) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("issueRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 5, 14, 5);
    layout->setSpacing(8);
    QLabel* icon = Style::symbol(symbol, Style::withAlpha(colour, 0.7), 12);
    icon->setObjectName(QStringLiteral("issueSymbol"));
    icon->setProperty("symbol", symbol);
    layout->addWidget(icon);
    QLabel* message = Style::text(text, DarkTheme::white(0.6), 9.5);
    message->setObjectName(QStringLiteral("issueMessage"));
    message->setWordWrap(true);
    layout->addWidget(message, 1);
    return row;
}

}  // namespace tavorin
