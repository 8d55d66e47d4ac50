// libFuzzer target: the recovery file reader (the check is in recovery_decode_check.cpp).

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavorin::testing::runFuzzCheck(tavorin::testing::checkRecoveryDecode, data, size);
}
