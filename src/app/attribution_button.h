#pragma once

#include <QAbstractButton>

namespace tavorin {

// The NDI® trademark line at the foot of the sidebar; pressing it opens the attribution sheet.
class AttributionButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit AttributionButton(QWidget* parent = nullptr);

    static QString trademarkLine();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavorin
