#pragma once

#include <QString>
#include <QWidget>

namespace tavorin {

// A centred title and message filling the space where a list would be.
class EmptyStateView : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(const QString& title, const QString& message, QWidget* parent = nullptr);
};

}  // namespace tavorin
