/*
 * Tests the registry that groups output engines by output type. A fixture registers two recording
 * engines, one for NDI and one for SDI, and keeps raw pointers to them. The tests then check
 * several things: looking up an engine by type; which outputs the registry agrees to send; that
 * sync, context and stop calls reach every engine; that the engines' statuses merge into one table
 * with a change signal; and that a later engine replaces an earlier one of the same type. Two
 * standalone tests cover the built-in engine set and the raw-string conversion of engine states.
 */
#include "outputs/output_engine_registry.h"
#include "io/builtin/builtin_technologies.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tavorin {
namespace {

// Each call gets a fresh UUID. `isEnabled` keeps `Output`'s default, which the send test expects
// to be enabled.
Output output(OutputType type, bool isLive = true) {
    Output output;
    output.id = QUuid::createUuid();
    output.type = type;
    output.isLive = isLive;
    return output;
}

// Records what the registry hands it and reports what the test tells it to.
class RecordingEngine : public OutputEngine {
public:
    RecordingEngine(OutputType type, QString name) : type_(type), name_(std::move(name)) {}

    OutputType outputType() const override { return type_; }
    QString displayName() const override { return name_; }
    void syncWithContext(const QList<Output>& outputs,
                         const std::optional<OutputRenderContext>&) override {
        synced = outputs;
    }
    void updateRenderContext(const OutputRenderContext&) override { ++contextUpdates; }
    void stop(const QUuid& outputId) override { stopped.append(outputId); }
    void stopAll() override { ++stopAllCalls; }
    const QHash<QUuid, OutputEngineStatus>& statusByOutputId() const override { return statuses; }

    void report(const QUuid& outputId, OutputEngineState state) {
        // The engine's name goes into the status's detail field, which the status-table test reads
        // back.
        statuses.insert(outputId, {outputId, state, name_, std::nullopt, {}});
        // The registry listens for this signal, so it is what makes a reported status show up in
        // the merged table.
        emit statusByOutputIdChanged();
    }

    QList<Output> synced;
    int contextUpdates = 0;
    QList<QUuid> stopped;
    int stopAllCalls = 0;
    QHash<QUuid, OutputEngineStatus> statuses;

private:
    OutputType type_;
    QString name_;
};

class OutputEngineRegistryTest : public ::testing::Test {
protected:
    // SDI is added before NDI, so the expected order "NDI", "SDI" in `displayNames` does not come
    // from insertion order.
    OutputEngineRegistryTest() {
        auto ndi = std::make_unique<RecordingEngine>(OutputType::ndiOutput, "NDI");
        auto sdi = std::make_unique<RecordingEngine>(OutputType::sdiOutput, "SDI");
        // The registry takes ownership on `add`, and these raw pointers stay valid as long as
        // `registry_` lives.
        ndi_ = ndi.get();
        sdi_ = sdi.get();
        registry_.add(std::move(sdi));
        registry_.add(std::move(ndi));
        // Counts every change signal from the registry, so tests can check how many times it
        // fired.
        QObject::connect(&registry_, &OutputEngineRegistry::statusByOutputIdChanged,
                         [this] { ++changes_; });
    }

