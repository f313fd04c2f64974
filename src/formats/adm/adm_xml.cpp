/*
 * Turns a scene and its channel map into the ADM XML text, and holds the conversions of time,
 * number, position and text that it needs. admXMLDocument first gathers every element's IDs and
 * channel-map entries into ElementIDs, then writes programme, contents, objects, packs, channels,
 * streams, tracks and track UIDs in that order into one Lines buffer. A reference matches its
 * target because both are built from the same index by the same helper. Lines writes what it is
 * given, so free text has to pass admEscaped before it gets there.
 */
#include "formats/adm/adm_xml.h"

#include "formats/adm/adm_ids.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace {

using Attributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

// The document as it grows: every line ends with a line feed until the last is
// taken off at the end.
class Lines {
 public:
  // Nesting is not tracked: the caller has to close each start with an end of the same tag.
  void start(int indent, std::string_view tag, Attributes attributes = {}) {
    startTag(indent, tag, attributes);
    out_ += '\n';
  }
  void element(int indent, std::string_view tag, std::string_view text, Attributes attributes = {}) {
    startTag(indent, tag, attributes);
    out_ += text;
    endTag(tag);
    out_ += '\n';
  }
  void end(int indent, std::string_view tag) {
    out_.append(static_cast<size_t>(indent), ' ');
    endTag(tag);
    out_ += '\n';
  }
  void blank(int indent) {
    out_.append(static_cast<size_t>(indent), ' ');
    out_ += '\n';
  }
  void raw(std::string_view text) { out_ += text; }
  // Moves the buffer out, so this is the last call on a document.
  std::string take() {
    if (!out_.empty() && out_.back() == '\n') out_.pop_back();
    return std::move(out_);
  }

 private:
  // The attributes are views, often into strings joined in the caller's argument list. Those live
  // only until the calling statement ends, so the values are copied out here and must not be kept.
  void startTag(int indent, std::string_view tag, Attributes attributes) {
    out_.append(static_cast<size_t>(indent), ' ');
    out_ += '<';
    out_ += tag;
    for (const auto& [name, value] : attributes) {
      out_ += ' ';
      out_ += name;
      out_ += "=\"";
      out_ += value;
      out_ += '"';
    }
    out_ += '>';
  }
  void endTag(std::string_view tag) {
    out_ += "</";
    out_ += tag;
    out_ += '>';
  }
  std::string out_;
};

// Channel format names by slot in a bed. The bound of 10 where the table is read has to match its
// length.
constexpr std::string_view kRoomCentric[] = {
    "RoomCentricLeft",           "RoomCentricRight",          "RoomCentricCenter",
    "RoomCentricLFE",            "RoomCentricLeftSideSurround", "RoomCentricRightSideSurround",
    "RoomCentricLeftRearSurround", "RoomCentricRightRearSurround", "RoomCentricLeftTopSurround",
    "RoomCentricRightTopSurround"};

std::string hex8(size_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(value));
  return text;
}

// What the document says of one element.
struct ElementIDs {
  // The name is stored already escaped, so whatever is composed from it must not be escaped again.
  std::string name, typeCode, content, object, pack;
  bool bed = false;
  // These are indexes into the map, not output channel numbers, which come from map[m].outCh.
  std::vector<size_t> channels;  // its channel-map entries
};

