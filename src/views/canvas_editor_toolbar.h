#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QToolButton;

namespace tavorin {

class CanvasEditorArea;

// The editor's toolbar: grid and snap toggles, the zoom controls, the alignment and stacking
// buttons and the selected mapping's position, size and Fill / Center / Native. Follows the
// area's state.
class CanvasEditorToolbar : public QWidget {
    Q_OBJECT

public:
    explicit CanvasEditorToolbar(CanvasEditorArea& area, QWidget* parent = nullptr);

    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QToolButton* toggle(const QString& symbol, const QString& help, const QString& name);
    QToolButton* textButton(const QString& text, const QString& help, const QString& name);
    QToolButton* alignButton(const QString& symbol, const QString& help, const QString& name);
    QToolButton* actionLabel(const QString& text, const QString& help, const QString& name);
    QWidget* makeZoomControls();
    QToolButton* makeSegmentsToggle();
    QWidget* makeAlignmentControls();
    QWidget* makeSelectionInfo();
    void styleToggle(QToolButton* button, bool active);

    CanvasEditorArea& area_;
    QToolButton* grid_;
    QToolButton* snap_;
    QToolButton* segments_;
    QAction* segmentsAction_ = nullptr;
    QToolButton* zoomMenu_ = nullptr;
    QWidget* alignment_ = nullptr;
    QWidget* distribute_ = nullptr;
    QWidget* selectionInfo_ = nullptr;
    QLabel* selectionName_ = nullptr;
    QLabel* selectionPosition_ = nullptr;
    QLabel* selectionSize_ = nullptr;
};

}  // namespace tavorin
