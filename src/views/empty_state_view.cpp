#include "views/empty_state_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavorin {

EmptyStateView::EmptyStateView(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("title"));
    QFont font = titleLabel->font();
    font.setPixelSize(17);
    font.setBold(true);
    titleLabel->setFont(font);

    auto* messageLabel = new QLabel(message);
    messageLabel->setObjectName(QStringLiteral("message"));
    messageLabel->setForegroundRole(QPalette::PlaceholderText);
    messageLabel->setWordWrap(true);

    auto* stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->addStretch();
    for (QLabel* label : {titleLabel, messageLabel}) {
        label->setAlignment(Qt::AlignCenter);
        stack->addWidget(label);
    }
    stack->addStretch();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace tavorin
