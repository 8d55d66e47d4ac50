#include "views/canvas_workspace_style.h"

#include "views/canvas_editor_symbols.h"

#include <QFontDatabase>
#include <QFrame>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace tavorin::CanvasWorkspaceStyle {

QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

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

QLabel* text(const QString& content, const QColor& colour, double pointSize, bool bold, bool monospaced) {
    auto* label = new QLabel(content);
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(rgba(colour)));
    return label;
}

QLabel* symbol(const QString& name, const QColor& colour, int size) {
    auto* label = new QLabel;
    label->setPixmap(CanvasEditorSymbols::pixmap(name, colour, size));
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
}

QLabel* dot(const QColor& colour, int size) {
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, size, size));
    painter.end();
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setFixedSize(size, size);
    label->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    return label;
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

QAction* menuItem(QMenu* menu, const QIcon& icon, const QString& text, QObject* context,
                  std::function<void()> action) {
    QAction* item = menu->addAction(icon, text);
    QObject::connect(item, &QAction::triggered, context, std::move(action));
    return item;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);  // gone from lookups at once, deleted once idle
            widget->deleteLater();
        }
        if (QLayout* inner = item->layout()) {
            clear(inner);
        }
        delete item;
    }
}

}  // namespace tavorin::CanvasWorkspaceStyle
