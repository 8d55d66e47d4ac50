#include "server_listing.h"

#include "control_access.h"
#include "segment_layout.h"
#include "server_description.h"
#include "server_directory.h"
#include "shared_atomics.h"
#include "shared_segment.h"

namespace tavorin::sharedframes {

bool listServers(std::vector<TsfServerDescription>& servers, std::vector<std::string>& refused,
                 std::string& error) {
    const std::optional<ServerDirectory> directory = ServerDirectory::open(error);
    if (!directory) {
        return false;
    }
    for (const std::string& uuid : directory->liveServerIds()) {
        TsfServerDescription description;
        std::string problem;
        if (readServerDescription(uuid, description, problem)) {
            servers.push_back(description);
        } else {
            refused.push_back(problem);
        }
    }
    return true;
}

bool readServerDescription(const std::string& uuid, TsfServerDescription& description,
                           std::string& error) {
    const SharedSegment segment =
        SharedSegment::open(segmentName(uuid, "ctl"), false, sizeof(ControlHeader), error);
    if (!segment.isValid()) {
        return false;
    }
    const auto& header = *static_cast<const ControlHeader*>(segment.data());
    const std::string problem = checkControlHeader(header, segment.size(), uuid);
    if (!problem.empty()) {
        error = "server " + uuid + " refused: " + problem;
        return false;
    }
    ServerFacts facts{.uuid = uuid, .pid = loadRelaxed(header.serverPid)};
    if (!readDescriptionTexts(header, facts.name, facts.appName, error)) {
        error = "server " + uuid + " refused: " + error;
        return false;
    }
    SlotSnapshot newest;
    if (snapshotNewestSlot(header, newest) && checkSlot(newest, UINT64_MAX).empty()) {
        facts.width = newest.width;
        facts.height = newest.height;
    }
    facts.clients = countLiveClients(header);
    if (!segment.isIntact()) {
        error = "server " + uuid + " refused: its control segment was cut short";
        return false;
    }
    description = describe(facts);
    return true;
}

}  // namespace tavorin::sharedframes
