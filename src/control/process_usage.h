#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace tavorin {

// The share of the CPU this process used since the last sample, and its resident memory, as
// Linux reports them. Sampled by the control server once a second for its status.
class ProcessUsage {
public:
    ProcessUsage();

    // Takes a new sample.
    void sample();
    double cpuPercent() const { return cpuPercent_; }
    qint64 residentBytes() const { return residentBytes_; }

private:
    QElapsedTimer clock_;
    double lastCpuSeconds_ = 0;
    double cpuPercent_ = 0;
    qint64 residentBytes_ = 0;
};

}  // namespace tavorin
