/*
 * Builds the doctor findings that depend on a folder or a project, each from its arguments plus
 * the file system reads it makes (stat/access on the folder, /proc/meminfo). Memory needs are
 * estimated as a fixed process allowance plus frame buffers for every canvas, every enabled live
 * output and every source, at four bytes a pixel. memoryFinding compares that estimate with the
 * MemAvailable figure availableMemory reads. outputFindings pairs each enabled live output with an
 * engine and with detected outputs of its type. recoveryFinding runs its folder checks in a fixed
 * order and reports the first that fails.
 */
#include "cli/doctor_findings.h"

#include "model/enum_traits.h"
#include "outputs/output_engine_registry.h"
#include "session/recovery_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLocale>

#include <sys/stat.h>
#include <unistd.h>

namespace tavorin::cli {
namespace {

using Status = DoctorFinding::Status;

// Every pixel of every frame is counted as four bytes.
constexpr qint64 kBytesPerPixel = 4;
// The program, its libraries and Qt, before any frame.
constexpr qint64 kProcessBytes = qint64(256) << 20;
// Frames held at once: a canvas's composite and the one being drawn into; an output's scaled
// frame, the one in the sender's hands and a spare; a source's newest frame, the one being
// received and the pool's spares.
constexpr qint64 kCanvasFrames = 2;
constexpr qint64 kOutputFrames = 3;
constexpr qint64 kSourceFrames = 4;
// A live source's size is known only once it sends; this is what most send.
constexpr qint64 kAssumedSourcePixels = 1920 * 1080;

// Decimal megabytes in the C locale, rounded to whole numbers, e.g. 16,588,800 bytes gives "17
// MB".
QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg(QLocale::c().toString(double(bytes) / 1e6, 'f', 0));
}

// An output without a set resolution is counted at the assumed 1920x1080.
qint64 outputPixels(const Output& output) {
    return output.resolution ? output.resolution->w * output.resolution->h : kAssumedSourcePixels;
}

// A source whose size is zero or unknown (product not positive) is counted at the assumed size.
qint64 sourcePixels(const Source& source) {
    const qint64 pixels = source.pixelWidth * source.pixelHeight;
    return pixels > 0 ? pixels : kAssumedSourcePixels;
}

}  // namespace

DoctorFinding recoveryFinding(const QString& path) {
    DoctorFinding finding{.check = QStringLiteral("recovery"),
                          .title = QStringLiteral("Recovery folder"),
                          .data = {{"path", path}}};
    struct stat status {};
    // stat fails when the folder does not exist yet; the code then climbs to the nearest existing
    // ancestor to see whether the folder could be made.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) {
        QFileInfo ancestor(path);
        // Stopping at the root keeps the climb finite even when nothing along the path exists.
        while (!ancestor.exists() && !ancestor.isRoot()) {
            ancestor = QFileInfo(ancestor.absolutePath());
        }
        // The nearest existing ancestor must be a writable folder; if it is, the missing folder is
        // not a fault, since it is made later.
        if (!ancestor.isDir() || !ancestor.isWritable()) {
            finding.status = Status::missing;
            finding.detail =
                QStringLiteral("%1 cannot be made: %2 is not a folder you can write to")
                    .arg(path, ancestor.filePath());
            finding.action = QStringLiteral(
                                 "Make %1 a folder you can write to, or set "
                                 "XDG_STATE_HOME to one.")
                                 .arg(ancestor.filePath());
            return finding;
        }
        finding.detail = QStringLiteral(
                             "%1 is made (mode 0700) when a window first has unsaved "
                             "changes")
                             .arg(path);
        return finding;
    }
    // Keeps all permission bits, including setuid, setgid and sticky, shown as four octal digits
    // such as "0700".
    const int mode = int(status.st_mode & 07777);
    finding.data.insert(QStringLiteral("mode"),
                        QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0')));
    const QString modeText = QStringLiteral("mode %1").arg(mode, 4, 8, QLatin1Char('0'));
    // Checks in order: not a folder, owned by another user, not writable and searchable, readable
    // by others, files waiting. The first that applies sets the finding.
    if (!S_ISDIR(status.st_mode)) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("%1 is not a folder").arg(path);
        finding.action = QStringLiteral("Move %1 out of the way.").arg(path);
    } else if (status.st_uid != ::getuid()) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("%1 belongs to another user").arg(path);
        finding.action = QStringLiteral("Give it to yourself: sudo chown -R $USER %1").arg(path);
    } else if (::access(QFile::encodeName(path).constData(), W_OK | X_OK) != 0) {
        finding.status = Status::missing;
        finding.detail = QStringLiteral("%1 (%2) cannot be written").arg(path, modeText);
        finding.action = QStringLiteral("chmod 700 %1").arg(path);
    } else if ((mode & 077) != 0) {
        finding.status = Status::warning;
        finding.detail = QStringLiteral("%1 (%2): other users can read your unsaved projects")
                             .arg(path, modeText);
        finding.action = QStringLiteral("chmod 700 %1").arg(path);
    } else {
        // Waiting files are counted only once the folder has passed every earlier check.
        const qsizetype waiting = RecoveryFolder(path).abandonedFiles().size();
        finding.data.insert(QStringLiteral("waitingFiles"), waiting);
        finding.detail = QStringLiteral("%1 (%2)").arg(path, modeText);
        if (waiting > 0) {
            finding.status = Status::warning;
            finding.detail += QStringLiteral("; %1 unsaved %2 from an earlier session waiting")
                                  .arg(waiting)
                                  .arg(waiting == 1 ? QStringLiteral("project is")
                                                    : QStringLiteral("projects are"));
            finding.action = QStringLiteral("Start tavorin to recover or discard them.");
        }
    }
    return finding;
}

