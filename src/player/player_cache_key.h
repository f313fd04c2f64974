#pragma once
// The ready player-cache folder of a queue item: the folder a package was
// unpacked into, or the scene project cached for an ADM, multichannel,
// multichannel-movie or lifted item. Only looks; never builds anything.
// Any thread.
#include "player/player_item_kind.h"

#include <QString>

#include <optional>

// None while the item's entry is not complete, and always for the kinds that
// play without one (streamable packages, plain audio, movies, unknown files).
std::optional<QString> playerCacheKey(const QString& path, PlayerItemKind kind);
