/*
 * Answers the remote-control requests of one document session and turns the session's own signals
 * into events for clients. handle() strips the API prefix and percent-decodes the path, then sends
 * picture requests to snapshot() and every other request to serve(). serve() answers reads from
 * the store's current project, and turns edits into ControlOperations, which commit() applies to a
 * copy and hands to the store as one step. Cached state sits between calls: the encoded project
 * until the next project change, the last output-state array for change detection, and per-source
 * frame-arrival timers and per-output frame counts sampled once a second for status().
 */
#include "control/control_api.h"

#include "control/control_events.h"
#include "control/control_operation.h"
#include "model/enum_traits.h"
#include "model/json_coding.h"
#include "model/project_file.h"
#include "store/issue_presentation.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace tavorin {
namespace {

// Eight characters; decodedSegments() cuts exactly this many bytes off, so only paths already
// checked to start with it may be passed there.
const QByteArray kApiPrefix = "/api/v1/";

// Goes through the file encoder and parses the bytes back, so clients see the project exactly as
// it is saved; if encoding fails the answer is an empty object rather than an error.
QJsonObject projectObject(const Project& project) {
    const Result<QByteArray> bytes = ProjectFile::encode(project);
    return bytes ? QJsonDocument::fromJson(bytes.value()).object() : QJsonObject{};
}

// For example "/api/v1/outputs/Left%20wall/snapshot.png" gives ["outputs", "Left wall",
// "snapshot.png"]; a trailing slash leaves an empty last segment, which no route matches.
QStringList decodedSegments(const QByteArray& path) {
    QStringList segments;
    for (const QByteArray& part : path.mid(kApiPrefix.size()).split('/')) {
        segments << QUrl::fromPercentEncoding(part);
    }
    return segments;
}

HttpResponse okJson(const QJsonObject& object) {
    return HttpResponse::json(200, QJsonDocument(object));
}

HttpResponse errorOf(const ApiError& error) {
    return HttpResponse::error(error.status, error.message);
}

QString pathText(const ControlApi::Request& request) {
    return QString::fromLatin1(request.method) + u' ' + QString::fromUtf8(request.path);
}

// No "w" gives the default 320. A value that is not a whole number, or lies outside 16 to
// kMaxSnapshotWidth, gives nullopt, which the caller answers with 400.
std::optional<int> snapshotWidth(const QByteArray& query) {
    const QUrlQuery items(QString::fromUtf8(query));
    if (!items.hasQueryItem(QStringLiteral("w"))) {
        return ControlApi::kDefaultSnapshotWidth;
    }
    bool ok = false;
    const int width = items.queryItemValue(QStringLiteral("w")).toInt(&ok);
    if (!ok || width < 16 || width > ControlApi::kMaxSnapshotWidth) {
        return std::nullopt;
    }
    return width;
}

// Keeps the picture's aspect ratio. For example, width 320 of a 1920x1080 canvas gives
// llround(320*1080/1920) = 180. A very tall source is capped at four times the largest width, and
// an unknown size falls back to 16:9 (320 gives 180).
int heightFor(int width, qint64 fullWidth, qint64 fullHeight) {
    if (fullWidth <= 0 || fullHeight <= 0) {
        return std::max(1, width * 9 / 16);
    }
    return int(std::clamp<qint64>(std::llround(double(width) * double(fullHeight) / double(fullWidth)),
                                  1, ControlApi::kMaxSnapshotWidth * 4));
}

}  // namespace

// projectFields_ is taken once from the project at construction and passed to every
// projectDifference call later.
ControlApi::ControlApi(DocumentSession& session, QObject* parent)
    : QObject(parent), session_(session),
      projectFields_(ControlEvents::projectFields(session.store().project())) {
    // Seeds the comparison base, so followStatuses() emits only when a state differs from what was
    // there at start.
    lastOutputStates_ = outputStatesArray();
    connect(&session_.store(), &ProjectStore::projectChanged, this, &ControlApi::followProject);
    connect(&session_.store(), &ProjectStore::validationIssuesChanged, this,
            [this] { emit issuesChanged(revision(), issues()); });
    connect(&session_.outputEngines(), &OutputEngineRegistry::statusByOutputIdChanged, this,
            &ControlApi::followStatuses);
    connect(&session_.sourceCapture(), &SourceCaptureService::framesChanged, this,
            &ControlApi::followFrames);
    // The stats timer fires every kStatsIntervalMs. sinceStatsSample_ measures the real time
    // between ticks, so fps stays right when a tick comes late.
    statsTimer_.setInterval(kStatsIntervalMs);
    connect(&statsTimer_, &QTimer::timeout, this, &ControlApi::sampleStats);
    statsTimer_.start();
    sinceStatsSample_.start();
    // Records the frames already held at construction, so sources that are receiving before the
    // first framesChanged still get an arrival time.
    followFrames();
}

