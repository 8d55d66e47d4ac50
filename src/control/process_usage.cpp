#include "control/process_usage.h"

#include <QFile>

#include <cmath>

#include <sys/resource.h>
#include <unistd.h>

namespace tavorin {
namespace {

double cpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The second number of /proc/self/statm counts resident pages.
qint64 residentBytesNow() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

}  // namespace

ProcessUsage::ProcessUsage() {
    clock_.start();
    lastCpuSeconds_ = cpuSecondsSoFar();
    residentBytes_ = residentBytesNow();
}

void ProcessUsage::sample() {
    const double seconds = std::max<qint64>(1, clock_.restart()) / 1000.0;
    const double cpu = cpuSecondsSoFar();
    cpuPercent_ = std::round((cpu - lastCpuSeconds_) / seconds * 1000) / 10;
    lastCpuSeconds_ = cpu;
    residentBytes_ = residentBytesNow();
}

}  // namespace tavorin
