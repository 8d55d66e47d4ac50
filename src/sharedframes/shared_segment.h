#pragma once

#include "file_descriptor.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

// "/tavorin-sf.<uid>.<uuid>.<suffix>": the POSIX shared-memory name of one segment of a
// server of this user.
std::string segmentName(const std::string& uuid, const std::string& suffix);

// The name prefix of every segment of one server, without the leading slash.
std::string segmentPrefix(const std::string& uuid);

// Empty when the file may be trusted: a regular file of this user that nobody else can
// read or write. Otherwise what is wrong, naming `what`.
std::string checkOwnership(const struct stat& status, const std::string& what);

// A mapped POSIX shared-memory segment. The mapping and the descriptor go with the object.
class SharedSegment {
public:
    SharedSegment() = default;
    ~SharedSegment();
    SharedSegment(SharedSegment&& other) noexcept;
    SharedSegment& operator=(SharedSegment&& other) noexcept;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Creates a new segment of `size` bytes, mode 0600; fails when the name exists.
    // `prefault` maps every page at once.
    static SharedSegment create(const std::string& name, std::uint64_t size, bool prefault,
                                std::string& error);

    // Opens and maps an existing segment after checking its owner, permissions and that it
    // holds at least `minimumSize` bytes.
    static SharedSegment open(const std::string& name, bool writable, std::uint64_t minimumSize,
                              std::string& error);

    bool isValid() const { return base_ != nullptr; }
    void* data() const { return base_; }
    std::uint64_t size() const { return size_; }

private:
    void release();

    FileDescriptor fd_;
    void* base_ = nullptr;
    std::uint64_t size_ = 0;
};

// Opens an existing segment (`access` O_RDONLY or O_RDWR) after the same checks; `size` is
// its size at opening. Returns a closed descriptor and sets `error` when it cannot be
// trusted; `missing` (optional) tells whether it failed because there is no such segment.
FileDescriptor openCheckedSegment(const std::string& name, int access, std::uint64_t& size,
                                  std::string& error, bool* missing = nullptr);

// Removes every segment of the server `uuid` that belongs to this user.
void unlinkSegments(const std::string& uuid);

}  // namespace tavorin::sharedframes
