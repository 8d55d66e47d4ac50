/*
 * Creates, opens, maps and removes the POSIX shared-memory segments of this user's servers.
 * Segment names carry the effective uid and a server uuid, and opening an existing segment refuses
 * one that is not a regular file of this user with no group or other permission bits. A
 * SharedSegment owns a descriptor, a mapping and a SegmentGuard: create and open both set `size_`
 * and then call map, which maps the segment and installs the guard, while release takes them down
 * again. unlinkSegments reads /dev/shm once to remove every segment of a set of servers.
 */
#include "sharedframes/shared_segment.h"

#include "sharedframes/segment_layout.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tavorin::sharedframes {
namespace {

constexpr const char* kShmFolder = "/dev/shm";

std::string systemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// "%04o" prints at least four octal digits, so a mode masked to 0644 reads "0644" in the message.
std::string octal(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04o", value);
    return text;
}

}  // namespace

std::string segmentName(const std::string& uuid, const std::string& suffix) {
    return "/" + segmentPrefix(uuid) + suffix;
}

std::string segmentPrefix(const std::string& uuid) {
    return "tavorin-sf." + std::to_string(::geteuid()) + "." + uuid + ".";
}

// The checks run in order (file type, then owner, then the 077 bits), so only the first problem is
// reported. For example, mode 0640 has the group-read bit 040 set and is refused with "(mode
// 0640)", while 0600 passes and yields an empty string.
std::string checkOwnership(const struct stat& status, const std::string& what) {
    if (!S_ISREG(status.st_mode)) {
        return what + " is not a regular file";
    }
    if (status.st_uid != ::geteuid()) {
        return what + " is owned by another user (uid " + std::to_string(status.st_uid) + ")";
    }
    if ((status.st_mode & 077) != 0) {
        return what + " is open to other users (mode " + octal(status.st_mode & 07777) + ")";
    }
    return {};
}

SharedSegment::~SharedSegment() {
    release();
}

