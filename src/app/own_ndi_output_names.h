#pragma once

#include "model/project.h"

#include <QSet>
#include <QString>

namespace tavorin {

// The names of the project's NDI outputs: the senders this window runs itself, which
// discovery leaves out of the detected sources.
QSet<QString> ownNDIOutputNames(const Project& project);

}  // namespace tavorin
