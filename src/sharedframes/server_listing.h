#pragma once

#include <tavorin/shared_frames.h>

#include <string>
#include <vector>

namespace tavorin::sharedframes {

// The descriptions of the user's live servers, sorted by unique id. A server whose memory
// cannot be trusted is left out; `refused` collects why.
bool listServers(std::vector<TsfServerDescription>& servers, std::vector<std::string>& refused,
                 std::string& error);

// The description of one live server read from its control segment.
bool readServerDescription(const std::string& uuid, TsfServerDescription& description,
                           std::string& error);

}  // namespace tavorin::sharedframes
