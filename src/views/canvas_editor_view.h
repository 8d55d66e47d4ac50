#pragma once

#include <QUuid>
#include <QWidget>

namespace tavorin {

class CanvasEditorArea;
class CanvasEditorToolbar;
class ProjectStore;

// The interactive canvas editor: its toolbar above a one-point divider above the drawing area.
class CanvasEditorView : public QWidget {
    Q_OBJECT

public:
    explicit CanvasEditorView(ProjectStore& store, QWidget* parent = nullptr);

    CanvasEditorArea& area() const { return *area_; }
    CanvasEditorToolbar& toolbar() const { return *toolbar_; }

private:
    CanvasEditorArea* area_;
    CanvasEditorToolbar* toolbar_;
};

}  // namespace tavorin