// Writes the blocks inside an audioChannelFormat that the caller has opened and closes afterwards.
// The channels of a multichannel object all get the same blocks, since only the element's
// trajectory and size are read, not the slot.
void blockFormats(Lines& doc, const TALVENNeutralElement& element,
                  const ElementIDs& ids, const TALVENADMChannelMap& channel, double length_s) {
  const std::string channelNumber = admHex4(admNumber(channel.outCh));
  if (ids.bed) {
    // The slot looks up label and position separately: a slot past the labels reads "M", and one
    // past the positions takes a default key and writes no Z.
    const auto slot = static_cast<size_t>(channel.slotInElement);
    doc.start(6, "audioBlockFormat", {{"audioBlockFormatID", "AB_" + ids.typeCode + channelNumber + "_00000001"}});
    doc.element(8, "speakerLabel", admEscaped(slot < element.speakerLabels.size() ? element.speakerLabels[slot] : "M"));
    doc.element(8, "cartesian", "1");
    const bool placed = slot < element.bedPositions.size();
    const TALVENNeutralKey key = placed ? element.bedPositions[slot] : TALVENNeutralKey{};
    doc.element(8, "position", admNumberText(key.x), {{"coordinate", "X"}});
    // Bed positions go out as stored, without the scaling of admCubePosition that object positions
    // get; only the axes are swapped.
    doc.element(8, "position", admNumberText(key.z), {{"coordinate", "Y"}});
    if (placed && key.y != 0) doc.element(24, "position", admNumberText(key.y), {{"coordinate", "Z"}});
    doc.end(6, "audioBlockFormat");
    return;
  }
  // Static, because keys below is a reference and has to outlive this statement. It lets an
  // element without a trajectory take the same path as one with a single key.
  static const std::vector<TALVENNeutralKey> kStill{TALVENNeutralKey{}};
  const std::vector<TALVENNeutralKey>& keys = element.trajectory.empty() ? kStill : element.trajectory;
  const std::string width = admNumberText(std::min(element.size, 1.0f));
  size_t written = 0;
  // One block at a key's position; a timed block spans [from, to] in 10 µs
  // units, so that each block starts exactly where the one before it ends.
  const auto block = [&](const TALVENNeutralKey& key, std::optional<std::pair<int64_t, int64_t>> span) {
    // Incremented before use, so the first block of a channel ends in 00000001 and the timed
    // blocks, including the last holding one, count on without gaps.
    const std::string id = "AB_" + ids.typeCode + channelNumber + "_" + hex8(++written);
    if (span)
      doc.start(6, "audioBlockFormat",
                {{"audioBlockFormatID", id},
                 {"rtime", admTimecodeOfUnits(span->first)},
                 {"duration", admTimecodeOfUnits(span->second - span->first)}});
    else
      doc.start(6, "audioBlockFormat", {{"audioBlockFormatID", id}});
    const TALVENPosition cube = admCubePosition({key.x, key.y, key.z});
    doc.element(8, "cartesian", "1");
    doc.element(8, "position", admNumberText(cube.x), {{"coordinate", "X"}});
    doc.element(8, "position", admNumberText(cube.z), {{"coordinate", "Y"}});
    doc.element(8, "position", admNumberText(cube.y), {{"coordinate", "Z"}});
    if (element.size > 0) {
      doc.element(8, "width", width);
      doc.element(28, "depth", width);
      doc.element(28, "height", width);
    } else {
      doc.blank(8);
    }
    doc.end(6, "audioBlockFormat");
  };
  if (keys.size() == 1) {
    block(keys.front(), std::nullopt);  // no times: one position for the whole object
    return;
  }
  // Under BS.2076 a block moves from the position of the block before it to its
  // own across its duration (jumpPosition 0): block i spans key i−1 to key i at
  // key i's position. The first block holds the first key from the object's
  // start, and a last one holds the last key to the object's end.
  const int64_t end = admTimeUnits(length_s);
  // For keys at 1 s and 2.5 s in a 4 s scene, the blocks run 0 to 100000 at the first key, 100000
  // to 250000 at the second, and 250000 to 400000 holding the second.
  int64_t from = 0;
  for (const TALVENNeutralKey& key : keys) {
    // A key that is not later than the one before it gets a duration of zero instead of a negative
    // one, so start times never run backwards.
    const int64_t to = std::max(admTimeUnits(key.time), from);
    block(key, std::pair{from, to});
    from = to;
  }
  // No holding block is added when the last key already lies at the end or beyond it.
  if (end > from) block(keys.back(), std::pair{from, end});
}

}  // namespace

std::string admEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Compared as unsigned: where char is signed, the bytes of multi-byte UTF-8 characters are
    // negative and would be dropped as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

int64_t admTimeUnits(double seconds) {
  // 1.234567 s becomes 123456.7 and rounds to 123457 units.
  const double units = std::round(std::max(seconds, 0.0) * 100000.0);
  // The comparison also fails for NaN and infinity, which therefore give 0. The bound keeps the
  // cast within the range of int64_t.
  return units < 9.0e17 ? static_cast<int64_t>(units) : 0;
}

std::string admTimecode(double seconds) { return admTimecodeOfUnits(admTimeUnits(seconds)); }

std::string admTimecodeOfUnits(int64_t units) {
  // Whole 10 µs units: splitting the count can never carry a second of 60 into the text.
  const auto total = static_cast<long long>(std::max<int64_t>(units, 0));
  // A second has 100000 units, a minute 6000000 and an hour 360000000. For example, 366250012
  // units split into 1 hour, 1 minute and a rest of 250012, which reads "01:01:02.50012". Hours
  // are not wrapped and may take more than two digits.
  const long long hours = total / 360000000LL;
  const long long minutes = total / 6000000LL % 60;
  const long long rest = total % 6000000LL;
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld.%05lld", hours, minutes, rest / 100000, rest % 100000);
  return text;
}

