/*
 * Keeps the per-user folder of live servers: open creates or accepts a private folder,
 * publishEntry makes a server's "<uuid>.server" file already holding an exclusive flock, and
 * liveServerIds probes each entry's lock to tell live servers from dead ones. Dead entries are
 * unlinked and their uuids gathered so that one unlinkSegments call removes all their shared
 * memory. withdraw removes one server's entry and segments. The descriptor returned by
 * publishEntry carries the lock, so the server stays listed only while that descriptor stays open.
 */
#include "sharedframes/server_directory.h"

#include "sharedframes/segment_layout.h"
#include "sharedframes/shared_segment.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace tavorin::sharedframes {
namespace {

constexpr const char* kEntrySuffix = ".server";

std::string defaultPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute XDG_RUNTIME_DIR is used; an empty or relative one falls back to /tmp with
    // the effective uid in the name.
    if (runtime != nullptr && runtime[0] == '/') {
        return std::string(runtime) + "/tavorin-shared-frames";
    }
    return "/tmp/tavorin-shared-frames-" + std::to_string(::geteuid());
}

std::string checkPrivateFolder(const std::string& path) {
    struct stat status {};
    // lstat does not follow a symlink, so a link at the path is refused as not a folder.
    if (::lstat(path.c_str(), &status) != 0) {
        return "cannot inspect " + path + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return path + " is not a folder";
    }
    if (status.st_uid != ::geteuid()) {
        return path + " is owned by another user (uid " + std::to_string(status.st_uid) + ")";
    }
    // Any group or other permission bit refuses the folder, e.g. mode 0750 or 0701.
    if ((status.st_mode & 077) != 0) {
        return path + " is open to other users";
    }
    return {};
}

// "<uuid>.server" gives the uuid; any other name gives an empty text.
std::string uuidOfEntry(const std::string& fileName) {
    const std::size_t suffixLength = std::strlen(kEntrySuffix);
    // A 36-character uuid plus ".server" makes 43 characters; publishEntry's temporary
    // ".<uuid>.new" is 41 and never matches.
    if (fileName.size() != kUuidLength + suffixLength ||
        fileName.compare(kUuidLength, suffixLength, kEntrySuffix) != 0) {
        return {};
    }
    std::string uuid = fileName.substr(0, kUuidLength);
    return isWellFormedUuid(uuid) ? uuid : std::string();
}

}  // namespace

std::optional<ServerDirectory> ServerDirectory::open(std::string& error) {
    const std::string path = defaultPath();
    // EEXIST is accepted because the folder may already exist; mkdir's mode applies only to a new
    // folder, so checkPrivateFolder judges whatever is there.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create the shared-frames folder " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::string problem = checkPrivateFolder(path);
    if (!problem.empty()) {
        error = "shared-frames folder refused: " + problem;
        return std::nullopt;
    }
    return ServerDirectory(path);
}

std::string ServerDirectory::entryPath(const std::string& uuid) const {
    return path_ + "/" + uuid + kEntrySuffix;
}

// The shared memory of every dead server is removed in one look at the segments: with many
// dead servers, one look each would take time that grows with the square of their number.
std::vector<std::string> ServerDirectory::liveServerIds() const {
    std::vector<std::string> ids;
    std::unordered_set<std::string> dead;
    DIR* folder = ::opendir(path_.c_str());
    if (folder == nullptr) {
        return ids;
    }
    // Entries that fail to open or fail the ownership check are skipped, neither listed nor
    // removed.
    while (const dirent* entry = ::readdir(folder)) {
        const std::string uuid = uuidOfEntry(entry->d_name);
        if (uuid.empty()) {
            continue;
        }
        std::string error;
        const FileDescriptor fd = openEntry(uuid, error);
        if (!fd.isOpen()) {
            continue;
        }
        if (isHeld(fd.get())) {
            ids.push_back(uuid);
        } else {
            ::unlink(entryPath(uuid).c_str());
            dead.insert(uuid);
        }
    }
    ::closedir(folder);
    unlinkSegments(dead);
    // readdir returns entries in no set order; sorting gives the documented order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

FileDescriptor ServerDirectory::openEntry(const std::string& uuid, std::string& error) const {
    const std::string path = entryPath(uuid);
    // O_NOFOLLOW refuses a symlink entry; O_NONBLOCK keeps open from waiting on a FIFO left in the
    // folder.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!fd.isOpen()) {
        error = "no server " + uuid + " (" + std::strerror(errno) + ")";
        return {};
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        error = "cannot inspect " + path + ": " + std::strerror(errno);
        return {};
    }
    // Ownership is checked on the opened descriptor, so it describes the very file that is then
    // locked.
    const std::string problem = checkOwnership(status, "server entry " + path);
    if (!problem.empty()) {
        error = problem;
        return {};
    }
    return fd;
}

FileDescriptor ServerDirectory::publishEntry(const std::string& uuid, std::string& error) const {
    // The leading dot and ".new" suffix keep uuidOfEntry from accepting the temporary name before
    // it is renamed.
    const std::string temporary = path_ + "/." + uuid + ".new";
    FileDescriptor fd(
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen()) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return {};
    }
    const std::string contents = "pid " + std::to_string(::getpid()) + "\n";
    // The lock is taken before rename, so the entry never shows up unlocked, where a listing would
    // judge it dead and unlink it.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 ||
        ::write(fd.get(), contents.data(), contents.size()) != ssize_t(contents.size()) ||
        ::rename(temporary.c_str(), entryPath(uuid).c_str()) != 0) {
        error = "cannot publish " + entryPath(uuid) + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return {};
    }
    return fd;
}

void ServerDirectory::withdraw(const std::string& uuid) const {
    ::unlink(entryPath(uuid).c_str());
    // The entry goes first, so listings stop finding the server before its segments are removed.
    unlinkSegments({uuid});
}

bool ServerDirectory::isHeld(int entryFd) {
    // A shared lock succeeds only when no exclusive lock is held, and it is dropped at once so the
    // probe leaves nothing behind.
    if (::flock(entryFd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(entryFd, LOCK_UN);
        return false;
    }
    // Only EWOULDBLOCK counts as held; any other flock error reports not held, and liveServerIds
    // then removes the entry.
    return errno == EWOULDBLOCK;
}

}  // namespace tavorin::sharedframes
