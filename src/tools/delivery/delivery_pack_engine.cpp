/*
 * Turns a list of stem files into proposed versions, and the enabled versions into WAV files.
 * Probing gives each stem a fresh id, and a version's mute set and gain map refer to stems by that
 * id, so versions belong to the stem list they were made from. The run renders the enabled
 * versions in list order and collects one result for each version it starts. Cancelling goes
 * through the shared flag jobCancelRequested, which the run polls but does not clear; that is left
 * to the caller.
 */
#include "tools/delivery/delivery_pack_engine.h"

#include "core/jobs.h"
#include "core/localized_text.h"
#include "core/log.h"
#include "platform/audio_file.h"
#include "project/stem_class.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

// The limit itself counts as silent: deliveryStemAudible asks for a gain strictly above it.
constexpr float kSilentGainDB = -998;
constexpr double kVocalOffsetUpDB = 1.5;
constexpr double kVocalOffsetDownDB = -1.5;
constexpr double kTVVocalDB = -6.0;
constexpr double kShortEditFadeSec = 2;

std::string deliveryText(const char* key) { return talvenLocalized(QString::fromLatin1(key)).toStdString(); }

// The space keeps a match from forming across the join of role and descriptor. Parts of words
// count, so "Backing Vocals" matches through "voc".
bool holdsVocalWord(const TLVStemClass& cls) {
  const QString words = QString::fromStdString(cls.role + " " + cls.descriptor).toLower();
  for (const char* word : {"voc", "vox", "lead", "sing"})
    if (words.contains(QLatin1String(word))) return true;
  return false;
}

// The name without "/" and without leading full stops.
std::string fileNamePart(const std::string& text) {
  std::string part;
  for (char c : text)
    if (c != '/' && c != '\0') part += c;
  // Runs after the slashes are gone, since removing a slash can bring a full stop to the front:
  // "../a" becomes "..a", then "a". For a text of nothing but full stops the search gives npos,
  // and the erase empties it.
  part.erase(0, part.find_first_not_of('.'));
  return part;
}

std::string commaJoined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The folder's last path component, also when the path ends with a separator.
std::string packFolderName(const std::string& folder) {
  std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  // A path ending in a separator has an empty last component: "/mixes/song/" gives "/mixes/song"
  // here, then "song".
  if (!path.has_filename()) path = path.parent_path();
  return path.filename().string();
}

// One version of the defaults, off and with the localised name of its key.
TLVDeliveryPackVersion defaultVersion(const char* key, const char* suffix) {
  // Each call makes a new id, so ids do not survive a rebuild of the defaults; the suffix does.
  TLVDeliveryPackVersion version;
  version.name = deliveryText(key);
  version.suffix = suffix;
  return version;
}

}  // namespace

std::vector<std::string> deliveryStemNames(const std::vector<std::string>& paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  // Drops the last extension alone: "kick.v2.wav" gives "kick.v2".
  for (const std::string& path : paths) names.push_back(std::filesystem::path(path).stem().string());
  return names;
}

std::vector<TLVDeliveryPackStem> probeDeliveryStems(const std::vector<std::string>& paths,
                                                    const std::vector<TLVStemClass>& classes) {
  const std::vector<std::string> names = deliveryStemNames(paths);
  std::vector<TLVDeliveryPackStem> stems;
  std::vector<std::string> vocals;
  for (size_t i = 0; i < paths.size(); ++i) {
    TLVDeliveryPackStem stem;
    stem.url = paths[i];
    stem.name = names[i];
    // Stems beyond the end of a shorter list keep an empty role and are not vocal.
    if (i < classes.size()) {
      stem.role = classes[i].role;
      stem.isVocal = holdsVocalWord(classes[i]);
    }
    if (const std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(paths[i])) {
      stem.rate = reader->sampleRate();
      stem.channels = reader->channelCount();
      stem.frames = reader->length();
      stem.seconds = stem.rate > 0 ? double(stem.frames) / stem.rate : 0;
    } else {
      // An unreadable stem stays in the list, so stems still match paths by position. Its length
      // stays 0 and its err keeps it out of every version through deliveryStemAudible, yet it can
      // still be flagged vocal from its name.
      stem.err = deliveryText("dp_err_unreadable");
    }
    if (stem.isVocal) vocals.push_back(stem.name);
    stems.push_back(std::move(stem));
  }
  talvenLog(TALVENLogLevel::info, "Delivery Pack: " + std::to_string(stems.size()) +
                                      " Stems geladen · Vocals erkannt: " + (vocals.empty() ? "keine" : commaJoined(vocals)));
  return stems;
}

