/*
 * Carries a package from loading to display and keeps the scenes in step while it plays. load
 * clears the old state, opens and prepares the package through the injected services, then
 * publishes the result and rebuilds the track rows; rebuildTracks passes those rows to the main
 * scene and the space monitor and places the loaded objects. During playback, publishPosition runs
 * the motion driver and handleObjectUpdate moves single nodes. Track names, types, positions and
 * volumes are read from shared tables outside the model, so these must be filled before the rows
 * are rebuilt.
 */
#include "app/studio_model.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/player_state.h"
#include "core/scene_point.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "engine/player_status.h"
#include "mixer/mixer_constants.h"
#include "mixer/room.h"
#include "mixer/transport.h"
#include "mixer/transport_values.h"
#include "project/edit_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Emits the change signal only when the value really changes.
template <typename T>
void assign(StudioModel* model, T& field, const T& value, void (StudioModel::*changed)()) {
  if (field == value) return;
  // Stored before the signal, so a slot that calls the getter reads the new value.
  field = value;
  (model->*changed)();
}

// With no default label, a compiler can warn about a kind that has no name here. The return after
// the switch covers values outside the enumerators.
const char* caseName(TALVENError::Kind kind) {
  switch (kind) {
    case TALVENError::Kind::fileNotFound: return "fileNotFound";
    case TALVENError::Kind::invalidFormat: return "invalidFormat";
    case TALVENError::Kind::unzipFailed: return "unzipFailed";
    case TALVENError::Kind::jsonParseFailed: return "jsonParseFailed";
    case TALVENError::Kind::audioLoadFailed: return "audioLoadFailed";
    case TALVENError::Kind::engineFailed: return "engineFailed";
    case TALVENError::Kind::trackNotFound: return "trackNotFound";
    case TALVENError::Kind::unknown: return "unknown";
    case TALVENError::Kind::notPrepared: return "notPrepared";
    case TALVENError::Kind::alreadyPlaying: return "alreadyPlaying";
  }
  return "unknown";
}

bool carriesDetail(TALVENError::Kind kind) {
  return kind != TALVENError::Kind::notPrepared && kind != TALVENError::Kind::alreadyPlaying;
}

}  // namespace

// notPrepared and alreadyPlaying give the bare name. Other kinds add the detail even when it is
// empty, as in unknown("").
QString talvenErrorPlainText(const TALVENError& error) {
  QString text = QString::fromLatin1(caseName(error.kind()));
  if (carriesDetail(error.kind())) text += QStringLiteral("(\"%1\")").arg(QString::fromStdString(error.detail()));
  return text;
}

// talven_ takes the scene out of services_, which works because services_ is declared, and so
// initialised, first. services_.scene is null from then on.
StudioModel::StudioModel(StudioModelServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)), talven_(std::move(services_.scene)) {
  logEnabled.store(true, std::memory_order_relaxed);
  logLevel.store(TALVENLogLevel::all, std::memory_order_relaxed);
}

StudioModel::~StudioModel() = default;

void StudioModel::setIsPrepared(bool value) { assign(this, isPrepared_, value, &StudioModel::isPreparedChanged); }
void StudioModel::setIsPlaying(bool value) { assign(this, isPlaying_, value, &StudioModel::isPlayingChanged); }
void StudioModel::setCurrentTime(double value) { assign(this, currentTime_, value, &StudioModel::currentTimeChanged); }
void StudioModel::setDuration(double value) { assign(this, duration_, value, &StudioModel::durationChanged); }
void StudioModel::setProgress(double value) { assign(this, progress_, value, &StudioModel::progressChanged); }
void StudioModel::setLoop(bool value) { assign(this, loop_, value, &StudioModel::loopChanged); }
void StudioModel::setFileName(const QString& value) { assign(this, fileName_, value, &StudioModel::fileNameChanged); }
void StudioModel::setTracks(const QList<StudioTrack>& value) { assign(this, tracks_, value, &StudioModel::tracksChanged); }
void StudioModel::setLastError(const QString& value) {
  // A null text (no error) and an empty one differ.
  if (lastError_ == value && lastError_.isNull() == value.isNull()) return;
  lastError_ = value;
  Q_EMIT lastErrorChanged();
}

void StudioModel::loadPackage(const QUrl& url) { load(url, services_.open); }

void StudioModel::loadDirectory(const QUrl& url) { load(url, services_.openDirectory); }

// Resets before trying the loader, so a failed load shows an empty, unprepared studio instead of
// the previous package. A missing loader or prepare function counts as a failure.
void StudioModel::load(const QUrl& url, const std::function<bool(const std::string& path)>& loader) {
  reset();
  if (!loader || !loader(url.toLocalFile().toStdString())) {
    setLastError(talvenLocalized(QStringLiteral("open_failed")));
    return;
  }
  if (!services_.prepare || !services_.prepare()) {
    setLastError(talvenLocalized(QStringLiteral("prepare_failed")));
    return;
  }
  // Passes on the loop choice, which reset leaves untouched, so it carries over from one package
  // to the next.
  playerLoopOn.store(loop_, std::memory_order_relaxed);
  // Slots connected directly to this signal still read the empty file name, zero duration and
  // empty rows that reset left; those follow below with signals of their own.
  setIsPrepared(true);
  setFileName(url.fileName());
  lastURL = url;
  setDuration(transportDuration.load(std::memory_order_relaxed));
  rebuildTracks();
  // The status report is for a developer at the terminal (--verbose), not for the user's.
  if (logEnabled.load(std::memory_order_relaxed) && services_.debugDump)
    talvenPrintForDevelopers("[TALVEN] " + services_.debugDump() + "\n");
}

