#pragma once
// The whole counts of the reactive runtime's clocks: samples of the 48 kHz
// sequence clock, whole milliseconds and beat indices. Times, beat counts and
// tempos come from project and preset files, where 1e308 is a legal number;
// every conversion of them into an integer goes through saturatingWhole, so
// none is undefined behaviour. The stored values themselves are never changed.
// Plain functions; any thread.
#include <cstdint>

// The sequence clock's rate: 48,000 samples per second.
inline constexpr double reactSampleRate = 48000;
// The largest count the clocks hold; sums and differences of two stay in range.
inline constexpr double saturatedCount = 0x1p62;

// The whole part of value (cut toward zero) held in [0, 2^62]; a value that is
// no number counts 0.
int64_t saturatingWhole(double value) noexcept;

// Samples of a time in milliseconds at the rate.
int64_t samplesOfMillis(double milliseconds, double sampleRate) noexcept;
// Samples of a time in seconds at the rate.
int64_t samplesOfSeconds(double seconds, double sampleRate) noexcept;
// Samples of a number of beats at a tempo (bpm) and the rate; 0 for a tempo
// that is not above 0.
int64_t samplesOfBeats(double beats, double bpm, double sampleRate) noexcept;
// Whole milliseconds of a time in milliseconds.
int64_t wholeMillis(double milliseconds) noexcept;
// A double from a file as a float: beyond the float range it is held at the
// largest finite float of its sign (a plain narrowing of such a value would be
// undefined, and an infinite factor would turn a fade at progress 0 into NaN).
float narrowedFloat(double value) noexcept;

// The index of the beat a sample lies in at the tempo: samples ÷ (60 ÷ bpm ×
// rate), cut; 0 for a tempo or rate that is not above 0.
int64_t beatIndexOf(int64_t sample, double bpm, double sampleRate) noexcept;
