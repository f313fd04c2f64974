#pragma once
// Remembered loudness of player items: a cache file keyed by package file, a
// "loudness.txt" inside package and cache folders, and the playback gain that
// brings a measured loudness to a target. Main thread unless stated.
#include "core/scan_track.h"

#include <QString>
#include <atomic>
#include <optional>

// Gain the voice mixer applies to its whole output, within [0.05, 8].
// Writer: main thread. Reader: render thread, once per block.
inline std::atomic<float> playerLoudnessGain{1.0f};

// "loudness_cache.json" in the support folder (created when missing).
QString loudnessCacheFileURL();
// The cached loudness (LUFS) of a file, by its package cache key. Any thread.
std::optional<float> cachedLoudness(const QString& path);
// Measures a file and stores the result in the cache before calling completion.
void measurePlayerItemLoudness(const QString& path, std::function<void(float lufs)> completion);
// Measures the folder's tracks, writes its "loudness.txt", then calls completion;
// -70 at once (and no file) when there is nothing to measure.
void measureFolderLoudness(const QString& folder, std::function<void(float lufs)> completion);
void measureFolderLoudnessQuietly(const QString& folder);
// Measures the audio files the playback engine has loaded.
void measureEngineTracksLoudness(TALVENScanProgress progress, TALVENScanCompletion completion);
// The loudness written in a folder's "loudness.txt", or none.
std::optional<float> readLoudnessText(const QString& folder);

// Linear gain from measured to target loudness, within [0.05, 8]; 1 when the
// measurement is at or below the -70 LUFS gate (or not a number).
float loudnessNormGain(float measured_lufs, float target_lufs);
void setPlayerLoudnessGain(float gain);
void applyLoudnessTarget(float measured_lufs, float target_lufs);
