/*
 * Writes and parses the units of a small IAMF subset. Each descriptor payload is assembled in a
 * buffer and then wrapped by iamfObu, which adds the type and size; reading goes the other way,
 * first the unit header, then the payload through a bounded cursor. Writer and reader share the
 * layout table and iamfSubstreams, so the substream counts written for a layout are those demanded
 * when reading it. Multi-byte header fields are big-endian, although the PCM they describe is
 * little-endian.
 */
#include "formats/iamf/iamf_bitstream.h"

#include "core/speaker_layout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint8_t kBaseProfile = 1;
constexpr uint8_t kLittleEndian = 1;
constexpr uint8_t kSampleBits = 24;
constexpr uint8_t kChannelBased = 0;
constexpr uint8_t kLoudspeakersSSConvention = 2;

void appendU16(TALVENBytes& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void appendU32(TALVENBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Strings end with a zero byte and carry no length, so a text must not contain one itself.
void appendString(TALVENBytes& out, std::string_view text) {
  appendText(out, text);
  out.push_back(0);
}

// A mix gain parameter whose blocks would state their own durations: no
// blocks follow, so the default gain of 0 dB holds.
void appendMixGain(TALVENBytes& out, uint64_t parameterId, int sampleRate) {
  appendLeb128(out, parameterId);
  appendLeb128(out, static_cast<uint64_t>(sampleRate));
  // The top bit is the mode. With it set, no duration fields follow, and the next two bytes are
  // the default gain, zero in Q7.8.
  out.push_back(0x80);  // param_definition_mode 1
  appendU16(out, 0);
}

bool bitstreamFailWith(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

// A bounded reader of a payload.
struct Cursor {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool ok = true;
  uint8_t u8() {
    if (at < bytes.size()) return bytes[at++];
    ok = false;
    return 0;
  }
  uint32_t u32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | u8();
    return v;
  }
  uint64_t leb() {
    const auto v = readLeb128(bytes, at);
    if (!v) ok = false;
    return v.value_or(0);
  }
};

}  // namespace

std::optional<TALVENIAMFLayout> iamfLayout(std::string_view key) {
  for (const TALVENIAMFLayout& layout : kIAMFLayouts)
    if (layout.key == key) return layout;
  return std::nullopt;
}

std::optional<TALVENIAMFLayout> iamfLayoutOfLoudspeakerLayout(uint8_t loudspeakerLayout) {
  for (const TALVENIAMFLayout& layout : kIAMFLayouts)
    if (layout.loudspeakerLayout == loudspeakerLayout) return layout;
  return std::nullopt;
}

// For 5.1 the rows become 0, 1, 4, 5, 2, 3 with two coupled pairs, hence 2 + 2 = 4 substreams;
// 7.1.4 gives five pairs and two singles, hence 7. An unknown key returns no rows and a count of
// 0.
TALVENIAMFSubstreams iamfSubstreams(std::string_view key) {
  // Every layout's rows run L, R, C, LFE and then its pairs left before right.
  const int n = static_cast<int>(speakerLayout(key).size());
  TALVENIAMFSubstreams s;
  if (!iamfLayout(key)) return s;
  s.rows = {0, 1};
  for (int row = 4; row + 1 < n; row += 2) s.rows.insert(s.rows.end(), {row, row + 1});
  // Counted before the centre and LFE are added, while the list still holds nothing but pairs.
  s.coupled = static_cast<int>(s.rows.size()) / 2;
  if (n > 2) s.rows.insert(s.rows.end(), {2, 3});
  return s;
}

// Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes AC 02.
// The loop tests at its end so that 0 still yields one byte.
void appendLeb128(TALVENBytes& out, uint64_t value) {
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value) byte |= 0x80;
    out.push_back(byte);
  } while (value);
}

std::optional<uint64_t> readLeb128(std::span<const uint8_t> bytes, size_t& at) {
  uint64_t value = 0;
  // Eight bytes carry at most 56 bits, so the shift stays below 64. On failure `at` has already
  // moved past the bytes that were read.
  for (int i = 0; i < 8; ++i) {
    if (at >= bytes.size()) return std::nullopt;
    const uint8_t byte = bytes[at++];
    value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if (!(byte & 0x80)) return value;
  }
  return std::nullopt;
}

TALVENBytes iamfObu(TALVENIAMFObuType type, std::span<const uint8_t> payload, bool trimming, uint64_t trimEnd,
                    uint64_t trimStart) {
  TALVENBytes fields;
  if (trimming) {
    appendLeb128(fields, trimEnd);
    appendLeb128(fields, trimStart);
  }
  TALVENBytes out{static_cast<uint8_t>(static_cast<uint8_t>(type) << 3 | (trimming ? 0x02 : 0))};
  // The size covers the trimming fields as well as the payload, but not the header byte or itself;
  // readIAMFObuHeader subtracts the fields again.
  appendLeb128(out, fields.size() + payload.size());
  appendBytes(out, fields);
  appendBytes(out, payload);
  return out;
}

