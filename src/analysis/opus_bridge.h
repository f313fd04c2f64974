#pragma once
// Thin bridge over libopus: create, configure, use and destroy encoders and
// decoders on 32-bit float samples (interleaved when there are two channels).
// Results follow the library: a count, a negative library error, or -1 for a
// null handle or buffer. Whoever creates a handle destroys it; a handle is used
// by one thread at a time. Any thread.
#include <cstdint>
#include <set>

struct OpusEncoder;
struct OpusDecoder;

// The sample rates libopus runs at: 8, 12, 16, 24 and 48 kHz.
const std::set<int>& opusSupportedRates();

// Audio application, VBR, complexity 10, signal type music; null on failure.
OpusEncoder* talven_opus_encoder_create(int32_t sampleRate, int32_t channels, int32_t kbps);
// The encoder's lookahead in samples, or -1.
int32_t talven_opus_encoder_lookahead(OpusEncoder* encoder);
// Encodes one frame of frameSize samples per channel; the packet length in bytes.
int32_t talven_opus_encode(OpusEncoder* encoder, const float* input, int32_t frameSize, uint8_t* output,
                           int32_t capacity);
void talven_opus_encoder_destroy(OpusEncoder* encoder);

OpusDecoder* talven_opus_decoder_create(int32_t sampleRate, int32_t channels);
// Decodes one packet into at most frameSize samples per channel (no forward error
// correction); the samples per channel decoded.
int32_t talven_opus_decode(OpusDecoder* decoder, const uint8_t* packet, int32_t length, float* output,
                           int32_t frameSize);
void talven_opus_decoder_destroy(OpusDecoder* decoder);
