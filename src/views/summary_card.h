#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace tavorin {

// One labelled count with an optional note, on a rounded card: the title, the count in
// large bold digits and, only when given, the subtitle.
class SummaryCard : public QWidget {
    Q_OBJECT

public:
    SummaryCard(const QString& title, qint64 count, std::optional<QString> subtitle = {},
                QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavorin
