#pragma once

#include "model/result.h"

#include <QByteArray>
#include <QString>

namespace tavorin {

// The secret every remote-control client presents: 128 random bits written as 32 hex digits,
// kept in `control.json` of the user's Tavorin configuration folder (the file 0600, the folder
// 0700), made on first use. The token is never logged.
class ControlTokenStore {
public:
    // `$XDG_CONFIG_HOME/tavorin/control.json`, or `~/.config/tavorin/control.json`.
    static QString defaultPath();

    explicit ControlTokenStore(QString path = defaultPath());

    const QString& path() const { return path_; }
    // The token in the file; a new one is made and written when there is none. The error names
    // the file and the reason (unreadable, not a token, cannot be written).
    Result<QString> loadOrCreate() const;
    // Replaces the token with a new random one and returns it.
    Result<QString> renew() const;

    // Whether `given` is `token`, compared in constant time.
    static bool matches(const QString& token, const QString& given);
    // Whether `auth` is the hex SHA-256 of the token followed by the nonce.
    static bool matchesHash(const QString& token, const QString& nonce, const QString& auth);
    // 128 random bits as 32 lower-case hex digits.
    static QString randomHex128();

private:
    Result<QString> write(const QString& token) const;

    QString path_;
};

}  // namespace tavorin
