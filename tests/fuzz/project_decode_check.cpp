/*
 * Runs one fuzz input through ProjectFile: a refused input must carry a non-empty description, and
 * an accepted one must encode and then decode to an equal Project. A returned string names the
 * broken rule, and std::nullopt means the input passed, whether decode accepted it or not.
 */
#include "fuzz/fuzz_checks.h"

#include "model/project_file.h"

namespace tavorin::testing {

std::optional<QString> checkProjectDecode(const QByteArray& bytes) {
    const Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
    if (!project) {
        if (project.error().description.isEmpty()) {
            return QStringLiteral("decode failed without a description");
        }
        return std::nullopt;
    }
    const Result<QByteArray> encoded = ProjectFile::encode(project.value());
    if (!encoded) {
        return QStringLiteral("decoded project cannot be encoded: ") + encoded.error().description;
    }
    const Result<Project, ProjectFileError> again = ProjectFile::decode(encoded.value());
    if (!again) {
        return QStringLiteral("round trip changed the project: ") + again.error().description;
    }
    if (!(again.value() == project.value())) {
        return QStringLiteral("round trip changed the project: values differ");
    }
    return std::nullopt;
}

}  // namespace tavorin::testing
