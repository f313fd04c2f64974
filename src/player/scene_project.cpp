/*
 * Turns a neutral scene into a folder of mono WAV tracks with JSON files that describe them.
 * write() goes through the elements once and collects a row per output track and a split plan per
 * source. It then cuts the sources, and builds the JSON from the rows only when every cut has
 * succeeded. makeBedScene() goes the other way in: it wraps a plain multichannel file as a scene
 * with a single bed, in the form write() takes.
 */
#include "player/scene_project.h"

#include "analysis/json_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "core/speaker_labels.h"
#include "import/split_target.h"
#include "platform/atomic_file.h"
#include "platform/audio_file.h"
#include "player/audio_peek.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

using json = nlohmann::json;

// One output track of a write, in creation order.
struct Row {
  std::string id;    // "trk_0001" …
  std::string file;  // "tracks/<name>.wav"
  std::string name;
  float x = 0, y = 0, z = 0;
  float gainDB = 0;
  std::vector<TALVENNeutralKey> traj;  // empty for bed channels
  bool isBed = false;
};

// The targets cut from each source, sources in the order the elements first
// name them, so each source is read once however many rows it feeds.
using SplitPlan = std::vector<std::pair<std::string, std::vector<TALVENSplitTarget>>>;

// A linear search over a vector keeps the sources in first-named order. The reference holds only
// until the next new source is added, as the vector may then move its entries, so use it at once.
std::vector<TALVENSplitTarget>& targetsOf(SplitPlan& plan, const std::string& source) {
  const auto found = std::find_if(plan.begin(), plan.end(), [&](const auto& entry) { return entry.first == source; });
  if (found != plan.end()) return found->second;
  return plan.emplace_back(source, std::vector<TALVENSplitTarget>{}).second;
}

// Pads to at least four digits: 7 gives "trk_0007", 10000 gives "trk_10000".
std::string trackId(size_t number) { return formatC("trk_%04zu", number); }

// A whole value goes in as an integer, as jq and most JSON tools print it, so
// the files equal their canonical form byte for byte; the reading is the same.
json jsonNumber(double value) {
  // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing: 48000.0 becomes
  // 48000, while 0.5 stays a double. Infinity and NaN fail the first test, which keeps them away
  // from the cast.
  if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
    return static_cast<int64_t>(value);
  return value;
}
// A float as the decimal it holds (0.5011872, not 0.50118720531463623).
json jsonNumber(float value) { return jsonNumber(shortestWidened(value)); }

json position(float x, float y, float z) { return {{"x", jsonNumber(x)}, {"y", jsonNumber(y)}, {"z", jsonNumber(z)}}; }

// Cuts a UTF-8 name before its 101st character or before the
// character that would take it past 200 bytes (file systems allow 255, and
// "_NN.wav" must still fit).
void cutName(std::string& name) {
  constexpr size_t kMaxCharacters = 100, kMaxBytes = 200;
  size_t characters = 0;
  for (size_t start = 0; start < name.size();) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so next ends up at the start of the
    // following one and a cut never splits a character.
    size_t next = start + 1;
    while (next < name.size() && (static_cast<unsigned char>(name[next]) & 0xC0) == 0x80) ++next;
    // With three-byte characters the byte limit comes first: 66 take 198 bytes, the 67th would
    // reach 201, so the name is cut to 198.
    if (++characters > kMaxCharacters || next > kMaxBytes) {
      name.resize(start);
      return;
    }
    start = next;
  }
}

// Goes through QString so that letters beyond ASCII are lowered too.
std::string lowerCased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

}  // namespace

// Makes a name usable as a file name and unique within usedNames, which it extends. "Lead Vox"
// gives "Lead_Vox", and the same name again "Lead_Vox_2". The set holds lower-case forms because
// "Kick" and "kick" are one file on a file system that ignores case; the returned name keeps its
// case.
std::string SceneProject::uniqueFileName(std::string_view name, std::set<std::string>& usedNames) {
  std::string cleaned;
  cleaned.reserve(name.size());
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 letters survive. A zero byte is caught by the
    // first test; strchr would match it too, as the end of its list.
    const bool replaced = byte < 0x20 || byte == 0x7F || std::strchr("/\\:*?\"<>| ", c) != nullptr;
    cleaned.push_back(replaced ? '_' : c);
  }
  // A leading dot would hide the file, and ".." alone would leave the folder.
  cleaned.erase(0, std::min(cleaned.find_first_not_of('.'), cleaned.size()));
  cutName(cleaned);
  // Reached by an empty name and by one made of dots alone, such as "...".
  if (cleaned.empty()) cleaned = "track";

  std::string candidate = cleaned;
  for (int j = 2; usedNames.contains(lowerCased(candidate)); ++j) candidate = cleaned + "_" + std::to_string(j);
  usedNames.insert(lowerCased(candidate));
  return candidate;
}

