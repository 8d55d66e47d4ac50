// The simulated driver's scheduled playout, driven through the driver interface itself.
#include "runtimes/sdi_test_support.h"
#include "support/event_wait.h"

#include <tavorin/sdi_driver.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace tavorin {
namespace {

using namespace sdi;
using testing::ScopedEnvironment;
using testing::waitUntil;

// Records, under a lock, every completion the simulated driver reports and how often it reports
// that playback stopped; these calls may arrive from driver threads.
class CompletionRecorder final : public ISdiOutputCallback {
public:
    SdiResult QueryInterface(SdiInterfaceId, void** object) override {
        *object = nullptr;
        return kSdiNoInterface;
    }
    std::uint32_t AddRef() override { return 2; }  // lives on the test's stack
    // The counts are constants and Release never deletes, so no reference handling by the driver
    // can free this stack object.
    std::uint32_t Release() override { return 1; }
    SdiResult ScheduledFrameCompleted(ISdiVideoFrame* frame, SdiFrameCompletion result) override {
        const std::lock_guard lock(mutex_);
        results_.push_back({frame, result});
        return kSdiOk;
    }
    SdiResult ScheduledPlaybackHasStopped() override {
        const std::lock_guard lock(mutex_);
        ++stops_;
        return kSdiOk;
    }

    std::vector<std::pair<ISdiVideoFrame*, SdiFrameCompletion>> results() const {
        const std::lock_guard lock(mutex_);
        return results_;
    }
    int stops() const {
        const std::lock_guard lock(mutex_);
        return stops_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<ISdiVideoFrame*, SdiFrameCompletion>> results_;
    int stops_ = 0;
};

SdiRef<ISdiOutput> simulatedOutput() {
    // The variable is set only for the duration of this function, which covers opening the library
    // and enumerating devices. It asks for one card with output enabled.
    const ScopedEnvironment environment("TAVORIN_DECKLINK_SIM", R"({"cards": [{"output": true}]})");
    void* library = ::dlopen(SDI_SIM_DRIVER_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return {};
    }
    const auto create = reinterpret_cast<SdiDriverCreateFn>(::dlsym(library, kSdiDriverEntryPoint));
    SdiRef<ISdiDriver> driver;
    SdiRef<ISdiDeviceIterator> iterator;
    SdiRef<ISdiDevice> device;
    // || stops at the first failing step, so later calls never use an empty reference. Any failure
    // returns an empty reference, which the test's ASSERT_TRUE reports as a failure instead of
    // crashing.
    if (create == nullptr || create(kSdiDriverAbiVersion, driver.receive()) != kSdiOk ||
        driver->CreateDeviceIterator(iterator.receive()) != kSdiOk ||
        iterator->Next(device.receive()) != kSdiOk) {
        return {};
    }
    // Asks the first enumerated device for its output interface.
    return SdiRef<ISdiOutput>::query(device.get(), kSdiIidOutput);
}

TEST(SimScheduledPlaybackTest, ShowsFramesInTimeDropsLateOnesAndFlushesTheRestOnStop) {
    const auto output = simulatedOutput();
    ASSERT_TRUE(output);
    ASSERT_EQ(output->EnableVideoOutput(sdiFourCC("Hp60"), kSdiOutputFlagDefault), kSdiOk);
    CompletionRecorder recorder;
    ASSERT_EQ(output->SetScheduledFrameCompletionCallback(&recorder), kSdiOk);

    std::vector<SdiRef<ISdiVideoFrame>> frames(5);
    for (auto& frame : frames) {
        ASSERT_EQ(output->CreateVideoFrame(1920, 1080, 1920 * 4, kSdiPixelFormatBGRA,
                                           kSdiFrameFlagDefault, frame.receive()),
                  kSdiOk);
    }
    // Scheduled out of time order; sorted, the times are -5, 0, 1, 2, 1000. Frame 3 is already
    // late at start time 0 and is dropped. Frames 1, 2 and 0 complete in time order. Frame 4, due
    // at 1000/60 ≈ 16.7 s, is still queued when playback stops.
    const std::int64_t times[] = {2, 0, 1, -5, 1000};  // in sixtieths of a second
    for (std::size_t index = 0; index < frames.size(); ++index) {
        ASSERT_EQ(output->ScheduleVideoFrame(frames[index].get(), times[index], 1, 60), kSdiOk);
    }
    std::uint32_t buffered = 0;
    ASSERT_EQ(output->GetBufferedVideoFrameCount(&buffered), kSdiOk);
    // All five count as buffered before playback starts, the late frame included.
    EXPECT_EQ(buffered, 5u);
    ASSERT_EQ(output->StartScheduledPlayback(0, 60, 1.0), kSdiOk);
    // Four results means the drop plus three completions. Waiting for them ensures the stop finds
    // only frame 4 left to flush.
    ASSERT_TRUE(waitUntil([&] { return recorder.results().size() == 4; }));
    ASSERT_EQ(output->StopScheduledPlayback(), kSdiOk);

    using Result = std::pair<ISdiVideoFrame*, SdiFrameCompletion>;
    const std::vector<Result> expected = {{frames[3].get(), SdiFrameCompletion::dropped},
                                          {frames[1].get(), SdiFrameCompletion::completed},
                                          {frames[2].get(), SdiFrameCompletion::completed},
                                          {frames[0].get(), SdiFrameCompletion::completed},
                                          {frames[4].get(), SdiFrameCompletion::flushed}};
    // Results must arrive in exactly this order: the drop, then the completions by time, then the
    // flush caused by the stop. The stop callback must fire once.
    EXPECT_EQ(recorder.results(), expected);
    EXPECT_EQ(recorder.stops(), 1);
    EXPECT_EQ(output->DisableVideoOutput(), kSdiOk);
    // The callback is cleared before recorder leaves the stack.
    EXPECT_EQ(output->SetScheduledFrameCompletionCallback(nullptr), kSdiOk);
}

}  // namespace
}  // namespace tavorin
