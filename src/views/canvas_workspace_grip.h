#pragma once

#include <QWidget>

namespace tavorin {

// The strip under the editor card that the user drags to make the card taller or shorter.
class CanvasWorkspaceGrip : public QWidget {
    Q_OBJECT

public:
    explicit CanvasWorkspaceGrip(QWidget* parent = nullptr);

signals:
    void dragStarted();
    // Points dragged since the drag began, down positive.
    void dragged(double distance);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
    bool dragging_ = false;
    double pressY_ = 0;
};

}  // namespace tavorin
