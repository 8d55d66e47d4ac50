#pragma once

#include <QSize>
#include <QString>

namespace tavorin {

// One screen of the node: "Display N", N from 1 in the platform's order, its size in device
// pixels and its refresh rate.
struct NodeScreen {
    int index = 0;
    QString name;
    QSize pixels;
    double refreshHz = 60.0;
};

}  // namespace tavorin
