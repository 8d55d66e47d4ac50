#pragma once

#include "app/output_status_bar_model.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tavorin {

class OutputStatusCard;
class ProjectStore;

// The strip along the bottom of the detail column that shows the live outputs and how their
// engines are doing, with "All Live" and "Stop All" and a STOP switch per output. It is
// hidden while no output is live. Changes outputs only through the store.
class OutputStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit OutputStatusBar(ProjectStore& store, QWidget* parent = nullptr);

    void setStatuses(const OutputStatusTable& statuses);
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    const QList<OutputStatusCard*>& cards() const { return cards_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeCardRow();
    void refresh();
    void rebuildCards();
    void updateHeader();

    ProjectStore& store_;
    OutputStatusTable statuses_;
    OutputStatusBarModel model_;
    bool expanded_ = true;
    QToolButton* toggle_ = nullptr;
    QLabel* running_ = nullptr;
    QLabel* errors_ = nullptr;
    QScrollArea* cardScroll_ = nullptr;
    QHBoxLayout* cardLayout_ = nullptr;
    QList<OutputStatusCard*> cards_;
};

}  // namespace tavorin
