/*
 * Runs the control-token command: it accepts only --renew, asks a ControlTokenStore to renew the
 * token or to load or create it, and prints the token on one line.
 */
#include "cli/control_token_command.h"

#include "cli/cli_io.h"
#include "cli/command_parser.h"
#include "control/control_token_store.h"

namespace tavorin::cli {

int runControlToken(const QStringList& args) {
    const QString renew = QStringLiteral("renew");
    CommandParser parser(QStringLiteral("control-token"));
    parser.addFlag({renew}, QStringLiteral("Replace the token with a new one first; clients "
                                           "must then use the new one."));
    if (auto error = parser.parse(args, 0)) {
        return fail(*error);
    }
    const ControlTokenStore tokens;
    const Result<QString> token = parser.isSet(renew) ? tokens.renew() : tokens.loadOrCreate();
    if (!token) {
        return fail(QStringLiteral("control-token: %1").arg(token.error().description));
    }
    printLine(token.value());
    // Output is finished here so that a failed print makes this command return kExitError instead
    // of kExitOk.
    if (auto error = finishStandardOutput()) {
        return fail(error->description);
    }
    return kExitOk;
}

}  // namespace tavorin::cli
