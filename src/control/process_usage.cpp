/*
 * The constructor takes a baseline, and each sample divides the CPU seconds used since the last
 * reading by the wall seconds in between.
 */
#include "control/process_usage.h"

#include "diagnostics/process_figures.h"

#include <algorithm>
#include <cmath>

namespace tavorin {

ProcessUsage::ProcessUsage() {
    clock_.start();
    const ProcessFigures figures = ProcessFigures::now();
    lastCpuSeconds_ = figures.cpuSeconds;
    residentBytes_ = figures.residentBytes;
}

void ProcessUsage::sample() {
    const double seconds = std::max<qint64>(1, clock_.restart()) / 1000.0;
    const ProcessFigures figures = ProcessFigures::now();
    // Rounded to one decimal: 0.25 CPU seconds over 0.5 s gives 500 before the division by 10, so
    // 50.0.
    cpuPercent_ = std::round((figures.cpuSeconds - lastCpuSeconds_) / seconds * 1000) / 10;
    lastCpuSeconds_ = figures.cpuSeconds;
    residentBytes_ = figures.residentBytes;
}

}  // namespace tavorin
