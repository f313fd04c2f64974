/*
 * Turns a neutral scene into a multichannel 24-bit WAVE file with its ADM metadata. When the
 * profile is asked for, the scene is first reduced, given one master bed and split into mono
 * objects; only then is the channel map taken. That one map orders the sources, the chna entries,
 * the axml and the audio planes, so the scene must not change once it exists. Chunks are built
 * before the first block, since the file is created with them, and the sample loop then applies
 * gains block by block through a two-slot pipeline.
 */
#include "formats/adm/adm_bwf_writer.h"

#include "core/folders.h"
#include "core/jobs.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_labels.h"
#include "core/speaker_layout.h"
#include "formats/adm/adm_ids.h"
#include "formats/adm/adm_xml.h"
#include "formats/bridge/object_reduction.h"
#include "formats/render/channel_map.h"
#include "formats/render/element_eval.h"
#include "formats/render/scene_sources.h"
#include "formats/render/wave24_writer.h"
#include "platform/block_pipeline.h"

#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <optional>

namespace {

// Slot c names channel c of the mixed bed file, so the order and the count must match the rows of
// kProfileBedLayout.
constexpr std::array<std::string_view, 10> kSlots{"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Lts", "Rts"};
// Moving gains are worked out anew every 512 samples, at most 128 ramps per channel in a full
// block of 65536.
constexpr size_t kBwfGainStep = 512;
// One slot is written while the other is filled. Both together take 512 KiB of floats per channel.
constexpr size_t kPipelineSlots = 2;
constexpr uint16_t kBextLoudnessNotSet = 0x7FFF;

// Log lines name files without their folders.
std::string bwfFileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Text bytes cut to a field of `width` bytes (never inside a UTF-8 sequence),
// padded with zeros.
void appendField(TALVENBytes& out, std::string_view text, size_t width) {
  // text[n] is the first byte left out; while it continues a sequence, the cut moves back. With
  // width 32 and a two-byte character at bytes 31 and 32, n drops to 31 and one zero fills the
  // field.
  size_t n = std::min(text.size(), width);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  appendText(out, text.substr(0, n));
  // A text that fills the field gets no closing zero.
  out.insert(out.end(), width - n, 0);
}

// The label a bed channel reaches in the master: the top front and top rear
// speakers of a 7.1.4 or 5.1.4 bed join the master's top pair.
std::string masterLabel(const std::string& label) {
  // The canonical form serves only the comparison; any other label goes back as it was given.
  const std::string canonical = canonicalSpeakerLabel(label);
  if (canonical == "Ltb") return "Lts";
  if (canonical == "Rtb") return "Rts";
  return label;
}

}  // namespace

std::vector<TALVENNeutralElement> splitObjectChannels(const TALVENNeutralElement& element) {
  const size_t c = element.audio.channels.size();
  // An element without channels also comes back whole, so the result is never empty.
  if (element.kind == "bed" || c <= 1) return {element};
  std::vector<TALVENNeutralElement> parts;
  for (size_t i = 0; i < c; ++i) {
    // Each part copies everything, the trajectory included, so the parts keep moving together.
    TALVENNeutralElement part = element;
    part.id = element.id + "_" + std::to_string(i);
    // Ids count from 0 and names from 1: the first of four channels of "Choir" ends in "_0" but is
    // called "Choir 1".
    part.name = element.name + (c == 2 ? (i == 0 ? " L" : " R") : " " + std::to_string(i + 1));
    part.audio.channels = {element.audio.channels[i]};
    parts.push_back(std::move(part));
  }
  return parts;
}

