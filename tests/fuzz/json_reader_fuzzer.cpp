// libFuzzer target: the JSON reader of project files against QJsonDocument::fromJson (the
// check and its differences by design are described in json_reader_check.cpp).

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tavorin::testing::runFuzzCheck(tavorin::testing::checkJsonReaders, data, size);
}