// Every path that does not start with the prefix gets 404 here, before any decoding.
void ControlApi::handle(const Request& request, QObject* receiver, const Reply& reply) {
    if (!request.path.startsWith(kApiPrefix)) {
        reply(HttpResponse::error(404, QStringLiteral("no such request: %1").arg(pathText(request))));
        return;
    }
    const QStringList segments = decodedSegments(request.path);
    // Only the three-segment form canvases/ID/snapshot.png or outputs/ID/snapshot.png is drawn
    // asynchronously; every other route is answered synchronously through serve().
    if (segments.size() == 3 && segments[2] == QLatin1String("snapshot.png") &&
        (segments[0] == QLatin1String("canvases") || segments[0] == QLatin1String("outputs"))) {
        snapshot(request, segments, receiver, reply);
        return;
    }
    reply(serve(request, segments));
}

HttpResponse ControlApi::serve(const Request& request, const QStringList& segments) {
    const QString route = segments.join(u'/');
    // HEAD is accepted wherever GET is; on these JSON routes the same body is built for both.
    const bool get = request.method == "GET" || request.method == "HEAD";
    // The three read-only routes take no body and never touch the store.
    if (route == QLatin1String("status") || route == QLatin1String("project") ||
        route == QLatin1String("issues")) {
        if (!get) {
            return HttpResponse::error(405, QStringLiteral("%1 is not allowed on %2; use GET")
                                                .arg(QString::fromLatin1(request.method), route));
        }
        return okJson(route == QLatin1String("status")    ? status()
                      : route == QLatin1String("project") ? project()
                                                          : issues());
    }
    if (route == QLatin1String("batch")) {
        if (request.method != "POST") {
            return HttpResponse::error(405, QStringLiteral("use POST for batch"));
        }
        return batch(request.body);
    }
    // An empty or whitespace-only body stays a null QJsonValue, so operations that need no body
    // can be sent without one.
    QJsonValue body;
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError) {
            return HttpResponse::error(400, QStringLiteral("body is not JSON: %1 at byte %2")
                                                .arg(error.errorString())
                                                .arg(error.offset));
        }
        body = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    }
    // The result has two levels. nullopt means the method and path name no operation (404). A
    // present result holding an error means the route exists but the request is bad, and that
    // error's own status is used.
    auto operation = ControlOperation::parse(request.method, segments, body);
    if (!operation) {
        return HttpResponse::error(404, QStringLiteral("no such request: %1").arg(pathText(request)));
    }
    if (!*operation) {
        return errorOf(operation->error());
    }
    return commit({operation->value()}, QStringLiteral("Edit Mapping"));
}

// Every operation is applied to a copy, and the first one that fails returns its error before
// anything reaches the store, so a batch is all or nothing.
HttpResponse ControlApi::commit(const QList<ControlOperation>& operations, const QString& action) {
    Project next = session_.store().project();
    for (qsizetype i = 0; i < operations.size(); ++i) {
        if (auto error = operations[i].applyTo(next)) {
            // The "requests[i]:" prefix is added only for real batches; a single request keeps its
            // plain message.
            if (operations.size() > 1) {
                error->message = QStringLiteral("requests[%1]: %2").arg(i).arg(error->message);
            }
            return errorOf(*error);
        }
    }
    // Batches made only of output switches go through switchOutputs instead of a named
    // transaction. Any other operation in the batch sends the whole batch through transact().
    const bool onlySwitches = std::all_of(operations.cbegin(), operations.cend(),
                                          [](const ControlOperation& op) { return op.onlySwitches(); });
    const auto take = [&next](Project& project) { project = next; };
    if (onlySwitches) {
        session_.store().switchOutputs(take);
    } else {
        // The timestamp is left out of the comparison below. An edit that changes nothing else
        // therefore makes no transaction, and the reply carries the unchanged revision.
        next.updatedAt = QDateTime::currentDateTimeUtc();
        const Project before = session_.store().project();
        Project compared = next;
        compared.updatedAt = before.updatedAt;
        if (compared != before) {
            session_.store().transact(action, take);
        }
    }
    // The revision is read after the store call, so the client can match it against the
    // projectChanged events it receives.
    return okJson({{QStringLiteral("revision"), qint64(revision())}});
}

