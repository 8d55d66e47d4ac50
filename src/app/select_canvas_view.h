#pragma once

#include <QWidget>

namespace tavorin {

// The detail column while no canvas is selected: an invitation to pick or create one.
class SelectCanvasView : public QWidget {
    Q_OBJECT

public:
    explicit SelectCanvasView(QWidget* parent = nullptr);

signals:
    void createRequested();
};

}  // namespace tavorin
