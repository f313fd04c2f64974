/*
 * Turns a speaker bed held as a 24-bit wave file into an ADM file by generating metadata and
 * copying the audio bytes as they are. A layout key picks one channel list, and both the chna
 * table and the XML document are built from it, so their track UIDs, channel IDs and pack ID
 * agree. The wrap checks the source against the layout, gives the finished metadata to the writer
 * on creation, and only then streams the audio in blocks. An unknown key gives an empty list, and
 * from it an empty table and document.
 */
#include "formats/iamf/adm_bed.h"

#include "core/jobs.h"
#include "core/log.h"
#include "core/speaker_layout.h"
#include "core/wav_chunks.h"
#include "formats/adm/adm_common_definitions.h"
#include "formats/adm/adm_xml.h"
#include "formats/render/stated_frames.h"
#include "formats/render/wave24_writer.h"
#include "tlvd/posix_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

// The channel names of each layout; the IDs are those of the layout's pack in
// the common definitions, channel for channel.
struct BedNames {
  // Looked up here and in admPackFormatID with the same string, so both have to spell a layout
  // alike.
  std::string_view key;
  std::array<std::string_view, 12> names;  // unused entries empty
};

// Names and IDs are joined by position alone: LFE, fourth in 5.1, takes the fourth ID of that
// pack. Reordering a row would label one channel's audio as another's.
constexpr std::array<BedNames, 6> kBedNames{{
    {"2.0", {"FrontLeft", "FrontRight"}},
    {"5.1", {"FrontLeft", "FrontRight", "FrontCentre", "LFE", "SurroundLeft", "SurroundRight"}},
    {"5.1.2",
     {"FrontLeft", "FrontRight", "FrontCentre", "LFE", "SurroundLeft", "SurroundRight", "TopFrontLeft",
      "TopFrontRight"}},
    {"5.1.4",
     {"FrontLeft", "FrontRight", "FrontCentre", "LFE", "SurroundLeft", "SurroundRight", "TopFrontLeft",
      "TopFrontRight", "TopBackLeft", "TopBackRight"}},
    {"7.1", {"FrontLeft", "FrontRight", "FrontCentre", "LFE", "SideLeft", "SideRight", "BackLeft", "BackRight"}},
    {"7.1.4",
     {"FrontLeft", "FrontRight", "FrontCentre", "LFE", "SideLeft", "SideRight", "BackLeft", "BackRight",
      "TopFrontLeft", "TopFrontRight", "TopBackLeft", "TopBackRight"}},
}};

// Upper bound of one read; the wrap rounds it down to whole frames.
constexpr size_t kCopyBytes = 4 * 1024 * 1024;

// Eight upper-case hex digits, so track 12 becomes ATU_0000000C. The 12 characters fill the UID
// field of a chna entry exactly.
std::string trackUID(size_t index) {
  char text[16];
  std::snprintf(text, sizeof text, "ATU_%08zX", index);
  return text;
}

std::string bedFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Returns false so that a failed check can log and leave in one statement; a cancelled wrap
// bypasses it and stays silent.
bool bedFail(const std::string& line) {
  talvenLog(TALVENLogLevel::error, line);
  return false;
}

}  // namespace

std::vector<TALVENADMBedChannel> admBedChannels(std::string_view layoutKey) {
  const std::optional<std::string> pack = admPackFormatID(layoutKey);
  const std::optional<std::vector<std::string>> ids = pack ? admCommonPackChannels(*pack) : std::nullopt;
  std::vector<TALVENADMBedChannel> channels;
  for (const BedNames& bed : kBedNames) {
    if (bed.key != layoutKey || !ids) continue;
    // Ends with the shorter of the two lists. A 2.0 row stops at its first empty name, while 7.1.4
    // fills all 12 entries, so there the number of IDs ends the loop.
    for (size_t i = 0; i < ids->size() && !bed.names[i].empty(); ++i)
      channels.push_back({std::string(bed.names[i]), (*ids)[i]});
  }
  return channels;
}

