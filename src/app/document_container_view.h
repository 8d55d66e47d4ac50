#pragma once

#include <QWidget>

namespace tavorin {

class ContentView;
class DocumentContainer;
class DocumentScreenKeeper;

// The root of a document window's content: shows the document container's project in a
// ContentView, hands it the output statuses, and starts the container's session the first
// time it is shown.
class DocumentContainerView : public QWidget {
    Q_OBJECT

public:
    explicit DocumentContainerView(DocumentContainer& container, QWidget* parent = nullptr);

    ContentView& content() const { return *content_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void publishOutputStatuses();

    DocumentContainer& container_;
    ContentView* content_;
    DocumentScreenKeeper* screenKeeper_ = nullptr;  // made with the first statuses
};

}  // namespace tavorin
