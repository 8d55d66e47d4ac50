#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <mutex>
#include <optional>

namespace tavorin {

// The NDI source name each open sender has, as receivers see it ("HOST (Output name)"), by
// output id: written by the senders on their session threads, read on the main thread.
class NDISourceNames {
public:
    // `owner` tells a sender's entry from that of a later sender of the same output.
    void set(const QUuid& outputId, const QString& sourceName, const void* owner);
    // Removes the entry when `owner` made it.
    void remove(const QUuid& outputId, const void* owner);
    std::optional<QString> of(const QUuid& outputId) const;

private:
    struct Entry {
        QString sourceName;
        const void* owner;
    };

    mutable std::mutex mutex_;
    QHash<QUuid, Entry> entries_;
};

}  // namespace tavorin
