// libFuzzer target for ProjectFile::decode: besides "no crash, no hang, no leak", whatever
// decode accepts must encode, and decoding that again must give an equal project.

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavorin::testing::runFuzzCheck(tavorin::testing::checkProjectDecode, data, size);
}
