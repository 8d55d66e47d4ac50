#pragma once

#include <QStringList>

namespace tavorin::cli {

// "wall --rows R --columns C --panel WxH [--panel-mm WxH --gap-mm HxV | --overlap PX]
//  [--rotate 90] [--output-type TYPE] [--name TEXT] -o FILE": writes a project holding one
// wall (see WallBuilder); exit 0, or 2 with nothing written when the wall is impossible.
int runWall(const QStringList& args);

}  // namespace tavorin::cli
