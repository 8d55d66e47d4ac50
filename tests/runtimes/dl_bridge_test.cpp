// The flat functions over the process-wide bridge. This is the only test of the program that
// touches the process-wide bridge, which loads the driver named by the environment once.
#include "io/sdi/dl_bridge.h"
#include "runtimes/sdi_test_support.h"
#include "support/event_wait.h"

#include <tavorin/sdi_driver.h>

#include <gtest/gtest.h>

#include <string>

namespace tavorin {
namespace {

using sdi::sdiFourCC;
using testing::FrameReceiver;
using testing::numberedPicture;
using testing::ScopedEnvironment;
using testing::waitUntil;

TEST(DLBridgeTest, FlatFunctionsServeTheDriverNamedByTheEnvironment) {
    const ScopedEnvironment driver("TAVORIN_DECKLINK_DRIVER", SDI_SIM_DRIVER_PATH);
    const ScopedEnvironment cards("TAVORIN_DECKLINK_SIM", {});
    ASSERT_EQ(DLBridge_isAvailable(), 1);
    EXPECT_EQ(DLBridge_getLoadError(), nullptr);
    ASSERT_EQ(DLBridge_getDeviceCount(), 2);
    DLBridgeDeviceInfo info;
    ASSERT_EQ(DLBridge_getDeviceInfo(1, &info), 1);
    EXPECT_EQ(std::string(info.displayName), "Simulated Card 2");
    EXPECT_EQ(DLBridge_getDeviceInfo(2, &info), 0);

    DLBridgeOutput* output = DLBridge_createOutput(0, sdiFourCC("Hp30"));
    ASSERT_NE(output, nullptr);
    FrameReceiver receiver;
    DLBridgeInput* input = DLBridge_createInput(1, 0, &FrameReceiver::onFrame, nullptr, &receiver);
    ASSERT_NE(input, nullptr);
    const auto picture = numberedPicture(1920, 1080, 9);
    EXPECT_TRUE(waitUntil([&] {
        EXPECT_EQ(DLBridge_outputSendFrame(output, picture.bytes.data(), 1920, 1080, 1920 * 4), 1);
        return receiver.last() == picture;
    }));
    DLBridge_destroyInput(input);
    DLBridge_destroyOutput(output);
    DLBridge_destroyInput(nullptr);
    DLBridge_destroyOutput(nullptr);
}

}  // namespace
}  // namespace tavorin
