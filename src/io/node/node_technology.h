#pragma once

#include "io/technology.h"

namespace tavorin {

// Display nodes: the screens of the nodes TAVORIN_NODES lists, offered as outputs. Discovery
// only: what goes to a node is an NDI output.
Technology nodeTechnology();

// NDI, its engine linking each output bound for a node's screen to that node.
Technology ndiTechnologyWithNodes();

}  // namespace tavorin
