#include "sharedframes/server_listing.h"

#include "sharedframes/control_access.h"
#include "sharedframes/segment_layout.h"
#include "sharedframes/server_description.h"
#include "sharedframes/server_directory.h"
#include "sharedframes/shared_segment.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace tavorin::sharedframes {
namespace {

constexpr int kCopyAttempts = 64;

}  // namespace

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

// The control segment is read with pread() rather than mapped: listing thousands of servers
// maps none of them, and a segment cut short meanwhile gives a short read, never a SIGBUS.
// The name's sequence counter is read again after the copy: the copy is kept only when the
// server did not rename itself meanwhile.
bool readServerDescription(const std::string& uuid, TsfServerDescription& description,
                           std::string& error) {
    std::uint64_t size = 0;
    const FileDescriptor fd = openCheckedSegment(segmentName(uuid, "ctl"), O_RDONLY, size, error);
    if (!fd.isOpen()) {
        return false;
    }
    ControlHeader header{};
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const ssize_t count = ::pread(fd.get(), &header, sizeof header, 0);
        if (count < ssize_t(sizeof header)) {
            size = std::min<std::uint64_t>(size, count < 0 ? 0 : std::uint64_t(count));
            break;
        }
        std::uint32_t sequence = 0;
        if (::pread(fd.get(), &sequence, sizeof sequence,
                    offsetof(ControlHeader, descriptionSequence)) == ssize_t(sizeof sequence) &&
            sequence == header.descriptionSequence && sequence % 2 == 0) {
            break;
        }
    }
    const std::string problem = checkControlHeader(header, size, uuid);
    if (!problem.empty()) {
        error = "server " + uuid + " refused: " + problem;
        return false;
    }
    ServerFacts facts{.uuid = uuid, .pid = header.serverPid};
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
    description = describe(facts);
    return true;
}

}  // namespace tavorin::sharedframes