std::optional<TALVENIAMFObuHeader> readIAMFObuHeader(std::span<const uint8_t> bytes, std::string* error) {
  const auto refuse = [error](const char* why) -> std::optional<TALVENIAMFObuHeader> {
    bitstreamFailWith(error, why);
    return std::nullopt;
  };
  TALVENIAMFObuHeader h;
  if (bytes.empty()) return refuse("leere Einheit");
  const uint8_t first = bytes[0];
  h.type = first >> 3;
  h.redundant = first & 0x04;
  size_t at = 1;
  const std::optional<uint64_t> size = readLeb128(bytes, at);
  if (!size) return refuse("Einheit abgeschnitten");
  // The size counts from here, so the optional fields are measured against this position.
  const size_t sizeEnd = at;
  if (first & 0x02) {
    // The end trim is stored before the start trim, and the two declarators are evaluated in that
    // order.
    const auto end = readLeb128(bytes, at), start = readLeb128(bytes, at);
    if (!end || !start) return refuse("Einheit abgeschnitten");
    h.trimEnd = *end;
    h.trimStart = *start;
  }
  if (first & 0x01) {
    const auto extension = readLeb128(bytes, at);
    // Bounding the extension by the unit size also keeps the following addition from overflowing.
    if (!extension || *extension > *size) return refuse("Erweiterung zu lang");
    at += *extension;
  }
  const uint64_t fields = at - sizeEnd;
  // Without this check the unsigned subtraction below would wrap to a huge payload length.
  if (fields > *size) return refuse("Einheit kuerzer als ihre Felder");
  h.headerBytes = at;
  h.payloadBytes = *size - fields;
  return h;
}

// Multiplies by 256 and stores two's complement: -23 becomes -5888, or E9 00. The upper limit
// rounds to 32767, the largest 16-bit value; infinities and NaN, such as the peak of a silent bed
// in dB, become -128.
std::array<uint8_t, 2> iamfQ78(float value) {
  const float clamped = std::isfinite(value) ? std::clamp(value, -128.0f, 127.99609f) : -128.0f;
  const auto q = static_cast<int16_t>(std::lround(clamped * 256.0f));
  const auto u = static_cast<uint16_t>(q);
  return {static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u)};
}

// The IDs tie the units together: the audio element names codec configuration 0, and the mix names
// audio element 0. Changing one of these zeros requires changing its counterpart.
TALVENBytes iamfDescriptors(const TALVENIAMFLayout& layout, int sampleRate, uint32_t frameLength, float lufs,
                            float peakDB, size_t* loudnessAt) {
  TALVENBytes out;
  TALVENBytes p;
  appendText(p, "iamf");
  p.insert(p.end(), {kBaseProfile, kBaseProfile});
  appendBytes(out, iamfObu(TALVENIAMFObuType::sequenceHeader, p));

  p.clear();
  appendLeb128(p, 0);  // codec_config_id
  appendText(p, "ipcm");
  appendLeb128(p, frameLength);
  appendU16(p, 0);  // audio_roll_distance
  p.insert(p.end(), {kLittleEndian, kSampleBits});
  appendU32(p, static_cast<uint32_t>(sampleRate));
  appendBytes(out, iamfObu(TALVENIAMFObuType::codecConfig, p));

  const TALVENIAMFSubstreams substreams = iamfSubstreams(layout.key);
  p.clear();
  appendLeb128(p, 0);  // audio_element_id
  p.push_back(kChannelBased << 5);
  appendLeb128(p, 0);  // codec_config_id
  appendLeb128(p, static_cast<uint64_t>(substreams.count()));
  // Substreams are numbered from 0 without gaps, which readIAMFAudioElement insists on.
  for (int id = 0; id < substreams.count(); ++id) appendLeb128(p, static_cast<uint64_t>(id));
  appendLeb128(p, 0);  // num_parameters
  p.push_back(1 << 5);  // num_layers
  // The layout code sits in the upper four bits, so 7.1.4 with code 7 gives 0x70; the two gain
  // flags below it stay 0.
  p.push_back(static_cast<uint8_t>(layout.loudspeakerLayout << 4));  // no output or recon gain
  p.push_back(static_cast<uint8_t>(substreams.count()));
  p.push_back(static_cast<uint8_t>(substreams.coupled));
  appendBytes(out, iamfObu(TALVENIAMFObuType::audioElement, p));

  p.clear();
  appendLeb128(p, 0);  // mix_presentation_id
  appendLeb128(p, 1);  // count_label
  appendString(p, "en-us");
  appendString(p, "Mix");
  appendLeb128(p, 1);  // num_sub_mixes
  appendLeb128(p, 1);  // num_audio_elements
  appendLeb128(p, 0);  // audio_element_id
  appendString(p, "Bed");
  p.push_back(0);      // headphones_rendering_mode stereo
  appendLeb128(p, 0);  // rendering_config_extension_size
  // The element and output gains use separate parameter IDs, 1 and 2, because they are distinct
  // parameters.
  appendMixGain(p, 1, sampleRate);  // element mix gain
  appendMixGain(p, 2, sampleRate);  // output mix gain
  appendLeb128(p, 1);  // num_layouts
  // Two bits of layout type, then the sound system: 7.1.4 with system 9 gives 0x80 | 0x24 = 0xA4.
  p.push_back(static_cast<uint8_t>(kLoudspeakersSSConvention << 6 | layout.soundSystem << 2));
  p.push_back(0);  // info_type: integrated loudness and digital peak only
  const size_t loudness = p.size();
  appendBytes(p, iamfQ78(lufs));
  appendBytes(p, iamfQ78(peakDB));
  const TALVENBytes mix = iamfObu(TALVENIAMFObuType::mixPresentation, p);
  // The difference in sizes is the length of the unit's header, so the result counts from the
  // start of all descriptors. Both values have a fixed width, so overwriting them later changes no
  // unit size.
  if (loudnessAt) *loudnessAt = out.size() + (mix.size() - p.size()) + loudness;
  appendBytes(out, mix);
  return out;
}

