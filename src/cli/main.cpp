#include "cli/cli_main.h"

#include <malloc.h>

namespace {

// Frames of 4 MB and more (pictures, composites) get memory of their own from the system and
// give it back when freed. Otherwise the allocator raises that bound as frames are freed and
// keeps them in per-thread pools, and the resident size of a long play creeps up by hundreds of
// megabytes that nothing uses.
constexpr int kOwnMappingBytes = 4 << 20;

}  // namespace

int main(int argc, char* argv[]) {
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    return tavorin::cli::runCli(argc, argv);
}