std::string admNumberText(float value) {
  // Infinities read "0" as well, so the text never holds a word such as "inf".
  if (!std::isfinite(value)) return "0";
  if (value == std::trunc(value) && std::fabs(value) < 1000) return std::to_string(static_cast<int>(value));
  char text[64];
  // to_chars ignores the locale, so the decimal separator is always a point, and the fixed format
  // rules out an exponent. 64 characters hold even the largest float with its six decimals.
  const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed, 6).ptr;
  return std::string(text, end);
}

TALVENPosition admCubePosition(TALVENPosition p) {
  // A coordinate at half the room extent gives 0.5; one at twice the extent is held at 1.
  const auto cube = [](float v) { return std::clamp(v / kInterchangeRoomExtent, -1.0f, 1.0f); };
  return {cube(p.x), cube(p.y), cube(p.z)};
}

// Undoes the scaling but not the clamping: a point that was held at a wall comes back at that
// wall.
TALVENPosition admRoomPosition(TALVENPosition cube) {
  return {cube.x * kInterchangeRoomExtent, cube.y * kInterchangeRoomExtent, cube.z * kInterchangeRoomExtent};
}

std::vector<int> admChannelNumbers(const TALVENNeutralScene& scene) {
  std::vector<int> numbers;
  for (const TALVENADMChannelMap& channel : channelMap(scene)) numbers.push_back(admNumber(channel.outCh));
  return numbers;
}

std::string admXMLDocument(const TALVENNeutralScene& scene) { return admXMLDocument(scene, channelMap(scene)); }

