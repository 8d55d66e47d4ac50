#pragma once

#include <QtGlobal>

namespace tavorin {

// What this process uses of the machine at one moment, as Linux reports it.
struct ProcessFigures {
    double cpuSeconds = 0;     // user and system time of every thread so far
    qint64 residentBytes = 0;  // resident memory
    int openDescriptors = 0;   // open file descriptors
    bool operator==(const ProcessFigures&) const = default;

    static ProcessFigures now();
};

}  // namespace tavorin
