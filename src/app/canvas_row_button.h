#pragma once

#include "app/canvas_row.h"

#include <QAbstractButton>

namespace tavorin {

// One canvas in the sidebar: a selection bar, the name above the size and, while some of
// its routed outputs are live, a green dot with their count (and a red one with the count of
// those whose engine is in error). Pressing it selects the canvas.
class CanvasRowButton : public QAbstractButton {
    Q_OBJECT

public:
    CanvasRowButton(const CanvasRow& row, bool selected, QWidget* parent = nullptr);

    const CanvasRow& row() const { return row_; }
    // Shows another state of the same canvas.
    void showRow(const CanvasRow& row, bool selected);
    bool isSelected() const { return selected_; }
    // The badge's text: the live count, or nothing when no routed output is live.
    QString liveBadgeText() const;
    // The red badge's text: the number of live outputs whose engine is in error, or nothing.
    QString errorBadgeText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTexts();
    void paintTexts(QPainter& painter, const QRect& area) const;
    int paintBadge(QPainter& painter, const QRect& area) const;

    CanvasRow row_;
    bool selected_;
};

}  // namespace tavorin