// The whole body must parse, and every item must be a known operation, before any of them is
// applied.
HttpResponse ControlApi::batch(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) {
        return HttpResponse::error(400, QStringLiteral("body is not JSON: %1 at byte %2")
                                            .arg(error.errorString())
                                            .arg(error.offset));
    }
    // Accepts a bare array or {"requests": [...]}. Any other shape reads as an empty array and is
    // rejected by the size check.
    const QJsonArray requests = document.isArray()
                                    ? document.array()
                                    : document.object().value(QStringLiteral("requests")).toArray();
    // The allowed range is 1 to kMaxBatchRequests (1000) items. An empty list is an error, not a
    // no-op.
    if (requests.isEmpty() || requests.size() > kMaxBatchRequests) {
        return HttpResponse::error(
            400, QStringLiteral("body must be a list of 1 to %1 requests, or {\"requests\": [...]}, "
                                "each {\"method\", \"path\", \"body\"}")
                     .arg(kMaxBatchRequests));
    }
    QList<ControlOperation> operations;
    for (qsizetype i = 0; i < requests.size(); ++i) {
        const QJsonObject item = requests[i].toObject();
        // A relative path gets the prefix, so "outputs/X/live" becomes "/api/v1/outputs/X/live". A
        // path that starts with "/" but not with the prefix falls through to nullopt and is
        // refused.
        QByteArray path = item.value(QStringLiteral("path")).toString().toUtf8();
        if (!path.startsWith('/')) {
            path.prepend(kApiPrefix);
        }
        // The method is upper-cased, so "post" in a batch item matches the same operation as
        // "POST".
        const QByteArray method = item.value(QStringLiteral("method")).toString().toUpper().toLatin1();
        // Reads and pictures are refused here because ControlOperation::parse does not recognise
        // them, which gives the same 400 as an unknown path.
        auto operation = path.startsWith(kApiPrefix)
                             ? ControlOperation::parse(method, decodedSegments(path),
                                                       item.value(QStringLiteral("body")))
                             : std::nullopt;
        if (!operation) {
            return HttpResponse::error(
                400, QStringLiteral("requests[%1]: %2 %3 cannot be part of a batch; a batch takes "
                                    "output switches and mapping edits")
                         .arg(i)
                         .arg(QString::fromLatin1(method), QString::fromUtf8(path)));
        }
        // The item's own status is kept, with the index added to the message.
        if (!*operation) {
            return HttpResponse::error(operation->error().status,
                                       QStringLiteral("requests[%1]: %2")
                                           .arg(i)
                                           .arg(operation->error().message));
        }
        operations.append(operation->value());
    }
    return commit(operations, QStringLiteral("Remote Changes"));
}

