/*
 * Gives each screen state its lowercase name for status reports.
 */
#include "node/node_screen_status.h"

namespace tavorin {

QString NodeScreenStatus::stateName(State state) {
    switch (state) {
    case State::idle:
        return QStringLiteral("idle");
    case State::connecting:
        return QStringLiteral("connecting");
    case State::showing:
        return QStringLiteral("showing");
    case State::holding:
        return QStringLiteral("holding");
    case State::lost:
        return QStringLiteral("lost");
    case State::error:
        return QStringLiteral("error");
    }
    // Reached only for a value outside the enumerators, which is named "error".
    return QStringLiteral("error");
}

}  // namespace tavorin
