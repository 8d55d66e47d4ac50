/*
 * Runs `tavorin-cli fix` as its own process on project files built here, then decodes the file it
 * wrote and validates it again. The builders make projects with known issues, and fixed ids make
 * the printed labels predictable. Each table case expects the applied fixes on stdout, followed by
 * the issue messages that remain. Those messages must equal what ProjectValidator finds in the
 * written file, and the exit status is 0 when none remain and 1 otherwise. Without -o the project
 * goes to stdout and the fix lines to stderr; an unreadable input writes nothing and exits 2.
 */
#include "model/project_file.h"
#include "store/project_validator.h"
#include "store/ready_made_projects.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavorin {
namespace {

constexpr int kGenerousMs = 60000;

// A fixed id. Printed labels use its first six hex digits: 1A2B3C4D-... is shown as "Mapping
// 1A2B3C".
QUuid uuid(const char* text) {
    return QUuid::fromString(QLatin1StringView(text));
}

Project baseProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Show");
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    return project;
}

// Every canvas from here has the same fixed id, so outputPulledBothWays gives each of its walls a
// fresh one.
Canvas canvas(qint64 w, qint64 h) {
    return Canvas{uuid("C0FFEE00-0000-4000-8000-000000000001"), QStringLiteral("Wall"), w, h,
                  {}, Rotation::r0, CanvasScreenMode::single, std::nullopt, std::nullopt};
}

Output output(qint64 w, qint64 h) {
    Output out;
    out.id = uuid("0A7B0000-0000-4000-8000-000000000002");
    out.name = QStringLiteral("Projector");
    out.resolution = PixelSize{w, h};
    return out;
}

// A 1920 x 1080 canvas routed to a matching output, with one source mapped at `rect`.
Project servedWallWithMapping(const PixelRect& rect) {
    Project project = baseProject();
    project.canvases << canvas(1920, 1080);
    project.outputs << output(1920, 1080);
    // A route from the canvas to the output.
    project.routes << CanvasOutputRoute{QUuid::createUuid(), project.canvases[0].id,
                                        project.outputs[0].id};
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Feed");
    source.type = SourceType::ndi;
    source.pixelWidth = 1920;
    source.pixelHeight = 1080;
    project.sources << source;
    // The mapping sits on the canvas by id; `rect` alone decides whether it lies outside.
    project.mappings << Mapping{uuid("1A2B3C4D-0000-4000-8000-000000000003"),
                                project.canvases[0].id, source.id, rect, false};
    return project;
}

// Without an output there is nothing to route to, so fix creates an output and a route. With a
// matching output, routing needs a choice and is left alone.
Project unroutedWall(qint64 w, qint64 h, bool withOutput) {
    Project project = baseProject();
    project.canvases << canvas(w, h);
    if (withOutput) {
        project.outputs << output(w, h);
    }
    return project;
}

// An output routed from three 1920 x 1080 walls and used by a 1000 x 1000 split segment too:
// matching the segment would raise three mismatches to mend one.
Project outputPulledBothWays() {
    Project project = baseProject();
    const Output projector = output(1920, 1080);
    project.outputs << projector;
    for (int i = 0; i < 3; ++i) {
        Canvas wall = canvas(1920, 1080);
        wall.id = QUuid::createUuid();
        project.canvases << wall;
        project.routes << CanvasOutputRoute{QUuid::createUuid(), wall.id, projector.id};
    }
    Canvas split = canvas(2000, 1000);
    project.canvases << split;
    // One 1000 x 1000 segment on the 1920 x 1080 projector, the same output the three walls are
    // routed to.
    project.splits << WallSplit{
        QUuid::createUuid(),
        split.id,
        false,
        {SplitSegment{QUuid::createUuid(), {0, 0, 1000, 1000}, projector.id}}};
    return project;
}

struct CliRun {
    // -1 until a run has filled it in.
    int exitCode = -1;
    QString out;
    QString err;
};

class FixCommandTest : public ::testing::Test {
protected:
    QString write(const Project& project) {
        const QString path = folder_.filePath(QStringLiteral("in.tvrn"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ProjectFile::encode(project).value());
        return path;
    }

    CliRun fix(const QStringList& arguments) {
        QProcess cli;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder_.filePath(QStringLiteral("state")));
        cli.setProcessEnvironment(environment);
        cli.start(QStringLiteral(TAVORIN_CLI_PATH), QStringList{QStringLiteral("fix")} + arguments);
        EXPECT_TRUE(cli.waitForFinished(kGenerousMs));
        return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardOutput()),
                QString::fromUtf8(cli.readAllStandardError())};
    }

    QTemporaryDir folder_;
};

struct FixCase {
    const char* name;
    Project project;
    QStringList fixes;
    int remaining;
};

