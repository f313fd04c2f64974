#pragma once
// What a player queue item is and which engine plays it, decided from its
// file extension, the peek cached for its path (never the file itself) and the
// tab's sets of lifted and flat-played paths. Cheap enough for every row on
// every redraw. Any thread; the sets belong to the caller.
#include <QSet>
#include <QString>

enum class PlayerItemKind {
  tlv,      // project package: unpacked into the player cache, played by the object mixer
  tlvd,     // streamable package: the package streamer
  video,    // a movie of at most 2 channels, or not peeked yet: the media player and the video window
  mcvideo,  // a movie of 3 or more channels: its sound as a cached scene, and the video window
  adm,      // an ADM file: a cached scene
  mc,       // an audio file of 3 or more channels: a cached scene
  lift,     // a stereo or mono file with a lift, not played flat: the cached lift scene
  av,       // any other audio file: the media player
  unknown,  // not playable ("?")
};

// "tlv", "tlvd", "video", "mcvideo", "adm", "mc", "lift", "av", "?".
QString playerItemKindText(PlayerItemKind kind);

// The path's last extension in lower case ("" without one).
QString playerItemExtension(const QString& path);
bool isPlayerAudioExtension(const QString& extension);  // "wav", "bwf", "aif", … (lower case)
bool isPlayerVideoExtension(const QString& extension);  // "mp4", "mov", "m4v"
// The extensions whose files are peeked: the audio and the video ones.
bool isPlayerPeekExtension(const QString& extension);

PlayerItemKind playerItemKind(const QString& path, const QSet<QString>& lifted, const QSet<QString>& flatSet);

// Whether the item can start without preparing it first: a package unpacked in
// the player cache; a peeked file that needs no scene (at most 2 channels, not
// ADM) or whose scene is in the cache. A file not peeked yet is not ready.
// Reads the peek cache and tests for cache entries; any thread.
bool isItemReady(const QString& path, const QString& extension);
