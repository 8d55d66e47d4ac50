// Every command of tavorin-cli is offered by the bash completion and described in the man page,
// so that a new command cannot be added without them.

#include "cli/command_table.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

// Upper bound in milliseconds on each bash run; waitForFinished fails the expectation if bash
// takes longer.
constexpr int kGenerousMs = 30000;

// What the completion offers after `words` (the last one being completed).
QStringList completions(const QStringList& words) {
    // The script sources the completion file passed as $0, puts the remaining arguments into
    // COMP_WORDS, and sets COMP_CWORD to the index of the last one. It then calls _tavorin_cli and
    // prints each COMPREPLY entry on its own line. For example, the words {"tavorin-cli", ""} give
    // $# = 2, so COMP_CWORD = 1, which is the empty word.
    const QStringList arguments{
        QStringLiteral("-c"),
        QStringLiteral("source \"$0\"; COMP_WORDS=(\"${@}\"); COMP_CWORD=$(($# - 1)); "
                       "_tavorin_cli; printf '%s\\n' \"${COMPREPLY[@]}\""),
        QStringLiteral(TAVORIN_COMPLETION_PATH)};
    QProcess bash;
    bash.start(QStringLiteral("bash"), arguments + words);
    EXPECT_TRUE(bash.waitForFinished(kGenerousMs));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // SkipEmptyParts drops the trailing newline, so an empty reply gives an empty list.
    return QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

TEST(CommandDocumentation, BashCompletionOffersEveryCommandAndItsOptions) {
    const QStringList offered = completions({QStringLiteral("tavorin-cli"), QString()});
    for (const cli::CliCommand& command : cli::commandTable()) {
        EXPECT_TRUE(offered.contains(QLatin1String(command.name))) << command.name;
    }
    // The option is completed after the global --verbose and a project file, so the completion has
    // to skip both to find the command.
    EXPECT_EQ(
        completions({QStringLiteral("tavorin-cli"), QStringLiteral("--verbose"),
                     QStringLiteral("doctor"), QStringLiteral("show.tvrn"), QStringLiteral("--j")}),
        QStringList{QStringLiteral("--json")});
    EXPECT_EQ(completions({QStringLiteral("tavorin-cli"), QStringLiteral("play"),
                           QStringLiteral("show.tvrn"), QStringLiteral("--st")}),
              QStringList{QStringLiteral("--stats")});
}

TEST(CommandDocumentation, ManPageDescribesEveryCommand) {
    QFile page(QStringLiteral(TAVORIN_CLI_MAN_SOURCE));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (const cli::CliCommand& command : cli::commandTable()) {
        // Each name has to follow a newline and '*', so a name that appears only inside running
        // text does not count.
        EXPECT_TRUE(text.contains(QStringLiteral("\n*%1").arg(QLatin1String(command.name))))
            << command.name;
    }
}

}  // namespace
}  // namespace tavorin
