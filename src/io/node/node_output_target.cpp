/*
 * Reads a node name and a screen index from an NDI output, accepting only a device "node:NAME"
 * with a non-blank NAME and a port "Screen N" with N a whole number from 1.
 */
#include "io/node/node_output_target.h"

namespace tavorin {

std::optional<NodeOutputTarget> NodeOutputTarget::of(const Output& output) {
    static const QString devicePrefix = QStringLiteral("node:");
    static const QString portPrefix = QStringLiteral("Screen ");
    if (output.type != OutputType::ndiOutput || !output.device ||
        !output.device->startsWith(devicePrefix) || !output.port ||
        !output.port->startsWith(portPrefix)) {
        return std::nullopt;
    }
    const QString name = output.device->mid(devicePrefix.size()).trimmed();
    bool ok = false;
    // Example: port "Screen 2 " gives index 2; "Screen x" fails toInt and "Screen 0" is below 1,
    // so both give nothing.
    const int index = output.port->mid(portPrefix.size()).trimmed().toInt(&ok);
    if (name.isEmpty() || !ok || index < 1) {
        return std::nullopt;
    }
    return NodeOutputTarget{name, index};
}

}  // namespace tavorin