void ControlApi::snapshot(const Request& request, const QStringList& segments, QObject* receiver,
                          const Reply& reply) {
    // The PNG bytes cannot go back over a WebSocket reply, so such requests are refused before any
    // lookup.
    if (request.overWebSocket) {
        reply(HttpResponse::error(400, QStringLiteral("pictures are served over HTTP only: GET %1")
                                           .arg(QString::fromUtf8(request.path))));
        return;
    }
    if (request.method != "GET" && request.method != "HEAD") {
        reply(HttpResponse::error(405, QStringLiteral("use GET for pictures")));
        return;
    }
    // The width is checked before the id, so a bad w gives 400 even when the id is unknown too.
    const std::optional<int> width = snapshotWidth(request.query);
    if (!width) {
        reply(HttpResponse::error(400, QStringLiteral("w must be a whole number of pixels from 16 "
                                                      "to %1")
                                           .arg(kMaxSnapshotWidth)));
        return;
    }
    const Project& project = session_.store().project();
    // The render context is built once, and the canvas, the render input and the frames key all
    // come from this one build.
    const OutputRenderContext context = session_.buildRenderContext();
    std::optional<Canvas> canvas;
    std::optional<QUuid> outputId;
    QSize size;
    QString what;
    if (segments[0] == QLatin1String("canvases")) {
        const std::optional<QUuid> id = uuidFromString(QStringView(segments[1]));
        // An id that does not parse as a UUID leaves id empty. The predicate then matches nothing
        // and the reply is 404 with the text as given.
        const auto found = std::find_if(project.canvases.cbegin(), project.canvases.cend(),
                                        [&](const Canvas& c) { return id && c.id == *id; });
        if (found == project.canvases.cend()) {
            reply(HttpResponse::error(
                404, QStringLiteral("no canvas has the id \"%1\"").arg(segments[1])));
            return;
        }
        canvas = *found;
        size = QSize(*width, heightFor(*width, found->pixelWidth, found->pixelHeight));
        what = QStringLiteral("canvas:") + uuidString(found->id);
    } else {
        // findOutput's error already carries its status and message, so it is passed on as is.
        auto index = ControlOperation::findOutput(project, segments[1]);
        if (!index) {
            reply(errorOf(index.error()));
            return;
        }
        const Output& output = project.outputs[index.value()];
        const PixelSize target = outputTargetSize(output);
        size = QSize(*width, heightFor(*width, target.w, target.h));
        // An output that no canvas feeds leaves canvas empty. Then no render input is made and
        // frames stays 0, and the renderer gets only the size and kNothingRoutedColour.
        canvas = context.canvasForOutput(output.id);
        outputId = output.id;
        what = QStringLiteral("output:") + uuidString(output.id);
    }
    std::optional<CanvasRenderer::RenderInput> input;
    quint64 frames = 0;
    if (canvas) {
        const PixelSize drawn{size.width(), size.height()};
        // An output is drawn through its own render input, a bare canvas through the canvas input,
        // each at the requested size.
        input = outputId ? context.renderInputForOutput(*outputId, drawn)
                         : context.renderInput(*canvas, drawn);
        frames = framesKey(canvas->id, context);
    }
    // The key joins target, size, project revision and mapped-frame state. For example
    // "output:ID/320x180/r42/f123" changes as soon as either the project or a source frame
    // changes.
    const QString key = QStringLiteral("%1/%2x%3/r%4/f%5")
                            .arg(what)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(revision())
                            .arg(frames);
    const bool headOnly = request.method == "HEAD";
    // reply is captured by value because the callback runs later. Whether it runs once receiver is
    // gone is for SnapshotRenderer to decide.
    const bool accepted = snapshots_.request(
        key, std::move(input), size, kNothingRoutedColour, receiver,
        [reply, headOnly](std::optional<QByteArray> png) {
            if (!png) {
                reply(HttpResponse::error(500, QStringLiteral("the picture could not be drawn")));
                return;
            }
            HttpResponse response;
            response.contentType = "image/png";
            // HEAD gets the same status and content type with an empty body.
            response.body = headOnly ? QByteArray() : *png;
            reply(response);
        });
    // request() returns false when the renderer will not take the job; the callback is then not
    // relied on and 503 is sent here.
    if (!accepted) {
        reply(HttpResponse::error(503, QStringLiteral("too many pictures are being drawn; ask "
                                                      "again in a moment")));
    }
}

// Folds each mapped source's frame id, in mapping order, into a 64-bit polynomial (multiplier
// 1000003, wrapping on overflow). A source missing from sourceFrames adds idOf of a
// default-constructed frame.
quint64 ControlApi::framesKey(const QUuid& canvasId, const OutputRenderContext& context) const {
    quint64 key = 0;
    for (const Mapping& mapping : context.mappingsForCanvas(canvasId)) {
        key = key * 1000003u + idOf(context.sourceFrames.value(mapping.sourceId));
    }
    return key;
}

