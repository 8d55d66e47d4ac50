// The check of recovery_file_fuzzer: what the recovery file reader makes of any bytes.
// A file that decodes gives a project that encodes and decodes to an equal one, and an original
// path that is never empty; one that does not decode says why, naming the file.

#include "fuzz/fuzz_checks.h"

#include "model/project_file.h"
#include "session/recovery_folder.h"

namespace tavorin::testing {

std::optional<QString> checkRecoveryDecode(const QByteArray& bytes) {
    const QString name = QStringLiteral("fuzzed.tvrn-recovery");
    const Result<RecoverySnapshot> read = RecoveryFolder::decode(bytes, name);
    if (!read) {
        if (!read.error().description.startsWith(name + QStringLiteral(": "))) {
            return QStringLiteral("the error does not name the file: ") + read.error().description;
        }
        return std::nullopt;
    }
    if (read.value().originalPath && read.value().originalPath->isEmpty()) {
        return QStringLiteral("an empty original path was accepted");
    }
    const auto encoded = ProjectFile::encode(read.value().project);
    if (!encoded) {
        return QStringLiteral("a recovered project does not encode: ") +
               encoded.error().description;
    }
    const auto again = ProjectFile::decode(encoded.value());
    if (!again || !(again.value() == read.value().project)) {
        return QStringLiteral("a recovered project does not read back as it was");
    }
    return std::nullopt;
}

}  // namespace tavorin::testing
