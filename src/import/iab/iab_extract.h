#pragma once
// The IAB hand-off folder: an immersive audio bitstream unpacked into one
// 24-bit mono WAV file per audio element, "obj_<id>.wav", and "iab.json" with
// the sample rate, the frame rate, the number of frames, each object's
// position keys (time, unit-cube x, y, z, linear gain) and, when the stream
// has a bed, "beds": each bed channel's audio element and ChannelID. The IAB
// import reads the folder afterwards. Synchronous, on the calling thread; no progress, no
// cancel.
//
// Result: 0 done; 1 the IAB file cannot be opened; 2 the stream cannot be
// parsed at all (kept for callers of the flat interface; this reader never
// refuses a stream that opened); 3 iab.json cannot be created or written whole
// in the folder (the WAV files are complete); 4 a WAV file could not be
// written whole (a full disk), no iab.json. A broken frame ends the reading
// like the end of the file: what came before is written out and the result is 0.
//
// Bounds: an audio element longer than a frame at the frame's own rate
// (iabFrameSamples: 2,002 samples at 48 kHz and 23.976 fps) ends the reading as
// a broken frame; at most kIABMaxAudioDataIDs identifiers are kept (a frame
// bringing one more ends the reading); a WAV file stops growing at its 32-bit
// size limit with a warning. DLC-coded audio cannot be decoded: each such
// element is skipped and counted, with one warning per identifier and one with
// the total at the end.
#include <cstddef>
#include <cstdint>

inline constexpr size_t kIABMaxAudioDataIDs = 1024;

// The most 24-bit samples one WAV file can state: its RIFF size, sample bytes
// + 36, must fit in 32 bits (about 8 h 17 min at 48 kHz).
inline constexpr uint32_t kIABMaxWavSamples = (0xFFFFFFFFu - 36) / 3;
// How many more samples a WAV file holding `samplesWritten` can take.
size_t iabWavRoom(uint32_t samplesWritten);

int talven_iab_extract(const char* iabPath, const char* folderPath);
