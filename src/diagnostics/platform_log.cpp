#include "diagnostics/platform_log.h"

#include <syslog.h>

namespace tavorin {

void platformLog(const QString& category, const QString& message, bool isError) {
    const QByteArray text = (QLatin1Char('[') + category + QLatin1String("] ") + message).toUtf8();
    ::openlog("com.quenlow.Tavorin", LOG_PID, LOG_USER);
    ::syslog(isError ? LOG_ERR : LOG_NOTICE, "%s", text.constData());
}

}  // namespace tavorin