TEST_F(FixCommandTest, AppliesFixesUntilNothingMoreCanBeFixed) {
    // Names are shown through SCOPED_TRACE. `remaining` is both the number of issues left in the
    // written file and the number of trailing stdout lines.
    const FixCase cases[] = {
        {"mapping pulled inside",
         servedWallWithMapping({1900, -5, 100, 100}),
         {"Clamp to Canvas: Mapping 1A2B3C"},
         0},
        {"too wide to fit: clamped once, still out",
         servedWallWithMapping({10, 10, 4000, 100}),
         {"Clamp to Canvas: Mapping 1A2B3C"},
         1},
        {"mapping of a missing canvas deleted",
         [] {
             // Moving the mapping to a canvas id that exists nowhere leaves it orphaned, so fix
             // deletes it.
             Project p = servedWallWithMapping({0, 0, 10, 10});
             p.mappings[0].canvasId = QUuid::createUuid();
             return p;
         }(),
         {"Delete Mapping: Mapping 1A2B3C"},
         0},
        {"new route raises a mismatch, which is fixed too",
         unroutedWall(1920, 1200, false),
         {"Create Output & Route: Wall", "Set to 1920x1200: New Output"},
         0},
        {"route needs a choice: left alone", unroutedWall(1920, 1080, true), {}, 1},
        {"sample: the fixes of route and segment would undo each other",
         exampleProject(),
         {"Set to 7680x2160: BMD UltraStudio 4K - SDI A"},
         1},
        {"a fix that would leave more issues than it mends is not kept",
         outputPulledBothWays(),
         {},
         1},
        {"many mappings at once",
         [] {
             // A second mapping outside the canvas at the opposite corner; both are clamped in one
             // run.
             Project p = servedWallWithMapping({1900, -5, 100, 100});
             Mapping second = p.mappings[0];
             second.id = uuid("2B3C4D5E-0000-4000-8000-000000000004");
             second.rect = {-50, 1000, 100, 100};
             p.mappings << second;
             return p;
         }(),
         {"Clamp to Canvas: Mapping 1A2B3C", "Clamp to Canvas: Mapping 2B3C4D"},
         0},
    };
    // Every case writes to the same output path and reuses in.tvrn, overwriting both.
    const QString out = folder_.filePath(QStringLiteral("out.tvrn"));
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = fix({write(c.project), QStringLiteral("-o"), out});
        // Fix lines come first on stdout, then the remaining issue messages.
        QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        ASSERT_GE(lines.size(), c.fixes.size());
        // Splits stdout at the number of expected fixes: the tail must be the remaining messages,
        // and the head the fixes.
        const QStringList remainingLines = lines.mid(c.fixes.size());
        lines.resize(c.fixes.size());
        EXPECT_EQ(lines, c.fixes);
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto fixed = ProjectFile::decode(file.readAll());
        ASSERT_TRUE(fixed);
        QStringList messages;
        // Validates the file the program wrote, not the input, so the expected remaining count is
        // checked against what was actually saved.
        for (const ValidationIssue& issue : ProjectValidator::validate(fixed.value())) {
            messages << issue.message();
        }
        EXPECT_EQ(messages.size(), c.remaining);
        EXPECT_EQ(remainingLines, messages);
        // Exit status 1 while any issue remains.
        EXPECT_EQ(run.exitCode, c.remaining == 0 ? 0 : 1);
        // With -o, nothing goes to stderr.
        EXPECT_EQ(run.err, QString());
    }
}

TEST_F(FixCommandTest, WithoutOutputFileWritesTheProjectToStandardOutput) {
    const CliRun run = fix({write(servedWallWithMapping({1900, -5, 100, 100}))});
    EXPECT_EQ(run.exitCode, 0);
    const auto fixed = ProjectFile::decode(run.out.toUtf8());
    ASSERT_TRUE(fixed);
    // {1900, -5, 100, 100} on a 1920 x 1080 canvas is moved back so that 1820 + 100 = 1920, and y
    // is raised from -5 to 0.
    EXPECT_EQ(fixed.value().mappings[0].rect, (PixelRect{1820, 0, 100, 100}));
    // With the project on stdout, the fix lines move to stderr.
    EXPECT_EQ(run.err, QStringLiteral("Clamp to Canvas: Mapping 1A2B3C\n"));
}

TEST_F(FixCommandTest, AnUnreadableFileWritesNothing) {
    const QString broken = folder_.filePath(QStringLiteral("broken.tvrn"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Truncated JSON that cannot be decoded.
    file.write("{\"canvases\": [");
    file.close();
    const QString out = folder_.filePath(QStringLiteral("out.tvrn"));
    const CliRun run = fix({broken, QStringLiteral("-o"), out});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("tavorin-cli: ") + broken)) << run.err.toStdString();
    // No output file and no state folder: nothing is written when the input cannot be read.
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("state"))));
}

}  // namespace
}  // namespace tavorin
