/*
 * Stacks the toolbar, a one-pixel divider and the canvas area in a margin-free vertical box, with
 * the area taking all spare height. The area is built first in the initializer list, since the
 * toolbar's constructor takes it and connects to its signals.
 */
#include "views/canvas_editor_view.h"

#include "views/canvas_editor_area.h"
#include "views/canvas_editor_toolbar.h"
#include "views/dark_theme.h"

#include <QVBoxLayout>

namespace tavorin {

CanvasEditorView::CanvasEditorView(ProjectStore& store, QWidget* parent)
    : QWidget(parent), area_(new CanvasEditorArea(store)), toolbar_(new CanvasEditorToolbar(*area_)) {
    setObjectName(QStringLiteral("canvasEditor"));
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    QPalette palette = divider->palette();
    // The divider's colour is set through the palette together with autoFillBackground, not
    // through a stylesheet.
    palette.setColor(QPalette::Window, DarkTheme::white(0.12));
    divider->setPalette(palette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(divider);
    layout->addWidget(area_, 1);
}

}  // namespace tavorin
