#include "diagnostics/driver_call.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tavorin {
namespace {

using Clock = std::chrono::steady_clock;

struct CallUnderWay {
    std::uint64_t id;
    const char* what;
    Clock::time_point since;
};

struct CallTable {
    std::mutex mutex;
    std::vector<CallUnderWay> calls;
    std::uint64_t nextId = 1;
};

// Never destroyed: a driver's thread may still be in a call while the process exits.
CallTable& table() {
    static auto* calls = new CallTable;
    return *calls;
}

}  // namespace

DriverCall::DriverCall(const char* what) {
    CallTable& calls = table();
    const std::lock_guard lock(calls.mutex);
    id_ = calls.nextId++;
    calls.calls.push_back({id_, what, Clock::now()});
}

DriverCall::~DriverCall() {
    CallTable& calls = table();
    const std::lock_guard lock(calls.mutex);
    std::erase_if(calls.calls, [this](const CallUnderWay& call) { return call.id == id_; });
}

QStringList DriverCall::underWay(std::chrono::milliseconds minimum) {
    std::vector<CallUnderWay> calls;
    {
        CallTable& table_ = table();
        const std::lock_guard lock(table_.mutex);
        calls = table_.calls;
    }
    std::sort(calls.begin(), calls.end(),
              [](const CallUnderWay& a, const CallUnderWay& b) { return a.since < b.since; });
    const Clock::time_point now = Clock::now();
    QStringList descriptions;
    for (const CallUnderWay& call : calls) {
        const auto duration = std::chrono::duration<double>(now - call.since);
        if (now - call.since >= minimum) {
            descriptions << QStringLiteral("%1 (for %2 s)")
                                .arg(QLatin1String(call.what))
                                .arg(duration.count(), 0, 'f', 1);
        }
    }
    return descriptions;
}

}  // namespace tavorin
