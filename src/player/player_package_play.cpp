// The play tab's two object-mixer paths: a package folder of the player cache
// played by the shared engine as the current deck, and a streamable package
// played by the package streamer.
#include "app/tool_jobs.h"
#include "core/localized_text.h"
#include "core/loudness_cache.h"
#include "core/player_state.h"
#include "core/settings_mirrors.h"
#include "mixer/transport_values.h"
#include "player/file_info_lines.h"
#include "player/player_import_cache.h"
#include "player/player_tab_model.h"
#include "tlvd/delivery_reader.h"
#include "tlvd/side_entries.h"

#include <QFileInfo>
#include <QTimer>

#include <cmath>

namespace {

// The studio model's rows call every track but a stage track an object; the
// engine's track types tell its beds apart.
bool isBedRow(const StudioTrack& track) {
  const auto type = trackTypes.find(track.id);
  return type != trackTypes.end() && type->second == TALVENTrackType::bed;
}

bool isObjectRow(const StudioTrack& track) { return track.type == "spatial_object" && !isBedRow(track); }

QString countLine(const char* key, int64_t count) {
  return talvenLocalizedFormat(QString::fromLatin1(key), {QVariant::fromValue<qlonglong>(count)});
}

// What the folder holds: the counts its scene project wrote, else the studio
// model's rows counted by type.
QStringList contentLines(const QString& folder, const std::vector<StudioTrack>& tracks) {
  QStringList lines;
  if (const std::optional<TALVENPlayerInfo> counts = readPlayerInfo(folder)) {
    if (counts->objects >= 1) lines << countLine("player_info_objects", counts->objects);
    if (counts->beds > 0) lines << countLine("player_info_beds", counts->beds);
    if (counts->moving > 0) lines << countLine("player_info_moving", counts->moving);
    return lines;
  }
  int64_t objects = 0, beds = 0, stage = 0;
  for (const StudioTrack& track : tracks) {
    if (isObjectRow(track)) ++objects;
    if (isBedRow(track)) ++beds;
    if (track.type == "stage") ++stage;
  }
  if (objects > 0) lines << countLine("player_info_objects", objects);
  if (beds > 0) lines << countLine("player_info_beds", beds);
  if (stage > 0) lines << countLine("player_info_stage", stage);
  return lines;
}

}  // namespace

float PlayerTabModel::loudnessFactor(std::optional<double> lufs) {
  if (!lufsNormalizeOn.load(std::memory_order_relaxed) || !lufs) return 1.0f;
  return loudnessNormGain(static_cast<float>(*lufs), lufsTargetLUFS.load(std::memory_order_relaxed));
}

void PlayerTabModel::openPlayerFolder(const std::optional<QString>& folder, const QString& path, int64_t index) {
  setLoading(false);
  if (folder && services_.loadStudioFolder) services_.loadStudioFolder(*folder);
  if (!folder || !services_.studioPrepared || !services_.studioPrepared()) {
    setHint(talvenLocalized(QStringLiteral("player_open_failed")));
    itemFailed(index, path);
    return;
  }
  itemPlays(path);

  const std::vector<StudioTrack> tracks = services_.studioTracks ? services_.studioTracks() : std::vector<StudioTrack>{};
  const double duration = transportDuration.load(std::memory_order_relaxed);
  QStringList lines = contentLines(*folder, tracks);
  lines << fileInfoLines(path, duration);
  if (playerItemExtension(path) == QLatin1String("tlv"))
    if (const std::optional<QString> generator = readCacheGenerator(*folder); generator && !generator->isEmpty())
      lines << *generator;
  setNowInfo(lines);
  // The player repeats items itself; the mixer does not loop the folder.
  playerLoopOn.store(false, std::memory_order_relaxed);
  durMap_.insert(path, duration);
  bumpRev();

  const std::optional<float> loudness = readLoudnessText(*folder);
  setPlayerLoudnessGain(loudnessFactor(loudness));

  std::vector<std::string> ids;
  for (const StudioTrack& track : tracks)
    if (isObjectRow(track)) ids.push_back(track.id);
  if (services_.showSpaceBalls) services_.showSpaceBalls(ids);
  playerSceneObjects = ids;
  deckStart_ = 0;
  deckDuration_ = duration;
  deckKeys_.clear();
  deckBalls_.clear();
  for (const std::string& id : ids) {
    deckKeys_.push_back(id);
    deckKeys_.push_back(id + "#R");
    const auto stored = trackPositions.find(id);
    const TALVENPosition at = stored == trackPositions.end() ? TALVENPosition{} : stored->second;
    deckBalls_.push_back({id, at.x, at.y, at.z});
  }
  nextDeck_.reset();
  nextIdx_ = -1;

  TALVEN_FADE_GAIN.store(0.0f, std::memory_order_relaxed);
  if (services_.feedVoiceMixer) services_.feedVoiceMixer();
  if (services_.playMixer) services_.playMixer();
  setActiveIndex(index);
  startFade({}, 1.0f, crossfadeSec_ * 0.5);
  warmAhead(index);
  // Measured a little later (the scan runs in the background), so the next
  // play of the item is normalised.
  if (lufsNormalizeOn.load(std::memory_order_relaxed) && !loudness)
    QTimer::singleShot(4000, Qt::PreciseTimer, this, [folder = *folder] { measureFolderLoudnessQuietly(folder); });
}

void PlayerTabModel::playStreamable(const QString& path, int64_t index) {
  setEngine(QStringLiteral("tlv"));
  setActiveIndex(index);
  deckStart_ = 0;
  if (services_.resetMixerObjects) services_.resetMixerObjects();
  // The package's own loudness match: the previous item's factor must not carry over.
  setPlayerLoudnessGain(loudnessFactor(deliveryLoudnessLUFS(path.toStdString())));
  const std::optional<TLVDelivery> delivery = openDelivery(path.toStdString());
  if (delivery) {
    deckDuration_ = (delivery->entries.empty() ? 0.0 : delivery->entries.back().tStart) + delivery->duration;
    durMap_.insert(path, deckDuration_);
    bumpRev();
  }
  QStringList lines;
  for (const std::string& line : deliveryPlayerInfo(path.toStdString(), deckDuration_))
    lines << QString::fromStdString(line);
  setNowInfo(lines);
  nowEnvelope_.reset();
  Q_EMIT nowEnvelopeChanged();
  loadEnvelope(path, index);
  // The stream starts silent; the fade brings it in.
  applyFadeGain();
  const bool streaming = delivery && services_.startPackageStream && services_.startPackageStream(path);
  const std::vector<std::string> keys =
      services_.packageStreamKeys ? services_.packageStreamKeys() : std::vector<std::string>{};
  if (services_.showSpaceBalls) services_.showSpaceBalls(keys);
  playerSceneObjects = keys;
  if (!streaming) {
    itemFailed(index, path);
    return;
  }
  itemPlays(path);
  startFade({}, 1.0f, crossfadeSec_ * 0.5);
}

void PlayerTabModel::loadEnvelope(const QString& path, int64_t index) {
  ToolJobs::runBeside<std::optional<TLVEnvelope>>(
      this,
      [path] { return loadDeliveryEnvelope(path.toStdString()); },
      [this, index](std::optional<TLVEnvelope> envelope) {
        // Another item became current meanwhile: its strip is not this one.
        if (activeIndex_ != index) return;
        nowEnvelope_ = std::move(envelope);
        Q_EMIT nowEnvelopeChanged();
      });
}
