/*
 * Turns the comma-separated node setting into a list of host:port addresses without duplicates,
 * plus one readable sentence for each rejected entry, and formats an address back into text. parse
 * splits each entry at its last colon, so a bracketed IPv6 host keeps its inner colons, and text
 * puts the brackets back on any host that contains a colon.
 */
#include "io/node/node_addresses.h"

#include <QHostAddress>

namespace tavorin {
namespace {

// Each sentence names the setting and quotes the trimmed entry, e.g. TAVORIN_NODES: "wall-a" is
// not host:port.
QString problemWith(const QString& entry, const QString& reason) {
    return QStringLiteral("TAVORIN_NODES: \"%1\" %2").arg(entry, reason);
}

}  // namespace

QString NodeAddress::text() const {
    // Brackets appear only when the host has a colon: "::1" with port 9000 gives "[::1]:9000", and
    // "wall-a" gives "wall-a:9000".
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return QStringLiteral("%1:%2").arg(shownHost).arg(port);
}

NodeAddresses NodeAddresses::parse(const QString& setting) {
    NodeAddresses result;
    for (const QString& rawEntry : setting.split(u',', Qt::SkipEmptyParts)) {
        const QString entry = rawEntry.trimmed();
        if (entry.isEmpty()) {
            continue;
        }
        // The last colon marks the port, so "[fe80::1]:80" splits just before 80; an entry with no
        // colon, or one starting with a colon such as ":80", is rejected.
        const qsizetype colon = entry.lastIndexOf(u':');
        if (colon <= 0) {
            result.problems << problemWith(entry, QStringLiteral("is not host:port"));
            continue;
        }
        QString host = entry.left(colon);
        // A host is unwrapped only when it both starts with '[' and ends with ']'.
        if (host.startsWith(u'[') && host.endsWith(u']')) {
            host = host.mid(1, host.size() - 2);
        }
        bool ok = false;
        const uint port = entry.mid(colon + 1).toUInt(&ok);
        // toUInt fails on empty or non-digit text, so "wall-a:" and "wall-a:http" end here, along
        // with 0 and 70000.
        if (!ok || port == 0 || port > 65535) {
            result.problems << problemWith(entry, QStringLiteral("has no port from 1 to 65535"));
            continue;
        }
        // A host with no colon, space or slash is taken as a name and is not resolved here; any
        // other host must parse as a literal address.
        const bool hostIsName =
            !host.contains(u':') && !host.contains(u' ') && !host.contains(u'/');
        if (host.isEmpty() || (!hostIsName && QHostAddress(host).isNull())) {
            result.problems << problemWith(entry, QStringLiteral("has no valid host"));
            continue;
        }
        const NodeAddress address{host, quint16(port)};
        // Duplicates compare host and port exactly, so "Wall-A:80" and "wall-a:80" both stay.
        if (!result.addresses.contains(address)) {
            result.addresses << address;
        }
    }
    return result;
}

}  // namespace tavorin
