#include "app/command_broadcaster.h"

namespace tavorin {

CommandBroadcaster& CommandBroadcaster::instance() {
    static CommandBroadcaster broadcaster;
    return broadcaster;
}

void CommandBroadcaster::post(const QString& command) {
    emit commandPosted(command);
}

}  // namespace tavorin
