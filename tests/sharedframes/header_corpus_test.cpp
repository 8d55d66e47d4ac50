// Replays the header fuzzer's corpus in every build.

#include "sharedframes/header_input.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(SharedFramesHeaderCorpus, EveryStoredInputIsHandled) {
    const QDir corpus(QStringLiteral(HEADER_CORPUS_DIR));
    const QStringList files = corpus.entryList(QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(tavorin::sharedframes::checkHeaderInput(
                      reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                      std::size_t(bytes.size())),
                  0);
    }
}

// The seeds that lie are refused by the checks, and the honest one is accepted.
TEST(SharedFramesHeaderCorpus, OnlyTheHonestSeedDescribesAFrame) {
    using namespace tavorin::sharedframes;
    const QDir corpus(QStringLiteral(HEADER_CORPUS_DIR));
    for (const QString& name : corpus.entryList(QDir::Files)) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        if (bytes.size() < qsizetype(8 + sizeof(ControlHeader))) {
            continue;
        }
        std::uint64_t dataSize = 0;
        std::memcpy(&dataSize, bytes.constData(), 8);
        ControlHeader header{};
        std::memcpy(&header, bytes.constData() + 8, sizeof header);
        const FrameSlot& slot = header.frameSlots[0];
        const SlotSnapshot snapshot{slot.generation, slot.offset, slot.byteSize, slot.width,
                                    slot.height,     slot.stride, slot.frameNumber};
        const bool accepted =
            checkControlHeader(header, sizeof header, "00000000-0000-4000-8000-000000000000")
                .empty() &&
            checkSlot(snapshot, dataSize).empty();
        EXPECT_EQ(accepted, name == QLatin1String("valid_one_frame")) << name.toStdString();
    }
}

}  // namespace
