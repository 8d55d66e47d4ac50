#pragma once

#include "io/sdi/decklink_loader.h"

#include <QString>

#include <optional>

namespace tavorin {

// The persistent id in a discovery identifier "decklink:<id>", if it is one.
std::optional<std::int64_t> deckLinkPersistentId(const std::optional<QString>& externalId);

// The card an SDI output plays out of: the card with an output whose persistent id the
// output's external id names; else the first card with an output whose display or model name
// equals `name`, whose model name `name` contains, or whose display name contains `name`; else
// the first card with an output. Nothing when no card can play out or the driver is unavailable.
std::optional<int> findOutputDeviceIndex(const DeckLinkLoader& loader, const QString& name,
                                         const std::optional<QString>& externalId);

// The card an SDI source captures from: the card with an input whose persistent id the
// source's external id names, else the first card with an input.
std::optional<int> findInputDeviceIndex(const DeckLinkLoader& loader,
                                        const std::optional<QString>& externalId);

}  // namespace tavorin