// The map has to belong to this scene: its elementIndex values are used as indexes into the
// elements without a check.
std::string admXMLDocument(const TALVENNeutralScene& scene, const std::vector<TALVENADMChannelMap>& map) {
  // One length serves the programme end, every object's duration and the last blocks, so they
  // agree.
  const double length_s = renderLength(scene);
  const std::string lengthText = admTimecode(length_s);

  std::vector<ElementIDs> elements(scene.elements.size());
  // Turns the map round, from channel to element into element to channels. Each list keeps the
  // map's order, which is the order of the references in objects and packs.
  for (size_t m = 0; m < map.size(); ++m) elements[static_cast<size_t>(map[m].elementIndex)].channels.push_back(m);
  // An element without channels takes an object number after the last channel's, so no two objects share one.
  int spareObject = admNumber(static_cast<int>(map.size()));
  for (size_t e = 0; e < elements.size(); ++e) {
    const TALVENNeutralElement& element = scene.elements[e];
    ElementIDs& ids = elements[e];
    const int number = admNumber(static_cast<int>(e));
    ids.bed = element.kind == "bed";
    ids.typeCode = admTypeCode(element);
    // Escaped once here for all later uses. An unnamed first element is called "Element 1".
    ids.name = admEscaped(element.name.empty() ? "Element " + std::to_string(e + 1) : element.name);
    ids.content = "ACO_" + admHex4(number);
    // Objects are numbered by their first channel, contents and packs by element. With a stereo
    // element on outputs 0 and 1 and a mono one on output 2, the objects end in 1001 and 1003 but
    // the packs in 1001 and 1002; an element without channels would then get object 1004.
    ids.object = "AO_" + admHex4(ids.channels.empty() ? spareObject++ : admNumber(map[ids.channels.front()].outCh));
    ids.pack = admPackID(ids.typeCode, static_cast<int>(e));
  }
  const auto typeDefinition = [](const ElementIDs& ids) { return ids.bed ? "DirectSpeakers" : "Objects"; };
  // This and the two lambdas below read elements by reference, so they may only be called once the
  // loop above has filled in type codes and names. Channel, stream and track format of one output
  // share type code and number and differ in prefix.
  const auto channelFormatID = [&](const TALVENADMChannelMap& c) {
    return "AC_" + elements[static_cast<size_t>(c.elementIndex)].typeCode + admHex4(admNumber(c.outCh));
  };
  const auto streamFormatID = [&](const TALVENADMChannelMap& c) {
    return "AS_" + elements[static_cast<size_t>(c.elementIndex)].typeCode + admHex4(admNumber(c.outCh));
  };
  const auto pcmName = [&](const TALVENADMChannelMap& c) {
    return "PCM_" + elements[static_cast<size_t>(c.elementIndex)].name + "_" + std::to_string(c.slotInElement + 1);
  };

  Lines doc;
  doc.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  doc.start(0, "ebuCoreMain", {{"xmlns", "urn:ebu:metadata-schema:ebuCore_2016"}, {"xml:lang", "en"}});
  doc.start(2, "coreMetadata");
  doc.start(4, "format");
  doc.start(6, "audioFormatExtended");
  doc.start(8, "audioProgramme",
            {{"audioProgrammeID", "APR_1001"},
             {"audioProgrammeName", admEscaped(scene.meta.title.empty() ? "TALVEN" : scene.meta.title)},
             {"start", "00:00:00.00000"},
             {"end", lengthText}});
  for (const ElementIDs& ids : elements) doc.element(8, "audioContentIDRef", ids.content);
  doc.end(8, "audioProgramme");
  for (const ElementIDs& ids : elements) {
    doc.start(4, "audioContent", {{"audioContentID", ids.content}, {"audioContentName", ids.name}});
    doc.element(6, "audioObjectIDRef", ids.object);
    doc.element(6, "dialogue", "2", {{"mixedContentKind", "0"}});
    doc.end(4, "audioContent");
  }
  for (const ElementIDs& ids : elements) {
    doc.start(4, "audioObject",
              {{"audioObjectID", ids.object},
               {"audioObjectName", ids.name},
               {"start", "00:00:00.00000"},
               {"duration", lengthText}});
    doc.element(6, "audioPackFormatIDRef", ids.pack);
    for (const size_t m : ids.channels) doc.element(6, "audioTrackUIDRef", admTrackUID(map[m].outCh));
    doc.end(4, "audioObject");
  }
  for (const ElementIDs& ids : elements) {
    doc.start(4, "audioPackFormat",
              {{"audioPackFormatID", ids.pack},
               {"audioPackFormatName", ids.name},
               {"typeDefinition", typeDefinition(ids)},
               {"typeLabel", ids.typeCode}});
    for (const size_t m : ids.channels) doc.element(6, "audioChannelFormatIDRef", channelFormatID(map[m]));
    doc.end(4, "audioPackFormat");
  }
  for (const TALVENADMChannelMap& c : map) {
    const ElementIDs& ids = elements[static_cast<size_t>(c.elementIndex)];
    // An object called Choir names its second channel "Choir_2"; a bed does the same from slot 10
    // on, where the table ends.
    const std::string name = ids.bed && c.slotInElement < 10 ? std::string(kRoomCentric[c.slotInElement])
                                                             : ids.name + "_" + std::to_string(c.slotInElement + 1);
    doc.start(16, "audioChannelFormat",
              {{"audioChannelFormatID", channelFormatID(c)},
               {"audioChannelFormatName", name},
               {"typeDefinition", typeDefinition(ids)},
               {"typeLabel", ids.typeCode}});
    blockFormats(doc, scene.elements[static_cast<size_t>(c.elementIndex)], ids, c, length_s);
    doc.end(4, "audioChannelFormat");
  }
  // Stream and track formats refer to each other, one pair per output channel, so both loops have
  // to build their IDs through the same helpers.
  for (const TALVENADMChannelMap& c : map) {
    const ElementIDs& ids = elements[static_cast<size_t>(c.elementIndex)];
    doc.start(4, "audioStreamFormat",
              {{"audioStreamFormatID", streamFormatID(c)},
               {"audioStreamFormatName", pcmName(c)},
               {"formatDefinition", "PCM"},
               {"formatLabel", "0001"}});
    // BS.2076-2: a PCM stream names its channel format and not the pack.
    doc.element(6, "audioChannelFormatIDRef", channelFormatID(c));
    doc.element(6, "audioTrackFormatIDRef", admTrackFormatID(ids.typeCode, c.outCh));
    doc.end(4, "audioStreamFormat");
  }
  for (const TALVENADMChannelMap& c : map) {
    doc.start(4, "audioTrackFormat",
              {{"audioTrackFormatID", admTrackFormatID(elements[static_cast<size_t>(c.elementIndex)].typeCode, c.outCh)},
               {"audioTrackFormatName", pcmName(c)},
               {"formatDefinition", "PCM"},
               {"formatLabel", "0001"}});
    doc.element(6, "audioStreamFormatIDRef", streamFormatID(c));
    doc.end(4, "audioTrackFormat");
  }
  const std::string rate = std::to_string(scene.meta.sampleRate);
  // The track UID ties an output channel to its track format and its element's pack; the objects
  // above list the same UIDs.
  for (const TALVENADMChannelMap& c : map) {
    const ElementIDs& ids = elements[static_cast<size_t>(c.elementIndex)];
    doc.start(4, "audioTrackUID", {{"UID", admTrackUID(c.outCh)}, {"sampleRate", rate}, {"bitDepth", "24"}});
    doc.element(6, "audioTrackFormatIDRef", admTrackFormatID(ids.typeCode, c.outCh));
    doc.element(6, "audioPackFormatIDRef", ids.pack);
    doc.end(4, "audioTrackUID");
  }
  // The wrapper elements close in the reverse order of their opening.
  doc.end(6, "audioFormatExtended");
  doc.end(4, "format");
  doc.end(2, "coreMetadata");
  doc.end(0, "ebuCoreMain");
  return doc.take();
}