std::optional<TALVENNeutralScene> applyDolbyBedProfile(const TALVENNeutralScene& scene,
                                                       const std::string& workFolder) {
  // Past this point at least one of the two lists below has an element.
  if (scene.elements.empty()) return scene;
  TALVENNeutralScene beds;
  beds.meta = scene.meta;
  std::vector<TALVENNeutralElement> others;
  // Beds are copied, so their labels can be rewritten below without touching the caller's scene.
  for (const TALVENNeutralElement& element : scene.elements)
    (element.kind == "bed" ? beds.elements : others).push_back(element);

  TALVENNeutralElement master;
  master.id = "bed_712";
  master.name = "Master";
  master.kind = "bed";
  for (const std::string_view slot : kSlots) {
    master.speakerLabels.push_back("RC_" + std::string(slot));
    master.bedPositions.push_back(neutralKeyForSpeakerLabel(slot));
  }

  if (beds.elements.empty()) {
    // Nothing to mix: ten silent channels over the first element's file.
    talvenLog(TALVENLogLevel::info, "Dolby-Bett: 0/10 Kanäle belegt");
    // others cannot be empty here: the scene has elements and none of them is a bed.
    master.audio.fileURL = others.front().audio.fileURL;
    master.audio.channels.assign(kSlots.size(), -1);
  } else {
    // Every bed is mixed into the master by the downfold: beds on one slot sum,
    // each keeps its own timing, gain and fades, and a channel without a slot
    // folds in by its direction.
    const auto layout = speakerLayout(kProfileBedLayout);
    // Channel numbers are one-based and follow the layout order, which is why the lookup result is
    // reduced by one to index `reached`.
    std::vector<TALVENRigSpeaker> rows;
    for (size_t i = 0; i < layout.size(); ++i)
      rows.push_back({std::string(layout[i].label), static_cast<int64_t>(i + 1), layout[i].x, layout[i].y, layout[i].z});
    // Serves only the log count; two beds on one slot count once.
    std::array<bool, kSlots.size()> reached{};
    for (TALVENNeutralElement& bed : beds.elements) {
      for (size_t j = 0; j < bed.audio.channels.size(); ++j) {
        // A bed may have fewer labels than channels; the missing ones are added empty so that the
        // reference below stays in bounds.
        if (j >= bed.speakerLabels.size()) bed.speakerLabels.resize(j + 1);
        std::string& label = bed.speakerLabels[j];
        // The new label is stored in the bed itself because downfoldScene is handed these beds
        // afterwards.
        label = masterLabel(label);
        if (const auto channel = rigChannelForLabel(label, rows)) {
          reached[static_cast<size_t>(*channel - 1)] = true;
        } else {
          talvenLog(TALVENLogLevel::warning, "Dolby-Bett: " + bed.name + " Kanal " + std::to_string(j + 1) + " (" +
                                                 label + ") ohne Platz im " + kProfileBedLayout + "-Master, nach Position gefaltet");
        }
      }
    }
    talvenLog(TALVENLogLevel::info, "Dolby-Bett: " + std::to_string(std::count(reached.begin(), reached.end(), true)) +
                                        "/10 Kanäle belegt");
    const std::string file = workFolder + "/bed_712.wav";
    if (!downfoldScene(beds, kProfileBedLayout, file)) return std::nullopt;
    master.audio.fileURL = file;
    for (int c = 0; c < static_cast<int>(kSlots.size()); ++c) master.audio.channels.push_back(c);
    if (beds.elements.size() > 1)
      talvenLog(TALVENLogLevel::info,
                "Dolby-Profil: " + std::to_string(beds.elements.size()) + " Betten -> zu einem " + kProfileBedLayout + "-Master gemischt");
  }

  TALVENNeutralScene shaped;
  shaped.meta = scene.meta;
  shaped.elements.push_back(std::move(master));
  for (const TALVENNeutralElement& element : others)
    for (TALVENNeutralElement& part : splitObjectChannels(element)) shaped.elements.push_back(std::move(part));
  return shaped;
}

