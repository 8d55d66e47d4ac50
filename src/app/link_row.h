#pragma once

#include "app/ndi_links.h"

#include <QAbstractButton>

namespace tavorin {

// A clickable row that opens its address in the default web browser: the title above the
// short form of the address, and "Open" with an arrow at the right.
class LinkRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit LinkRow(NDILink link, QWidget* parent = nullptr);

    const NDILink& link() const { return link_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NDILink link_;
};

}  // namespace tavorin
