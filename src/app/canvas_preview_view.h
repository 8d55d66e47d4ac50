#pragma once

#include "model/project.h"

#include <QHash>
#include <QImage>
#include <QUuid>
#include <QWidget>

#include <functional>

class QLabel;

namespace tavorin {

class ProjectStore;

// The selected canvas as it will be sent: its name and size above the canvas composited from
// the newest frame of every mapped source, drawn at the canvas's shape.
class CanvasPreviewView : public QWidget {
    Q_OBJECT

public:
    using FrameSource = std::function<QHash<QUuid, QImage>()>;

    CanvasPreviewView(const ProjectStore& store, FrameSource frames, QWidget* parent = nullptr);

    // Shows the canvas with this id (redrawn from the store's project).
    void showCanvas(const QUuid& canvasId);
    // Composites the picture again from the project and the newest frames.
    void refresh();

    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    const Canvas* canvas() const;
    QRect pictureRect() const;

    const ProjectStore& store_;
    FrameSource frames_;
    QUuid canvasId_;
    QLabel* name_;
    QLabel* size_;
    QWidget* pictureArea_;
    QImage picture_;
};

}  // namespace tavorin
