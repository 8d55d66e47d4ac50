#pragma once

#include <tavorin/shared_frames.h>

#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

// The texts of the three key constants; each equals its symbol's name.
inline constexpr const char* kUuidKey = TSF_UUID_KEY_SYMBOL;
inline constexpr const char* kNameKey = TSF_NAME_KEY_SYMBOL;
inline constexpr const char* kAppNameKey = TSF_APP_NAME_KEY_SYMBOL;

struct ServerFacts {
    std::string uuid;
    std::string name;
    std::string appName;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int clients = 0;
    std::int32_t pid = 0;
};

TsfServerDescription describe(const ServerFacts& facts);

// The value under `key`, or null. Reads only within the description's own bounds.
const char* descriptionValue(const TsfServerDescription& description, const char* key);

}  // namespace tavorin::sharedframes
