#pragma once

#include <QStringList>

#include <chrono>
#include <cstdint>

namespace tavorin {

// One call into an outside driver under way, known for as long as the object lives on the
// caller's stack, so that a process that cannot wait any longer can say which call did not
// return. Any thread may make calls and ask.
class DriverCall {
public:
    // `what` names the call ("DisplayVideoFrameSync") and must outlive the object.
    explicit DriverCall(const char* what);
    ~DriverCall();
    DriverCall(const DriverCall&) = delete;
    DriverCall& operator=(const DriverCall&) = delete;

    // The calls under way for at least `minimum`, longest first: "DisplayVideoFrameSync (for
    // 2.3 s)".
    static QStringList underWay(std::chrono::milliseconds minimum);

private:
    std::uint64_t id_;
};

}  // namespace tavorin
