#pragma once

#include <QJsonObject>
#include <QString>

namespace tavorin::cli {

// One line of `tavorin-cli doctor`: what was checked, how it stands, and what to do about it.
struct DoctorFinding {
    enum class Status { ok, warning, missing };

    QString check;  // what kind of check, for scripts: "ndi", "sdi", "output", ...
    QString title;  // what a reader calls it: "NDI runtime", or an output's label
    Status status = Status::ok;
    QString detail;    // what was found
    QString action;    // what to do about it; empty when nothing needs doing
    QJsonObject data;  // the figures behind the detail, for scripts
};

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
