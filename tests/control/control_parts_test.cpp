// The parts of the control server that stand alone: the token file, the request reader.

#include "control/control_events.h"
#include "control/control_token_store.h"
#include "control/http_request_parser.h"
#include "fuzz/control_checks.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tavorin {
namespace {

// Keeps only the permission bits, dropping the file-type bits that st_mode also holds.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST(ControlTokenStoreTest, MakesAPrivateTokenOnceAndRenewsIt) {
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("config/tavorin/control.json"));
    const ControlTokenStore store(path);
    const Result<QString> first = store.loadOrCreate();
    ASSERT_TRUE(first) << first.error().description.toStdString();
    // A 32-character token, stored 0600 in a directory created 0700. Later loads return it, and
    // renew replaces it with the same permissions.
    EXPECT_EQ(first.value().size(), 32);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(home.filePath(QStringLiteral("config/tavorin"))), 0700u);
    EXPECT_EQ(store.loadOrCreate().value(), first.value());
    const Result<QString> renewed = store.renew();
    ASSERT_TRUE(renewed);
    EXPECT_NE(renewed.value(), first.value());
    EXPECT_EQ(store.loadOrCreate().value(), renewed.value());
    EXPECT_EQ(modeOf(path), 0600u);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"token": "short"})");
    file.close();
    // A stored token that is too short is refused rather than replaced, and the error names the
    // file.
    const Result<QString> broken = store.loadOrCreate();
    ASSERT_FALSE(broken);
    EXPECT_TRUE(broken.error().description.contains(path));
}

TEST(ControlTokenStoreTest, FollowsXdgConfigHome) {
    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(ControlTokenStore::defaultPath(), QStringLiteral("/somewhere/config/tavorin/control.json"));
    // Unsetting the variable checks the home-directory fallback and keeps it from other tests.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(ControlTokenStore::defaultPath(), QDir::home().filePath(".config/tavorin/control.json"));
}

TEST(ControlTokenStoreTest, ComparesTokensAndHashes) {
    const QString token = QStringLiteral("00112233445566778899aabbccddeeff");
    EXPECT_TRUE(ControlTokenStore::matches(token, token));
    // matches needs equal length and content; one character short or long fails, and two empty
    // strings do not match.
    EXPECT_FALSE(ControlTokenStore::matches(token, token.left(31)));
    EXPECT_FALSE(ControlTokenStore::matches(token, token + QLatin1Char('0')));
    EXPECT_FALSE(ControlTokenStore::matches(QString(), QString()));
    // sha256("00112233445566778899aabbccddeeff" "nonce")
    const QString auth = QString::fromLatin1(
        QCryptographicHash::hash("00112233445566778899aabbccddeeffnonce", QCryptographicHash::Sha256)
            .toHex());
    // matchesHash compares against the hex SHA-256 of the token followed by the nonce, so a
    // different nonce fails.
    EXPECT_TRUE(ControlTokenStore::matchesHash(token, QStringLiteral("nonce"), auth));
    EXPECT_FALSE(ControlTokenStore::matchesHash(token, QStringLiteral("other"), auth));
}

TEST(HttpRequestParserTest, ReadsWholeRequestsOnly) {
    const QByteArray bytes = "POST /api/v1/a%20b?w=3 HTTP/1.1\r\nHost: x\r\nContent-Length: 4\r\n"
                             "X-Y:  z \r\n\r\nbody";
    // Every strict prefix reports needing more, including ones that stop partway into the
    // four-byte body.
    for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_EQ(HttpRequestParser::parse(bytes.left(cut)).kind,
                  HttpRequestParser::Outcome::Kind::needMore)
            << cut;
    }
    const HttpRequestParser::Outcome whole = HttpRequestParser::parse(bytes + "GET");
    ASSERT_EQ(whole.kind, HttpRequestParser::Outcome::Kind::request);
    // The trailing GET is left unread: consumed ends with the body, where the next request starts.
    EXPECT_EQ(whole.consumed, bytes.size());
    EXPECT_EQ(whole.request.method, "POST");
    EXPECT_EQ(whole.request.path, QStringLiteral("/api/v1/a b"));
    EXPECT_EQ(whole.request.query, "w=3");
    // The path is percent-decoded and split from its query. Header names match without regard to
    // case, and the value loses surrounding spaces.
    EXPECT_EQ(whole.request.header("x-y"), "z");
    EXPECT_EQ(whole.request.body, "body");
    EXPECT_TRUE(whole.request.keepsAlive());
}

TEST(ControlEventFoldingTest, MergedDifferencesKeepTheNewestRecords) {
    const auto mapping = [](const char* id, int x) {
        return QJsonObject{{"id", id}, {"rect", QJsonObject{{"x", x}}}};
    };
    const QJsonObject first{{"changed", QJsonObject{{"mappings", QJsonArray{mapping("a", 1)}}}},
                            {"removed", QJsonObject{{"mappings", QJsonArray{"b"}}}}};
    const QJsonObject second{{"changed", QJsonObject{{"mappings", QJsonArray{mapping("a", 2), mapping("c", 0)}}}},
                             {"project", QJsonObject{{"name", "Q"}}}};
    // Mapping a appears in both, with x 1 then 2, and keeps 2; c is added. The removal from the
    // first and the project change from the second both survive.
    const QJsonObject merged = ControlEvents::mergedDifference(first, second);
    EXPECT_EQ(merged["changed"]["mappings"].toArray(), (QJsonArray{mapping("a", 2), mapping("c", 0)}));
    EXPECT_EQ(merged["removed"]["mappings"].toArray(), QJsonArray{"b"});
    EXPECT_EQ(merged["project"]["name"].toString(), QStringLiteral("Q"));
}

}  // namespace
}  // namespace tavorin

namespace tavorin::testing {
namespace {

TEST(ControlFuzzCorpusTest, EveryFilePassesTheReadersChecks) {
    const QDir corpus(QStringLiteral(TAVORIN_CONTROL_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        QFile file(corpus.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        for (const auto check : {checkHttpRequest, checkOscPacket}) {
            const std::optional<QString> problem = check(bytes);
            // The problem text is streamed only when the expectation fails, so it is read only
            // when present.
            EXPECT_FALSE(problem) << name.toStdString() << ": " << problem->toStdString();
        }
    }
}

}  // namespace
}  // namespace tavorin::testing
