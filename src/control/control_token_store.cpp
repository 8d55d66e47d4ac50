/*
 * Keeps the control token in a small JSON file, creates or renews it as 32 random hex digits, and
 * compares the tokens clients give. A loaded file is checked for the token's form and tightened to
 * owner-only. A written file goes through QSaveFile, so the old token stays in place until the new
 * one is committed.
 */
#include "control/control_token_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <sys/stat.h>

namespace tavorin {
namespace {

const QString kTokenKey = QStringLiteral("token");

// Exactly 32 lowercase hex digits; uppercase digits are refused.
bool isTokenText(const QString& text) {
    static const QString digits = QStringLiteral("0123456789abcdef");
    return text.size() == 32 &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return digits.contains(c); });
}

}  // namespace

QString ControlTokenStore::defaultPath() {
    // Example: with XDG_CONFIG_HOME unset or relative, the path is ~/.config/tavorin/control.json.
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        base = QDir::home().filePath(QStringLiteral(".config"));
    }
    return QDir(base).filePath(QStringLiteral("tavorin/control.json"));
}

ControlTokenStore::ControlTokenStore(QString path) : path_(std::move(path)) {}

Result<QString> ControlTokenStore::loadOrCreate() const {
    QFile file(path_);
    if (!file.exists()) {
        return write(randomHex128());
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return Error{QStringLiteral("%1: cannot read: %2").arg(path_, file.errorString())};
    }
    // At most 64 KiB is read. Unparsable text gives an empty object, whose missing token then
    // fails isTokenText.
    const QJsonObject object = QJsonDocument::fromJson(file.read(64 * 1024)).object();
    const QString token = object.value(kTokenKey).toString();
    if (!isTokenText(token)) {
        return Error{QStringLiteral("%1: \"token\" is not 32 hex digits; remove the file or "
                                    "renew the token")
                         .arg(path_)};
    }
    // A file others can read is tightened rather than trusted as it is.
    ::chmod(QFile::encodeName(path_).constData(), 0600);
    return token;
}

Result<QString> ControlTokenStore::renew() const {
    return write(randomHex128());
}

Result<QString> ControlTokenStore::write(const QString& token) const {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        return Error{QStringLiteral("%1: cannot create the folder").arg(folder)};
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QSaveFile file(path_);
    // Without the direct-write fallback, a file that cannot be saved through a temporary file is
    // refused instead of being overwritten in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        return Error{QStringLiteral("%1: cannot write: %2").arg(path_, file.errorString())};
    }
    // Owner-only before a byte of the secret is written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject{{kTokenKey, token}}).toJson());
    if (!file.commit()) {
        return Error{QStringLiteral("%1: cannot write: %2").arg(path_, file.errorString())};
    }
    return token;
}

bool ControlTokenStore::matches(const QString& token, const QString& given) {
    const QByteArray a = token.toUtf8();
    const QByteArray b = given.toUtf8();
    // Every byte of `token` is compared, whichever byte differs first, and a length mismatch alone
    // sets the difference; an empty token never matches.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    }
    return !token.isEmpty() && difference == 0;
}

bool ControlTokenStore::matchesHash(const QString& token, const QString& nonce,
                                    const QString& auth) {
    // The expected answer is the lowercase hex SHA-256 of the token followed by the nonce. `auth`
    // is lowercased, so uppercase hex is accepted too.
    const QByteArray expected =
        QCryptographicHash::hash((token + nonce).toUtf8(), QCryptographicHash::Sha256).toHex();
    return matches(QString::fromLatin1(expected), auth.toLower());
}

QString ControlTokenStore::randomHex128() {
    // Four 32-bit words make 16 bytes, which toHex turns into the 32 lowercase digits isTokenText
    // requires.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

}  // namespace tavorin