// Nothing is written when the object can't be turned into text. The atomic write keeps a
// half-written file from appearing under the final name.
bool SceneProject::writeJSON(const json& object, const std::string& fileName, const std::string& folder) {
  const std::optional<std::string> text = sortedPrettyJSON(object);
  if (!text) {
    talvenLog(TALVENLogLevel::error, "SceneProject JSON FAIL: " + fileName);
    return false;
  }
  if (!writeFileAtomically(QString::fromStdString(folder + "/" + fileName), QByteArray::fromStdString(*text + "\n"))) {
    talvenLog(TALVENLogLevel::error, "SceneProject write FAIL: " + fileName);
    return false;
  }
  return true;
}

// Gives false as soon as a needed step fails, and removes nothing it has already put into the
// folder.
bool SceneProject::write(const TALVENNeutralScene& scene, const std::string& folder, const std::string& title,
                         const std::function<void(double)>& progress) {
  const std::string tracksFolder = folder + "/tracks/";
  std::error_code ignored;  // a folder that cannot be made fails the split instead
  std::filesystem::create_directories(tracksFolder, ignored);

  std::vector<Row> rows;
  SplitPlan plan;
  std::set<std::string> usedNames;
  for (const TALVENNeutralElement& element : scene.elements) {
    const TALVENAudioRef& audio = element.audio;
    if (element.kind == "bed") {
      // Each bed channel becomes a track of its own. Labels and positions may be fewer than the
      // channels: a missing label becomes "ch" with the channel's number, a missing position a
      // default key.
      for (size_t k = 0; k < audio.channels.size(); ++k) {
        const int channel = audio.channels[k];
        const std::string label =
            k < element.speakerLabels.size() ? element.speakerLabels[k] : "ch" + std::to_string(channel);
        const TALVENNeutralKey at = k < element.bedPositions.size() ? element.bedPositions[k] : TALVENNeutralKey{};
        const std::string file = uniqueFileName(label, usedNames);
        targetsOf(plan, audio.fileURL).push_back({tracksFolder + file + ".wav", {channel}});
        rows.push_back({trackId(rows.size() + 1), "tracks/" + file + ".wav", label, at.x, at.y, at.z, element.gainDB,
                        {}, true});
      }
    } else {
      // An object starts at its first key, or at a default key if it has no trajectory. Unlike a
      // bed, it stays one track, and its target gets all of its channels.
      const TALVENNeutralKey at = element.trajectory.empty() ? TALVENNeutralKey{} : element.trajectory.front();
      const std::string file = uniqueFileName(element.name, usedNames);
      targetsOf(plan, audio.fileURL).push_back({tracksFolder + file + ".wav", audio.channels});
      rows.push_back({trackId(rows.size() + 1), "tracks/" + file + ".wav", element.name, at.x, at.y, at.z,
                      element.gainDB, element.trajectory, false});
    }
  }
  // Each row also added a target to the plan, so past this test plan.front() below exists.
  if (rows.empty()) {
    talvenLog(TALVENLogLevel::error, "SceneProject: keine Elemente");
    return false;
  }

  const double total = static_cast<double>(std::max<size_t>(plan.size(), 1));
  double done = 0;
  for (const auto& [source, targets] : plan) {
    std::function<void(double)> relay;
    // Maps one source's progress onto the whole: halfway through the second of two sources gives
    // (1 + 0.5) / 2 = 0.75. Sources weigh the same whatever their length. Without a progress
    // callback, relay stays empty.
    if (progress) relay = [&](double fraction) { progress((done + fraction) / total); };
    if (!splitToMonoFiles(source, targets, relay)) {
      talvenLog(TALVENLogLevel::error, "SceneProject: Split fehlgeschlagen");
      return false;
    }
    done += 1;
  }

  // Never shorter than the first source, even for a scene that states no duration.
  double duration = scene.effectiveDuration();
  if (const auto reader = AudioFileReader::open(plan.front().first); reader && reader->sampleRate() > 0)
    duration = std::max(duration, static_cast<double>(reader->length()) / reader->sampleRate());

  json tracks = json::array(), movements = json::array();
  int64_t beds = 0;
  for (const Row& row : rows) {
    beds += row.isBed ? 1 : 0;
    // Bed channels are written as spatial objects too. The gain becomes a linear factor: 0 dB
    // gives 1, and -6 dB about 0.501.
    tracks.push_back({{"id", row.id},
                      {"filename", row.file},
                      {"name", row.name},
                      {"type", "spatial_object"},
                      {"initial_volume", jsonNumber(static_cast<float>(std::pow(10.0, row.gainDB / 20.0)))},
                      {"initial_position", position(row.x, row.y, row.z)}});
    // A single key is no movement, and initial_position already holds it.
    if (row.traj.size() < 2) continue;
    json keyframes = json::array();
    for (const TALVENNeutralKey& key : row.traj)
      keyframes.push_back({{"time", jsonNumber(key.time)}, {"position", position(key.x, key.y, key.z)}});
    movements.push_back({{"track_id", row.id}, {"keyframes", std::move(keyframes)}});
  }
  // Taken before movements is moved into spatial, which leaves it empty.
  const size_t moving = movements.size();
  const json spatial = {{"version", "1.0"},
                        {"tracks", std::move(tracks)},
                        {"movements", std::move(movements)},
                        {"environment", {{"reverb_preset", "none"}, {"reverb_mix", 0}}}};
  const json manifest = {
      {"tlv_version", "1.0"},
      {"generator", kGenerator},
      {"package", {{"title", title}, {"duration", jsonNumber(duration)}}},
      {"audio",
       {{"codec", "wav"}, {"sample_rate", scene.meta.sampleRate}, {"channels_per_track", 1}, {"total_tracks", rows.size()}}}};
  // beds counts bed channels, not bed elements: a six-channel bed with three objects gives 6 and
  // 3.
  const json playerInfo = {{"objects", static_cast<int64_t>(rows.size()) - beds}, {"beds", beds}, {"moving", moving}};

  // manifest.json marks a complete folder: it comes after the tracks and spatial.json.
  if (!writeJSON(spatial, "spatial.json", folder) || !writeJSON(manifest, "manifest.json", folder)) return false;
  writeJSON(playerInfo, "playerinfo.json", folder);  // the folder plays without it

  talvenLog(TALVENLogLevel::info, "SceneProject: " + std::to_string(rows.size()) + " Tracks, " +
                                      std::to_string(moving) + " Bewegungen, " + formatC("%.1f", duration) + "s");
  return true;
}

