#include "diagnostics/process_figures.h"

#include <QFile>

#include <algorithm>
#include <filesystem>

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

// Reading the folder opens a descriptor of its own, which is not counted.
int openDescriptorsNow() {
    std::error_code error;
    std::filesystem::directory_iterator entries("/proc/self/fd", error);
    if (error) {
        return 0;
    }
    int count = 0;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (error) {
            return 0;
        }
        ++count;
    }
    return std::max(0, count - 1);
}

}  // namespace

ProcessFigures ProcessFigures::now() {
    return {cpuSecondsSoFar(), residentBytesNow(), openDescriptorsNow()};
}

}  // namespace tavorin
