#pragma once

#include <QJsonObject>
#include <QString>

namespace tavorin {

// What a technology found of its runtime on this machine (the library, the driver, the devices)
// and what to do about it: one line of `tavorin-cli doctor`.
struct RuntimeFinding {
    enum class Status { ok, warning, missing };

    QString check;  // what kind of check, for scripts: "ndi", "sdi", "output", ...
    QString title;  // what a reader calls it: "NDI runtime", or an output's label
    Status status = Status::ok;
    QString detail;    // what was found
    QString action;    // what to do about it; empty when nothing needs doing
    QJsonObject data;  // the figures behind the detail, for scripts
};

}  // namespace tavorin
