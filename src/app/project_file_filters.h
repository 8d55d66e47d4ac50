#pragma once

#include <QStringList>

namespace tavorin {

// The name filters of every project open and save dialog.
inline QStringList projectFileFilters() {
    return {QStringLiteral("Tavorin Project (*.tvrn)"), QStringLiteral("JSON (*.json)")};
}

// The name filter of the report save dialog.
inline QStringList reportFileFilters() {
    return {QStringLiteral("JSON (*.json)")};
}

}  // namespace tavorin