// The engine stops before the scene and rows are cleared. The setters signal only real changes, so
// resetting an already empty model emits nothing. loop_ and lastURL are kept.
void StudioModel::reset() {
  if (services_.stopAndClose) services_.stopAndClose();
  talven_->clear();
  setTracks({});
  setIsPrepared(false);
  // isPlaying stays: only the mixer's transport says whether the studio plays.
  setCurrentTime(0.0);
  setProgress(0.0);
  setDuration(0.0);
  setFileName(QString());
}

// Rows follow the order of playerActiveTracks, and only non-stage rows are numbered. A bed, a
// stage and an object give number 1, no new number, and number 2. The bed gets no ball, yet the
// object's ball keeps number 2 and so agrees with its row.
void StudioModel::rebuildTracks() {
  QList<StudioTrack> rows;
  int64_t counter = 0;
  for (const std::string& id : playerActiveTracks) {
    StudioTrack row;
    row.id = id;
    const auto type = trackTypes.find(id);
    // A track without a stored type is treated as an object.
    if (type != trackTypes.end() && type->second == TALVENTrackType::stage) {
      row.type = "stage";
    } else {
      row.type = "spatial_object";
      row.number = ++counter;
    }
    const auto name = trackNames.find(id);
    // Without a stored name the row shows the track's id.
    row.name = name != trackNames.end() ? name->second : id;
    rows.push_back(std::move(row));
  }
  setTracks(rows);
  talven_->rebuild(std::vector<StudioTrack>(tracks_.begin(), tracks_.end()));

  // Beds play as objects but have no ball of their own in the space monitor.
  std::vector<std::pair<std::string, int64_t>> balls;
  for (const StudioTrack& row : tracks_) {
    const auto type = trackTypes.find(row.id);
    if (row.type == "spatial_object" && (type == trackTypes.end() || type->second != TALVENTrackType::bed))
      balls.emplace_back(row.id, row.number);
  }
  if (services_.spaceMonitor) services_.spaceMonitor->space().rebuildObjects(balls);
  // Runs after both rebuilds, because placing needs the nodes and balls to exist.
  placeLoadedObjects();
}

// Puts every node with a stored position where the engine holds it, at its
// stored level (0.8 when none is stored).
void StudioModel::placeLoadedObjects() {
  // The lower bound of 0.05 keeps the size above zero whatever the stored scale is.
  const float ballSize = std::max(ballScaleMain.load(std::memory_order_relaxed), 0.05f);
  for (const StudioTrack& row : tracks_) {
    const auto at = trackPositions.find(row.id);
    if (at == trackPositions.end()) continue;
    const auto volume = trackVolumes.find(row.id);
    const float level = volume != trackVolumes.end() ? volume->second : 0.8f;
    const TALVENPosition p = at->second;
    // A track without a node in the main scene is skipped here, but its position still goes to the
    // space monitor.
    if (ShellObjectNode* node = talven_->objectNode(row.id)) {
      node->place(scenePoint(p));
      node->setLevel(level, ballSize);
      node->setOutside(isOutsideWorld(p.x, p.y, p.z));
    }
    if (services_.spaceMonitor) services_.spaceMonitor->space().moveObject(row.id, p.x, p.y, p.z);
  }
}

void StudioModel::publishPosition(double time_s, double progress) {
  // Limits publishing to steps of at least 0.05 s: after 2.00, a tick at 2.03 is skipped and one
  // at 2.06 is published. The absolute difference lets a jump back, say to 1.00, publish at once.
  // The starting value of -1.0 lets a first tick at 0 through.
  if (editMode && dragRecording && std::abs(time_s - lastPubTime) >= 0.05) {
    setCurrentTime(time_s);
    setProgress(progress);
    lastPubTime = time_s;
  }
  std::span<const EditTrack> tracks;
  // Outside the create tab the span stays empty, but the driver is still called with it. The span
  // only refers to the provider's tracks, so they must stay in place during that call.
  if (currentTab.load(std::memory_order_relaxed) == TALVENMainTab::create && editTracksProvider) tracks = editTracksProvider();
  // 120 beats per minute stand in until the main window has set a provider.
  const double stageBPM = editStageBPMProvider ? editStageBPMProvider() : 120.0;
  if (services_.driveMotion) services_.driveMotion(tracks, *talven_, time_s, stageBPM, static_cast<double>(mixerSampleRate));
}

void StudioModel::handleObjectUpdate(const std::string& trackId, float x, float y, float z, float level) {
  // With the space monitor frozen in front, the main scene is left as it is.
  if (mainFreezeOn.load(std::memory_order_relaxed) && services_.spaceMonitor && services_.spaceMonitor->visible())
    return;
  ShellObjectNode* node = talven_->objectNode(trackId);
  // Reports for tracks without a node in the scene are dropped.
  if (!node) return;
  const auto spread = trackSpreads.find(trackId);
  // Touches the node only when the spread differs from the one it holds. A spread of 0.4 passes
  // 1.4 and true to setHalo; a spread of 2 is capped at 2.0; at 0.001 or below the second argument
  // is false.
  if (spread != trackSpreads.end() && spread->second != node->spread()) {
    node->setSpread(spread->second);
    node->setHalo(1.0f + std::min(spread->second, 1.0f), spread->second > 0.001f);
  }
  float shown = level;
  // Mute wins over solo: a track in both sets shows level 0. An empty solo set restricts nothing.
  // The node still moves when its level is forced to 0.
  if (ballMutedTracks.contains(trackId) || (!ballSoloTracks.empty() && !ballSoloTracks.contains(trackId)))
    shown = 0.0f;
  node->update(scenePoint({x, y, z}), shown);
  node->setOutside(isOutsideWorld(x, y, z));
}

// Does nothing when no reset function was supplied.
void StudioModel::resetMotionState() {
  if (services_.resetMotionState) services_.resetMotionState();
}
