#pragma once

#include "model/result.h"

#include <QString>

#include <functional>

namespace tavorin {

// The user's control token, loaded or made by the layer that keeps it (above this one); the
// programs install it once at start-up.
using UserTokenSource = std::function<Result<QString>()>;
void setUserTokenSource(UserTokenSource source);

// The token the planner presents to display nodes: TAVORIN_NODE_TOKEN when set, else the user's
// control token. The error says why there is none. The token is never logged.
Result<QString> nodeToken();

}  // namespace tavorin
