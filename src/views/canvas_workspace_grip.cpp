/*
 * A thin handle that turns vertical mouse drags into signals. A press records the screen y. Moves
 * of at least 2 points then emit dragStarted once, followed by dragged with the total distance
 * from the press, and a release resets the state. The grip never resizes anything itself; whoever
 * listens applies the distance.
 */
#include "views/canvas_workspace_grip.h"

#include "views/dark_theme.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tavorin {

CanvasWorkspaceGrip::CanvasWorkspaceGrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("editorHeightGrip"));
    setFixedHeight(12);
    setCursor(Qt::SizeVerCursor);
}

void CanvasWorkspaceGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(DarkTheme::white(0.25));
    painter.drawRoundedRect(QRectF(width() / 2.0 - 18, height() / 2.0 - 2, 36, 4), 2, 2);
}

// Every press restarts tracking, but only the left button sets pressed_, so drags with other
// buttons emit nothing.
void CanvasWorkspaceGrip::mousePressEvent(QMouseEvent* event) {
    // Screen coordinates: the grip itself moves while the card grows.
    pressed_ = event->button() == Qt::LeftButton;
    dragging_ = false;
    pressY_ = event->globalPosition().y();
}

void CanvasWorkspaceGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    const double distance = event->globalPosition().y() - pressY_;
    // A 2-point dead zone keeps a plain click from counting as a drag. Once dragging has begun,
    // even a move back to zero distance is reported.
    if (!dragging_ && std::abs(distance) < 2) {
        return;
    }
    if (!dragging_) {
        dragging_ = true;
        emit dragStarted();
    }
    // distance is measured from the press, not from the previous move, so a listener adds it to
    // the height it had at dragStarted.
    emit dragged(distance);
}

void CanvasWorkspaceGrip::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
    dragging_ = false;
}

}  // namespace tavorin
