#pragma once
// The 31-band third-octave spectrum of the reference comparison: the mean of the
// channels in 4,096-point Hann-windowed blocks at a 2,048-frame hop, the
// magnitudes averaged over the blocks, and the RMS of the averaged magnitudes of
// the bins inside each band in dB, on the absolute scale the spectrum chart
// draws. -144 marks a band outside the spectrum or a signal too short for one
// block, -120 a band at or below 1e-7. Any background thread.
#include <array>
#include <span>
#include <vector>

// The nominal third-octave centres from 20 Hz to 20 kHz, in Hz: band i of every
// band list belongs to entry i.
inline constexpr std::array<double, 31> referenceBandCentres{
    20,   25,   31.5, 40,   50,   63,   80,   100,  125,  160,   200,   250,   315,   400,   500,  630,
    800,  1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

// Level of a band that is not computed.
inline constexpr float kBandNotComputedDB = -144;

// The 31 levels of the interleaved samples (channels at least 1, rate in Hz).
std::vector<float> thirdOctaveLevels(std::span<const float> interleaved, int channels, double sampleRate);
