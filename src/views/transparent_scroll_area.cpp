#include "views/transparent_scroll_area.h"

#include <QScrollArea>

namespace tavorin {

QScrollArea* transparentScrollArea(QWidget* content, Qt::Orientation orientation) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    if (orientation == Qt::Vertical) {
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    scroll->setWidget(content);
    // setWidget makes the content paint its own background; neither it nor the viewport should.
    content->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

}  // namespace tavorin
