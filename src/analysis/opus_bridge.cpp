#include "analysis/opus_bridge.h"

#include <opus.h>

const std::set<int>& opusSupportedRates() {
  static const std::set<int> rates{8000, 12000, 16000, 24000, 48000};
  return rates;
}

OpusEncoder* talven_opus_encoder_create(int32_t sampleRate, int32_t channels, int32_t kbps) {
  int error = OPUS_OK;
  OpusEncoder* encoder = opus_encoder_create(sampleRate, channels, OPUS_APPLICATION_AUDIO, &error);
  if (error != OPUS_OK || !encoder) {
    if (encoder) opus_encoder_destroy(encoder);
    return nullptr;
  }
  // A setting the library refuses leaves its default; the encoder still works.
  opus_encoder_ctl(encoder, OPUS_SET_BITRATE(kbps * 1000));
  opus_encoder_ctl(encoder, OPUS_SET_VBR(1));
  opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(10));
  opus_encoder_ctl(encoder, OPUS_SET_SIGNAL(OPUS_SIGNAL_MUSIC));
  return encoder;
}

int32_t talven_opus_encoder_lookahead(OpusEncoder* encoder) {
  if (!encoder) return -1;
  opus_int32 lookahead = 0;
  if (opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead)) != OPUS_OK) return -1;
  return lookahead;
}

int32_t talven_opus_encode(OpusEncoder* encoder, const float* input, int32_t frameSize, uint8_t* output,
                           int32_t capacity) {
  if (!encoder || !input || !output) return -1;
  return opus_encode_float(encoder, input, frameSize, output, capacity);
}

void talven_opus_encoder_destroy(OpusEncoder* encoder) {
  if (encoder) opus_encoder_destroy(encoder);
}

OpusDecoder* talven_opus_decoder_create(int32_t sampleRate, int32_t channels) {
  int error = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(sampleRate, channels, &error);
  if (error != OPUS_OK || !decoder) {
    if (decoder) opus_decoder_destroy(decoder);
    return nullptr;
  }
  return decoder;
}

int32_t talven_opus_decode(OpusDecoder* decoder, const uint8_t* packet, int32_t length, float* output,
                           int32_t frameSize) {
  if (!decoder || !packet || !output) return -1;
  return opus_decode_float(decoder, packet, length, output, frameSize, 0);
}

void talven_opus_decoder_destroy(OpusDecoder* decoder) {
  if (decoder) opus_decoder_destroy(decoder);
}
