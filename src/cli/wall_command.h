#pragma once

#include <QStringList>

namespace tavorin::cli {

// "wall --rows R --columns C --panel WxH [--panel-mm WxH --gap-mm HxV | --overlap PX]
//  [--rotate 90] [--output-type TYPE] [--name TEXT] [--nodes] -o FILE": writes a project holding
// one wall (see WallBuilder); with --nodes each panel's output goes to a display node's screen
// of its size that discovery finds. Exit 0, or 2 with nothing written when the wall is
// impossible.
int runWall(const QStringList& args);

}  // namespace tavorin::cli
