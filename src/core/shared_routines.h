#pragma once
// Small routines shared by the mixer, the playback engine, the player and the
// views: fade curves, the minutes:seconds text and the copy of one channel of
// an audio buffer. Plain functions; any thread (the fade curve also on the
// render thread).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A fade's curve as the mixer and the engines apply it; files, settings and
// choices hold its name, read once where the name arrives.
enum class TALVENFadeCurve : uint8_t { linear, exp, log, scurve };

// "exp", "log", "scurve" (exact, case-sensitive); "linear" and any other name linear.
TALVENFadeCurve fadeCurveNamed(std::string_view name) noexcept;
// Gain at position x (clamped to [0, 1]): exp x², log √x, scurve smoothstep
// x²(3 − 2x), linear x.
float fadeCurveGain(TALVENFadeCurve curve, float x) noexcept;

// "%02d:%02d" of whole minutes and the remaining seconds of a time cut toward
// zero; minutes are not wrapped into hours (3,725 s gives "62:05"). A time that
// is not finite counts as 0.
std::string formatPaddedMinutesSeconds(double seconds);
// "%d:%02d" of whole minutes and the remaining seconds, cut toward zero, without
// hours (75.9 s gives "1:15", 3,725 s "62:05"). A negative time, or one that is
// not finite, counts as 0; a time beyond the integer range saturates.
std::string formatMinutesSeconds(double seconds);

// Clock text of a time in milliseconds: "%02d:%02d.%03d" (minutes, seconds,
// milliseconds) below one hour, "%d:%02d:%02d.%03d" from one hour on. Every
// part is cut to a whole number; a negative time, or one that is not finite,
// counts as 0.
std::string formatClockMillis(double milliseconds);

// Audio in memory: 32-bit float samples, one vector per channel (non-interleaved).
struct TALVENFloatBuffer {
  double sampleRate = 0;  // Hz
  int64_t frameLength = 0;
  std::vector<std::vector<float>> channels;  // each at least frameLength samples
};

// A one-channel buffer at the same rate holding a copy of that channel's
// frameLength samples; none when the source has no channel data, the index is
// not below its channel count, or the source is malformed (no rate, short channel).
std::optional<TALVENFloatBuffer> monoBufferOfChannel(const TALVENFloatBuffer& source, int channel);
