/*
 * Reads process facts from /proc (a process's start time, whether it is still alive, this
 * program's short name), draws bytes from getrandom for non-zero numbers and version-4 UUIDs, and
 * copies text into fixed buffers without splitting a UTF-8 character. processStartTime feeds
 * isProcessAlive, and the file-local fillRandom feeds both randomNonZero and randomUuid. Every
 * failure comes back as 0 or an empty string rather than an error.
 */
#include "sharedframes/process_identity.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace tavorin::sharedframes {

std::uint64_t processStartTime(pid_t pid) {
    if (pid <= 0) {
        return 0;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return 0;
    }
    // The command name (field 2) is in parentheses and may itself hold spaces and ')'.
    const std::size_t end = line.rfind(')');
    if (end == std::string::npos) {
        return 0;
    }
    // Parsing restarts after the last ')', so the first word read is field 3, whatever the command
    // name holds.
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int index = 3; index <= 21; ++index) {
        fields >> field;
    }
    std::uint64_t startTime = 0;
    fields >> startTime;
    // A missing or non-numeric field leaves the stream failed, so 0 comes back, the same value as
    // no such process.
    return fields ? startTime : 0;
}

bool isProcessAlive(pid_t pid, std::uint64_t startTime) {
    const std::uint64_t actual = processStartTime(pid);
    // actual == 0 means the pid's stat could not be read; startTime 0 skips the comparison, so any
    // process now holding that pid counts.
    return actual != 0 && (startTime == 0 || actual == startTime);
}

std::string processName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    // Left empty if the file cannot be read; getline drops the trailing newline of comm.
    std::getline(comm, name);
    return name;
}

namespace {

bool fillRandom(void* bytes, std::size_t size) {
    std::size_t filled = 0;
    while (filled < size) {
        // getrandom may return fewer bytes than asked, so the loop resumes at `filled`; EINTR
        // retries and any other error fails.
        const ssize_t count = ::getrandom(static_cast<char*>(bytes) + filled, size - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        filled += std::size_t(count);
    }
    return true;
}

}  // namespace

std::uint64_t randomNonZero() {
    std::uint64_t value = 0;
    // A draw of exactly 0 is drawn again, so 0 stays reserved for failure.
    while (value == 0) {
        if (!fillRandom(&value, sizeof value)) {
            return 0;
        }
    }
    return value;
}

std::string randomUuid() {
    unsigned char bytes[16];
    if (!fillRandom(bytes, sizeof bytes)) {
        return {};
    }
    // Top four bits of byte 6 become 0100 (version 4); top two bits of byte 8 become 10 (the
    // variant).
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    // 32 hex digits, 4 dashes and the NUL.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6],
                  bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13],
                  bytes[14], bytes[15]);
    return text;
}

void copyText(const std::string& text, char* out, std::size_t capacity) {
    if (capacity == 0) {
        return;
    }
    // One byte is kept for the NUL; text shorter than capacity is copied whole.
    std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
    // Step back over continuation bytes so that no character is cut in half.
    if (length < text.size()) {
        // Example: text "aé" (bytes 'a', 0xC3, 0xA9) with capacity 3 gives length 2; text[2] is a
        // continuation byte, so length drops to 1 and only "a" is copied.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace tavorin::sharedframes
