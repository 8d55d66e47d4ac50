/*
 * Builds and searches the fixed-size TsfServerDescription: describe turns ServerFacts into seven
 * key/value entries, each copied into fixed buffers with UTF-8-aware truncation, and
 * descriptionValue looks up a key while reading only terminated entries within the clamped count.
 */
#include "sharedframes/server_description.h"

#include "sharedframes/process_identity.h"

#include <cstring>

namespace tavorin::sharedframes {
namespace {

void add(TsfServerDescription& description, const char* key, const std::string& value) {
    // entry_count is not bounded here; each call takes the next entry and advances the count by
    // one.
    TsfDescriptionEntry& entry = description.entries[description.entry_count++];
    copyText(key, entry.key, sizeof entry.key);
    copyText(value, entry.value, sizeof entry.value);
}

}  // namespace

TsfServerDescription describe(const ServerFacts& facts) {
    // Value-initialized, so unused entries and buffer tails are all zero bytes.
    TsfServerDescription description{};
    add(description, kUuidKey, facts.uuid);
    add(description, kNameKey, facts.name);
    add(description, kAppNameKey, facts.appName);
    add(description, "width", std::to_string(facts.width));
    add(description, "height", std::to_string(facts.height));
    add(description, "clients", std::to_string(facts.clients));
    add(description, "pid", std::to_string(facts.pid));
    return description;
}

const char* descriptionValue(const TsfServerDescription& description, const char* key) {
    if (key == nullptr) {
        return nullptr;
    }
    // entry_count may hold any value, so it is clamped to the array length before the loop.
    const std::uint32_t count = description.entry_count < TSF_DESCRIPTION_MAX_ENTRIES
                                    ? description.entry_count
                                    : TSF_DESCRIPTION_MAX_ENTRIES;
    for (std::uint32_t i = 0; i < count; ++i) {
        const TsfDescriptionEntry& entry = description.entries[i];
        // An entry whose key or value has no NUL inside its buffer is skipped, so neither strcmp
        // nor the caller reads past it.
        if (std::memchr(entry.key, '\0', sizeof entry.key) == nullptr ||
            std::memchr(entry.value, '\0', sizeof entry.value) == nullptr) {
            continue;
        }
        // With duplicate keys the first entry wins.
        if (std::strcmp(entry.key, key) == 0) {
            return entry.value;
        }
    }
    return nullptr;
}

}  // namespace tavorin::sharedframes
