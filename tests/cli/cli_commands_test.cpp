// Every tavorin-cli command, run as the real program with good and bad input: exit status,
// standard output, standard error and the files it writes.

#include "cli/command_table.h"
#include "model/project_file.h"
#include "store/ready_made_projects.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tavorin::testing {
namespace {

// Runs the built tavorin-cli binary as a child process for each row of a table of cases and checks
// its exit code, standard output, standard error and any file it writes; two further tests check
// the wall command's file contents and that every command in the command table has rows. Before
// each table case, SetUp fills a fresh temporary folder with fixture projects, a folder, a
// symlink, a FIFO and, with root rights, a device node. Each case's arguments, patterns and file
// names spell that folder as "{dir}", and the test body expands it before starting the process.
// Every wait on the child is bounded by this sixty-second limit.
constexpr int kGenerousMs = 60000;

// In arguments and patterns, "{dir}" stands for the case's own folder, which holds:
// show.tvrn (the sample project: one validation issue), clean.tvrn (no issues), live.tvrn
// (one live NDI output, "Output\u00a01"), broken-image.tvrn and cut-image.tvrn (a PNG image with
// a bad chunk type, one cut short),
// broken.tvrn,
// duplicate.tvrn, huge.tvrn (an integer beyond 64 bits), nul-id.tvrn (a NUL in an id),
// folder/, link-to-folder, fifo and, when the tests run as root, null-device (like /dev/null).
struct CliCase {
    // The title names the case in failure messages and, with every non-alphanumeric character
    // turned into '_', also names the generated gtest test.
    const char* title;
    QStringList args;
    // Compared with QProcess::exitCode, which only has meaning after a normal exit; the test body
    // checks that separately.
    int exitCode;
    const char* stdoutPattern;  // must match somewhere in standard output
    const char* stderrPattern;  // must match somewhere in standard error; "^$": nothing
    // When set, the child's standard output goes to this path, so the captured output stays empty;
    // rows use "/dev/full" here to make every write fail with ENOSPC.
    const char* standardOutputFile = nullptr;  // standard output goes here instead
    // Written to the child in one call, then the write channel is closed; an empty array means the
    // child reads end-of-file at once.
    QByteArray input;                          // standard input
    // Relative to "{dir}" like the arguments; a path ending in "fifo" is read from the test's own
    // FIFO descriptor instead of being opened.
    const char* writtenFile = nullptr;         // must then start with `writtenStart`
    QByteArray writtenStart;
};

// gtest calls this to print a parameter, so failure messages show the title instead of a byte dump
// of the struct.
void PrintTo(const CliCase& c, std::ostream* os) {
    *os << c.title;
}

// Replaces only the first occurrence of `from`, in a by-value copy of the bytes; if `from` is
// absent, the result is an empty array and the fixture written from it is an empty file.
QByteArray withFirst(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    const qsizetype at = bytes.indexOf(from);
    return at < 0 ? QByteArray() : bytes.replace(at, from.size(), to);
}

Project cleanProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Clean");
    // A fixed timestamp, with updatedAt equal to it, keeps the encoded dates identical across
    // runs, while the ids still come fresh from createUuid on each call.
    project.createdAt = QDateTime::fromSecsSinceEpoch(1735000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    return project;
}

// One live NDI output, named with a no-break space so that the name is one word.
Project liveProject() {
    Project project = cleanProject();
    Output output;
    output.id = QUuid::createUuid();
    output.name = QStringLiteral("Output\u00a01");
    output.type = OutputType::ndiOutput;
    output.isLive = true;
    // Kept tiny, so "play" and "render --output" cases have only a few pixels to produce.
    output.resolution = PixelSize{32, 18};
    project.outputs = {output};
    return project;
}

// One live Shared Frames output, which plays without any outside runtime.
Project liveFramesProject() {
    Project project = liveProject();
    project.outputs[0].name = QStringLiteral("Frames\u00a01");
    // Same output and id as liveProject, but of the Shared Frames type, so the "play a live
    // output" row can reach a running state without the NDI library.
    project.outputs[0].type = OutputType::syphonOutput;
    return project;
}

// Picks which of the two damaged PNG byte streams brokenImageProject embeds.
enum class PngFault { badChunkType, cutShort };

// A canvas showing a placeholder image source whose PNG bytes are broken.
Project brokenImageProject(PngFault fault) {
    Project project = cleanProject();
    Canvas canvas;
    canvas.id = QUuid::createUuid();
    canvas.name = QStringLiteral("Wall");
    canvas.pixelWidth = 64;
    canvas.pixelHeight = 36;
    Source source;
    source.id = QUuid::createUuid();
    source.name = QStringLiteral("Logo");
    source.type = SourceType::placeholder;
    source.isPlaceholder = true;
    source.pixelWidth = 64;
    source.pixelHeight = 36;
    source.placeholderStyle = PlaceholderStyle::image;
    // A valid red 64×36 PNG is encoded into memory first; only afterwards is it damaged, so the
    // header and earlier chunks stay well-formed.
    QImage image(64, 36, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The literal is split as "I\x01" "AT" because a hex escape would otherwise also consume the
    // hex digit A. QByteArray::replace changes every "IDAT" in the buffer; the cut-short variant
    // keeps the four type bytes plus the next eight, so the data chunk ends early.
    source.placeholderImageData = fault == PngFault::badChunkType
                                      ? png.replace("IDAT", "I\x01" "AT")
                                      : png.left(png.indexOf("IDAT") + 12);
    project.canvases = {canvas};
    project.sources = {source};
    // One mapping covering the whole 64×36 canvas, so rendering the canvas must decode the broken
    // image.
    project.mappings = {Mapping{QUuid::createUuid(), canvas.id, source.id, PixelRect{0, 0, 64, 36}}};
    return project;
}

// Each test gets its own QTemporaryDir, which is removed with the fixture, so cases cannot see
// files written by other cases.
class CliCommandsTest : public ::testing::TestWithParam<CliCase> {
protected:
    // Runs before every table case, so every row starts from the same fixture files; a failed
    // ASSERT here stops SetUp and the test body does not run.
    void SetUp() override {
        // value() takes the encoded bytes as given; the byte edits below depend on this text
        // containing the exact spellings they search for.
        const QByteArray show = ProjectFile::encode(exampleProject()).value();
        write("show.tvrn", show);
        write("clean.tvrn", ProjectFile::encode(cleanProject()).value());
        write("live.tvrn", ProjectFile::encode(liveProject()).value());
        write("live-frames.tvrn", ProjectFile::encode(liveFramesProject()).value());
        write("broken-image.tvrn",
              ProjectFile::encode(brokenImageProject(PngFault::badChunkType)).value());
        write("cut-image.tvrn", ProjectFile::encode(brokenImageProject(PngFault::cutShort)).value());
        // 14 bytes of JSON cut off inside an array, so the decoder reaches end of text at offset
        // 14, as the "validate broken" row expects.
        write("broken.tvrn", "{\"canvases\": [");
        // A second "name" key is inserted into the same object right after the first, giving a
        // JSON object with a duplicate key that a lenient parser might keep silently.
        write("duplicate.tvrn", withFirst(show, "\"name\": \"Main Wall\"",
                                          "\"name\": \"Main Wall\", \"name\": \"Side Wall\""));
        // Twenty nines exceed the unsigned 64-bit maximum of about 1.8e19, so the value fits no
        // 64-bit integer.
        write("huge.tvrn",
              withFirst(show, "\"pixel_width\": 7680", "\"pixel_width\": 99999999999999999999"));
        // Inserts an escaped NUL at the start of the first "id" string value in the file; the
        // table expects it to be reported as canvases[0].id.
        write("nul-id.tvrn", withFirst(show, "\"id\": \"", "\"id\": \"\\u0000"));
        ASSERT_TRUE(QDir(dir()).mkdir(QStringLiteral("folder")));
        ASSERT_TRUE(QFile::link(path("folder"), path("link-to-folder")));
        // A FIFO left without a writer; the test body opens it read-write so the CLI's open for
        // writing finds a reader.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        // mknod of a character device needs privilege; on failure the flag stays false and rows
        // naming null-device are skipped instead of failing.
        hasNullDevice_ = ::mknod(QFile::encodeName(path("null-device")).constData(),
                                 S_IFCHR | 0666, makedev(1, 3)) == 0;
    }

    QString dir() const { return folder_.path(); }
    QString path(const char* name) const { return folder_.filePath(QLatin1String(name)); }
    // Inserts the folder path unescaped, for use as a file name or argument.
    QString expand(const char* text) const {
        return QString::fromUtf8(text).replace(QStringLiteral("{dir}"), dir());
    }
    // The folder path is regex-escaped before substitution because temporary paths contain
    // characters such as '.' that a pattern would otherwise treat as special.
    QRegularExpression pattern(const char* text) const {
        return QRegularExpression(QString::fromUtf8(text).replace(
            QStringLiteral("{dir}"), QRegularExpression::escape(dir())));
    }

    // An ASSERT inside this helper returns only from the helper, so a failed open is recorded as a
    // failure while SetUp carries on with the next file.
    void write(const char* name, const QByteArray& bytes) const {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir folder_;
    bool hasNullDevice_ = false;
};

// Flags C0 controls and DEL other than '\n', so a tab, a carriage return or an escape sequence in
// standard error all count; for example "a\tb" returns true.
bool hasControlCharacterBesidesNewline(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c != QLatin1Char('\n') && (c.unicode() < 0x20 || c.unicode() == 0x7F);
    });
}

TEST_P(CliCommandsTest, ExitStatusOutputAndFilesAreAsExpected) {
    const CliCase& c = GetParam();
    // Joins the arguments to find "null-device" anywhere in them, before "{dir}" is expanded.
    const bool needsNullDevice = c.args.join(' ').contains(QStringLiteral("null-device"));
    if (needsNullDevice && !hasNullDevice_) {
        GTEST_SKIP() << "making a device node needs root";
    }
    // A FIFO reader that never blocks the writer: the bytes wait in the pipe.
    const int fifo = ::open(QFile::encodeName(path("fifo")).constData(), O_RDWR | O_NONBLOCK);
    // Opening a FIFO read-write on Linux succeeds without another party, and keeping it open until
    // the end lets the CLI write up to the pipe's capacity without waiting.
    ASSERT_GE(fifo, 0);

    QProcess cli;
    // Starting from the real environment and overriding only these variables keeps PATH and the
    // like while moving the log, the NDI library path and the config folder into the case's
    // folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVORIN_LOG_PATH"), path("tavorin.log"));
    // Points at a file that is never created, so the NDI runtime never loads; the play rows expect
    // stderr to name "{dir}/missing" among the places searched.
    environment.insert(QStringLiteral("TAVORIN_NDI_LIB_PATH"), path("missing/libndi.so.6"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    // Unset so that a value inherited from the shell running the tests cannot change what the
    // child prints to standard error.
    environment.remove(QStringLiteral("TAVORIN_LOG_STDERR"));
    cli.setProcessEnvironment(environment);
    // Must be set before start; the redirect applies to the process about to be launched.
    if (c.standardOutputFile != nullptr) {
        cli.setStandardOutputFile(expand(c.standardOutputFile));
    }
    QStringList args;
    // Each argument is expanded separately, so a single argument containing a space, such as "Main
    // Wall", stays one argument.
    for (const QString& arg : c.args) {
        args << QString(arg).replace(QStringLiteral("{dir}"), dir());
    }
    cli.start(QStringLiteral(TAVORIN_CLI_PATH), args);
    ASSERT_TRUE(cli.waitForStarted(kGenerousMs));
    // The input is written after the process has started, and closing the write channel gives the
    // child end-of-file even when the input is empty.
    cli.write(c.input);
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(kGenerousMs));

    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Checked apart from the exit code, so a crash fails here instead of showing only as a wrong
    // code.
    EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(cli.exitCode(), c.exitCode) << err.toStdString();
    // A match anywhere is enough unless the pattern is anchored; the printed output is cut to 2000
    // characters to keep large JSON from flooding the log.
    EXPECT_TRUE(pattern(c.stdoutPattern).match(out).hasMatch())
        << "standard output: " << out.left(2000).toStdString();
    EXPECT_TRUE(pattern(c.stderrPattern).match(err).hasMatch())
        << "standard error: " << err.toStdString();
    // Applies to every row, so any error text, including one echoing a NUL or a no-break space,
    // must stay free of control characters.
    EXPECT_FALSE(hasControlCharacterBesidesNewline(err)) << err.toStdString();
    if (c.writtenFile != nullptr) {
        QFile written(expand(c.writtenFile));
        // The FIFO is read through the descriptor already open, because opening the FIFO again for
        // reading and reading from it could block or see nothing.
        if (written.fileName().endsWith(QLatin1String("fifo"))) {
            char bytes[4096] = {};
            // Non-blocking read: an empty pipe gives -1, which is clamped to zero length, so the
            // check then passes only if writtenStart is empty.
            const ssize_t size = ::read(fifo, bytes, sizeof bytes);
            EXPECT_TRUE(QByteArray(bytes, std::max<ssize_t>(size, 0)).startsWith(c.writtenStart));
        } else {
            ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << written.fileName().toStdString();
            EXPECT_TRUE(written.readAll().startsWith(c.writtenStart));
        }
    }
    ::close(fifo);
    // Writing through the device node must leave it in place; an lstat that finds a regular file
    // means the CLI replaced the path instead of writing into it.
    if (needsNullDevice) {
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(path("null-device")).constData(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device node was replaced";
    }
}

// Writes to this Linux device fail with ENOSPC; the table spells the path as a string literal
// instead.
const QString kFull = QStringLiteral("/dev/full");
// The whole of standard error in a full-disk case: the strerror text for ENOSPC after the
// program's prefix.
constexpr const char* kNoSpace =
    "^tavorin-cli: cannot write to standard output: No space left on device\n$";
// An empty pattern matches any text, including none.
constexpr const char* kAnything = "";
// Anchored at both ends, so in practice only empty text matches; under PCRE2's default rules, '$'
// also matches before a final newline.
constexpr const char* kNothing = "^$";

// Splits on single spaces and drops empty pieces, so an argument that must contain a space needs
// an explicit list; a no-break space is not split.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Rows use aggregate order: title, args, exit code, stdout pattern, stderr pattern, then
// optionally the stdout redirect, the stdin bytes, the written file and its expected start. The
// "render to /dev/stdout" row matches the PNG signature with '.', because fromUtf8 turns the lone
// 0x89 byte into one replacement character. The broken standard-input row sends the single byte
// "{", so the error is at offset 1.
const CliCase kCases[] = {
    // help and version
    {"help", words("--help"), 0, "^Usage: tavorin-cli [\\s\\S]*\n  tavorin-cli validate FILE",
     kNothing},
    {"no command", {}, 2, "^Usage: tavorin-cli", kNothing},
    {"version", words("--version"), 0, "^tavorin-cli \\d+\\.\\d+\\.\\d+\n$", kNothing},
    {"unknown command", words("frobnicate"), 2, kNothing,
     "^tavorin-cli: unknown command \"frobnicate\" \\(see tavorin-cli --help\\)\n$"},
    {"help to a full disk", words("--help"), 2, kNothing, kNoSpace, "/dev/full"},
    // validate
    {"validate clean", words("validate {dir}/clean.tvrn"), 0, kNothing, kNothing},
    {"validate with an issue", words("validate {dir}/show.tvrn"), 1,
     "^Output .* does not match or scale from 7680x2160\\.\n$", kNothing},
    {"validate json", words("validate {dir}/show.tvrn --json"), 1,
     "^\\[\n    \"Output .*\"\n\\]\n$", kNothing},
    {"validate broken", words("validate {dir}/broken.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/broken.tvrn: not valid JSON: unexpected end of text at offset 14\n$"},
    {"validate missing file", words("validate {dir}/absent.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/absent.tvrn: cannot open: "},
    {"validate two files", words("validate {dir}/show.tvrn {dir}/clean.tvrn"), 2, kNothing,
     "^tavorin-cli: validate: unexpected argument \"{dir}/clean.tvrn\"\n$"},
    {"validate to a full disk", words("validate {dir}/show.tvrn"), 2, kNothing, kNoSpace,
     "/dev/full"},
    {"validate json to a full disk", words("validate --json {dir}/show.tvrn"), 2, kNothing,
     kNoSpace, "/dev/full"},
    {"validate a NUL in an id", words("validate {dir}/nul-id.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/nul-id.tvrn: canvases\\[0\\]\\.id: malformed UUID "
     "\"\\\\u0000B63D1C2E-6E1B-4C1D-A3B0-6F32C1B21E45\"\n$"},
    {"validate an integer out of range", words("validate {dir}/huge.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/huge.tvrn: canvases\\[0\\]\\.pixel_width: integer out of range\n$"},
    {"validate duplicate key", words("validate {dir}/duplicate.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/duplicate.tvrn: canvases\\[0\\]: duplicate key \"name\"\n$"},
    // report
    {"report", words("report {dir}/show.tvrn"), 0, "^\\{\n", kNothing},
    {"report to a file", words("report {dir}/show.tvrn -o {dir}/report.json"), 0, kNothing,
     kNothing, nullptr, {}, "{dir}/report.json", "{\n"},
    {"report broken", words("report {dir}/broken.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/broken.tvrn: not valid JSON"},
    {"report to a full disk", words("report {dir}/show.tvrn"), 2, kNothing, kNoSpace,
     "/dev/full"},
    // sample
    {"sample", words("sample"), 0, "^\\{\n    \"canvases\": \\[", kNothing},
    {"sample to a file", words("sample -o {dir}/sample.tvrn"), 0, kNothing, kNothing, nullptr,
     {}, "{dir}/sample.tvrn", "{\n    \"canvases\""},
    {"sample with an argument", words("sample extra"), 2, kNothing,
     "^tavorin-cli: sample: unexpected argument \"extra\"\n$"},
    {"sample to a full disk", words("sample"), 2, kNothing, kNoSpace, "/dev/full"},
    {"sample into a folder", words("sample -o {dir}/folder"), 2, kNothing,
     "^tavorin-cli: {dir}/folder: cannot write: it is a directory\n$"},
    {"sample into a link to a folder", words("sample -o {dir}/link-to-folder"), 2, kNothing,
     "^tavorin-cli: {dir}/link-to-folder: cannot write: it is a directory\n$"},
    // wall
    {"wall", words("wall --rows 1 --columns 2 --panel 64x36 --overlap 10% -o {dir}/wall.tvrn"),
     0, kNothing, kNothing, nullptr, {}, "{dir}/wall.tvrn", "{"},
    {"wall without panels", words("wall --rows 0 --columns 2 --panel 64x36 -o {dir}/wall.tvrn"), 2,
     kNothing,
     "^tavorin-cli: wall: A wall needs at least one row and one column, not 0 × 2.\n$"},
    // stress-test
    {"stress-test", words("stress-test --canvases 1 --sources 2 --outputs 1"), 0,
     "\"canvases\": \\[", kNothing},
    {"stress-test count too large", words("stress-test --canvases 1001"), 2, kNothing,
     "^tavorin-cli: stress-test: --canvases needs a whole number from 0 to 1000, not \"1001\"\n$"},
    {"stress-test to a full disk", words("stress-test --canvases 1"), 2, kNothing, kNoSpace,
     "/dev/full"},
    // format
    {"format", words("format {dir}/show.tvrn"), 0, "^\\{\n    \"canvases\": \\[", kNothing},
    {"format standard input", words("format -"), 0, "\"name\": \"Clean\"", kNothing, nullptr,
     ProjectFile::encode(cleanProject()).value()},
    {"format broken standard input", words("format -"), 2, kNothing,
     "^tavorin-cli: -: not valid JSON: unexpected end of text at offset 1\n$", nullptr, "{"},
    {"format to a full disk", words("format {dir}/show.tvrn"), 2, kNothing, kNoSpace,
     "/dev/full"},
    {"format to /dev/stdout", words("format {dir}/show.tvrn -o /dev/stdout"), 0,
     "^\\{\n    \"canvases\"", kNothing},
    {"format into a FIFO", words("format {dir}/show.tvrn -o {dir}/fifo"), 0, kNothing, kNothing,
     nullptr, {}, "{dir}/fifo", "{\n    \"canvases\""},
    {"format into a device node", words("format {dir}/show.tvrn -o {dir}/null-device"), 0,
     kNothing, kNothing},
    {"format duplicate key", words("format {dir}/duplicate.tvrn -o {dir}/out.tvrn"), 2,
     kNothing, "^tavorin-cli: {dir}/duplicate.tvrn: canvases\\[0\\]: duplicate key \"name\"\n$"},
    // check
    {"check", words("check {dir}/show.tvrn"), 0,
     "^Round-trip encode/decode succeeded\\. No data loss detected\\.\n$", kNothing},
    {"check broken", words("check {dir}/broken.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/broken.tvrn: not valid JSON"},
    {"check to a full disk", words("check {dir}/show.tvrn"), 2, kNothing, kNoSpace,
     "/dev/full"},
    // render
    {"render a canvas",
     {"render", "{dir}/show.tvrn", "--canvas", "Main Wall", "--size", "64x18", "-o",
      "{dir}/wall.png"},
     0, kNothing, kNothing, nullptr, {}, "{dir}/wall.png", "\x89PNG"},
    {"render an unknown canvas", words("render {dir}/show.tvrn --canvas nope -o {dir}/x.png"), 2,
     kNothing, "^tavorin-cli: render: no canvas is named or has the id \"nope\"\n$"},
    {"render without -o", words("render {dir}/show.tvrn --canvas nope"), 2, kNothing,
     "^tavorin-cli: render: -o OUT.png is required\n$"},
    {"render to /dev/stdout",
     words("render {dir}/live.tvrn --output Output\u00a01 --size 8x8 -o /dev/stdout"),
     0, "^.PNG\r\n", kNothing},
    {"render a broken image",
     words("render {dir}/broken-image.tvrn --canvas Wall -o {dir}/wall.png"), 0, kNothing,
     "^tavorin-cli: source \"Logo\": embedded image not shown: the PNG data is broken: "
     "I\\[01\\]AT: invalid chunk type\n$",
     nullptr, {}, "{dir}/wall.png", "\x89PNG"},
    {"render an image cut short",
     words("render {dir}/cut-image.tvrn --canvas Wall -o {dir}/wall.png"), 0, kNothing,
     "^tavorin-cli: source \"Logo\": embedded image not shown: the PNG data is broken: "
     "the data ends early\n$",
     nullptr, {}, "{dir}/wall.png", "\x89PNG"},
    // fix
    {"fix a clean project", words("fix {dir}/clean.tvrn"), 0, "^\\{\n", kAnything},
    {"fix broken", words("fix {dir}/broken.tvrn"), 2, kNothing,
     "^tavorin-cli: .*broken.tvrn"},
    // frames
    {"frames list", words("frames list --json"), 0, "^\\[", kAnything},
    {"frames grab of no server", words("frames grab no-such-server --timeout 0.2"), 2, kNothing,
     "no-such-server"},
    // placeholder
    {"devices", words("devices --json"), 0, "^\\{\"outputs\":\\[", ""},
    {"devices bad interval", words("devices --watch --interval never"), 2, "^$",
     "^tavorin-cli: devices: --interval needs a number of seconds"},
    {"control-token", words("control-token"), 0, "^[0-9a-f]{32}\n$", kNothing},
    {"control-token unknown option", words("control-token --bogus"), 2, kNothing,
     "^tavorin-cli: "},
    {"node for a moment", words("node --name stage-left --control 0 --duration 0.2"), 0,
     "Node \"stage-left\" listening on http://127\\.0\\.0\\.1:[0-9]+/\n", kAnything},
    {"node bad control", words("node --control nowhere"), 2, kNothing,
     "^tavorin-cli: node: --control needs a port such as 9420 or 0\\.0\\.0\\.0:9420, not "
     "\"nowhere\"\n$"},
    {"doctor", words("doctor --json"), 0, "^\\{\"machine\":\\[\\{", ""},
    {"doctor unreadable file", words("doctor {dir}/absent.tvrn"), 2, "^$",
     "^tavorin-cli: doctor: "},
    {"placeholder", words("placeholder --style smpte_bars --size 64x36 -o {dir}/bars.png"), 0,
     kNothing, kNothing, nullptr, {}, "{dir}/bars.png", "\x89PNG"},
    {"placeholder unknown style", words("placeholder --style plaid --size 64x36 -o {dir}/p.png"),
     2, kNothing, "^tavorin-cli: placeholder: --style needs one of color_bars, .*, not \"plaid\""},
    {"placeholder too large", words("placeholder --style checker --size 40000x2 -o {dir}/p.png"),
     2, kNothing, "^tavorin-cli: placeholder: --size needs WIDTHxHEIGHT"},
    // play
    {"play without live outputs", words("play {dir}/show.tvrn --duration 0.1"), 1, kNothing,
     "tavorin-cli: play: {dir}/show.tvrn has no enabled live NDI, Shared Frames, SDI or Display output\n$"},
    {"play quiet without the runtime", words("play {dir}/show.tvrn --duration 0.1"), 1, kNothing,
     "^tavorin-cli: NDI runtime not loaded \\(looked in {dir}/missing, [^\n]* and the library "
     "search path\\); NDI outputs stay off\\. [^\n]*\ntavorin-cli: play: "},
    {"play verbose", words("--verbose play {dir}/show.tvrn --duration 0.1"), 1, kNothing,
     "\\] \\[NDILoader\\] Failed to load {dir}/missing/libndi.so.6: "},
    {"play a live output without the runtime", words("play {dir}/live.tvrn --duration 1.2"), 1,
     "^Output\u00a01: error — NDI library unavailable",
     "^tavorin-cli: NDI runtime not loaded[\\s\\S]*\ntavorin-cli: play: Output\u00a01 never "
     "ran: NDI library unavailable"},
    {"play a live output", words("play {dir}/live-frames.tvrn --duration 1.2"), 0,
     "^Frames\u00a01: running — ", "^tavorin-cli: NDI runtime not loaded [^\n]*\n$"},
    {"play zero duration", words("play {dir}/show.tvrn --duration 0"), 2, kNothing,
     "^tavorin-cli: play: --duration needs a number of seconds greater than 0, not \"0\"\n$"},
    {"play broken", words("play {dir}/broken.tvrn"), 2, kNothing,
     "^tavorin-cli: {dir}/broken.tvrn: not valid JSON"},
    {"play osc without control", words("play {dir}/live.tvrn --osc 9411"), 2, kNothing,
     "^tavorin-cli: play: --osc and --control-bind need --control\n$"},
    {"play bad control port", words("play {dir}/live.tvrn --control 99999"), 2, kNothing,
     "^tavorin-cli: play: --control needs a port such as 9410 or 127.0.0.1:9410, not \"99999\"\n$"},
    {"play bad control bind", words("play {dir}/live.tvrn --control 0 --control-bind nowhere"), 2,
     kNothing, "^tavorin-cli: play: --control-bind needs an IP address such as 127.0.0.1, not "},
};

// The name generator maps every non-alphanumeric character to '_', e.g. "validate json" becomes
// validate_json; gtest rejects duplicate names, so titles must stay distinct after this mapping.
INSTANTIATE_TEST_SUITE_P(Table, CliCommandsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CliCase>& info) {
                             QString name = QString::fromUtf8(info.param.title);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")),
                                          QStringLiteral("_"));
                             return name.toStdString();
                         });

// exitCode starts at -1, but runCli always fills in both fields.
struct CliRun {
    int exitCode = -1;
    QString err;
};

// Unlike the table test, this run inherits the test's own environment and writes nothing to
// standard input.
CliRun runCli(const QStringList& args) {
    QProcess cli;
    cli.start(QStringLiteral(TAVORIN_CLI_PATH), args);
    // A timeout is recorded as a non-fatal failure, and the function still returns whatever exit
    // code and standard error QProcess holds.
    EXPECT_TRUE(cli.waitForFinished(kGenerousMs));
    return {cli.exitCode(), QString::fromUtf8(cli.readAllStandardError())};
}

// Two by two 1920×1080 panels with physical sizes and gaps in millimetres, written as SDI outputs
// into the given file, which the test then decodes.
TEST(CliWallTest, BuildsTheWallWithBezelCompensationIntoTheFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lobby.tvrn"));
    const CliRun run = runCli(words("wall --rows 2 --columns 2 --panel 1920x1080 --panel-mm 1100x620 "
                                    "--gap-mm 17x20 --output-type sdi_output --name Lobby -o") +
                              QStringList{file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const auto project = ProjectFile::decode(written.readAll());
    ASSERT_TRUE(project.ok());
    const Project& p = project.value();
    ASSERT_EQ(p.canvases.size(), 1);
    // The expected sizes match gaps converted at each panel's pixels per millimetre and rounded:
    // 17 × 1920 / 1100 ≈ 29.7 gives 30, so 1920 + 30 + 1920 = 3870; 20 × 1080 / 620 ≈ 34.8 gives
    // 35, so 1080 + 35 + 1080 = 2195.
    EXPECT_EQ(p.canvases[0].pixelWidth, 3870);
    EXPECT_EQ(p.canvases[0].pixelHeight, 2195);
    ASSERT_EQ(p.splits.size(), 1);
    QList<PixelRect> rects;
    for (const SplitSegment& segment : p.splits[0].segments) {
        rects << segment.rect;
    }
    EXPECT_EQ(rects, (QList<PixelRect>{{0, 0, 1920, 1080}, {1950, 0, 1920, 1080},
                                       {0, 1115, 1920, 1080}, {1950, 1115, 1920, 1080}}));
    ASSERT_EQ(p.outputs.size(), 4);
    // The fourth output is row 2, column 2, so the rectangle order above is row by row, left to
    // right.
    EXPECT_EQ(p.outputs[3].name, QStringLiteral("Lobby R2C2"));
    EXPECT_EQ(p.outputs[3].type, OutputType::sdiOutput);
    EXPECT_EQ(p.sources[0].placeholderStyle, PlaceholderStyle::wallTest);
}

// Impossible input exits 2 with its reason and leaves the file as it was.
TEST(CliWallTest, ImpossibleWallsWriteNothing) {
    // Each row pairs wall arguments with a fragment that must appear in standard error; for
    // example 8 × 9 = 72 panels exceeds the limit of 64, and 5 × 7680 by 2 × 4320 gives the
    // 38400×8640 canvas.
    const struct {
        const char* args;
        const char* error;
    } cases[] = {
        {"--rows 2 --columns 2 --panel 0x1080", "A panel needs at least 1 × 1 pixels, not 0×1080"},
        {"--rows -1 --columns 2 --panel 1920x1080", "at least one row and one column, not -1 × 2"},
        {"--rows 2 --columns 2 --panel 1920x1080 --panel-mm 1100x620 --gap-mm 1200x20",
         "The horizontal gap of 1200 mm is wider than a panel (1100 mm)"},
        {"--rows 8 --columns 9 --panel 100x100", "at most 64 panels; 8 × 9 makes 72"},
        {"--rows 2 --columns 5 --panel 7680x4320",
         "canvas of 38400×8640 pixels is larger than the renderer's limit"},
        {"--rows 2 --columns 2 --panel 1920x1080 --output-type fax_output",
         "unknown output type \"fax_output\"; one of "},
        {"--rows 2 --columns 2 --panel 1920x1080 --panel-mm 1100x620 --gap-mm 17x20 --overlap 10",
         "give either --gap-mm or --overlap, not both"},
        {"--rows 2 --columns 2 --panel 1920x1080 --gap-mm 17x20", "--gap-mm needs --panel-mm"},
        {"--rows 2 --columns 2 --panel 1920x1080 --overlap 100%",
         "An overlap of 100% leaves nothing of a 1920-pixel picture"},
        {"--rows 2 --columns 2 --panel 1920x1080 --rotate 45", "--rotate needs 0, 90, 180 or 270"},
        {"--rows 2 --columns 2 --panel big", "--panel needs WxH in whole pixels"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("show.tvrn"));
    // An existing project is placed at the output path first, so each rejected run can be checked
    // for leaving it byte for byte unchanged.
    const QByteArray before = ProjectFile::encode(exampleProject()).value();
    QFile existing(file);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write(before);
    existing.close();
    // Every run targets the same file, so a single run that writes anything fails the comparison
    // for it and for every later row.
    for (const auto& c : cases) {
        const CliRun run =
            runCli(QStringList{QStringLiteral("wall")} + words(c.args) + QStringList{"-o", file});
        EXPECT_EQ(run.exitCode, 2) << c.args;
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.error))) << run.err.toStdString();
        QFile after(file);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        // Comparing the full bytes catches truncation and partial writes as well as replacement.
        EXPECT_EQ(after.readAll(), before) << c.args;
    }
    // Only the original file may remain, so a failed run must also leave no temporary or partial
    // file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("show.tvrn")});
}

// A new command needs a case that succeeds and one that fails in the table above.
TEST(CliCommandTableTest, EveryCommandHasAGoodAndABadCase) {
    // Iterates the registered commands, so a command added to the table fails this test until
    // kCases has rows for it.
    for (const cli::CliCommand& command : cli::commandTable()) {
        bool good = false;
        bool bad = false;
        for (const CliCase& c : kCases) {
            const qsizetype at = c.args.indexOf(QLatin1String(command.name));
            // A row counts only when the command name is the first argument, or the second after
            // --verbose; an exit of 0 marks it good and any other code bad, so "play without live
            // outputs" with code 1 counts as bad.
            if (at == 0 || (at == 1 && c.args.first() == QLatin1String("--verbose"))) {
                (c.exitCode == 0 ? good : bad) = true;
            }
        }
        // Streams the command name into the failure message, so the uncovered command is named.
        EXPECT_TRUE(good && bad) << command.name;
    }
}

}  // namespace
}  // namespace tavorin::testing
