#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace tavorin::sharedframes {

// The start time of a process in clock ticks since boot (field 22 of /proc/PID/stat), or 0
// when there is no such process. Together with the pid it names one process for good.
std::uint64_t processStartTime(pid_t pid);

// Whether the process `pid` that started at `startTime` still runs; a start time of 0
// accepts any process with that pid.
bool isProcessAlive(pid_t pid, std::uint64_t startTime);

// The short name of the running program.
std::string processName();

// A random version-4 UUID in lower-case hexadecimal; empty when no randomness is available.
std::string randomUuid();

// A random number other than 0; 0 when no randomness is available.
std::uint64_t randomNonZero();

// Copies `text` into `out` (capacity `capacity`, NUL-terminated), cut at a UTF-8 character
// boundary when it is too long.
void copyText(const std::string& text, char* out, std::size_t capacity);

}  // namespace tavorin::sharedframes
