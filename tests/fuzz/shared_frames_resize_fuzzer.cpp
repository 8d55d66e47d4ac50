// libFuzzer target for a live server and reader whose shared memory another process cuts
// short: the input is a list of steps (publish a frame, cut the control or the data segment
// to some size, read, list, ask the server for its description, attach again). Whatever the
// steps, nothing crashes (no SIGBUS), a frame read is one that was published, intact, the
// server publishes again within two frames of a cut, and its stop leaves no segment behind.

#include "sharedframes/frame_client.h"
#include "sharedframes/frame_server.h"
#include "sharedframes/server_description.h"
#include "sharedframes/server_listing.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace tavorin::sharedframes;

constexpr int kMaxSteps = 48;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return position_ >= size_; }
    std::uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

struct Published {
    std::uint32_t width;
    std::uint32_t height;
    std::uint8_t fill;
};

// The shared-memory files of server `uuid`, as "/dev/shm/..." paths.
std::vector<std::string> segmentPaths(const std::string& uuid) {
    std::vector<std::string> paths;
    const std::string prefix = "tavorin-sf." + std::to_string(::geteuid()) + "." + uuid + ".";
    DIR* folder = ::opendir("/dev/shm");
    if (folder == nullptr) {
        return paths;
    }
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            paths.push_back(std::string("/dev/shm/") + entry->d_name);
        }
    }
    ::closedir(folder);
    return paths;
}

void cut(const std::string& uuid, bool control, std::uint8_t sizeChoice) {
    static constexpr off_t kSizes[] = {0, 1, 32, 100, 1303, 4095, 4096, 5000, 8192};
    const off_t size =
        sizeChoice < 200 ? kSizes[sizeChoice % std::size(kSizes)] : off_t(sizeChoice) * 97;
    for (const std::string& path : segmentPaths(uuid)) {
        const bool isControl = path.size() > 4 && path.compare(path.size() - 4, 4, ".ctl") == 0;
        if (isControl == control) {
            (void)::truncate(path.c_str(), size);
        }
    }
}

void requirePublished(const TsfFrame& frame, const std::map<std::uint64_t, Published>& published) {
    const auto found = published.find(frame.frame_number);
    if (found == published.end() || found->second.width != frame.width ||
        found->second.height != frame.height || frame.stride != frame.width * 4) {
        std::abort();
    }
    for (std::size_t i = 0; i < std::size_t(frame.stride) * frame.height; ++i) {
        if (frame.pixels[i] != found->second.fill) {
            std::abort();
        }
    }
}

void onNewFrame(void*) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static char folder[] = "/tmp/shared-frames-resize-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::abort();
    }
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const bool watching = (input.next() & 1) != 0;
    std::string error;
    auto server = FrameServer::create("fuzz", "fuzz", error);
    if (!server) {
        return 0;
    }
    const TsfServerDescription own = server->description();
    const std::string id = descriptionValue(own, kUuidKey);
    auto client = FrameClient::attach(id, watching ? onNewFrame : nullptr, nullptr, error);
    std::map<std::uint64_t, Published> published;
    std::uint64_t frameNumber = 0;
    std::vector<std::uint8_t> pixels;
    for (int step = 0; step < kMaxSteps && !input.empty(); ++step) {
        switch (input.next() % 7) {
            case 0:
            case 6: {
                // Publishes until a frame goes out: a cut costs at most two frames.
                const std::uint32_t width = 1 + input.next() % 64;
                const std::uint32_t height = 1 + input.next() % 64;
                const int attempts = input.next() % 7 == 6 ? 3 : 1;
                bool sent = false;
                for (int attempt = 0; attempt < attempts && !sent; ++attempt) {
                    const auto fill = std::uint8_t(frameNumber + 1);
                    pixels.assign(std::size_t(width) * height * 4, fill);
                    sent = server->publish(pixels.data(), width, height, width * 4, error);
                    ++frameNumber;
                    if (sent) {
                        published[frameNumber] = {width, height, fill};
                    }
                }
                if (attempts == 3 && !sent) {
                    std::abort();
                }
                break;
            }
            case 1:
                cut(id, true, input.next());
                break;
            case 2:
                cut(id, false, input.next());
                break;
            case 3:
                if (client) {
                    TsfFrame frame{};
                    if (client->readFrame(frame, error) == TSF_OK) {
                        requirePublished(frame, published);
                    }
                }
                break;
            case 4: {
                std::vector<TsfServerDescription> servers;
                std::vector<std::string> refused;
                listServers(servers, refused, error);
                server->description();  // reads the control segment, cut or not
                server->clientCount();
                break;
            }
            case 5:
                client.reset();
                client = FrameClient::attach(id, watching ? onNewFrame : nullptr, nullptr, error);
                break;
        }
    }
    client.reset();
    server.reset();
    if (!segmentPaths(id).empty()) {
        std::abort();  // a server's stop removes its segments
    }
    return 0;
}
