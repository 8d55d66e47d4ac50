#include "views/project_report_preview_view.h"

#include "views/dark_theme.h"
#include "views/report_preview_model.h"
#include "views/styled_label.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tavorin {

namespace {

QWidget* badgeView(const ReportBadge& badge) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("badge_") + badge.label);
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 6px; }")
                           .arg(box->objectName(), DarkTheme::white(0.07).name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(5);
    QLabel* count = styledLabel(QString::number(badge.count), 12, QFont::Bold, Qt::white);
    count->setObjectName(QStringLiteral("count"));
    QLabel* label = styledLabel(badge.label, 11, QFont::Normal, DarkTheme::white(0.6));
    label->setObjectName(QStringLiteral("label"));
    row->addWidget(count);
    row->addWidget(label);
    return box;
}

QLabel* captionLabel(const QString& text, const QString& objectName) {
    QLabel* label = styledLabel(text, 11, QFont::Normal, DarkTheme::white(0.55));
    label->setObjectName(objectName);
    return label;
}

}  // namespace

ProjectReportPreviewView::ProjectReportPreviewView(const ProjectReport& report,
                                                   const QString& jsonText, QWidget* parent)
    : QWidget(parent), text_(new QPlainTextEdit(jsonText)) {
    setObjectName(QStringLiteral("reportPreview"));
    setMinimumSize(700, 480);
    resize(820, 640);
    text_->setObjectName(QStringLiteral("jsonText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    text_->setFont(mono);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 6px; }")
            .arg(DarkTheme::white(0.15).name(QColor::HexArgb)));
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(16);
    stack->addWidget(makeHeader(report));
    stack->addWidget(text_, 1);
    stack->addWidget(makeFooter(report));
}

QWidget* ProjectReportPreviewView::makeHeader(const ProjectReport& report) {
    auto* header = new QWidget;
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(styledLabel(QStringLiteral("Project Report"), 22, QFont::Bold, Qt::white));
    column->addWidget(captionLabel(
        QStringLiteral("Snapshot of canvases, sources, mappings, outputs, routes, splits, and "
                       "validation issues."),
        QStringLiteral("subtitle")));
    QLabel* dates = styledLabel(ReportPreviewModel::datesLine(report), 11, QFont::Normal,
                                DarkTheme::white(0.8));
    dates->setObjectName(QStringLiteral("datesLine"));
    column->addWidget(dates);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    for (const ReportBadge& badge : ReportPreviewModel::badges(report)) {
        badges->addWidget(badgeView(badge));
    }
    badges->addStretch();
    column->addLayout(badges);
    QLabel* images = styledLabel(ReportPreviewModel::embeddedImageLine(report), 11, QFont::Normal,
                                 DarkTheme::white(0.8));
    images->setObjectName(QStringLiteral("embeddedImageLine"));
    column->addWidget(images);

    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &ProjectReportPreviewView::closeRequested);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(column, 1);
    row->addWidget(close, 0, Qt::AlignTop);
    return header;
}

QWidget* ProjectReportPreviewView::makeFooter(const ProjectReport& report) {
    auto* footer = new QWidget;
    copy_ = new QPushButton;
    copy_->setObjectName(QStringLiteral("copyButton"));
    copy_->setDefault(true);
    copy_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                        " border-radius: 5px; padding: 5px 14px; }")
                             .arg(DarkTheme::accent().name()));
    connect(copy_, &QPushButton::clicked, this, &ProjectReportPreviewView::copyToClipboard);
    auto* exportButton = new QPushButton(QStringLiteral("Export JSON"));
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this, &ProjectReportPreviewView::exportRequested);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(copy_);
    row->addWidget(exportButton);
    row->addSpacing(8);
    row->addWidget(
        captionLabel(ReportPreviewModel::generatedLine(report), QStringLiteral("generatedLine")));
    row->addStretch();
    setDidCopy(false);
    return footer;
}

QString ProjectReportPreviewView::jsonText() const {
    return text_->toPlainText();
}

void ProjectReportPreviewView::copyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(jsonText());
    setDidCopy(true);
    QTimer::singleShot(kCopiedMs, this, [this] { setDidCopy(false); });
}

void ProjectReportPreviewView::setDidCopy(bool copied) {
    copy_->setText(copied ? QStringLiteral("Copied") : QStringLiteral("Copy JSON"));
}

}  // namespace tavorin