TALVENBytes bextChunkPayload(const TALVENNeutralScene& scene) {
  const std::time_t now = std::time(nullptr);
  // localtime_r fills a struct of our own; localtime would share one static buffer with other
  // threads.
  std::tm local{};
  localtime_r(&now, &local);
  char date[16], time[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  std::strftime(time, sizeof time, "%H:%M:%S", &local);
  TALVENBytes b;
  // The fixed fields take 602 bytes. At a rate of 48000 the coding history adds 37, and the pad
  // byte brings 639 to 640.
  b.reserve(640);
  appendField(b, scene.meta.title, 256);
  appendField(b, "TALVEN", 32);
  appendField(b, scene.meta.author, 32);
  appendField(b, date, 10);
  appendField(b, time, 8);
  appendBytes(b, le32(0));  // time reference, low and high
  appendBytes(b, le32(0));
  appendBytes(b, le16(2));  // version
  b.insert(b.end(), 64, 0);  // UMID
  // BWF version 2 (EBU Tech 3285): 0x7FFF marks a loudness field as not set.
  // The file's objects are mixed only by the receiver's renderer, so there is
  // no programme loudness to state; 0 would read as 0 LUFS and 0 dBTP.
  for (int field = 0; field < 5; ++field) appendBytes(b, le16(kBextLoudnessNotSet));
  b.insert(b.end(), 180, 0);  // reserved
  appendText(b, "A=PCM,F=" + std::to_string(scene.meta.sampleRate) + ",W=24,M=multi,T=TALVEN\r\n");
  // An even payload needs no pad byte: libsndfile's RF64 parser does not step
  // over pad bytes and would miss every chunk behind an odd one.
  if (b.size() % 2 != 0) b.push_back(0);
  return b;
}

TALVENBytes chnaChunkPayload(const TALVENNeutralScene& scene, const std::vector<TALVENADMChannelMap>& map) {
  // The count field has 16 bits, so the table stops at 65535 entries rather than wrapping round.
  const auto n = static_cast<uint16_t>(std::min<size_t>(map.size(), 65535));
  TALVENBytes b;
  b.reserve(4 + 40 * size_t{n});
  // Tracks and UIDs are counted separately in the format; both numbers are equal here because each
  // channel has exactly one UID.
  appendBytes(b, le16(n));
  appendBytes(b, le16(n));
  for (size_t i = 0; i < n; ++i) {
    const TALVENADMChannelMap& c = map[i];
    // elementIndex is used unchecked, so the map must come from this very scene.
    const std::string type = admTypeCode(scene.elements[static_cast<size_t>(c.elementIndex)]);
    // Track indices start at 1, as 0 names no track: output channel 0 is written as 1.
    appendBytes(b, le16(static_cast<uint16_t>(c.outCh + 1)));
    appendField(b, admTrackUID(c.outCh), 12);
    appendField(b, admTrackFormatID(type, c.outCh), 14);
    appendField(b, admPackID(type, c.elementIndex), 11);
    // Closes the entry: 2 + 12 + 14 + 11 + 1 = 40 bytes. Ten channels give 404 bytes, and the
    // total is even for any count.
    b.push_back(0);
  }
  return b;
}

bool writeADMBWF(const TALVENNeutralScene& input, const std::string& destination, bool profile,
                 const TALVENProgress& progress) {
  // The profile's temporary files (the reduced bed, the master mix) live only as long as this call.
  std::optional<QTemporaryDir> work;
  // A working copy, which the profile steps below replace in turn.
  TALVENNeutralScene scene = input;
  if (profile) {
    work.emplace(talvenTempFolder() + QStringLiteral("adm-XXXXXX"));
    if (!work->isValid()) {
      talvenLog(TALVENLogLevel::error, "ADM-Writer: kein temporärer Ordner");
      return false;
    }
    const std::string folder = work->path().toStdString();
    // The renderer counts objects after the split below: a stereo object is two.
    const size_t objects = objectChannelCount(scene);
    // For example, 60 stereo objects count as 120 and are reduced, although the scene lists only
    // 60 elements.
    if (objects > static_cast<size_t>(kProfileObjectLimit)) {
      talvenLog(TALVENLogLevel::info, "ADM: " + std::to_string(objects) + " Objekte > " + std::to_string(kProfileObjectLimit) + " — reduziere");
      // Has to run before the bed profile, so that the bed made of the surplus objects is mixed
      // into the master with the others.
      auto reduced = reduceObjectsToBed(scene, kProfileObjectLimit, kProfileBedLayout, folder);
      if (!reduced) return false;
      scene = std::move(*reduced);
    }
    auto shaped = applyDolbyBedProfile(scene, folder);
    if (!shaped) return false;
    scene = std::move(*shaped);
  }

  const std::vector<TALVENADMChannelMap> map = channelMap(scene);
  const size_t n = map.size();
  if (n == 0) {
    talvenLog(TALVENLogLevel::error, "ADM-Writer: keine Kanäle");
    return false;
  }
  const int rate = scene.meta.sampleRate;
  std::string unopened;
  // Sources are opened before the destination is created, so a missing input ends the call before
  // any output exists.
  const auto sources = TALVENSceneSources::open(scene, map, rate, kADMBlockFrames, &unopened);
  if (!sources) {
    talvenLog(TALVENLogLevel::error, "ADM-Writer: kann " + bwfFileName(unopened) + " nicht öffnen");
    return false;
  }
  const double length_s = renderLength(scene);
  const double planned = length_s * rate;
  // The range is tested before the cast, as converting a double beyond int64_t is undefined; NaN
  // fails both comparisons and gives 0. A fraction of a frame is dropped: 48000.48 becomes 48000.
  const int64_t frames = planned >= 1 && planned < 9.0e18 ? static_cast<int64_t>(planned) : 0;
  if (frames < 1) {
    talvenLog(TALVENLogLevel::error, "ADM-Writer: 0 Frames");
    return false;
  }

  std::string axml = admXMLDocument(scene, map);
  // Even for the same reason as the bext chunk; a line feed after the root element is still the same document.
  if (axml.size() % 2 != 0) axml += '\n';
  TALVENBytes chunks = riffChunk("bext", bextChunkPayload(scene));
  appendBytes(chunks, riffChunk("chna", chnaChunkPayload(scene, map)));
  appendBytes(chunks, riffChunk("axml", std::span(reinterpret_cast<const uint8_t*>(axml.data()), axml.size())));
  std::string why;
  const auto writer =
      TALVENWave24Writer::create(destination, static_cast<int>(n), rate, static_cast<uint64_t>(frames), chunks, &why);
  if (!writer) {
    talvenLog(TALVENLogLevel::error, "ADM-Writer: kann " + bwfFileName(destination) + " nicht anlegen");
    return false;
  }
  chunks = {};

  // The next block is read and given its gains on a thread of its own while
  // this one packs and writes the last, so that reading and writing overlap.
  std::array<std::vector<std::vector<float>>, kPipelineSlots> out;
  // Per channel either a pointer into `out` of the same slot or null for silence.
  std::array<std::vector<const float*>, kPipelineSlots> planes;
  std::array<bool, kPipelineSlots> readOK{};
  for (size_t slot = 0; slot < kPipelineSlots; ++slot) {
    // Allocated once at full block size; later blocks reuse the same memory.
    out[slot].assign(n, std::vector<float>(kADMBlockFrames));
    planes[slot].resize(n);
  }
  // Full blocks except perhaps the last: 100000 frames give 65536 and then 34464.
  const auto blockLength = [&](int64_t pos) {
    return static_cast<size_t>(std::min<int64_t>(kADMBlockFrames, frames - pos));
  };
  // Fills one slot for one block on the pipeline's thread. It writes only to that slot's buffers
  // and flag, so the slot being written to disk is left alone.
  const auto make = [&](int64_t block, size_t slot) {
    const int64_t pos = block * static_cast<int64_t>(kADMBlockFrames);
    const size_t len = blockLength(pos);
    readOK[slot] = sources->read(pos, len);
    if (!readOK[slot]) return false;
    for (size_t c = 0; c < n; ++c) {
      const TALVENSceneSources::Span span = sources->channel(c);
      if (span.count == 0) {
        planes[slot][c] = nullptr;  // silence
        continue;
      }
      const TALVENNeutralElement& element = scene.elements[static_cast<size_t>(map[c].elementIndex)];
      float* plane = out[slot][c].data();
      // The buffer still holds an earlier block, so the parts around the span are cleared. With
      // first 1000 and count 500, samples 0 to 999 and from 1500 on become zero.
      std::fill_n(plane, span.first, 0.0f);
      std::fill(plane + span.first + span.count, plane + len, 0.0f);
      // With fewer than two keys one gain, taken at time 0, serves the whole span.
      if (element.trajectory.size() < 2) {
        const float gain = gainAt(element, 0);
        for (size_t i = 0; i < span.count; ++i) plane[span.first + i] = span.samples[i] * gain;
      } else {
        for (size_t i = 0; i < span.count; i += kBwfGainStep) {
          const size_t step = std::min(kBwfGainStep, span.count - i);
          // Scene time of the step's first sample, counted from the start of the file: in block 1
          // with first 0, i 512 and rate 48000 it is 66048 / 48000 = 1.376 s.
          const double time_s = static_cast<double>(pos + static_cast<int64_t>(span.first + i)) / rate;
          const TALVENGainRamp gain = gainRampAt(element, time_s, step, rate);
          for (size_t k = 0; k < step; ++k) plane[span.first + i + k] = span.samples[i + k] * gain.at(k);
        }
      }
      planes[slot][c] = plane;
    }
    return true;
  };
  // Rounded up so that a short last block is counted: 100000 frames make 2 blocks.
  const int64_t blocks = (frames + static_cast<int64_t>(kADMBlockFrames) - 1) / static_cast<int64_t>(kADMBlockFrames);
  // Declared after the sources and buffers it uses, and therefore destroyed before them on every
  // early return.
  BlockPipeline pipeline(blocks, kPipelineSlots, make);
  for (int64_t pos = 0; const std::optional<size_t> slot = pipeline.take();) {
    // Checked before the planes are used, since a failed read leaves them unfilled or holding an
    // earlier block.
    if (!readOK[*slot]) {
      talvenLog(TALVENLogLevel::error, "ADM-Writer: kann " + bwfFileName(sources->failedFile()) + " nicht lesen");
      return false;
    }
    const size_t len = blockLength(pos);
    if (!writer->write(planes[*slot].data(), len)) {
      talvenLog(TALVENLogLevel::error, "ADM-Writer: kann " + bwfFileName(destination) + " nicht schreiben");
      return false;
    }
    // Only after the write, because a released slot may be refilled at once.
    pipeline.release();
    pos += static_cast<int64_t>(len);
    if (progress) progress(static_cast<double>(pos) / static_cast<double>(frames));
    // Asked after the last block too, so a cancel arriving then still prevents finish.
    if (jobCancelRequested.load(std::memory_order_relaxed)) return false;
  }
  if (!writer->finish(&why)) {
    talvenLog(TALVENLogLevel::error, "ADM-Writer: kann " + bwfFileName(destination) + " nicht schreiben");
    return false;
  }
  talvenLog(TALVENLogLevel::info, "ADM-BWF geschrieben: " + bwfFileName(destination) + " — " + std::to_string(n) +
                                      "ch, " + formatC("%.1f", length_s) + "s, " + (writer->rf64() ? "RF64" : "RIFF") +
                                      ", axml " + std::to_string(axml.size()) + "B");
  return true;
}
