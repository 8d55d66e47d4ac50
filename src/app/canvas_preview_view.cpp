#include "app/canvas_preview_view.h"

#include "app/canvas_row.h"
#include "capture/render_context_builder.h"
#include "render/canvas_renderer.h"
#include "render/output_render_context.h"
#include "store/project_store.h"
#include "views/dark_theme.h"
#include "views/styled_label.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavorin {

namespace {

constexpr int kMargin = 24;

// The largest rectangle of the canvas's proportions in `area`, centred across its top.
QRect fitted(const QRect& area, qint64 width, qint64 height) {
    if (width <= 0 || height <= 0 || area.isEmpty()) {
        return {};
    }
    const QSize size =
        QSize(int(std::min<qint64>(width, 1 << 20)), int(std::min<qint64>(height, 1 << 20)))
            .scaled(area.size(), Qt::KeepAspectRatio);
    return QRect(QPoint(area.center().x() - size.width() / 2, area.top()), size);
}

}  // namespace

CanvasPreviewView::CanvasPreviewView(const ProjectStore& store, FrameSource frames, QWidget* parent)
    : QWidget(parent),
      store_(store),
      frames_(std::move(frames)),
      name_(styledLabel({}, 20, QFont::DemiBold, Qt::white)),
      size_(styledLabel({}, 12, QFont::Normal, DarkTheme::white(0.45))),
      pictureArea_(new QWidget) {
    setObjectName(QStringLiteral("canvasPreview"));
    name_->setObjectName(QStringLiteral("canvasName"));
    size_->setObjectName(QStringLiteral("canvasSize"));
    QFont sizeFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sizeFont.setPixelSize(12);
    size_->setFont(sizeFont);

    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    stack->setSpacing(4);
    stack->addWidget(name_);
    stack->addWidget(size_);
    stack->addSpacing(16);
    stack->addWidget(pictureArea_, 1);
}

void CanvasPreviewView::showCanvas(const QUuid& canvasId) {
    canvasId_ = canvasId;
    refresh();
}

const Canvas* CanvasPreviewView::canvas() const {
    const QList<Canvas>& canvases = store_.project().canvases;
    const auto found = std::find_if(canvases.cbegin(), canvases.cend(),
                                    [this](const Canvas& c) { return c.id == canvasId_; });
    return found == canvases.cend() ? nullptr : &*found;
}

QRect CanvasPreviewView::pictureRect() const {
    const Canvas* shown = canvas();
    return shown ? fitted(pictureArea_->geometry(), shown->pixelWidth, shown->pixelHeight)
                 : QRect();
}

void CanvasPreviewView::refresh() {
    const Canvas* shown = canvas();
    name_->setText(shown ? shown->name : QString());
    size_->setText(shown ? pixelSizeText(shown->pixelWidth, shown->pixelHeight) : QString());
    picture_ = QImage();
    const QRect target = pictureRect();
    if (shown && !target.isEmpty()) {
        const Project& project = store_.project();
        const OutputRenderContext context = RenderContextBuilder::build(project, frames_());
        const QSize pixels = target.size() * devicePixelRatioF();
        picture_ = CanvasRenderer()
                       .renderImage(context.renderInput(*shown, {pixels.width(), pixels.height()}),
                                    pixels.width(), pixels.height())
                       .value_or(QImage());
        picture_.setDevicePixelRatio(devicePixelRatioF());
    }
    update();
}

void CanvasPreviewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

void CanvasPreviewView::paintEvent(QPaintEvent*) {
    const QRect target = pictureRect();
    if (target.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.drawImage(target.topLeft(), picture_);
    painter.setPen(QPen(DarkTheme::white(0.15), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(target.adjusted(0, 0, -1, -1));
}

}  // namespace tavorin
