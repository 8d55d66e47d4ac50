#pragma once

#include "sharedframes/file_descriptor.h"

#include <optional>
#include <string>
#include <vector>

namespace tavorin::sharedframes {

// The per-user folder of live servers: one entry file "<uuid>.server" per server, locked
// (flock, exclusive) by the server's process for as long as the server lives. When that
// process ends, for whatever reason, the kernel drops the lock, and the next look at the
// folder removes the entry and the server's shared memory.
class ServerDirectory {
public:
    // $XDG_RUNTIME_DIR/tavorin-shared-frames, or /tmp/tavorin-shared-frames-<uid> when
    // XDG_RUNTIME_DIR is unset; created with mode 0700. Refused (with `error`) when the
    // folder is not a private folder of this user.
    static std::optional<ServerDirectory> open(std::string& error);

    const std::string& path() const { return path_; }
    std::string entryPath(const std::string& uuid) const;

    // Unique ids of the servers whose process holds their entry, sorted. Entries left by
    // dead processes are removed together with their shared memory.
    std::vector<std::string> liveServerIds() const;

    // Opens a server's entry after checking that it belongs to this user.
    FileDescriptor openEntry(const std::string& uuid, std::string& error) const;

    // Creates the locked entry of a new server (kept locked through the returned
    // descriptor), atomically: it appears in the folder already locked.
    FileDescriptor publishEntry(const std::string& uuid, std::string& error) const;

    // Removes a server's entry and shared memory.
    void withdraw(const std::string& uuid) const;

    // Whether the process that created the entry still holds it.
    static bool isHeld(int entryFd);

private:
    explicit ServerDirectory(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

}  // namespace tavorin::sharedframes
