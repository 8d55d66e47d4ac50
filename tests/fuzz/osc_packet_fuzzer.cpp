// libFuzzer target: the control server's OSC packet reader (see control_checks.h).

#include "fuzz/control_checks.h"
#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavorin::testing::runFuzzCheck(tavorin::testing::checkOscPacket, data, size);
}
