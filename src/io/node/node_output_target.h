#pragma once

#include "model/output.h"

#include <QString>

#include <optional>

namespace tavorin {

// The node screen an NDI output goes to: its device is "node:NAME", its port "Screen N".
struct NodeOutputTarget {
    QString nodeName;
    int screenIndex = 0;  // from 1
    bool operator==(const NodeOutputTarget&) const = default;

    QString device() const { return QStringLiteral("node:") + nodeName; }
    QString port() const { return QStringLiteral("Screen %1").arg(screenIndex); }

    // The target of an NDI output with such a device and port; nothing for other outputs.
    static std::optional<NodeOutputTarget> of(const Output& output);
};

}  // namespace tavorin
