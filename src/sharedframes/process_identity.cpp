#include "process_identity.h"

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
    std::istringstream fields(line.substr(end + 1));
    std::string field;
    // Fields 3 to 21, then the start time.
    for (int index = 3; index <= 21; ++index) {
        fields >> field;
    }
    std::uint64_t startTime = 0;
    fields >> startTime;
    return fields ? startTime : 0;
}

bool isProcessAlive(pid_t pid, std::uint64_t startTime) {
    const std::uint64_t actual = processStartTime(pid);
    return actual != 0 && (startTime == 0 || actual == startTime);
}

std::string processName() {
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string randomUuid() {
    unsigned char bytes[16];
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t count = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {};
        }
        filled += std::size_t(count);
    }
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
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
    std::size_t length = text.size() < capacity ? text.size() : capacity - 1;
    // Step back over continuation bytes so that no character is cut in half.
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
            --length;
        }
    }
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

}  // namespace tavorin::sharedframes
