// Every file of the fuzz corpus goes through the checks the fuzz targets make, in every build.

#include "fuzz/fuzz_checks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tavorin::testing {
namespace {

// Lists only the files directly in the folder, sorted by name; a missing or empty folder gives an
// empty list.
QStringList corpusFiles(const QString& folder = QStringLiteral(TAVORIN_FUZZ_CORPUS)) {
    const QDir corpus(folder);
    QStringList paths;
    for (const QString& name : corpus.entryList(QDir::Files, QDir::Name)) {
        paths << corpus.filePath(name);
    }
    return paths;
}

TEST(FuzzCorpusReplayTest, EveryFilePassesBothFuzzChecks) {
    const QStringList paths = corpusFiles();
    // An empty list fails the test, so a wrong corpus path cannot pass as "no problems".
    ASSERT_FALSE(paths.isEmpty()) << TAVORIN_FUZZ_CORPUS;
    for (const QString& path : paths) {
        QFile file(path);
        // An unreadable file stops the whole test instead of being skipped.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        for (const auto check : {checkJsonReaders, checkProjectDecode}) {
            const std::optional<QString> problem = check(bytes);
            // gtest builds the streamed message only when the expectation fails, so problem holds
            // a value whenever it is dereferenced here.
            EXPECT_FALSE(problem) << path.toStdString() << ": " << problem->toStdString();
        }
    }
}

TEST(FuzzCorpusReplayTest, EveryRecoveryFilePassesTheRecoveryCheck) {
    const QStringList paths = corpusFiles(QStringLiteral(TAVORIN_RECOVERY_FUZZ_CORPUS));
    ASSERT_FALSE(paths.isEmpty()) << TAVORIN_RECOVERY_FUZZ_CORPUS;
    for (const QString& path : paths) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        // Only the recovery check runs on this corpus, not the JSON or project checks.
        const std::optional<QString> problem = checkRecoveryDecode(file.readAll());
        EXPECT_FALSE(problem) << path.toStdString() << ": " << problem->toStdString();
    }
}

}  // namespace
}  // namespace tavorin::testing
