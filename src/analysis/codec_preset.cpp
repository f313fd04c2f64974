#include "analysis/codec_preset.h"

#include "core/log.h"

const std::array<TLVCodecPreset, 12>& codecPresets() {
  static const std::array<TLVCodecPreset, 12> presets{{
      {"apple", "Apple Music", "aac", 256, "cc_n_apple"},
      {"spotify_vh", "Spotify Very High", "vorbis", 320, "cc_n_spotify_vh"},
      {"spotify_h", "Spotify High", "vorbis", 160, "cc_n_spotify_h"},
      {"spotify_n", "Spotify Normal", "vorbis", 96, "cc_n_spotify_n"},
      {"spotify_web", "Spotify Web / Cast", "aac", 256, "cc_n_spotify_web"},
      {"spotify_free", "Spotify Web Free", "aac", 128, "cc_n_spotify_free"},
      {"ytm_high", "YouTube Music High", "opus", 256, "cc_n_ytm_high"},
      {"ytm_normal", "YouTube Music Normal", "opus", 128, "cc_n_ytm_normal"},
      {"yt_video", "YouTube Video", "opus", 160, "cc_n_yt_video"},
      {"yt_mobile", "YouTube Mobile", "aac", 128, "cc_n_yt_mobile"},
      {"tidal", "Tidal AAC", "aac", 320, "cc_n_tidal"},
      {"worst", "Worst Case", "aac_he2", 24, "cc_n_worst"},
  }};
  return presets;
}

size_t std::hash<TLVCodecPreset>::operator()(const TLVCodecPreset& preset) const noexcept {
  size_t seed = 0;
  const auto mix = [&seed](size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
  mix(std::hash<std::string>{}(preset.id));
  mix(std::hash<std::string>{}(preset.name));
  mix(std::hash<std::string>{}(preset.codec));
  mix(std::hash<int>{}(preset.kbps));
  mix(std::hash<std::string>{}(preset.noteKey));
  return seed;
}

std::optional<TLVCodecPreset> findCodecPreset(const std::string& id) {
  for (const TLVCodecPreset& preset : codecPresets())
    if (preset.id == id) return preset;
  return std::nullopt;
}

CodecRoundTripResult codecRoundTrip(std::span<const float> samples, int channels, const TLVCodecPreset& preset,
                                    double sampleRate) {
  if (preset.codec == "aac" || preset.codec == "aac_he2")
    return aacRoundTrip(samples, channels, preset.kbps, preset.codec == "aac_he2", sampleRate);
  if (preset.codec == "opus") return opusRoundTrip(samples, channels, preset.kbps, sampleRate);
  if (preset.codec == "vorbis") {
    const auto ogg = vorbisEncode(samples, channels, preset.kbps, sampleRate);
    if (!ogg) return {};
    // Room for the whole input plus the codec's own padding at the end.
    const int64_t maxFrames = int64_t(samples.size() / size_t(channels)) + 16384;
    auto decoded = vorbisDecode(*ogg, maxFrames);
    if (!decoded) return {};
    return {std::move(decoded->samples), int64_t(ogg->size())};
  }
  talvenLog(TALVENLogLevel::error, "Codec Check: unbekannter Codec " + preset.codec);
  return {};
}
