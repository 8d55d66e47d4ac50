/*
 * Picks the token for display nodes: a non-blank TAVORIN_NODE_TOKEN first, else the installed
 * source, called anew on each request, else an error.
 */
#include "io/node/node_token.h"

#include <QtGlobal>

namespace tavorin {
namespace {

// Holds an empty function until setUserTokenSource runs, and nodeToken treats an empty function as
// having no source.
UserTokenSource& installedSource() {
    static UserTokenSource source;
    return source;
}

}  // namespace

void setUserTokenSource(UserTokenSource source) {
    installedSource() = std::move(source);
}

Result<QString> nodeToken() {
    const QString fromEnvironment = qEnvironmentVariable("TAVORIN_NODE_TOKEN").trimmed();
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    if (const UserTokenSource& source = installedSource()) {
        return source();
    }
    return Error{QStringLiteral("no token for display nodes: set TAVORIN_NODE_TOKEN")};
}

}  // namespace tavorin