bool readIAMFCodecConfig(std::span<const uint8_t> payload, TALVENIAMFConfig& config, std::string* error) {
  Cursor c{payload};
  c.leb();
  const uint32_t codec = c.u32();
  const uint64_t frameLength = c.leb();
  c.u8();
  c.u8();  // audio_roll_distance
  const uint8_t flags = c.u8(), bits = c.u8();
  const uint32_t rate = c.u32();
  // Checked before any field is judged, as a truncated payload has left zeros in them. The config
  // is filled only after the last check, so a refusal leaves it untouched.
  if (!c.ok) return bitstreamFailWith(error, "Codec-Konfiguration abgeschnitten");
  if (codec != 0x6970636D)  // "ipcm"
    return bitstreamFailWith(error, "Codec " + std::string{char(codec >> 24), char(codec >> 16), char(codec >> 8), char(codec)} +
                               " wird nicht unterstuetzt");
  if (flags != kLittleEndian || bits != kSampleBits) return bitstreamFailWith(error, "nur 24-Bit-PCM little-endian");
  if (frameLength < 1 || frameLength > 65536 || rate < 8000 || rate > 192000)
    return bitstreamFailWith(error, "Rahmenlaenge oder Rate ungueltig");
  config.frameLength = static_cast<uint32_t>(frameLength);
  config.sampleRate = static_cast<int>(rate);
  return true;
}

bool readIAMFAudioElement(std::span<const uint8_t> payload, TALVENIAMFConfig& config, std::string* error) {
  Cursor c{payload};
  c.leb();
  const uint8_t type = c.u8() >> 5;
  c.leb();  // codec_config_id
  const uint64_t substreams = c.leb();
  // Stopping on a failed read keeps a huge stated count from looping long after the bytes have run
  // out.
  for (uint64_t i = 0; i < substreams && c.ok; ++i)
    if (c.leb() != i) return bitstreamFailWith(error, "Substream-IDs nicht fortlaufend");
  const uint64_t parameters = c.leb();
  const uint8_t layers = c.u8() >> 5;
  const uint8_t layerByte = c.u8();
  const uint8_t count = c.u8(), coupled = c.u8();
  if (!c.ok) return bitstreamFailWith(error, "Audio-Element abgeschnitten");
  if (type != kChannelBased) return bitstreamFailWith(error, "nur kanalbasierte Audio-Elemente");
  // Parameters or gain flags would bring additional fields that are not parsed here, so their
  // presence is refused. 0x0C masks the output and recon gain flags.
  if (parameters != 0 || layers != 1 || (layerByte & 0x0C))
    return bitstreamFailWith(error, "nur eine Ebene ohne Parameter");
  const std::optional<TALVENIAMFLayout> layout = iamfLayoutOfLoudspeakerLayout(layerByte >> 4);
  if (!layout) return bitstreamFailWith(error, "Lautsprecher-Layout " + std::to_string(layerByte >> 4) + " wird nicht unterstuetzt");
  const TALVENIAMFSubstreams expected = iamfSubstreams(layout->key);
  // The count appears twice, in the element and in its layer, and both have to equal what the
  // layout demands: 4 with 2 coupled for 5.1.
  if (substreams != static_cast<uint64_t>(expected.count()) || count != expected.count() || coupled != expected.coupled)
    return bitstreamFailWith(error, "Substreams passen nicht zum Layout " + std::string(layout->key));
  config.layout = *layout;
  config.substreams = expected;
  return true;
}
