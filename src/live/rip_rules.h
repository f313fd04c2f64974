#pragma once
// The recorder pane's arithmetic: the elapsed-time text, a channel's level as
// a fraction of the tile's bar, the recording dot's blink and the meter log
// line. Plain functions, any thread.
#include <cstdint>
#include <string>
#include <vector>

// "MM:SS.t" below an hour, "H:MM:SS.t" from an hour; negative times read 0.
std::string formatElapsed(double seconds);
// 0 below 0.0001 (or without a level); else (20·log10 p + 60) / 60 within 0 … 1.
double levelFraction(const std::vector<float>& levels, int64_t channel);
// The dot's opacity: 0.25 while the whole part of 2 × elapsed is odd, else 1.
double recordingDotOpacity(double elapsed);
// Whether the meter line is due: the first half second of every two seconds.
bool meterLineDue(double secondsSinceEpoch);
// "Rip-Meter: N Kanaele · Peak 0.1234 · Signal auf [1, 3]": channels above 0.001, from 1.
std::string meterLine(const std::vector<float>& levels);
