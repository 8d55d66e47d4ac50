#pragma once

#include "io/runtime_finding.h"

#include <QString>

namespace tavorin::cli {

// One line of `tavorin-cli doctor`: what was checked, how it stands, and what to do about it.
using DoctorFinding = RuntimeFinding;

// "ok", "warning", "missing".
inline QString statusText(DoctorFinding::Status status) {
    switch (status) {
        case DoctorFinding::Status::ok:
            return QStringLiteral("ok");
        case DoctorFinding::Status::warning:
            return QStringLiteral("warning");
        case DoctorFinding::Status::missing:
            break;
    }
    return QStringLiteral("missing");
}

}  // namespace tavorin::cli