std::vector<TLVDeliveryPackVersion> defaultDeliveryVersions(const std::vector<TLVDeliveryPackStem>& stems) {
  std::set<QUuid> vocal, other;
  double longest = 0;
  for (const TLVDeliveryPackStem& stem : stems) {
    (stem.isVocal ? vocal : other).insert(stem.id);
    longest = std::max(longest, stem.seconds);
  }
  // Gives the vocal stems alone an entry; the others have none and so play at 0 dB.
  const auto vocalsAt = [&](double db) {
    std::map<QUuid, float> gains;
    for (const QUuid& id : vocal) gains[id] = float(db);
    return gains;
  };
  std::vector<TLVDeliveryPackVersion> versions;
  versions.push_back(defaultVersion("dp_v_main", "_main"));
  versions.back().enabled = true;
  // Without a vocal stem the instrumental would equal the main version and the a cappella would
  // mute every stem.
  if (!vocal.empty()) {
    versions.push_back(defaultVersion("dp_v_instrumental", "_inst"));
    versions.back().muted = vocal;
    versions.push_back(defaultVersion("dp_v_acapella", "_acap"));
    versions.back().muted = other;
    versions.push_back(defaultVersion("dp_v_vocalup", "_vocup"));
    versions.back().gains = vocalsAt(kVocalOffsetUpDB);
    versions.push_back(defaultVersion("dp_v_vocaldown", "_vocdn"));
    versions.back().gains = vocalsAt(kVocalOffsetDownDB);
    versions.push_back(defaultVersion("dp_v_tv", "_tv"));
    versions.back().gains = vocalsAt(kTVVocalDB);
  }
  const struct {
    double over, length;
    const char *key, *suffix;
  } edits[] = {{35, 30, "dp_v_30", "_30s"}, {65, 60, "dp_v_60", "_60s"}};
  // The comparison is strict and each edit is tested by itself: a longest stem of 35 s gives
  // neither edit, 40 s the 30 s edit, 70 s both.
  for (const auto& edit : edits)
    if (longest > edit.over) {
      versions.push_back(defaultVersion(edit.key, edit.suffix));
      // fromSec stays 0, so the 30 s edit covers 0 to 30 s and fades out from 28 s.
      versions.back().toSec = edit.length;
      versions.back().fadeOutSec = kShortEditFadeSec;
    }
  return versions;
}

bool deliveryStemAudible(const TLVDeliveryPackStem& stem, const TLVDeliveryPackVersion& version) {
  if (!stem.err.empty() || version.muted.count(stem.id) > 0) return false;
  const auto gain = version.gains.find(stem.id);
  const float db = gain == version.gains.end() ? 0.0f : gain->second;
  // The second test catches gains above the limit whose factor is too small for a float: -950 dB
  // is 10^-47.5, which rounds to 0.
  return db > kSilentGainDB && std::pow(10.0f, db / 20.0f) > 0.0f;
}

std::string deliveryFileName(const std::string& baseName, const std::string& suffix) {
  return fileNamePart(baseName) + fileNamePart(suffix) + ".wav";
}

std::vector<TLVDeliveryPackResult> runDeliveryPack(const std::vector<TLVDeliveryPackStem>& stems,
                                                   const std::vector<TLVDeliveryPackVersion>& versions,
                                                   const std::string& folder, const std::string& baseName, int bits,
                                                   const ToolProgress& progress, float ceilingDB) {
  // The pointers refer into the caller's vector, which must stay unchanged until the run returns.
  std::vector<const TLVDeliveryPackVersion*> enabled;
  for (const TLVDeliveryPackVersion& version : versions)
    if (version.enabled) enabled.push_back(&version);
  std::vector<TLVDeliveryPackResult> results;
  // With nothing enabled no progress is reported either, not even the closing 1.
  if (enabled.empty()) return results;

  const auto stopRequested = [] { return jobCancelRequested.load(std::memory_order_relaxed); };
  std::set<std::string> written;  // the files this run made, which no later version may replace
  const size_t n = enabled.size();
  for (size_t i = 0; i < n; ++i) {
    // A version not yet started when the cancel is seen gets no result, so the list may be shorter
    // than the enabled versions.
    if (stopRequested()) break;
    const TLVDeliveryPackVersion& version = *enabled[i];
    // The fraction counts finished versions: the third of four starts at 0.5.
    if (progress) progress(QString::fromStdString(version.name), double(i) / double(n));
    const std::string target =
        std::filesystem::path(folder).append(deliveryFileName(baseName, version.suffix)).lexically_normal().string();
    TLVDeliveryPackResult result;
    // Two versions collide when their cleaned suffixes agree, such as "_a" and "/_a". The first
    // one written keeps the file; a version that failed is not in the set and does not block a
    // later one.
    if (written.count(target) > 0) {
      result.version = version.name;
      result.file = std::filesystem::path(target).filename().string();
      result.url = target;
      result.err = deliveryText("dp_err_samefile");
    } else {
      result = writeDeliveryVersion(stems, version, target, bits, ceilingDB);
      if (result.ok) written.insert(target);
    }
    // Asked again after the render, so a cancel that came too late to stop it still withdraws the
    // finished file. With ok false nothing is removed, because the target may then be an earlier
    // version's file or one from before the run.
    if (stopRequested()) {
      // The file this version made goes; one that was there before it stays.
      if (result.ok) QFile::remove(QString::fromStdString(target));
      result.ok = false;
      result.err = deliveryText("job_aborted");
    }
    results.push_back(std::move(result));
  }
  // Counted against the enabled versions, not the results, so a cancelled run can log 1 of 5.
  const auto ok = std::count_if(results.begin(), results.end(), [](const auto& r) { return r.ok; });
  talvenLog(TALVENLogLevel::info, "Delivery Pack: " + std::to_string(ok) + " von " + std::to_string(n) +
                                      " Versionen geschrieben nach " + packFolderName(folder));
  // Sent after a cancel as well; the empty name tells the receiver that no version is being
  // rendered.
  if (progress) progress(QString(), 1.0);
  return results;
}
