#pragma once

#include "model/output.h"

#include <QUuid>

namespace tavorin {

class ProjectStore;

// Putting outputs on and off live. Each call is one switch of the store's outputs: one commit,
// no undo step, no change of `updatedAt`; the output services follow the store.
namespace OutputLiveSwitch {

// Turns `isLive` to `live`; turning it on first enables the output. An unknown id does
// nothing. The id is taken by value: it may come from the project this replaces.
void setLive(ProjectStore& store, QUuid outputId, bool live);

// Takes a live output off live; otherwise enables it and puts it live.
void toggleLive(ProjectStore& store, const Output& output);

// Puts live every enabled output that a route sends an existing canvas to.
void allLive(ProjectStore& store);

// Takes every live output off live.
void stopAll(ProjectStore& store);

}  // namespace OutputLiveSwitch
}  // namespace tavorin
