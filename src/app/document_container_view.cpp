#include "app/document_container_view.h"

#include "app/content_view.h"
#include "app/document_container.h"
#include "app/document_screen_keeper.h"
#include "views/canvas_workspace_outputs.h"

#include <QVBoxLayout>

namespace tavorin {

DocumentContainerView::DocumentContainerView(DocumentContainer& container, QWidget* parent)
    : QWidget(parent),
      container_(container),
      content_(new ContentView(
          container.store(),
          [&container] { return container.session().sourceCapture().frames(); },
          [&container] { return container.discovery().detectedSources(); })) {
    setObjectName(QStringLiteral("documentContainer"));
    content_->workspace().outputs().setDetectedOutputs(
        [&container] { return container.discovery().detectedOutputs(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    connect(&container_.session().outputEngines(), &OutputEngineRegistry::statusByOutputIdChanged,
            this, &DocumentContainerView::publishOutputStatuses);
    connect(&container_.session().sourceCapture(), &SourceCaptureService::framesChanged,
            content_, &ContentView::refreshPreview);
}

void DocumentContainerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (container_.start()) {
        content_->refreshPreview();
    }
}

void DocumentContainerView::publishOutputStatuses() {
    content_->setOutputStatuses(container_.session().outputEngines().statusByOutputId());
    if (screenKeeper_ == nullptr) {
        screenKeeper_ = new DocumentScreenKeeper(window());
    }
    screenKeeper_->check();
}

}  // namespace tavorin
