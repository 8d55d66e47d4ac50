#include "cli/cli_main.h"
#include "session/frame_memory.h"

int main(int argc, char* argv[]) {
    tavorin::giveFrameMemoryBackWhenFreed();
    return tavorin::cli::runCli(argc, argv);
}
