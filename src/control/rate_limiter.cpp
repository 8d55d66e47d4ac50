/*
 * The bucket starts full and refills from the time since the last call, capped at perSecond; at 10
 * per second, 0.25 s idle adds 2.5 tokens.
 */
#include "control/rate_limiter.h"

#include <algorithm>

namespace tavorin {

RateLimiter::RateLimiter(int perSecond) : perSecond_(perSecond), tokens_(perSecond) {
    clock_.start();
}

bool RateLimiter::allow() {
    const double seconds = double(clock_.nsecsElapsed()) / 1e9;
    clock_.restart();
    tokens_ = std::min(perSecond_, tokens_ + seconds * perSecond_);
    if (tokens_ < 1) {
        return false;
    }
    tokens_ -= 1;
    return true;
}

}  // namespace tavorin
