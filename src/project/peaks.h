#pragma once
// The peak envelope the timeline draws: per bucket of the audio, the largest
// absolute sample over all channels (0 to 1 for normal audio). Every caller asks
// for 50 buckets per second. Plain functions that keep no state; any thread
// except the render thread.
#include <string>
#include <vector>

class AudioFileReader;

// Buckets of trunc(rate / perSecond) frames (at least 1); each value looks at
// the frames 0, 4, 8 … of its bucket only, a quarter of a full scan, and the
// last bucket may be short, so there are ceil(frames / bucket) values. The
// file is read in blocks of bounded size, so memory does not grow with its
// length. Empty when the file cannot be opened or read to its end, has no
// frames, or perSecond is not a positive number.
std::vector<float> computePeaks(const std::string& path, double perSecond);

// The same from the reader's position (a freshly opened reader: the whole file).
std::vector<float> computePeaks(AudioFileReader& reader, double perSecond);
