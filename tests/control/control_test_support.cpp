/*
 * Builds the fixture shared by the control tests. It is a project with one 64x36 canvas, red and
 * blue 8x8 placeholder sources, two mappings and three outputs, each routed from that canvas. The
 * project is opened in a started session, with a control server listening on system-chosen ports.
 * Tests then find outputs by name through output(), and teardown removes the server before the
 * session it was built on.
 */
#include "control_test_support.h"

namespace tavorin::testing {

Source solidSource(const QString& name, PlaceholderStyle style) {
    Source source;
    source.id = QUuid::createUuid();
    source.name = name;
    source.type = SourceType::placeholder;
    source.pixelWidth = 8;
    source.pixelHeight = 8;
    source.placeholderStyle = style;
    source.isPlaceholder = true;
    return source;
}

Project controlProject() {
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Control");
    project.createdAt = QDateTime::fromMSecsSinceEpoch(1735000000000, Qt::UTC);
    project.updatedAt = project.createdAt;
    Canvas wall;
    wall.id = QUuid::createUuid();
    wall.name = QStringLiteral("Wall");
    wall.pixelWidth = 64;
    wall.pixelHeight = 36;
    const Source red = solidSource(QStringLiteral("Red"), PlaceholderStyle::solidRed);
    const Source blue = solidSource(QStringLiteral("Blue"), PlaceholderStyle::solidBlue);
    const auto output = [](const QString& name, bool live, bool enabled) {
        Output o;
        o.id = QUuid::createUuid();
        o.name = name;
        o.type = OutputType::ndiOutput;
        o.isLive = live;
        o.isEnabled = enabled;
        o.resolution = PixelSize{32, 18};
        return o;
    };
    project.canvases = {wall};
    project.sources = {red, blue};
    // Red fills the canvas; blue covers the bottom-right 8x8 corner, 56 to 63 by 28 to 35, so
    // snapshots show blue there over red.
    project.mappings = {{QUuid::createUuid(), wall.id, red.id, PixelRect{0, 0, 64, 36}, false},
                        {QUuid::createUuid(), wall.id, blue.id, PixelRect{56, 28, 8, 8}, false}};
    // Wall live, Side enabled but off, Spare disabled: the three states the output tests rely on.
    project.outputs = {output(QStringLiteral("Wall"), true, true),
                       output(QStringLiteral("Side"), false, true),
                       output(QStringLiteral("Spare"), false, false)};
    for (const Output& o : project.outputs) {
        project.routes.append({QUuid::createUuid(), wall.id, o.id});
    }
    return project;
}

ControlServerOptions ControlServerTest::testOptions() {
    ControlServerOptions options;
    // Port 0 lets the system choose free ports, which the tests then read back from the server.
    options.httpPort = 0;
    options.oscAddress = QHostAddress(QHostAddress::LocalHost);
    options.oscPort = 0;
    options.heartbeatIntervalMs = 200;
    return options;
}

ControlServerTest::ControlServerTest(ControlServerOptions options)
    : session_(std::make_unique<DocumentSession>(controlProject(), ndiEngines(loader_))) {
    session_->start();
    server_ = std::make_unique<ControlServer>(*session_, kToken, options);
    const std::optional<QString> error = server_->listen();
    // The message is built only when the expectation fails, which happens only when an error is
    // present.
    EXPECT_FALSE(error) << error->toStdString();
}

ControlServerTest::~ControlServerTest() {
    // The server was constructed on *session_, so it is destroyed first.
    server_.reset();
    session_.reset();
}

const Output& ControlServerTest::output(const QString& name) const {
    for (const Output& o : project().outputs) {
        if (o.name == name) {
            return o;
        }
    }
    // A misnamed output fails the test by throwing, since a reference must always be returned.
    throw std::runtime_error("no output " + name.toStdString());
}

}  // namespace tavorin::testing