// Names channels by their count alone, in channel order. A count without a layout here gets
// numbered labels, so 3 gives "ch1" to "ch3"; zero or less still gives "ch1". The result is never
// empty.
std::vector<std::string> bedLabelsForChannelCount(int channels) {
  switch (channels) {
    case 1: return {"C"};
    case 2: return {"L", "R"};
    case 6: return {"L", "R", "C", "LFE", "Lss", "Rss"};
    case 8: return {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs"};
    case 10: return {"L", "R", "C", "LFE", "Lss", "Rss", "Ltf", "Rtf", "Ltr", "Rtr"};
    case 12: return {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltr", "Rtr"};
    case 14: return {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"};
    case 16:
      return {"L", "R", "C", "LFE", "Lss", "Rss", "Lrs", "Rrs", "Lw", "Rw", "Ltf", "Rtf", "Ltm", "Rtm", "Ltr", "Rtr"};
    default: break;
  }
  std::vector<std::string> labels;
  for (int i = 1; i <= std::max(channels, 1); ++i) labels.push_back("ch" + std::to_string(i));
  return labels;
}

// Mono and stereo files give no scene, nor does a file that can't be opened or states no sample
// rate; the duration below divides by that rate.
std::optional<TALVENNeutralScene> makeBedScene(const std::string& audioFile) {
  const int channels = peekAudio(audioFile).channels;
  if (channels < 3) return std::nullopt;
  const auto reader = AudioFileReader::open(audioFile);
  if (!reader || reader->sampleRate() <= 0) return std::nullopt;

  TALVENNeutralElement bed;
  bed.id = "bed_main";
  bed.name = std::filesystem::path(audioFile).stem().string();
  bed.kind = "bed";
  bed.audio.fileURL = audioFile;
  bed.speakerLabels = bedLabelsForChannelCount(channels);
  // Channel numbers, labels and positions grow in step, so index i means the same channel in all
  // three, as write() expects.
  for (int i = 0; i < static_cast<int>(bed.speakerLabels.size()); ++i) {
    bed.audio.channels.push_back(i);
    const std::string& label = bed.speakerLabels[static_cast<size_t>(i)];
    TALVENNeutralKey key = neutralKeyForSpeakerLabel(label);
    // A key at the origin is taken to mean that the label has no known direction. "C" is exempt
    // and keeps whatever key it got.
    if (key.x == 0 && key.y == 0 && key.z == 0 && label != "C") {
      // A label without a direction of its own: its channel's place on the unit circle.
      const float angle = static_cast<float>(i) * 6.2831850f / static_cast<float>(channels);
      // With four channels, channel 1 is a quarter turn round, so its sine is about 1 and its
      // cosine about 0.
      key = {0, std::sin(angle), 0, std::cos(angle), 0};
    }
    bed.bedPositions.push_back(key);
  }

  TALVENNeutralScene scene;
  scene.meta.title = bed.name;
  // The scene stores a whole sample rate, while the duration is worked out from the reader's own
  // value. Bit depth and frame rate are fixed here, not read from the file.
  scene.meta.sampleRate = static_cast<int>(reader->sampleRate());
  scene.meta.bitDepth = 24;
  scene.meta.frameRate = "24";
  scene.meta.duration = static_cast<double>(reader->length()) / reader->sampleRate();
  // Moved last, because the title above still reads bed.name.
  scene.elements.push_back(std::move(bed));
  return scene;
}
