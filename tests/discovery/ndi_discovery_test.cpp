#include "io/ndi/ndi_discovery.h"
#include "support/ndi_standin/ndi_standin_probe.h"

#include <gtest/gtest.h>

namespace tavorin {
namespace {

const QString kStandinPath = QStringLiteral(NDI_STANDIN_PATH);

class NDIDiscoveryTest : public ::testing::Test {
protected:
    // Declared first, so it is built before the loader and destroyed after it.
    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader loader_{{kStandinPath}};
};

TEST_F(NDIDiscoveryTest, ListsTheFindersSourcesSkippingNamelessOnes) {
    // The source with no name must be dropped, leaving two.
    probe_.setSources({{"STUDIO (Wall A)", "10.0.0.2:5961"},
                       {std::nullopt, "10.0.0.3:5961"},
                       {"CAMERA-PC (C\u00e4m 1)", "10.0.0.4:5961"}});
    NDIDiscovery discovery(loader_);
    const QList<DetectedSource> sources = discovery.sources();
    ASSERT_EQ(sources.size(), 2);
    // The id is ndi: plus the full sender name, machine part included.
    EXPECT_EQ(sources[0], (DetectedSource{.id = QStringLiteral("ndi:STUDIO (Wall A)"),
                                          .name = QStringLiteral("STUDIO (Wall A)"),
                                          .type = SourceType::ndi,
                                          .provider = SourceProvider{.appName = "NDI"}}));
    EXPECT_EQ(sources[1].name, QStringLiteral("CAMERA-PC (C\u00e4m 1)"));
    EXPECT_FALSE(discovery.missingRuntime().has_value());
}

// The project's own senders, on any machine, until they are renamed; only its NDI outputs.
TEST_F(NDIDiscoveryTest, CallsTheProjectsNDISendersOnAnyMachineItsOwnOutputs) {
    const auto output = [](const char* name, OutputType type) {
        Output o;
        o.name = QString::fromUtf8(name);
        o.type = type;
        return o;
    };
    // Output names compare without case, so wall a matches Wall A inside a sender name; only
    // NDI-type outputs count, which is why HOST (Stage) is not own.
    const QList<Output> wallA = {output("wall a", OutputType::ndiOutput),
                                 output("Stage", OutputType::sdiOutput)};
    const struct {
        const char* source;
        QList<Output> outputs;
        bool isOwn;
    } cases[] = {
        {"STUDIO-MAC (Wall A)", wallA, true},
        {"OTHER-PC (Wall A)", wallA, true},
        {"STUDIO-MAC (Wall AB)", wallA, false},
        {"Wall A", wallA, false},
        {"HOST (Stage)", wallA, false},
        {"STUDIO-MAC (Wall A)", {output("Stage", OutputType::ndiOutput)}, false},
    };
    // Each row gives a sender name, the project's outputs and the expected answer: any machine
    // part before the parentheses matches, the parenthesised part must equal a name exactly, and
    // the bare Wall A without a host part is not own.
    const NDIDiscovery discovery(loader_);
    for (const auto& c : cases) {
        const DetectedSource source{.id = QStringLiteral("ndi:") + QString::fromUtf8(c.source),
                                    .name = QString::fromUtf8(c.source),
                                    .type = SourceType::ndi};
        EXPECT_EQ(discovery.isOwnOutput(source, c.outputs), c.isOwn) << c.source;
    }
}

TEST_F(NDIDiscoveryTest, KeepsOneFinderWatchingForItsWholeLife) {
    {
        NDIDiscovery discovery(loader_);
        // A first query before the sources change, so the second answer must come from the same
        // finder.
        discovery.sources();
        probe_.setSources({{"HOST (X)", "a"}});
        EXPECT_EQ(discovery.sources().size(), 1);
        const NDIStandinFinderCounts counts = probe_.finderCounts();
        // One finder made and still alive after two queries.
        EXPECT_EQ(counts.created, 1);
        EXPECT_EQ(counts.alive, 1);
        // The finder is asked to show local sources, with no groups and no extra IP addresses.
        EXPECT_TRUE(counts.lastShowLocalSources);
        EXPECT_FALSE(counts.lastHadGroups);
        EXPECT_FALSE(counts.lastHadExtraIps);
    }
    // Leaving the scope destroys the discovery and, with it, its finder.
    EXPECT_EQ(probe_.finderCounts().alive, 0);
}

TEST_F(NDIDiscoveryTest, OffersTheLocalOutputOnlyWithTheRuntime) {
    NDIDiscovery loaded(loader_);
    // With the runtime loaded, even a periodic refresh lists the one local NDI output.
    EXPECT_EQ(loaded.outputs(RefreshMode::periodic),
              QList<DetectedOutput>({{.id = QStringLiteral("ndi:local"),
                                      .name = QStringLiteral("NDI Output (Local)"),
                                      .type = OutputType::ndiOutput,
                                      .group = QStringLiteral("NDI"),
                                      .device = QStringLiteral("NDI")}}));

    // A library path that cannot load gives a loader without the runtime.
    const NDILoader missing({QStringLiteral("/nonexistent/libndi.so.6")});
    NDIDiscovery absent(missing);
    EXPECT_TRUE(absent.sources().isEmpty());
    EXPECT_TRUE(absent.outputs(RefreshMode::full).isEmpty());
    EXPECT_EQ(absent.missingRuntime(), QStringLiteral("NDI SDK not loaded"));
}

}  // namespace
}  // namespace tavorin
