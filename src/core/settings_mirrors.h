#pragma once
// Process-wide copies of settings for code that must not touch the settings
// object: the render thread, the pool workers, the disk thread and the per-frame
// code of the 3D views. One writer, the main thread (the settings' change
// handlers and their start-up pass); every reader takes them without a lock and
// picks up a change at its next block or pass. The values below are the initial
// ones that hold until the settings file has been loaded.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Readers: playback engine, editing project, tab hand-over, main window.
inline std::atomic<bool> streamingOn{false};
// Disk-stream ring length. Readers: disk thread, playback engine, player.
inline std::atomic<double> streamRingSeconds{4.0};
// Readers: mixer time driver (main), motion driver, 3D views.
inline std::atomic<double> visualisationRateHz{30.0};
// Readers: render thread (meters).
inline std::atomic<float> meterReleaseSeconds{0.6f};
inline std::atomic<bool> meterSoftAttackOn{true};
// Readers: 3D views (objects of no DJ deck).
inline std::atomic<bool> ballPumpOn{true};
inline std::atomic<int64_t> labelLimitCount{256};
inline std::atomic<bool> labelSelectedOn{true};
// Object colour rule of the 3D views. Writer and readers: main thread only.
inline std::string ballColorModeDefault{"palette"};
inline std::string ballColorHexDefault{"7C5CFF"};
// Readers: motion driver, application shell.
inline std::atomic<bool> mainFreezeOn{false};
// Output buffer in frames. Readers: output engine, worker pool.
inline std::atomic<uint32_t> playbackBufferFrames{512};
// Live loudness metering. Readers: render thread, time driver, system check.
inline std::atomic<bool> liveLUFSOn{true};
// Ball size factors. Readers: main window's 3D scene and the main model; space monitor.
inline std::atomic<float> ballScaleMain{1.0f};
inline std::atomic<float> ballScaleSpace{1.0f};
// Playback loudness normalisation. Readers: player, DJ decks.
inline std::atomic<bool> lufsNormalizeOn{false};
inline std::atomic<float> lufsTargetLUFS{-14.0f};
// Parallel range reads of streamable packages. Readers: package reader, system check.
inline std::atomic<bool> readAccelOn{true};
inline std::atomic<int64_t> readLaneCount{8};
// Share of processor cores for the voice worker pool, percent. Readers: pool, system check, main window.
inline std::atomic<int64_t> corePercent{40};

// Conversions of the text settings. Each takes the whole text: no blanks, nothing
// after the number; empty text does not parse.
// An optional "+" or "-" and decimal digits, within the signed 64-bit range.
std::optional<int64_t> parseSettingInteger(std::string_view text);
// The same, within 0 ... 4,294,967,295.
std::optional<uint32_t> parseSettingUInt32(std::string_view text);
// A finite decimal floating-point number (an optional sign, digits, point, exponent).
std::optional<double> parseSettingReal(std::string_view text);
// Ball size step to scale: n > 8 gives 10/6, 0..8 gives (n + 1)/6, n < 0 gives 1/6;
// empty or unparsable text gives 1.0.
float ballSizeScale(std::string_view text);
