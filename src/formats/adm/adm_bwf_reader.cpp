#include "formats/adm/adm_bwf_reader.h"

#include "core/log.h"
#include "core/utf8_text.h"
#include "core/wav_chunks.h"
#include "formats/adm/adm_common_definitions.h"
#include "formats/adm/adm_xml.h"

#include <QUuid>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace {

std::string_view localName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool isElementNamed(const pugi::xml_node& node, std::string_view name) {
  return node.type() == pugi::node_element && localName(node) == name;
}

std::string_view bwfTrimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The concatenated text below an element (its string value). An element's
// leading text is stored as its own value (kADMParseOptions), the rest as
// text nodes.
std::string stringValue(const pugi::xml_node& element) {
  std::string out = element.value();
  for (pugi::xml_node node = element.first_child(); node;) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata || node.type() == pugi::node_element)
      out += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != element) node = node.parent();
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return out;
}

// A whole text as a number; none when anything is left over or nothing is read.
template <typename T>
std::optional<T> numberOf(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A coordinate or angle as xs:float writes it ("+30", "1e3", "-0"): a leading
// "+" is part of the number; a value that is not finite is no usable position.
std::optional<float> admFloatOf(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  const std::optional<float> value = numberOf<float>(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

std::optional<uint32_t> hexNumberOf(std::string_view text) {
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The deepest nesting of the document's nodes, counted without recursion.
int depthOf(const pugi::xml_node& root) {
  int depth = 1, deepest = root.first_child() ? 1 : 0;
  for (pugi::xml_node node = root.first_child(); node;) {
    if (node.first_child()) {
      node = node.first_child();
      deepest = std::max(deepest, ++depth);
      continue;
    }
    while (node && !node.next_sibling() && node != root) {
      node = node.parent();
      --depth;
    }
    if (!node || node == root) break;
    node = node.next_sibling();
  }
  return deepest;
}

std::unique_ptr<pugi::xml_document> checkedDocument(std::unique_ptr<pugi::xml_document> doc, bool parsed) {
  // Without parse_doctype a DOCTYPE is skipped, never read: no entity it
  // declares is expanded.
  if (!parsed || depthOf(*doc) > kMaxXMLDepth) return nullptr;
  return doc;
}

// A channel format as the document or the common definitions give it.
struct ChannelFormat {
  pugi::xml_node element;                   // the document's definition, or empty
  std::optional<TALVENADMCommonChannel> common;
  bool exists() const { return element || common; }
};

// One audioBlockFormat as BS.2076 times it: it starts at rtime, moves from the
// block before it to its own position over its interpolation length (its
// whole duration, or with jumpPosition 1 its interpolationLength) and holds
// that position to its end.
struct TimedBlock {
  double start = 0, interpolation = 0, duration = 0;
  TALVENPosition position;
};

TimedBlock timedBlock(const pugi::xml_node& block) {
  TimedBlock timed;
  timed.start = admRTime(block.attribute("rtime").value());
  timed.duration = admRTime(block.attribute("duration").value());
  timed.interpolation = timed.duration;
  for (const pugi::xml_node jump : block.children())
    if (isElementNamed(jump, "jumpPosition") && bwfTrimmed(stringValue(jump)) == "1") {
      const float length = admFloatOf(bwfTrimmed(jump.attribute("interpolationLength").value())).value_or(0);
      timed.interpolation = std::clamp(static_cast<double>(length), 0.0, timed.duration);
    }
  timed.position = admRoomPosition(readADMPosition(block));
  return timed;
}

bool samePlace(const TALVENNeutralKey& a, const TALVENNeutralKey& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The trajectory an Objects channel format gives, placed in the project's
// room: keys where the position of its blocks starts or stops moving, so that
// straight interpolation between them follows the blocks. The first block
// sits at its position from its start; keys that only repeat their neighbours'
// position are left out.
std::vector<TALVENNeutralKey> objectKeys(const pugi::xml_node& channelFormat) {
  std::vector<TimedBlock> blocks;
  for (const pugi::xml_node& block : childElements(channelFormat, "audioBlockFormat")) blocks.push_back(timedBlock(block));
  // Blocks out of order still make a trajectory in time.
  std::stable_sort(blocks.begin(), blocks.end(), [](const TimedBlock& a, const TimedBlock& b) { return a.start < b.start; });
  std::vector<TALVENNeutralKey> keys;
  const auto key = [&keys](double time, TALVENPosition p) {
    // Overlapping blocks (which BS.2076 does not allow) never make time run back.
    const TALVENNeutralKey k{keys.empty() ? time : std::max(time, keys.back().time), p.x, p.y, p.z, 0};
    if (!keys.empty() && keys.back().time == time && samePlace(keys.back(), k)) return;
    // A key between two at its own place adds nothing.
    if (keys.size() >= 2 && samePlace(keys.back(), k) && samePlace(keys[keys.size() - 2], k)) keys.pop_back();
    keys.push_back(k);
  };
  for (size_t j = 0; j < blocks.size(); ++j) {
    const TimedBlock& b = blocks[j];
    key(b.start, j == 0 ? b.position : blocks[j - 1].position);
    key(b.start + (j == 0 ? 0 : b.interpolation), b.position);
    key(b.start + b.duration, b.position);
  }
  // Before the first key and after the last the trajectory holds them anyway.
  while (keys.size() >= 2 && samePlace(keys[0], keys[1])) keys.erase(keys.begin());
  while (keys.size() >= 2 && samePlace(keys[keys.size() - 1], keys[keys.size() - 2])) keys.pop_back();
  return keys;
}

// `audio_s` is how long the file's audio lasts (0 when unknown); `documentBytes`
// the size of the XML text, which bounds the keys the scene may hold.
std::optional<TALVENNeutralScene> sceneOf(const pugi::xml_document& doc,
                                          const std::optional<std::vector<uint8_t>>& chna, const std::string& path,
                                          int sampleRate, int bitDepth, double audio_s, size_t documentBytes) {
  const std::map<std::string, int> trackOf = parseChnaTable(chna);
  const pugi::xml_node afe = findADMElement(doc.document_element(), "audioFormatExtended");
  if (!doc.document_element() || !afe) {
    talvenLog(TALVENLogLevel::error, "ADM: kein audioFormatExtended");
    return std::nullopt;
  }
  std::map<std::string, pugi::xml_node, std::less<>> channelFormats, packFormats;
  std::vector<pugi::xml_node> objects;
  pugi::xml_node programme;
  for (const pugi::xml_node child : afe.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = localName(child);
    if (name == "audioChannelFormat") {
      if (const auto id = child.attribute("audioChannelFormatID")) channelFormats[id.value()] = child;
    } else if (name == "audioPackFormat") {
      if (const auto id = child.attribute("audioPackFormatID")) packFormats[id.value()] = child;
    } else if (name == "audioObject") {
      objects.push_back(child);
    } else if (name == "audioProgramme") {
      programme = child;
    }
  }
  const auto channelFormat = [&](const std::string& id) {
    const auto found = channelFormats.find(id);
    if (found != channelFormats.end()) return ChannelFormat{found->second, std::nullopt};
    return ChannelFormat{{}, admCommonChannel(id)};
  };

  // What each object refers to: its pack's kind and channel formats. Objects
  // without a usable pack are left out.
  struct Plan {
    pugi::xml_node object;
    bool bed = false;
    std::vector<std::string> channelRefs;
    ChannelFormat motion;  // an object's first channel format, whose blocks are its trajectory
  };
  std::vector<Plan> plans;
  for (const pugi::xml_node& object : objects) {
    const std::vector<pugi::xml_node> packRefNodes = childElements(object, "audioPackFormatIDRef");
    if (packRefNodes.empty()) continue;
    const std::string packRef(bwfTrimmed(stringValue(packRefNodes.front())));
    if (packRef.empty()) continue;
    Plan plan{object, false, {}, {}};
    if (const auto pack = packFormats.find(packRef); pack != packFormats.end()) {
      plan.bed = std::string_view(pack->second.attribute("typeDefinition").value()) == "DirectSpeakers";
      plan.channelRefs = childElementTexts(pack->second, "audioChannelFormatIDRef");
    } else if (auto common = admCommonPackChannels(packRef)) {
      // A bed that names only its common-definition pack.
      plan.bed = true;
      plan.channelRefs = std::move(*common);
    } else {
      continue;
    }
    if (!plan.bed && !plan.channelRefs.empty()) plan.motion = channelFormat(plan.channelRefs.front());
    plans.push_back(std::move(plan));
  }

  // Objects may share a channel format: its blocks are read once, and the keys
  // all objects would take from it are counted before any is copied.
  struct Parsed {
    std::vector<TALVENNeutralKey> keys;
    size_t users = 0;
  };
  std::map<const void*, Parsed> parsed;
  uint64_t keyCount = 0;
  for (const Plan& plan : plans) {
    if (!plan.motion.element) continue;
    auto [at, fresh] = parsed.try_emplace(plan.motion.element.internal_object());
    if (fresh) at->second.keys = objectKeys(plan.motion.element);
    ++at->second.users;
    keyCount += at->second.keys.size();
  }
  const uint64_t keyLimit = admKeyLimit(documentBytes);
  if (keyCount > keyLimit) {
    talvenLog(TALVENLogLevel::error, "ADM: mehr als " + std::to_string(keyLimit) + " Positionen für " +
                                         std::to_string(documentBytes) + " Bytes XML — Datei abgelehnt");
    return std::nullopt;
  }

  TALVENNeutralScene scene;
  scene.meta = {programme ? programme.attribute("audioProgrammeName").value() : "", "", sampleRate, bitDepth, "24", 0};
  for (Plan& plan : plans) {
    const pugi::xml_node& object = plan.object;
    const bool bed = plan.bed;
    const std::vector<std::string>& channelRefs = plan.channelRefs;
    TALVENNeutralElement element;
    const auto id = object.attribute("audioObjectID");
    element.id = id ? id.value() : QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    element.name = object.attribute("audioObjectName").value();
    element.kind = bed ? "bed" : "object";
    element.audio.fileURL = path;
    for (const std::string& uid : childElementTexts(object, "audioTrackUIDRef")) {
      if (const auto track = trackOf.find(uid); !trackOf.empty() && track != trackOf.end()) {
        // A chna entry of track index 0 names no track: the channel is left out.
        if (track->second >= 0) element.audio.channels.push_back(track->second);
      } else if (uid.starts_with("ATU_") && uid.size() <= 4 + 8) {
        const auto value = hexNumberOf(std::string_view(uid).substr(4));
        if (value && *value > 0) element.audio.channels.push_back(static_cast<int>(*value - 1));
      }
    }
    if (bed) {
      for (const std::string& ref : channelRefs) {
        const ChannelFormat format = channelFormat(ref);
        if (format.common && !format.element) {
          element.speakerLabels.push_back(format.common->label);
          element.bedPositions.push_back(format.common->position);
          continue;
        }
        const std::vector<pugi::xml_node> blocks = childElements(format.element, "audioBlockFormat");
        if (blocks.empty()) {
          // A channel of the common definitions named in the document without
          // blocks of its own is that definition.
          if (const auto common = admCommonChannel(ref)) {
            element.speakerLabels.push_back(common->label);
            element.bedPositions.push_back(common->position);
          }
          continue;
        }
        const pugi::xml_node block = blocks.front();
        const std::vector<pugi::xml_node> labels = childElements(block, "speakerLabel");
        std::string label(labels.empty() ? std::string_view() : bwfTrimmed(stringValue(labels.front())));
        if (label.starts_with("RC_")) label.erase(0, 3);
        element.speakerLabels.push_back(label);
        const TALVENPosition p = readADMPosition(block);
        element.bedPositions.push_back({0, p.x, p.y, p.z, 0});
      }
    } else if (plan.motion.element) {
      // The last object to take a channel format's keys takes them without a copy.
      Parsed& shared = parsed.at(plan.motion.element.internal_object());
      element.trajectory = --shared.users == 0 ? std::move(shared.keys) : shared.keys;
    } else if (plan.motion.common) {
      element.trajectory.push_back(plan.motion.common->position);
    }
    if (!bed && element.trajectory.empty()) element.trajectory.push_back({});
    scene.elements.push_back(std::move(element));
  }
  // The scene lasts as long as its audio, not only to its last key: a scene of
  // static objects would otherwise render, re-export or import as nothing.
  scene.meta.duration = std::max(scene.effectiveDuration(), audio_s);
  talvenLog(TALVENLogLevel::info, "ADM parsed → " + scene.summary());
  return scene;
}

}  // namespace

pugi::xml_node findADMElement(pugi::xml_node element, std::string_view name) {
  if (!element || isElementNamed(element, name)) return element;
  for (pugi::xml_node node = element.first_child(); node;) {
    if (isElementNamed(node, name)) return node;
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && !node.next_sibling() && node != element) node = node.parent();
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return {};
}

std::vector<pugi::xml_node> childElements(pugi::xml_node element, std::string_view name) {
  std::vector<pugi::xml_node> out;
  for (const pugi::xml_node child : element.children())
    if (isElementNamed(child, name)) out.push_back(child);
  return out;
}

std::vector<std::string> childElementTexts(pugi::xml_node element, std::string_view name) {
  std::vector<std::string> out;
  for (const pugi::xml_node& child : childElements(element, name)) {
    const std::string value = stringValue(child);
    const std::string_view text = bwfTrimmed(value);
    if (!text.empty()) out.emplace_back(text);
  }
  return out;
}

TALVENPosition readADMPosition(pugi::xml_node block) {
  // Read for every block of a document: the coordinates it may name, no map.
  // A later position of the same coordinate replaces the earlier.
  std::optional<float> X, Y, Z, azimuth, elevation, distance;
  for (const pugi::xml_node position : block.children()) {
    if (!isElementNamed(position, "position")) continue;
    const std::string_view coordinate = position.attribute("coordinate").value();
    std::optional<float>* const slot = coordinate == "X"           ? &X
                                       : coordinate == "Y"         ? &Y
                                       : coordinate == "Z"         ? &Z
                                       : coordinate == "azimuth"   ? &azimuth
                                       : coordinate == "elevation" ? &elevation
                                       : coordinate == "distance"  ? &distance
                                                                   : nullptr;
    if (!slot) continue;
    const std::string value = stringValue(position);
    *slot = admFloatOf(bwfTrimmed(value)).value_or(0.0f);
  }
  // BS.2076 Cartesian coordinates lie within −1 … 1; a renderer holds anything beyond at the walls.
  const auto cartesian = [](const std::optional<float>& v) { return std::clamp(v.value_or(0.0f), -1.0f, 1.0f); };
  if (X || Y || Z) return {cartesian(X), cartesian(Z), cartesian(Y)};
  constexpr float kPi = 3.1415925f;
  const float az = azimuth.value_or(0.0f) * kPi / 180;
  const float el = elevation.value_or(0.0f) * kPi / 180;
  const float d = distance.value_or(1.0f);
  return {-d * std::sin(az) * std::cos(el), d * std::sin(el), d * std::cos(el) * std::cos(az)};
}

std::unique_ptr<pugi::xml_document> parseXMLDocument(std::string_view text) {
  auto doc = std::make_unique<pugi::xml_document>();
  const bool parsed = doc->load_buffer(text.data(), text.size(), kADMParseOptions, pugi::encoding_utf8);
  return checkedDocument(std::move(doc), parsed);
}

std::map<std::string, int> parseChnaTable(const std::optional<std::vector<uint8_t>>& chna) {
  std::map<std::string, int> tracks;
  if (!chna || chna->size() < 4) return tracks;
  const std::vector<uint8_t>& b = *chna;
  const size_t count = static_cast<size_t>(b[2] | b[3] << 8);
  for (size_t k = 0; k < count; ++k) {
    const size_t at = 4 + 40 * k;
    if (b.size() < at + 40) break;
    std::string_view uid(reinterpret_cast<const char*>(b.data() + at + 2), 12);
    while (!uid.empty() && (uid.front() == '\0' || uid.front() == ' ')) uid.remove_prefix(1);
    while (!uid.empty() && (uid.back() == '\0' || uid.back() == ' ')) uid.remove_suffix(1);
    if (uid.empty() || std::any_of(uid.begin(), uid.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      continue;
    tracks[std::string(uid)] = (b[at] | b[at + 1] << 8) - 1;
  }
  return tracks;
}

double admRTime(std::string_view text) {
  // Read for every block of a document: the pieces stay on the stack.
  std::array<std::string_view, 3> pieces;
  size_t found = 0;
  for (size_t start = 0; start <= text.size();) {
    const size_t colon = std::min(text.find(':', start), text.size());
    if (colon > start) {
      if (found == pieces.size()) return 0;
      pieces[found++] = text.substr(start, colon - start);
    }
    start = colon + 1;
  }
  if (found != 3) return 0;
  const double hours = numberOf<double>(pieces[0]).value_or(0);
  const double minutes = numberOf<double>(pieces[1]).value_or(0);
  double seconds = 0;
  // BS.2076-2's sample form: the digits after the point count samples at the
  // rate after the "S".
  if (const size_t s = pieces[2].find('S'); s != std::string_view::npos) {
    const std::string_view count = pieces[2].substr(0, s);
    const size_t point = count.find('.');
    const auto whole = numberOf<uint64_t>(count.substr(0, point));
    const auto samples = point == std::string_view::npos ? std::optional<uint64_t>(0)
                                                          : numberOf<uint64_t>(count.substr(point + 1));
    const auto rate = numberOf<uint64_t>(pieces[2].substr(s + 1));
    if (whole && samples && rate && *rate > 0)
      seconds = static_cast<double>(*whole) + static_cast<double>(*samples) / static_cast<double>(*rate);
  } else {
    seconds = numberOf<double>(pieces[2]).value_or(0);
  }
  const double time = hours * 3600 + minutes * 60 + seconds;
  return std::isfinite(time) ? time : 0;
}

std::optional<TALVENNeutralScene> parseADMXML(std::string_view text, const std::optional<std::vector<uint8_t>>& chna,
                                              const std::string& path, int sampleRate, int bitDepth) {
  const auto doc = parseXMLDocument(text);
  if (!doc) {
    talvenLog(TALVENLogLevel::error, "ADM: XML nicht parsebar");
    return std::nullopt;
  }
  return sceneOf(*doc, chna, path, sampleRate, bitDepth, 0, text.size());
}

std::optional<TALVENNeutralScene> readADMBWF(const std::string& path) {
  std::optional<TALVENWavChunks> chunks = readWavChunks(path);
  if (!chunks) return std::nullopt;
  if (!chunks->axml ||
      !isValidUTF8(std::string_view(reinterpret_cast<const char*>(chunks->axml->data()), chunks->axml->size()))) {
    talvenLog(TALVENLogLevel::warning, "ADM: keine axml im File — kein ADM-BWF: " +
                                           std::filesystem::path(path).filename().string());
    return std::nullopt;
  }
  // Every chunk behind one that lacks its pad byte is lost, the audio too: such a
  // file would read as a scene of no length.
  if (chunks->dataOffset == 0) {
    talvenLog(TALVENLogLevel::error, "ADM: kein data-Chunk gefunden — Datei abgelehnt: " +
                                         std::filesystem::path(path).filename().string());
    return std::nullopt;
  }
  // Parsed in the chunk's own bytes: a document of hundreds of megabytes is not copied.
  std::vector<uint8_t>& axml = *chunks->axml;
  auto doc = std::make_unique<pugi::xml_document>();
  const bool parsed = !axml.empty() && doc->load_buffer_inplace(axml.data(), axml.size(), kADMParseOptions,
                                                                pugi::encoding_utf8);
  doc = checkedDocument(std::move(doc), parsed);
  if (!doc) {
    talvenLog(TALVENLogLevel::error, "ADM: XML nicht parsebar");
    return std::nullopt;
  }
  const int64_t frameBytes = chunks->channelCount * ((chunks->bitDepth + 7) / 8);
  const double audio_s = frameBytes > 0 && chunks->sampleRate > 0
                             ? static_cast<double>(chunks->dataLength / static_cast<uint64_t>(frameBytes)) /
                                   static_cast<double>(chunks->sampleRate)
                             : 0;
  return sceneOf(*doc, chunks->chna, path, static_cast<int>(chunks->sampleRate), static_cast<int>(chunks->bitDepth),
                 audio_s, axml.size());
}
