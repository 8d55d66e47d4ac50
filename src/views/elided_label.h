#pragma once

#include <QLabel>

namespace tavorin {

// A one-line label that never asks for more width than a few characters: text that does not
// fit is cut with an ellipsis, and the full text shows in the label's tooltip (wrapped, so
// that a long engine message stays readable). Layouts still give it its full width when
// there is room.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    // Whether the text shown is cut at the label's present width.
    bool isElided() const;
    // The text as drawn at the label's present width.
    QString shownText() const;
    // The tooltip: the full text, unless another tooltip was set.
    QString fullTextToolTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};

}  // namespace tavorin