// Rebuilt on every call from the store, the engine registry and the capture service; only fps and
// frame arrival times come from state kept here.
QJsonObject ControlApi::status() const {
    const Project& project = session_.store().project();
    const QHash<QUuid, OutputEngineStatus>& statuses = session_.outputEngines().statusByOutputId();
    const QHash<QUuid, OutputFrameStats::Snapshot> frameStats =
        session_.outputEngines().frameStatsByOutputId();
    QJsonArray outputs;
    for (const Output& output : project.outputs) {
        const auto status = statuses.constFind(output.id);
        // An output with no engine status entry is reported as stopped, with no detail and 0 fps;
        // its frame counters are still read and default to zero.
        const bool running = status != statuses.constEnd();
        const OutputFrameStats::Snapshot stats = frameStats.value(output.id);
        outputs.append(QJsonObject{
            {QStringLiteral("id"), uuidString(output.id)},
            {QStringLiteral("name"), output.label()},
            {QStringLiteral("type"), rawString(output.type)},
            {QStringLiteral("live"), output.isLive},
            {QStringLiteral("enabled"), output.isEnabled},
            {QStringLiteral("state"), rawString(running ? status->state : OutputEngineState::stopped)},
            {QStringLiteral("detail"), running ? status->detail : QString()},
            {QStringLiteral("fps"), running ? fpsByOutput_.value(output.id) : 0.0},
            {QStringLiteral("framesSent"), stats.framesSent},
            {QStringLiteral("framesLate"), stats.framesLate},
            {QStringLiteral("framesRepeated"), stats.framesRepeated},
            {QStringLiteral("framesDropped"), stats.framesDropped},
        });
    }
    const QHash<QUuid, BgraFrame>& frames = session_.sourceCapture().frames();
    const QSet<QUuid>& awaiting = session_.sourceCapture().sourcesAwaitingFrames();
    QJsonArray sources;
    for (const Source& source : project.sources) {
        const bool hasFrame = frames.contains(source.id);
        // Source state is checked in order: a held frame means receiving, else a source waiting
        // for frames means starting, else noFrame. frameAgeMs is null unless a frame is held and
        // an arrival time was recorded.
        const auto arrival = frameArrivalBySource_.constFind(source.id);
        sources.append(QJsonObject{
            {QStringLiteral("id"), uuidString(source.id)},
            {QStringLiteral("name"), source.displayName.value_or(source.name)},
            {QStringLiteral("state"), hasFrame                       ? QStringLiteral("receiving")
                                      : awaiting.contains(source.id) ? QStringLiteral("starting")
                                                                     : QStringLiteral("noFrame")},
            {QStringLiteral("frameAgeMs"), hasFrame && arrival != frameArrivalBySource_.constEnd()
                                               ? QJsonValue(arrival->elapsed())
                                               : QJsonValue()},
        });
    }
    return {
        {QStringLiteral("revision"), qint64(revision())},
        {QStringLiteral("outputs"), outputs},
        {QStringLiteral("sources"), sources},
        {QStringLiteral("process"),
         QJsonObject{{QStringLiteral("cpuPercent"), usage_.cpuPercent()},
                     {QStringLiteral("residentBytes"), usage_.residentBytes()}}},
    };
}

// Each issue is shown with the same group, title and detail text that the store's issue
// presentation gives.
QJsonObject ControlApi::issues() const {
    const Project& project = session_.store().project();
    QJsonArray list;
    for (const ValidationIssue& issue : session_.store().validationIssues()) {
        list.append(QJsonObject{
            {QStringLiteral("group"),
             IssuePresentation::groupTitle(IssuePresentation::groupOf(issue.kind))},
            {QStringLiteral("title"), IssuePresentation::title(issue, project)},
            {QStringLiteral("detail"), IssuePresentation::detail(issue, project)},
            {QStringLiteral("message"), issue.message()},
        });
    }
    return {{QStringLiteral("revision"), qint64(revision())}, {QStringLiteral("issues"), list}};
}

