#include "analysis/opus_blob.h"

#include "analysis/opus_bridge.h"
#include "core/log.h"

#include <cmath>
#include <string>

namespace {

constexpr int kMaxPacketBytes = 1275;  // the largest Opus packet (RFC 6716, 3.2.1)
constexpr size_t kHeadBytes = 8;

void appendUInt32LE(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(value >> shift));
}

}  // namespace

std::optional<std::vector<uint8_t>> encodeOpusBlob(std::span<const float> samples,
                                                   std::span<const float> preRoll, int kbps,
                                                   double sampleRate) {
  const auto rate = static_cast<int>(std::lround(sampleRate));
  if (!opusSupportedRates().contains(rate)) {
    talvenLog(TALVENLogLevel::error,
              "Opus: Rate " + std::to_string(rate) + " nicht unterstuetzt (8/12/16/24/48 kHz)");
    return std::nullopt;
  }
  if (samples.empty()) return std::nullopt;

  OpusEncoder* encoder = talven_opus_encoder_create(rate, 1, kbps);
  if (!encoder) {
    talvenLog(TALVENLogLevel::error, "Opus: Encoder-Erzeugung fehlgeschlagen");
    return std::nullopt;
  }
  const int32_t lookahead = talven_opus_encoder_lookahead(encoder);
  if (lookahead < 0) {
    talvenLog(TALVENLogLevel::error, "Opus: Lookahead nicht lesbar");
    talven_opus_encoder_destroy(encoder);
    return std::nullopt;
  }

  const auto frame = static_cast<size_t>(sampleRate / 50.0);
  std::vector<float> input;
  const size_t inputLength = preRoll.size() + samples.size();
  // Enough whole frames that the last input sample has left the encoder's lookahead.
  const size_t frames = (size_t(lookahead) + inputLength + frame - 1) / frame;
  input.reserve(frames * frame);
  input.insert(input.end(), preRoll.begin(), preRoll.end());
  input.insert(input.end(), samples.begin(), samples.end());
  input.resize(frames * frame, 0.0f);

  std::vector<uint8_t> blob;
  blob.reserve(frames * 256 + kHeadBytes);
  appendUInt32LE(blob, uint32_t(size_t(lookahead) + preRoll.size()));
  appendUInt32LE(blob, uint32_t(samples.size()));
  uint8_t packet[kMaxPacketBytes];
  for (size_t f = 0; f < frames; ++f) {
    const int32_t bytes =
        talven_opus_encode(encoder, input.data() + f * frame, int32_t(frame), packet, kMaxPacketBytes);
    if (bytes < 0) {
      talvenLog(TALVENLogLevel::error, "Opus: Encode-Fehler " + std::to_string(bytes));
      talven_opus_encoder_destroy(encoder);
      return std::nullopt;
    }
    blob.push_back(uint8_t(bytes & 0xff));
    blob.push_back(uint8_t(bytes >> 8));
    blob.insert(blob.end(), packet, packet + bytes);
  }
  talven_opus_encoder_destroy(encoder);
  return blob;
}

std::optional<std::vector<float>> decodeOpusBlob(std::span<const uint8_t> data, size_t offset, size_t length,
                                                 double sampleRate) {
  if (length <= kHeadBytes || offset > data.size() || length > data.size() - offset) return std::nullopt;
  const auto rate = static_cast<int>(std::lround(sampleRate));
  if (!opusSupportedRates().contains(rate)) return std::nullopt;
  const uint64_t skip = readUInt32LE(data, offset);
  const uint64_t count = readUInt32LE(data, offset + 4);
  if (count == 0) return std::nullopt;

  OpusDecoder* decoder = talven_opus_decoder_create(rate, 1);
  if (!decoder) return std::nullopt;
  const auto frame = static_cast<int32_t>(sampleRate / 50.0);
  std::vector<float> frameBuffer(static_cast<size_t>(frame));  // an Opus rate gives at least 159
  std::vector<float> decoded;
  // The head's counts come from the file: reserve no more than the packets can hold
  // (every packet takes at least three bytes and decodes to at most one frame).
  decoded.reserve(size_t(std::min<uint64_t>(skip + count, (length / 3 + 1) * frameBuffer.size())));

  const size_t end = offset + length;
  size_t p = offset + kHeadBytes;
  while (p + 2 <= end && decoded.size() < skip + count) {
    const size_t n = readUInt16LE(data, p);
    if (n == 0 || p + 2 + n > end) break;
    const int32_t got = talven_opus_decode(decoder, data.data() + p + 2, int32_t(n), frameBuffer.data(), frame);
    if (got < 1) break;
    decoded.insert(decoded.end(), frameBuffer.begin(), frameBuffer.begin() + got);
    p += 2 + n;
  }
  talven_opus_decoder_destroy(decoder);

  if (decoded.size() <= skip) return std::nullopt;
  const size_t first = size_t(skip);
  const size_t take = size_t(std::min<uint64_t>(count, decoded.size() - skip));
  return std::vector<float>(decoded.begin() + ptrdiff_t(first), decoded.begin() + ptrdiff_t(first + take));
}