    OutputEngineRegistry registry_;
    RecordingEngine* ndi_ = nullptr;
    RecordingEngine* sdi_ = nullptr;
    int changes_ = 0;
};

TEST_F(OutputEngineRegistryTest, FindsEnginesByOutputType) {
    EXPECT_EQ(registry_.engineFor(OutputType::ndiOutput), ndi_);
    EXPECT_EQ(registry_.engineFor(OutputType::sdiOutput), sdi_);
    EXPECT_EQ(registry_.engineFor(OutputType::syphonOutput), nullptr);
    EXPECT_EQ(registry_.displayNames(), QStringList({"NDI", "SDI"}));
}

TEST_F(OutputEngineRegistryTest, SendsOnlyEnabledLiveOutputsThatHaveAnEngine) {
    Output disabled = output(OutputType::ndiOutput);
    disabled.isEnabled = false;
    EXPECT_TRUE(registry_.sends(output(OutputType::ndiOutput)));
    EXPECT_TRUE(registry_.sends(output(OutputType::sdiOutput)));
    EXPECT_FALSE(registry_.sends(output(OutputType::syphonOutput)));
    // The second argument makes this output not live, so it is refused even though an NDI engine
    // exists.
    EXPECT_FALSE(registry_.sends(output(OutputType::ndiOutput, false)));
    EXPECT_FALSE(registry_.sends(disabled));
}

TEST_F(OutputEngineRegistryTest, HandsEveryEngineTheOutputsTheContextAndTheStops) {
    const QList<Output> outputs{output(OutputType::ndiOutput), output(OutputType::sdiOutput)};
    registry_.syncWithContext(outputs, std::nullopt);
    registry_.updateRenderContext({});
    // The stop for the SDI output's id is expected to reach the NDI engine as well, since every
    // engine gets every call.
    registry_.stop(outputs[1].id);
    registry_.stopAll();
    for (const RecordingEngine* engine : {ndi_, sdi_}) {
        EXPECT_EQ(engine->synced, outputs);
        EXPECT_EQ(engine->contextUpdates, 1);
        EXPECT_EQ(engine->stopped, QList<QUuid>{outputs[1].id});
        EXPECT_EQ(engine->stopAllCalls, 1);
    }
}

TEST_F(OutputEngineRegistryTest, OneStatusTableHoldsTheStatusesOfEveryEngine) {
    const QUuid ndiOutput = QUuid::createUuid();
    const QUuid sdiOutput = QUuid::createUuid();
    ndi_->report(ndiOutput, OutputEngineState::running);
    sdi_->report(sdiOutput, OutputEngineState::error);

    const QHash<QUuid, OutputEngineStatus>& statuses = registry_.statusByOutputId();
    ASSERT_EQ(statuses.size(), 2);
    EXPECT_EQ(statuses[ndiOutput].detail, "NDI");
    EXPECT_EQ(statuses[sdiOutput].state, OutputEngineState::error);
    // Two reports give exactly two registry signals, one per report.
    EXPECT_EQ(changes_, 2);

    // Emptying SDI's own table and re-signalling drops its entry from the merged table. A second
    // signal with nothing changed leaves the count at 3, not 4, so the registry signals only when
    // the merged table actually differs.
    sdi_->statuses.clear();
    emit sdi_->statusByOutputIdChanged();
    EXPECT_EQ(registry_.statusByOutputId().keys(), QList<QUuid>{ndiOutput});
    emit sdi_->statusByOutputIdChanged();
    EXPECT_EQ(changes_, 3);
}

TEST_F(OutputEngineRegistryTest, AnEngineAddedForATypeReplacesTheOneBefore) {
    auto replacement = std::make_unique<RecordingEngine>(OutputType::ndiOutput, "NDI 2");
    RecordingEngine* added = replacement.get();
    registry_.add(std::move(replacement));
    EXPECT_EQ(registry_.engineFor(OutputType::ndiOutput), added);
    // The old "NDI" name is gone, so the replaced engine no longer counts.
    EXPECT_EQ(registry_.displayNames(), QStringList({"NDI 2", "SDI"}));
}

TEST(StandardOutputEngines, SendNDIOutputs) {
    const std::unique_ptr<OutputEngineRegistry> registry = builtinTechnologies().outputEngines();
    EXPECT_TRUE(registry->hasEngineFor(OutputType::ndiOutput));
    EXPECT_EQ(registry->engineFor(OutputType::ndiOutput)->displayName(), "NDI");
}

TEST(OutputEngineState, RawValuesRoundTrip) {
    // Every listed case must survive conversion to its raw string and back.
    for (const auto& [state, raw] : EnumTraits<OutputEngineState>::cases) {
        EXPECT_EQ(enumFromRaw<OutputEngineState>(rawString(state)), state);
    }
    EXPECT_EQ(rawString(OutputEngineState::running), QStringLiteral("running"));
    // "paused" is not a raw value of any state, so it parses to `nullopt`.
    EXPECT_EQ(enumFromRaw<OutputEngineState>(u"paused"), std::nullopt);
    OutputEngineStatus status;
    status.id = QUuid::createUuid();
    status.state = OutputEngineState::error;
    OutputEngineStatus same = status;
    EXPECT_EQ(status, same);
    // Statuses that differ only in their info map still compare unequal.
    same.info.insert("path", "/usr/lib");
    EXPECT_NE(status, same);
}

}  // namespace
}  // namespace tavorin
