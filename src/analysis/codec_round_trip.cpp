#include "analysis/codec_round_trip.h"

#include "analysis/aac_file_writer.h"
#include "analysis/analysis_routines.h"
#include "analysis/opus_bridge.h"
#include "analysis/vorbis_bridge.h"
#include "core/folders.h"
#include "core/log.h"

#include <QUuid>
#include <fcntl.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int32_t kOpusPacketCapacity = 4000;
constexpr size_t kAACBlockFrames = 16384;

void logError(const std::string& text) { talvenLog(TALVENLogLevel::error, text); }

// The round trip's temporary file in the user's own temporary folder, made
// there exclusively (an existing name is never written through) and removed
// however the round trip ends.
struct TemporaryFile {
  std::string path;
  bool created = false;
  TemporaryFile()
      : path(talvenTempFolder().toStdString() + "talven_cc_" +
             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString() + ".m4a") {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    created = fd >= 0;
    if (created) ::close(fd);
  }
  ~TemporaryFile() {
    if (created) std::remove(path.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
};

}  // namespace

CodecRoundTripResult aacRoundTrip(std::span<const float> samples, int channels, int kbps, bool heAACv2,
                                  double sampleRate) {
  const TemporaryFile file;
  if (!file.created) {
    logError("Codec Check: AAC-Datei " + file.path + " kann nicht angelegt werden");
    return {};
  }
  const auto writer =
      AACFileWriter::create(file.path, int(std::lround(sampleRate)), channels, kbps * 1000, heAACv2);
  if (!writer) {
    logError("Codec Check: AAC-Writer fehlgeschlagen (" + std::to_string(kbps) + " kbps)");
    return {};
  }

  const auto width = size_t(channels);
  const size_t frames = samples.size() / width;
  std::vector<std::vector<float>> planes(width, std::vector<float>(kAACBlockFrames));
  std::vector<const float*> pointers(width);
  for (size_t c = 0; c < width; ++c) pointers[c] = planes[c].data();
  for (size_t start = 0; start < frames; start += kAACBlockFrames) {
    const size_t n = std::min(kAACBlockFrames, frames - start);
    for (size_t i = 0; i < n; ++i)
      for (size_t c = 0; c < width; ++c) planes[c][i] = samples[(start + i) * width + c];
    if (!writer->write(pointers.data(), int(n))) {
      logError("Codec Check: AAC-Schreiben abgebrochen bei Frame " + std::to_string(start));
      return {};
    }
  }
  // The encoder holds its last frames until the file is completed.
  if (!writer->finish()) {
    logError("Codec Check: AAC-Schreiben abgebrochen bei Frame " + std::to_string(frames));
    return {};
  }

  std::error_code error;
  const auto size = std::filesystem::file_size(file.path, error);
  if (error || size == 0) {
    logError("Codec Check: AAC-Datei ist leer (" + std::to_string(kbps) + " kbps)");
    return {};
  }
  auto decoded = readInterleavedPCM(file.path);
  if (!decoded) return {};
  return {std::move(decoded->samples), int64_t(size)};
}

CodecRoundTripResult opusRoundTrip(std::span<const float> samples, int channels, int kbps, double sampleRate) {
  const auto rate = static_cast<int>(std::lround(sampleRate));
  if (!opusSupportedRates().contains(rate)) {
    logError("Codec Check: Opus kann " + std::to_string(rate) + " Hz nicht (nur 8/12/16/24/48 kHz)");
    return {};
  }
  OpusEncoder* encoder = talven_opus_encoder_create(rate, channels, kbps);
  OpusDecoder* decoder = talven_opus_decoder_create(rate, channels);
  if (!encoder || !decoder) {
    talven_opus_encoder_destroy(encoder);
    talven_opus_decoder_destroy(decoder);
    logError("Codec Check: Opus-Erzeugung fehlgeschlagen");
    return {};
  }

  const auto frame = static_cast<size_t>(sampleRate / 50.0);
  const auto width = size_t(channels);
  const size_t frameSamples = frame * width;
  const size_t frames = (samples.size() + frameSamples - 1) / frameSamples;
  std::vector<float> input(samples.begin(), samples.end());
  input.resize(frames * frameSamples, 0.0f);

  std::vector<float> decoded;
  decoded.reserve(input.size());
  std::vector<float> frameOut(frameSamples);
  uint8_t packet[kOpusPacketCapacity];
  int64_t total = 0;
  bool failed = false;
  for (size_t f = 0; f < frames && !failed; ++f) {
    const int32_t bytes =
        talven_opus_encode(encoder, input.data() + f * frameSamples, int32_t(frame), packet, kOpusPacketCapacity);
    if (bytes < 1) {
      logError("Codec Check: Opus-Encode-Fehler " + std::to_string(bytes));
      failed = true;
      break;
    }
    total += bytes;
    const int32_t got = talven_opus_decode(decoder, packet, bytes, frameOut.data(), int32_t(frame));
    if (got < 1) {
      logError("Codec Check: Opus-Decode-Fehler " + std::to_string(got));
      failed = true;
      break;
    }
    decoded.insert(decoded.end(), frameOut.begin(), frameOut.begin() + ptrdiff_t(size_t(got) * width));
  }
  talven_opus_encoder_destroy(encoder);
  talven_opus_decoder_destroy(decoder);
  if (failed) return {};
  return {std::move(decoded), total};
}

std::optional<std::vector<uint8_t>> vorbisEncode(std::span<const float> samples, int channels, int kbps,
                                                 double sampleRate) {
  const long rate = std::lround(sampleRate);
  if (rate < 8000 || rate > 192000) {
    logError("Vorbis: Rate " + std::to_string(rate) + " nicht unterstuetzt");
    return std::nullopt;
  }
  if (channels != 1 && channels != 2) {
    logError("Vorbis: " + std::to_string(channels) + " Kanaele nicht unterstuetzt (nur 1 oder 2)");
    return std::nullopt;
  }
  if (samples.empty() || samples.size() % size_t(channels) != 0) {
    logError("Vorbis: PCM-Laenge passt nicht zur Kanalzahl");
    return std::nullopt;
  }
  const auto frames = int64_t(samples.size() / size_t(channels));
  std::vector<uint8_t> ogg(samples.size() * 4 + 8192);
  const int64_t written = talven_vorbis_encode_ogg(samples.data(), frames, channels, int32_t(rate), kbps,
                                                   ogg.data(), int64_t(ogg.size()));
  if (written < 1) {
    logError("Vorbis: Encoding fehlgeschlagen (" + std::to_string(written) + ")");
    return std::nullopt;
  }
  ogg.resize(size_t(written));
  talvenLog(TALVENLogLevel::info, "Vorbis: " + std::to_string(frames) + " Frames · " + std::to_string(channels) +
                                      " Kanaele · " + std::to_string(kbps) + " kbps -> " +
                                      std::to_string(written) + " Bytes");
  return ogg;
}

std::optional<VorbisDecoded> vorbisDecode(std::span<const uint8_t> ogg, int64_t maxFrames) {
  if (ogg.empty() || maxFrames <= 0) return std::nullopt;
  std::vector<float> buffer(size_t(maxFrames) * 2);
  int32_t channels = 0;
  int32_t rate = 0;
  const int64_t frames = talven_vorbis_decode_ogg(ogg.data(), int64_t(ogg.size()), buffer.data(), maxFrames,
                                                  int64_t(buffer.size()), &channels, &rate);
  if (frames <= 0 || channels <= 0 || rate <= 0) {
    logError("Vorbis: Decoding fehlgeschlagen (" + std::to_string(frames) + ")");
    return std::nullopt;
  }
  talvenLog(TALVENLogLevel::info, "Vorbis: " + std::to_string(frames) + " Frames zurueck · " +
                                      std::to_string(channels) + " Kanaele · " + std::to_string(rate) + " Hz");
  buffer.resize(size_t(frames) * size_t(channels));
  return VorbisDecoded{std::move(buffer), channels, rate};
}
