#include "views/live_preview.h"

#include "render/output_render_context.h"

#include <QPainter>

namespace tavorin {

LivePreview::LivePreview(Picture picture, QString placeholder, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)), placeholder_(std::move(placeholder)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    interval_.setSingleShot(true);
    interval_.setInterval(kMinimumIntervalMs);
    connect(&interval_, &QTimer::timeout, this, [this] {
        if (pending_ && isShowing()) {
            showNewest();
        }
    });
    showNewest();
}

QSize LivePreview::sizeHint() const {
    return {kPreviewBox.width(), kHeight};
}

QSize LivePreview::minimumSizeHint() const {
    return {16, kHeight};
}

void LivePreview::frameArrived() {
    if (!isShowing()) {
        return;  // shown again, it takes the newest picture then
    }
    if (interval_.isActive()) {
        pending_ = true;
        return;
    }
    showNewest();
}

bool LivePreview::isShowing() const {
    return isVisible() && !window()->isMinimized();
}

QSize LivePreview::box() const {
    return kPreviewBox.boundedTo(size()).expandedTo(QSize(1, 1));
}

void LivePreview::showNewest() {
    pending_ = false;
    interval_.start();
    const QImage picture = picture_ ? picture_() : QImage();
    ++picturesTaken_;
    const bool had = hasPicture();
    const QSize fit = picture.isNull() ? QSize() : picture.size().scaled(box(), Qt::KeepAspectRatio);
    if (picture.isNull()) {
        shown_ = {};
        shownKey_ = 0;
        pictureSize_ = {};
    } else if (picture.cacheKey() != shownKey_ || fit != shownBox_) {
        pictureSize_ = picture.size();
        shownKey_ = picture.cacheKey();
        shownBox_ = fit;
        if (picture.size() == fit) {
            shown_ = picture;  // shared, not copied
        } else {
            shown_ = picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ++scaledCopies_;
        }
    } else {
        return;
    }
    update();
    if (had != hasPicture()) {
        emit hasPictureChanged(hasPicture());
    }
}

void LivePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showNewest();
}

void LivePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (hasPicture() && shown_.size() != pictureSize_.scaled(box(), Qt::KeepAspectRatio)) {
        showNewest();
    }
}

void LivePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (shown_.isNull()) {
        painter.setPen(QColor(255, 255, 255, 90));
        painter.drawText(rect(), Qt::AlignCenter, placeholder_);
        return;
    }
    QRect target(QPoint(), shown_.size());
    target.moveCenter(rect().center());
    painter.drawImage(target, shown_);
}

}  // namespace tavorin
