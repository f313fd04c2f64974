#pragma once
// Whole Ogg Vorbis streams held in memory, over libvorbis, vorbisenc, vorbisfile
// and libogg. Samples are interleaved 32-bit floats; every buffer belongs to the
// caller and nothing outlives a call. Any thread.
#include <cstdint>

// The Ogg serial number of every stream written here: "TALV" read big-endian.
inline constexpr int kVorbisStreamSerial = 0x54414C56;
// The one comment of every stream written here.
inline constexpr const char* kVorbisEncoderTag = "TALVEN Codec Check";

// Encodes `frames` frames of 1 or 2 channels at 8..192 kHz in average-bit-rate
// mode (8..500 kbit/s) into `output`. The bytes written, or -1 when an argument is
// refused, the encoder cannot be set up or a page does not fit into `capacity`.
int64_t talven_vorbis_encode_ogg(const float* samples, int64_t frames, int32_t channels, int32_t sampleRate,
                                 int32_t kbps, uint8_t* output, int64_t capacity);

// Decodes an Ogg Vorbis stream into `output`, which holds `outputCapacity`
// samples: at most maxFrames frames, and no more frames than fit at the stream's
// channel count. Channels and rate go to the out-parameters that are given. The
// frames decoded, or -1 when the bytes are not a readable Vorbis stream (a
// chained stream whose channel count changes included).
int64_t talven_vorbis_decode_ogg(const uint8_t* ogg, int64_t length, float* output, int64_t maxFrames,
                                 int64_t outputCapacity, int32_t* channels, int32_t* sampleRate);
