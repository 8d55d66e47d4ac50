#pragma once

#include "app/canvas_row.h"

#include <QList>
#include <QUuid>
#include <QWidget>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace tavorin {

class CanvasRowButton;

// The window's sidebar: the logo, one row per canvas, the create and delete buttons and the
// NDI® attribution line. It shows what it is given and reports what the user asks for.
class CanvasSidebar : public QWidget {
    Q_OBJECT

public:
    explicit CanvasSidebar(QWidget* parent = nullptr);

    // Rows of the canvases shown already are updated in place (they keep hover and focus); the
    // list is made again only when canvases come, go or change places.
    void setRows(const QList<CanvasRow>& rows, const std::optional<QUuid>& selectedId);
    // The rows shown, in project order.
    const QList<CanvasRowButton*>& rowButtons() const { return rowButtons_; }

signals:
    void canvasPicked(const QUuid& id);
    void createRequested();
    void deleteRequested();

private:
    QWidget* makeHeader();
    QWidget* makeList();
    QWidget* makeFooter();
    QWidget* makeAttribution();

    QVBoxLayout* rowsLayout_ = nullptr;
    QList<CanvasRowButton*> rowButtons_;
    QPushButton* deleteButton_ = nullptr;
};

}  // namespace tavorin
