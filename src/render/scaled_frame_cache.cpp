#include "render/scaled_frame_cache.h"

namespace tavorin {

size_t qHash(const ScaledFrameCache::Key& key, size_t seed) {
    return qHashMulti(seed, key.frameId, key.width, key.height, key.clipX, key.clipY,
                      key.clipSize.width(), key.clipSize.height());
}

ScaledFrameCache::ScaledFrameCache(qsizetype budgetBytes) : budgetBytes_(budgetBytes) {}

const ScaledFrameCache::Entry* ScaledFrameCache::find(const Key& key) {
    const auto found = entries_.constFind(key);
    if (found == entries_.constEnd()) {
        missedThisRender_.insert(key);
        return nullptr;
    }
    usedThisRender_.insert(key);
    return &found.value();
}

bool ScaledFrameCache::shouldKeep(const Key& key, qsizetype bytes) const {
    return missedLastRender_.contains(key) && bytes_ + bytes <= budgetBytes_;
}

const ScaledFrameCache::Entry& ScaledFrameCache::keep(const Key& key, Entry entry) {
    bytes_ += entry.pixels->sizeInBytes();
    usedThisRender_.insert(key);
    return *entries_.insert(key, std::move(entry));
}

void ScaledFrameCache::finishRender() {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (usedThisRender_.contains(it.key())) {
            ++it;
        } else {
            bytes_ -= it.value().pixels->sizeInBytes();
            it = entries_.erase(it);
        }
    }
    usedThisRender_.clear();
    missedLastRender_ = std::move(missedThisRender_);
    missedThisRender_.clear();
}

}  // namespace tavorin