TALVENBytes admBedChna(std::string_view layoutKey) {
  const std::vector<TALVENADMBedChannel> channels = admBedChannels(layoutKey);
  if (channels.empty()) return {};
  // A non-empty channel list implies that the pack was found, so the optional holds a value.
  const std::string pack = *admPackFormatID(layoutKey);
  TALVENBytes out;
  appendBytes(out, le16(static_cast<uint16_t>(channels.size())));
  // The UID count equals the track count because each channel gets exactly one UID.
  appendBytes(out, le16(static_cast<uint16_t>(channels.size())));
  for (size_t i = 1; i <= channels.size(); ++i) {
    appendBytes(out, le16(static_cast<uint16_t>(i)));
    appendText(out, trackUID(i));
    std::string trackRef = channels[i - 1].id;
    // An ID such as AC_00010001 has 11 characters but the field is 14 wide; without the NUL
    // padding the pack ID and all later entries would shift.
    trackRef.resize(14, '\0');
    appendText(out, trackRef);
    appendText(out, pack);
    // A pad byte completes the entry: 2 + 12 + 14 + 11 + 1 = 40 bytes, which makes 4 + 6 · 40 =
    // 244 for a 5.1 bed.
    out.push_back(0);
  }
  return out;
}

// The elements form a chain of references: programme to content, content to object, object to the
// pack and the track UIDs, and each UID to its channel format and the pack. An ID changed in one
// place has to change wherever it is referred to.
std::string admBedXML(std::string_view layoutKey, const std::string& title, double duration_s) {
  const std::vector<TALVENADMBedChannel> channels = admBedChannels(layoutKey);
  if (channels.empty()) return {};
  const std::string pack = *admPackFormatID(layoutKey);
  // The title lands inside attribute values, where a raw quote or ampersand would break the
  // document.
  const std::string name = admEscaped(title);
  const std::string dur = admTimecode(duration_s);
  std::string x;
  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  x += "<ebuCoreMain xmlns=\"urn:ebu:metadata-schema:ebuCore_2015\">\n";
  x += "<coreMetadata><format><audioFormatExtended version=\"ITU-R_BS.2076-2\">\n";
  x += "<audioProgramme audioProgrammeID=\"APR_1001\" audioProgrammeName=\"" + name +
       "\" start=\"00:00:00.00000\" end=\"" + dur + "\">\n";
  x += "<audioContentIDRef>ACO_1001</audioContentIDRef>\n";
  x += "</audioProgramme>\n";
  x += "<audioContent audioContentID=\"ACO_1001\" audioContentName=\"" + name + "\">\n";
  x += "<audioObjectIDRef>AO_1001</audioObjectIDRef>\n";
  x += "</audioContent>\n";
  x += "<audioObject audioObjectID=\"AO_1001\" audioObjectName=\"Bed\" start=\"00:00:00.00000\" duration=\"" + dur +
       "\">\n";
  x += "<audioPackFormatIDRef>" + pack + "</audioPackFormatIDRef>\n";
  // Numbered from 1 like the chna entries; these UIDs are what ties the object to the tracks in
  // the file.
  for (size_t i = 1; i <= channels.size(); ++i) x += "<audioTrackUIDRef>" + trackUID(i) + "</audioTrackUIDRef>\n";
  x += "</audioObject>\n";
  x += "<audioPackFormat audioPackFormatID=\"" + pack + "\" audioPackFormatName=\"" + std::string(layoutKey) +
       "\" typeDefinition=\"DirectSpeakers\" typeLabel=\"0001\">\n";
  for (const TALVENADMBedChannel& c : channels)
    x += "<audioChannelFormatIDRef>" + c.id + "</audioChannelFormatIDRef>\n";
  x += "</audioPackFormat>\n";
  for (const TALVENADMBedChannel& c : channels)
    x += "<audioChannelFormat audioChannelFormatID=\"" + c.id + "\" audioChannelFormatName=\"" + c.name +
         "\" typeDefinition=\"DirectSpeakers\" typeLabel=\"0001\"/>\n";
  for (size_t i = 1; i <= channels.size(); ++i) {
    x += "<audioTrackUID UID=\"" + trackUID(i) + "\" sampleRate=\"48000\" bitDepth=\"24\">\n";
    x += "<audioChannelFormatIDRef>" + channels[i - 1].id + "</audioChannelFormatIDRef>\n";
    x += "<audioPackFormatIDRef>" + pack + "</audioPackFormatIDRef>\n";
    x += "</audioTrackUID>\n";
  }
  x += "</audioFormatExtended></format></coreMetadata></ebuCoreMain>\n";
  return x;
}

