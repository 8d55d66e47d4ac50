#pragma once

#include "app/output_status_bar_model.h"

#include <QFrame>

class QLabel;
class QPushButton;

namespace tavorin {

// One live output in the status bar: its type symbol, a dot in the colour of its engine
// state, its label above the engine's status text, and the STOP / LIVE switch.
class OutputStatusCard : public QFrame {
    Q_OBJECT

public:
    explicit OutputStatusCard(const LiveOutputCard& card, QWidget* parent = nullptr);

    // Shows the output's newest state in place.
    void setCard(const LiveOutputCard& card);
    QPushButton* switchButton() const { return switch_; }

signals:
    void switchPressed(const QUuid& outputId);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LiveOutputCard card_;
    QLabel* symbol_;
    QLabel* dot_;
    QLabel* title_;
    QLabel* status_;
    QPushButton* switch_;
};

// The colour of an engine state's dot: running green, error red, starting yellow, stopped
// white.
QColor stateColour(OutputEngineState state);

}  // namespace tavorin