// Holds only the fields that outputStateChanged compares; detail is added only in the error state,
// so detail changes in other states do not count as changes.
QJsonArray ControlApi::outputStatesArray() const {
    const QHash<QUuid, OutputEngineStatus>& statuses = session_.outputEngines().statusByOutputId();
    QJsonArray outputs;
    for (const Output& output : session_.store().project().outputs) {
        const auto status = statuses.constFind(output.id);
        const bool running = status != statuses.constEnd();
        QJsonObject entry{
            {QStringLiteral("id"), uuidString(output.id)},
            {QStringLiteral("name"), output.label()},
            {QStringLiteral("live"), output.isLive},
            {QStringLiteral("state"), rawString(running ? status->state : OutputEngineState::stopped)},
        };
        if (running && status->state == OutputEngineState::error) {
            entry.insert(QStringLiteral("detail"), status->detail);
        }
        outputs.append(entry);
    }
    return outputs;
}

QJsonObject ControlApi::outputStates() const {
    return {{QStringLiteral("outputs"), outputStatesArray()}};
}

QJsonObject ControlApi::project() const {
    // Encoded lazily and kept until followProject() clears it, so repeated reads at one revision
    // encode once.
    if (!projectJson_) {
        projectJson_ = projectObject(session_.store().project());
    }
    return *projectJson_;
}

quint64 ControlApi::revision() const {
    return session_.store().revision();
}

// The event is made from the notice: only the records it names are written out. The whole
// project is written only when a client asks for it.
void ControlApi::followProject(const ProjectChange& change) {
    // The cache is dropped first, so any project() call made while handling the signal below
    // encodes the new project.
    projectJson_.reset();
    emit projectChanged(change.revision,
                        ControlEvents::projectDifference(change, session_.store().project(),
                                                         projectFields_));
    // Output names and live flags in the state array come from the project, so a change to outputs
    // can change that array without any engine status change.
    if (!change.outputs.isEmpty()) {
        followStatuses();
    }
}

// Only what a user acts on: live switches and engine states (and an error's reason). Frame
// counts in the detail line change every second and reach clients as stats.
void ControlApi::followStatuses() {
    // Compares whole arrays, so adding, removing or reordering outputs also counts as a change.
    QJsonArray states = outputStatesArray();
    if (states != lastOutputStates_) {
        lastOutputStates_ = std::move(states);
        emit outputStateChanged(revision(), {{QStringLiteral("outputs"), lastOutputStates_}});
    }
}

void ControlApi::followFrames() {
    const QHash<QUuid, BgraFrame>& frames = session_.sourceCapture().frames();
    for (auto frame = frames.cbegin(); frame != frames.cend(); ++frame) {
        // operator[] creates a zero entry for a source seen for the first time.
        quint64& id = frameIdBySource_[frame.key()];
        // The timer restarts only when the frame id changes, so frameAgeMs measures time since the
        // newest distinct frame, not since the last signal.
        if (id != idOf(frame.value())) {
            id = idOf(frame.value());
            frameArrivalBySource_[frame.key()].start();
        }
    }
}

void ControlApi::sampleStats() {
    // At least 1 ms, so the division cannot be by zero. The first tick measures from construction.
    const double seconds = std::max<qint64>(1, sinceStatsSample_.restart()) / 1000.0;
    const QHash<QUuid, OutputFrameStats::Snapshot> now =
        session_.outputEngines().frameStatsByOutputId();
    fpsByOutput_.clear();
    for (auto stats = now.cbegin(); stats != now.cend(); ++stats) {
        const qint64 before = lastFrameStats_.value(stats.key()).framesSent;
        // A count lower than last time means the counter started over, so the whole new count is
        // taken as this period's frames.
        const qint64 sent = stats->framesSent >= before ? stats->framesSent - before : stats->framesSent;
        // Rounded to two decimals. For example 60 frames in 1.002 s gives 59.88.
        fpsByOutput_.insert(stats.key(), std::round(double(sent) / seconds * 100) / 100);
    }
    // Outputs missing from this sample are dropped, so they start again from zero when they
    // reappear.
    lastFrameStats_ = now;
    usage_.sample();
    // status() runs after fpsByOutput_ and usage_ are updated, so the emitted figures belong to
    // this tick.
    emit statsSampled(revision(), status());
}

}  // namespace tavorin
