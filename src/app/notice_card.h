#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

namespace tavorin {

// One card of the attribution sheet: an icon in the card's colour, a bold title, and below
// them its paragraphs and any further rows added with addRow.
class NoticeCard : public QWidget {
    Q_OBJECT

public:
    NoticeCard(const QString& symbol, const QColor& colour, const QString& title,
               const QStringList& paragraphs, QWidget* parent = nullptr);

    void addRow(QWidget* row);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavorin
