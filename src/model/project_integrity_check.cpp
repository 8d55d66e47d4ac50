#include "model/project_integrity_check.h"

#include "model/project_file.h"

namespace tavorin {

namespace {

// The instant rounded to whole milliseconds, halves away from zero. QDateTime holds whole
// milliseconds already, so this only normalises the time spec to UTC.
QDateTime roundedToMilliseconds(const QDateTime& instant) {
    if (!instant.isValid()) {
        return instant;
    }
    return QDateTime::fromMSecsSinceEpoch(instant.toMSecsSinceEpoch(), Qt::UTC);
}

Project withRoundedDates(Project project) {
    project.createdAt = roundedToMilliseconds(project.createdAt);
    project.updatedAt = roundedToMilliseconds(project.updatedAt);
    return project;
}

IntegrityCheckResult failed(const QString& description) {
    return {QStringLiteral("Integrity check failed: ") + description, false};
}

}  // namespace

IntegrityCheckResult runIntegrityCheck(const Project& project) {
    const Result<QByteArray> bytes = ProjectFile::encode(project);
    if (!bytes) {
        return failed(bytes.error().description);
    }
    const Result<Project, ProjectFileError> decoded = ProjectFile::decode(bytes.value());
    if (!decoded) {
        return failed(decoded.error().description);
    }
    return compareRoundTrip(project, decoded.value());
}

QString integrityCheckMessage(const Project& project) {
    return runIntegrityCheck(project).message;
}

IntegrityCheckResult compareRoundTrip(const Project& original, const Project& roundTripped) {
    if (withRoundedDates(roundTripped) == withRoundedDates(original)) {
        return {QStringLiteral("Round-trip encode/decode succeeded. No data loss detected."), true};
    }
    return {QStringLiteral("Round-trip mismatch detected. Please export and re-import to verify."),
            false};
}

}  // namespace tavorin
