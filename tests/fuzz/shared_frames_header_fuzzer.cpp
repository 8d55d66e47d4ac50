// libFuzzer target for the checks a Shared Frames reader makes on another process's memory:
// no crash, no out-of-bounds read, and nothing accepted that points outside its segment.

#include "sharedframes/header_input.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavorin::sharedframes::checkHeaderInput(data, size);
}
