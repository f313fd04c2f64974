#pragma once
// The review copy of a version: AAC-LC in an M4A file at the source's rate
// (half of it above 96 kHz, which the AAC encoder refuses), mono or stereo;
// sources of three or more channels fold to stereo, the even channels left
// and the odd ones right. Any thread but the main thread; reads the shared
// cancel flag between blocks.
#include <QString>

// Reading block, in frames.
inline constexpr int kApprovalEncodeBlockFrames = 32'768;
// The highest rate the AAC encoder takes, in Hz.
inline constexpr double kMaxAACSampleRate = 96'000;

// Encodes source into destination at kbps kbit/s; an error text, empty on success.
QString encodeApprovalM4A(const QString& source, const QString& destination, int kbps);
