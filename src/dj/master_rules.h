#pragma once
// The DJ master section's arithmetic: how many output meters it shows and how
// wide, the peak readout in dB, and the live loudness readouts with their
// colour band against the loudness target. Plain values, any thread.
#include <cstddef>
#include <string>

// Meters: 2 below 3 speakers, else one per speaker, at most 16.
int djMeterCount(size_t speakers);
// Meter width in points: 7 up to 8 speakers, else 4.
double djMeterWidth(size_t speakers);

// 20 log10(peak) limited below to -60 dB; -60 at or below 0.0001.
float djPeakDB(float peak);
// "%.1f dB" of djPeakDB.
std::string djPeakText(float peak);
// Above this linear peak the readout turns red.
inline constexpr float kDJPeakRed = 0.99f;

// A loudness in LUFS at or below -70 is no reading.
inline constexpr float kDJNoLoudness = -70.0f;
// "—" for no reading, else "%.1f".
std::string djLoudnessText(float lufs);
// The readout's colour by its distance d = lufs − target: red above 3 LU,
// orange above 1 LU, blue below -6 LU, green otherwise; none (grey) for no reading.
enum class DJLoudnessBand { none, red, orange, blue, green };
DJLoudnessBand djLoudnessBand(float lufs, float target_lufs);