// The moved-from object keeps a null base and a zero size, so its destructor's release unmaps
// nothing.
SharedSegment::SharedSegment(SharedSegment&& other) noexcept
    : name_(std::move(other.name_)),
      fd_(std::move(other.fd_)),
      base_(std::exchange(other.base_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      guard_(std::move(other.guard_)) {}

SharedSegment& SharedSegment::operator=(SharedSegment&& other) noexcept {
    // Without this check a self-move would release the mapping first and then copy the already
    // cleared fields back.
    if (this != &other) {
        release();
        name_ = std::move(other.name_);
        fd_ = std::move(other.fd_);
        base_ = std::exchange(other.base_, nullptr);
        size_ = std::exchange(other.size_, 0);
        guard_ = std::move(other.guard_);
    }
    return *this;
}

// The guard goes before the mapping, so that it never covers memory that is not ours.
void SharedSegment::release() {
    guard_.release();
    if (base_ != nullptr) {
        ::munmap(base_, size_);
        base_ = nullptr;
    }
    // The size and descriptor are reset even when nothing was mapped, so a half-built segment is
    // fully cleared.
    size_ = 0;
    fd_.reset();
}

bool SharedSegment::isIntact() const {
    // fstat runs on the descriptor, so a truncation by another process shows up here even before
    // any access has faulted. An fstat failure also counts as not intact.
    if (base_ == nullptr || guard_.wasCut()) {
        return false;
    }
    struct stat status {};
    return ::fstat(fd_.get(), &status) == 0 && std::uint64_t(status.st_size) >= size_;
}

// Maps `size_` bytes of the open segment and guards them.
bool SharedSegment::map(int protection, int flags, std::string& error) {
    // `size_` must be set before this call: create sets it to the requested size and open to
    // `minimumSize`.
    void* base = ::mmap(nullptr, size_, protection, flags, fd_.get(), 0);
    if (base == MAP_FAILED) {
        error = systemError("cannot map shared memory " + name_, errno);
        return false;
    }
    guard_ = SegmentGuard::watch(base, size_, protection, error);
    // When the guard cannot be installed, the fresh mapping is undone so `base_` stays null and
    // isValid() stays false, and `error` keeps what watch reported.
    if (!guard_.isWatching()) {
        ::munmap(base, size_);
        return false;
    }
    base_ = base;
    return true;
}

SharedSegment SharedSegment::create(const std::string& name, std::uint64_t size, bool prefault,
                                    std::string& error, bool* nameTaken) {
    SharedSegment segment;
    segment.name_ = name;
    // O_EXCL makes creation fail on an existing name instead of reusing someone else's segment.
    // The mode given to shm_open is filtered by the umask, which is why fchmod sets 0600 again
    // just below.
    segment.fd_.reset(::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!segment.fd_.isOpen()) {
        if (nameTaken != nullptr) {
            *nameTaken = errno == EEXIST;
        }
        error = systemError("cannot create shared memory " + name, errno);
        // Returning a default segment lets the local one's destructor close the descriptor. The
        // failures after this point also unlink the name, so a half-made segment never blocks the
        // next create with EEXIST.
        return {};
    }
    segment.size_ = size;
    if (::fchmod(segment.fd_.get(), 0600) != 0 ||
        ::ftruncate(segment.fd_.get(), off_t(size)) != 0) {
        error = systemError("cannot size shared memory " + name, errno);
        ::shm_unlink(name.c_str());
        return {};
    }
    if (!segment.map(PROT_READ | PROT_WRITE, MAP_SHARED | (prefault ? MAP_POPULATE : 0),
                     error)) {
        ::shm_unlink(name.c_str());
        return {};
    }
    // MAP_POPULATE already faults the pages in; the memset also writes each one, even though
    // ftruncate left them zero.
    if (prefault) {
        // The first write to each page is slow (fault, fresh memory); publishing never pays it.
        std::memset(segment.base_, 0, size);
    }
    return segment;
}

SharedSegment SharedSegment::open(const std::string& name, bool writable,
                                  std::uint64_t minimumSize, std::string& error) {
    std::uint64_t size = 0;
    SharedSegment segment;
    segment.name_ = name;
    segment.fd_ = openCheckedSegment(name, writable ? O_RDWR : O_RDONLY, size, error);
    if (!segment.fd_.isOpen()) {
        return {};
    }
    if (size < minimumSize) {
        error = "shared memory " + name + " is truncated: " + std::to_string(size) +
                " bytes, at least " + std::to_string(minimumSize) + " expected";
        return {};
    }
    // Only `minimumSize` bytes are mapped even when the file is larger. For example, a file of
    // 8192 bytes opened with a minimum of 4096 maps 4096, and isIntact() later compares against
    // those 4096.
    segment.size_ = minimumSize;
    if (!segment.map(PROT_READ | (writable ? PROT_WRITE : 0), MAP_SHARED, error)) {
        return {};
    }
    return segment;
}

FileDescriptor openCheckedSegment(const std::string& name, int access, std::uint64_t& size,
                                  std::string& error, bool* missing) {
    // O_NOFOLLOW refuses a symbolic link at the name, and no mode is needed because nothing is
    // created.
    FileDescriptor fd(::shm_open(name.c_str(), access | O_CLOEXEC | O_NOFOLLOW, 0));
    if (!fd.isOpen()) {
        // errno is captured once, so the `missing` flag and the message report the same error.
        const int openError = errno;
        if (missing != nullptr) {
            *missing = openError == ENOENT;
        }
        error = systemError("cannot open shared memory " + name, openError);
        return {};
    }
    struct stat status {};
    // The checks run on the opened descriptor, so they describe the very object that is returned,
    // not whatever the name points to later.
    if (::fstat(fd.get(), &status) != 0) {
        error = systemError("cannot inspect shared memory " + name, errno);
        return {};
    }
    const std::string problem = checkOwnership(status, "shared memory " + name);
    if (!problem.empty()) {
        error = problem;
        return {};
    }
    // The size is taken at opening and can change afterwards; SharedSegment::open compares it
    // against its minimum.
    size = std::uint64_t(status.st_size);
    return fd;
}

void unlinkSegments(const std::unordered_set<std::string>& uuids) {
    if (uuids.empty()) {
        return;
    }
    // When /dev/shm cannot be read, nothing is removed and nothing is reported.
    DIR* folder = ::opendir(kShmFolder);
    if (folder == nullptr) {
        return;
    }
    const std::string prefix = "tavorin-sf." + std::to_string(::geteuid()) + ".";
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // "<prefix><uuid>.<suffix>"
        if (name.size() <= prefix.size() + kUuidLength + 1 ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name[prefix.size() + kUuidLength] != '.' ||
            uuids.count(name.substr(prefix.size(), kUuidLength)) == 0) {
            // A name is kept only when it has the user's prefix, then a uuid of the set, then a
            // dot, then at least one more character.
            continue;
        }
        struct stat status {};
        // AT_SYMLINK_NOFOLLOW examines the entry itself, and entries of other owners are left
        // alone. shm_unlink needs the leading slash that directory names lack. Failures are
        // ignored.
        if (::fstatat(::dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            status.st_uid == ::geteuid()) {
            ::shm_unlink(("/" + name).c_str());
        }
    }
    ::closedir(folder);
}

}  // namespace tavorin::sharedframes
