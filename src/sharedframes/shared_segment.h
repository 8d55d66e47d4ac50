#pragma once

#include "sharedframes/file_descriptor.h"
#include "sharedframes/segment_guard.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <unordered_set>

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
// The mapping is guarded (SegmentGuard): when another process cuts the segment short, the
// process lives, and isIntact() turns false.
class SharedSegment {
public:
    SharedSegment() = default;
    ~SharedSegment();
    SharedSegment(SharedSegment&& other) noexcept;
    SharedSegment& operator=(SharedSegment&& other) noexcept;
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;

    // Creates a new segment of `size` bytes, mode 0600; fails when the name exists (then
    // `nameTaken`, when given, is set). `prefault` maps every page at once.
    static SharedSegment create(const std::string& name, std::uint64_t size, bool prefault,
                                std::string& error, bool* nameTaken = nullptr);

    // Opens and maps an existing segment after checking its owner, permissions and that it
    // holds at least `minimumSize` bytes.
    static SharedSegment open(const std::string& name, bool writable, std::uint64_t minimumSize,
                              std::string& error);

    bool isValid() const { return base_ != nullptr; }
    void* data() const { return base_; }
    std::uint64_t size() const { return size_; }
    const std::string& name() const { return name_; }
    // False once another process cut the segment shorter than the mapping: what is read from
    // the mapping since may be zeros, and what is written there reaches nobody.
    bool isIntact() const;
    // Whether a SIGBUS showed the segment cut short; cheaper than isIntact(), and all that
    // can change while the segment is being read or written.
    bool wasCut() const { return guard_.wasCut(); }

private:
    bool map(int protection, int flags, std::string& error);
    void release();

    std::string name_;
    FileDescriptor fd_;
    void* base_ = nullptr;
    std::uint64_t size_ = 0;
    SegmentGuard guard_;
};

// Opens an existing segment (`access` O_RDONLY or O_RDWR) after the same checks; `size` is
// its size at opening. Returns a closed descriptor and sets `error` when it cannot be
// trusted; `missing` (optional) tells whether it failed because there is no such segment.
FileDescriptor openCheckedSegment(const std::string& name, int access, std::uint64_t& size,
                                  std::string& error, bool* missing = nullptr);

// Removes every segment of the servers `uuids` that belongs to this user, in one look at the
// segments whatever their number.
void unlinkSegments(const std::unordered_set<std::string>& uuids);

}  // namespace tavorin::sharedframes