bool wrapBedAsADM(const std::string& source, std::string_view layoutKey, const std::string& destination,
                  const std::string& title) {
  const PosixFile in = PosixFile::openForReading(source);
  if (!in.valid()) return bedFail("IAMF: Quelle nicht lesbar: " + bedFileName(source));
  // The chunk map follows RF64 sizes too, so a bed past 4 GiB is found whole.
  const std::optional<TALVENWavChunks> chunks = readWavChunks(source);
  if (!chunks || chunks->channelCount < 1 || chunks->dataLength == 0)
    return bedFail("IAMF: fmt/data im Downfold nicht gefunden");
  const size_t expected = admBedChannels(layoutKey).size();
  // An unknown layout fails here too, since 0 expected channels cannot match a count of at least
  // 1.
  if (static_cast<size_t>(chunks->channelCount) != expected)
    return bedFail("IAMF: " + std::to_string(chunks->channelCount) + " Kanaele, Layout " + std::string(layoutKey) +
                " will " + std::to_string(expected));
  // The audio is copied unchanged under a 24-bit format chunk.
  const bool pcm = chunks->formatTag == 1 || chunks->formatTag == 65534;
  if (!pcm || chunks->bitDepth != 24) return bedFail("IAMF: " + bedFileName(source) + " ist kein 24-Bit-PCM");
  const int channels = static_cast<int>(chunks->channelCount);
  const uint64_t frameBytes = 3 * static_cast<uint64_t>(channels);
  // The frames the header states: a bed cut short inside its audio fails in the
  // copy rather than passing for a shorter one.
  const uint64_t frames = static_cast<uint64_t>(
      std::max<int64_t>(statedWaveFrames(source).value_or(0), static_cast<int64_t>(chunks->dataLength / frameBytes)));
  const double duration = chunks->sampleRate > 0 ? static_cast<double>(frames) / static_cast<double>(chunks->sampleRate) : 0;

  const std::string xml = admBedXML(layoutKey, title, duration);
  const TALVENBytes chna = admBedChna(layoutKey);
  if (xml.empty() || chna.empty()) return false;
  TALVENBytes own = riffChunk("chna", chna);
  const TALVENBytes axml = riffChunk("axml", std::span(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
  own.insert(own.end(), axml.begin(), axml.end());
  const auto writer = TALVENWave24Writer::create(destination, channels, static_cast<int>(chunks->sampleRate), frames, own);
  if (!writer) return bedFail("IAMF: kann " + bedFileName(destination) + " nicht anlegen");

  // Whole frames only, so that each write starts on a frame boundary: at 18 bytes per 5.1 frame,
  // 4194304 is rounded down to 4194288 bytes, or 233016 frames.
  std::vector<uint8_t> block(kCopyBytes / frameBytes * frameBytes);
  const uint64_t blockFrames = block.size() / frameBytes;
  for (uint64_t done = 0; done < frames;) {
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
    const uint64_t n = std::min(blockFrames, frames - done);
    // Offsets are computed in 64 bits, so blocks beyond 4 GiB are still addressed correctly.
    if (!in.readFully(chunks->dataOffset + done * frameBytes, block.data(), n * frameBytes))
      return bedFail("IAMF: Quelle nicht lesbar: " + bedFileName(source));
    if (!writer->writeEncoded(block.data(), n)) return bedFail("IAMF: kann " + bedFileName(destination) + " nicht anlegen");
    done += n;
  }
  // The wrap counts as done only once finish succeeds; every earlier return leaves the writer
  // unfinished.
  if (!writer->finish()) return bedFail("IAMF: kann " + bedFileName(destination) + " nicht anlegen");
  talvenLog(TALVENLogLevel::info, "IAMF: ADM-Wrap " + std::string(layoutKey) + ", " + std::to_string(channels) +
                                      " Kanaele, " + std::to_string(static_cast<int64_t>(duration)) + " s");
  return true;
}
