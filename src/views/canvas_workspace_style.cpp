/*
 * Shared widget helpers for the workspace cards: colour strings, card and label styling, painted
 * dots and symbols, integer fields, icon buttons, a preview panel, escaped menu items and layout
 * clearing. Each function builds or restyles a widget and returns it for the caller to place, and
 * none keeps state between calls. Label colour is set by a style sheet that also clears background
 * and border, so recolourText replaces any earlier style sheet on that label.
 */
#include "views/canvas_workspace_style.h"
#include "render/output_render_context.h"

#include "views/canvas_editor_symbols.h"
#include "views/dark_theme.h"
#include "views/elided_label.h"
#include "views/live_preview.h"

#include <QFontDatabase>
#include <QFrame>
#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavorin::CanvasWorkspaceStyle {

QString rgba(const QColor& c) {
    // The alpha is written as a 0–1 fraction from alphaF, as style sheets expect, not as 0–255.
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// Takes the colour by value and returns the changed copy, so the caller's colour is untouched.
QColor withAlpha(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

void makeCard(QFrame* frame, const QString& objectName) {
    frame->setObjectName(objectName);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgb(31,31,36); border: 1px solid "
                                        "rgba(255,255,255,0.06); border-radius: 12px; }")
                             .arg(objectName));
}

namespace {

QLabel* styled(QLabel* label, const QColor& colour, double pointSize, bool bold, bool monospaced) {
    // Monospaced text uses the system's fixed font, otherwise the default font. Point sizes may be
    // fractional, as with 9.5.
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    recolourText(label, colour);
    return label;
}

}  // namespace

QLabel* text(const QString& content, const QColor& colour, double pointSize, bool bold, bool monospaced) {
    return styled(new QLabel(content), colour, pointSize, bold, monospaced);
}

QLabel* elidedText(const QString& content, const QColor& colour, double pointSize, bool bold, bool monospaced) {
    return styled(new ElidedLabel(content), colour, pointSize, bold, monospaced);
}

QLabel* symbol(const QString& name, const QColor& colour, int size) {
    auto* label = new QLabel;
    label->setPixmap(CanvasEditorSymbols::pixmap(name, colour, size));
    // The label is fixed to the requested size so layouts never stretch the symbol.
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QLabel* dot(const QColor& colour, int size) {
    auto* label = new QLabel;
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    recolourDot(label, colour);
    return label;
}

void recolourDot(QLabel* dot, const QColor& colour) {
    // The circle fills the label's current size, so the size must be fixed before this is called,
    // as dot does.
    QPixmap picture(dot->size());
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(QPointF(0, 0), dot->size()));
    painter.end();
    dot->setPixmap(picture);
}

void recolourText(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(rgba(colour)));
}

QLineEdit* integerField(const QString& objectName, int width) {
    auto* field = new QLineEdit;
    field->setObjectName(objectName);
    field->setFixedWidth(width);
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,18}")), field));
    return field;
}

QToolButton* iconButton(const QString& symbolName, const QColor& colour, const QString& help,
                        const QString& objectName) {
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setToolTip(help);
    button->setIcon(CanvasEditorSymbols::icon(symbolName, colour));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(22, 22);
    button->setAutoRaise(true);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

PreviewPanel previewPanel(const QString& objectName, const QString& title,
                          const QList<QWidget*>& details, const QString& closeName,
                          std::function<QImage()> picture, const QString& placeholder) {
    // Header order: eye symbol, elided title, the caller's detail widgets, a stretch, then the
    // close button; the LivePreview sits below. The close button and picture are returned for the
    // caller to wire up.
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: rgba(0,0,0,0.3); border-radius: 8px; }").arg(objectName));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 8);
    auto* header = new QHBoxLayout;
    header->addWidget(symbol(QStringLiteral("eye.fill"), DarkTheme::accent(), 12));
    header->addWidget(elidedText(title, DarkTheme::white(0.85), 10, true));
    for (QWidget* detail : details) {
        header->addWidget(detail);
    }
    header->addStretch(1);
    QToolButton* close = iconButton(QStringLiteral("xmark"), DarkTheme::white(0.5), QString(), closeName);
    header->addWidget(close);
    column->addLayout(header);
    auto* preview = new LivePreview(std::move(picture), placeholder);
    column->addWidget(preview);
    return {frame, close, preview};
}

QAction* menuItem(QMenu* menu, const QIcon& icon, const QString& text, QObject* context,
                  std::function<void()> action) {
    // A record's name is shown as typed: "&" would otherwise mark a mnemonic.
    QAction* item = menu->addAction(icon, QString(text).replace(u'&', QStringLiteral("&&")));
    // The action runs only while context lives; the connection is dropped when context is
    // destroyed.
    QObject::connect(item, &QAction::triggered, context, std::move(action));
    return item;
}

void clear(QLayout* layout) {
    // takeAt(0) is repeated until it returns null, emptying the layout from the front; nested
    // layouts are emptied recursively.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);  // gone from lookups at once, deleted once idle
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        // Deleting the item frees the layout item, or the nested layout itself, but not its
        // widgets, which deleteLater removes.
        delete item;
    }
}

}  // namespace tavorin::CanvasWorkspaceStyle
