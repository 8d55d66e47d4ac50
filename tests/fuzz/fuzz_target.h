#pragma once

// The body of a libFuzzer target: runs one check on the input and aborts with its finding.

#include "fuzz/fuzz_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace tavorin::testing {

inline int runFuzzCheck(std::optional<QString> (*check)(const QByteArray&),
                        const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const std::optional<QString> problem = check(bytes)) {
        std::fprintf(stderr, "%s\n", qPrintable(*problem));
        std::abort();
    }
    return 0;
}

}  // namespace tavorin::testing
