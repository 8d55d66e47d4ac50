#include "session/recovery_writer.h"

#include "diagnostics/tv_log.h"

#include <QFile>

namespace tavorin {

RecoveryWriter::RecoveryWriter(RecoveryFolder folder, std::function<RecoverySnapshot()> snapshot,
                               std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent),
      folder_(std::move(folder)),
      snapshot_(std::move(snapshot)),
      filePath_(folder_.newFilePath()) {
    timer_.setInterval(interval);
    connect(&timer_, &QTimer::timeout, this, &RecoveryWriter::writeIfChanged);
}

void RecoveryWriter::setEdited(bool edited) {
    if (!edited) {
        removeFile();
    } else if (!timer_.isActive()) {
        timer_.start();
    }
}

bool RecoveryWriter::writeNow() {
    RecoverySnapshot snapshot = snapshot_();
    if (auto error = folder_.write(filePath_, snapshot)) {
        tvLog(QStringLiteral("Recovery: %1").arg(error->description));
        return false;
    }
    written_ = std::move(snapshot);
    return true;
}

void RecoveryWriter::writeIfChanged() {
    if (written_ != snapshot_()) {
        writeNow();
    }
}

void RecoveryWriter::removeFile() {
    timer_.stop();
    if (written_) {
        QFile::remove(filePath_);
        written_.reset();
    }
}

}  // namespace tavorin