// Example: one 1920x1080 canvas, one enabled live output without a resolution, one source of
// unknown size. That is 268,435,456 + 16,588,800 + 24,883,200 + 33,177,600 = 343,085,056 bytes,
// about "343 MB". Every source is counted, but only enabled live outputs.
qint64 memoryNeeded(const Project& project) {
    qint64 bytes = kProcessBytes;
    for (const Canvas& canvas : project.canvases) {
        bytes += canvas.pixelWidth * canvas.pixelHeight * kBytesPerPixel * kCanvasFrames;
    }
    for (const Output& output : project.outputs) {
        if (output.isEnabled && output.isLive) {
            bytes += outputPixels(output) * kBytesPerPixel * kOutputFrames;
        }
    }
    for (const Source& source : project.sources) {
        bytes += sourcePixels(source) * kBytesPerPixel * kSourceFrames;
    }
    return bytes;
}

DoctorFinding memoryFinding(const Project& project, std::optional<qint64> availableBytes) {
    const qint64 needed = memoryNeeded(project);
    DoctorFinding finding{.check = QStringLiteral("memory"),
                          .title = QStringLiteral("Memory"),
                          .data = {{"neededBytes", needed}}};
    // Unknown free memory is a warning, not missing, so it never fails the command's exit code.
    if (!availableBytes) {
        finding.status = Status::warning;
        finding.detail = QStringLiteral("the project needs about %1; the free memory is not known")
                             .arg(megabytes(needed));
        finding.action = QStringLiteral("Check that /proc/meminfo can be read.");
        return finding;
    }
    finding.data.insert(QStringLiteral("availableBytes"), *availableBytes);
    finding.detail = QStringLiteral("the project needs about %1, %2 is free")
                         .arg(megabytes(needed), megabytes(*availableBytes));
    // Only needing strictly more than is free makes the finding missing; an exact match passes.
    if (needed > *availableBytes) {
        finding.status = Status::missing;
        finding.action = QStringLiteral(
            "Close other programs, add memory, or lower the sizes of "
            "the project's canvases and outputs.");
    }
    return finding;
}

QList<DoctorFinding> outputFindings(const Project& project, const OutputEngineRegistry& engines,
                                    const QList<DetectedOutput>& detected) {
    QList<DoctorFinding> findings;
    for (const Output& output : project.outputs) {
        // Disabled or non-live outputs get no finding at all.
        if (!output.isEnabled || !output.isLive) {
            continue;
        }
        DoctorFinding finding{.check = QStringLiteral("output"),
                              .title = output.label(),
                              .data = {{"id", output.id.toString(QUuid::WithoutBraces)},
                                       {"type", rawString(output.type)}}};
        // A null engine means this build has no engine for the output's type; that is checked
        // before the detected outputs are.
        const OutputEngine* engine = engines.engineFor(output.type);
        QList<DetectedOutput> offered;
        std::copy_if(
            detected.cbegin(), detected.cend(), std::back_inserter(offered),
            [&](const DetectedOutput& candidate) { return candidate.type == output.type; });
        if (engine == nullptr) {
            finding.status = Status::missing;
            finding.detail =
                QStringLiteral("this version does not play %1 outputs").arg(rawString(output.type));
            // Suggests the display names of all engines the registry has.
            finding.action = QStringLiteral("Send this canvas through a %1 output instead.")
                                 .arg(engines.displayNames().join(QStringLiteral(", ")));
        } else if (offered.isEmpty()) {
            finding.status = Status::missing;
            finding.detail =
                QStringLiteral("this machine offers no %1 output").arg(engine->displayName());
            finding.action =
                QStringLiteral("Make %1 available here (see above).").arg(engine->displayName());
        } else {
            // The detected output whose id matches the output's external id is preferred;
            // otherwise the first one of that type is named. A stale external id therefore still
            // passes.
            const auto own = std::find_if(
                offered.cbegin(), offered.cend(), [&](const DetectedOutput& candidate) {
                    return output.externalId && candidate.id == *output.externalId;
                });
            const DetectedOutput& through = own != offered.cend() ? *own : offered.first();
            finding.detail =
                QStringLiteral("%1, through %2").arg(engine->displayName(), through.name);
            finding.data.insert(QStringLiteral("through"), through.id);
        }
        findings.append(finding);
    }
    // Empty only when no output was enabled and live, since the loop appends one finding for each
    // such output.
    if (findings.isEmpty()) {
        findings.append(
            {.check = QStringLiteral("output"),
             .title = QStringLiteral("Outputs"),
             .status = Status::missing,
             .detail = QStringLiteral("no enabled live output: play would send nothing"),
             .action = QStringLiteral("Turn the outputs of the show live in tavorin.")});
    }
    return findings;
}

std::optional<qint64> availableMemory() {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // "MemAvailable:" is 13 characters. "MemAvailable:   8123456 kB" yields 8123456, times
            // 1024 gives 8,318,418,944 bytes. An unparsable number gives nothing.
            const qint64 kilobytes = line.mid(13).trimmed().split(' ').first().toLongLong(&ok);
            return ok ? std::optional(kilobytes * 1024) : std::nullopt;
        }
    }
    // Nothing as well when the file has no MemAvailable line.
    return std::nullopt;
}

}  // namespace tavorin::cli
