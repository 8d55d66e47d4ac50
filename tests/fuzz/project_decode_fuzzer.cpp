// libFuzzer target for ProjectFile::decode.
//
// Besides "no crash, no hang, no leak", it checks the round trip: whatever decode accepts,
// encode must write, and decoding that again must give an equal project.

#include "model/project_file.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace tavorin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<Project, ProjectFileError> project = ProjectFile::decode(bytes);
    if (!project) {
        // Every failure has a description; only the schema check carries a version.
        if (project.error().description.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    const Result<QByteArray> encoded = ProjectFile::encode(project.value());
    if (!encoded) {
        std::fprintf(stderr, "decoded project cannot be encoded: %s\n",
                     qPrintable(encoded.error().description));
        std::abort();
    }
    const Result<Project, ProjectFileError> again = ProjectFile::decode(encoded.value());
    if (!again || !(again.value() == project.value())) {
        std::fprintf(stderr, "round trip changed the project: %s\n",
                     again ? "values differ" : qPrintable(again.error().description));
        std::abort();
    }
    return 0;
}
