#pragma once

#include "model/project.h"

#include <QByteArray>

namespace tavorin::cli {

// A digest of every field of `project` but `updatedAt`, computed over the records themselves
// (no file encoding): two projects get the same digest exactly when they hold the same
// contents. A field added to a record must be added here too.
QByteArray projectFingerprint(const Project& project);

}  // namespace tavorin::cli
