#include "app/tavorin_app.h"
#include "session/frame_memory.h"

int main(int argc, char** argv) {
    tavorin::giveFrameMemoryBackWhenFreed();
    tavorin::TavorinApp app(argc, argv);
    return app.run();
}
