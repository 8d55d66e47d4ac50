/*
 * One mutex guards a hash from output id to source name and owner, so senders writing on session
 * threads and readers on the main thread each see whole entries.
 */
#include "io/ndi/ndi_source_names.h"

namespace tavorin {

void NDISourceNames::set(const QUuid& outputId, const QString& sourceName, const void* owner) {
    const std::lock_guard lock(mutex_);
    // A second set for the same output replaces both the name and the owner.
    entries_.insert(outputId, {sourceName, owner});
}

void NDISourceNames::remove(const QUuid& outputId, const void* owner) {
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.constFind(outputId);
    // An entry set by another owner stays.
    if (entry != entries_.constEnd() && entry->owner == owner) {
        entries_.erase(entry);
    }
}

std::optional<QString> NDISourceNames::of(const QUuid& outputId) const {
    const std::lock_guard lock(mutex_);
    const auto entry = entries_.constFind(outputId);
    return entry == entries_.constEnd() ? std::nullopt : std::optional(entry->sourceName);
}

}  // namespace tavorin
