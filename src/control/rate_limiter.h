#pragma once

#include <QElapsedTimer>

namespace tavorin {

// A token bucket: up to `perSecond` requests in any second, refilled evenly. One per client.
class RateLimiter {
public:
    explicit RateLimiter(int perSecond);

    // Takes one request's token; false when the client is over its rate.
    bool allow();

private:
    const double perSecond_;
    double tokens_;
    QElapsedTimer clock_;
};

}  // namespace tavorin
