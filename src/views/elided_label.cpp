#include "views/elided_label.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace tavorin {

namespace {

// Enough for a word and the ellipsis.
constexpr int kMinimumCharacters = 6;

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QSize full = QLabel::minimumSizeHint();
    const int few = fontMetrics().averageCharWidth() * kMinimumCharacters;
    return {std::min(full.width(), few + contentsMargins().left() + contentsMargins().right()),
            full.height()};
}

QString ElidedLabel::shownText() const {
    QString oneLine = text();
    oneLine.replace(u'\n', u' ');
    return fontMetrics().elidedText(oneLine, Qt::ElideRight, contentsRect().width());
}

bool ElidedLabel::isElided() const {
    return shownText() != QString(text()).replace(u'\n', u' ');
}

QString ElidedLabel::fullTextToolTip() const {
    if (!toolTip().isEmpty()) {
        return toolTip();
    }
    // Rich text wraps in a tooltip; plain text would make one line as wide as the screen.
    return QStringLiteral("<p style='white-space:pre-wrap'>%1</p>").arg(text().toHtmlEscaped());
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), alignment(), palette(), isEnabled(),
                          shownText(), foregroundRole());
}

bool ElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (isElided()) {
            QToolTip::showText(help->globalPos(), fullTextToolTip(), this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QLabel::event(event);
}

}  // namespace tavorin
