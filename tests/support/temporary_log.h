#pragma once

// Points the diagnostic log at a file in a fresh temporary folder for the lifetime of the
// object, so that tests read what they logged and never touch a user's /tmp/tavorin.log.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tavorin::testing {

class TemporaryLog {
public:
    TemporaryLog()
        : path_(dir_.filePath(QStringLiteral("tavorin.log"))),
          previous_(qgetenv("TAVORIN_LOG_PATH")),
          hadPrevious_(qEnvironmentVariableIsSet("TAVORIN_LOG_PATH")) {
        qputenv("TAVORIN_LOG_PATH", QFile::encodeName(path_));
    }
    ~TemporaryLog() {
        if (hadPrevious_) {
            qputenv("TAVORIN_LOG_PATH", previous_);
        } else {
            qunsetenv("TAVORIN_LOG_PATH");
        }
    }
    TemporaryLog(const TemporaryLog&) = delete;
    TemporaryLog& operator=(const TemporaryLog&) = delete;

    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }

    QByteArray contents() const {
        QFile file(path_);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The logged messages, each without its "[time] " prefix.
    QStringList messages() const {
        QStringList result;
        const QString text = QString::fromUtf8(contents());
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            result << line.mid(line.indexOf(QLatin1String("] ")) + 2);
        }
        return result;
    }

private:
    QTemporaryDir dir_;
    QString path_;
    QByteArray previous_;
    bool hadPrevious_;
};

}  // namespace tavorin::testing
