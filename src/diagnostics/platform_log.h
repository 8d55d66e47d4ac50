#pragma once

#include <QString>

namespace tavorin {

// Sends one message to the system log (syslog) under the ident "com.quenlow.Tavorin", with
// the category in front, e.g. "[DeckLink] Opened device". Errors go out at LOG_ERR, everything
// else at LOG_NOTICE. Callable from any thread.
void platformLog(const QString& category, const QString& message, bool isError);

}  // namespace tavorin
