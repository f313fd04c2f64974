// The per-track edits of the editing project: what each stores, which player
// state and engine or mixer call it keeps in step, and which slots it calls.
#include "core/folders.h"
#include "core/log.h"
#include "core/package_project_form.h"
#include "core/partner_key.h"
#include "core/speaker_labels.h"
#include "project/edit_project.h"
#include "project/role_catalogue.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Below this a spread counts as none: a track that can spread again gets this width.
constexpr float noSpread = 0.001f;
// Given to a track with no spread when its mono fold is switched off, or when it becomes a spatial
// object with more than one source channel.
constexpr float restoredSpread = 0.7f;

// The limits below send a value that is not a number to the lower bound, so
// nothing downstream (engine gains, pan laws) ever sees one.
float limitedVolume(float volume) { return volume > 0 ? std::min(volume, 1.0f) : 0.0f; }
float limitedSpread(float spread) { return spread > 0 ? std::min(spread, 1.0f) : 0.0f; }
float limitedIntensity(float intensity) { return intensity > 0 ? std::min(intensity, 4.0f) : 0.0f; }
// 0 leaves the track on the project's focus; otherwise the exponent lies in 1 … 4.
float limitedFocus(float focus) {
  // Written as a negation so that NaN lands here too; std::clamp would pass it on. Values between
  // 0 and 1 are raised: 0.4 gives 1, -2 gives 0 and 9 gives 4.
  if (!(focus > 0)) return 0;
  return std::clamp(focus, 1.0f, 4.0f);
}

// Changes only the ASCII letters a to z, whatever the locale; the bytes of other UTF-8 characters
// stay as they are.
std::string upperCased(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return text;
}

// A track's file name as stored: a plain name inside "tracks", nothing that climbs out.
bool isPlainFileName(const std::string& name) {
  // The name is appended to the folder's path before a file is removed, so it must name an entry
  // directly in that folder. An embedded NUL would end the path early in system calls.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// The form of the plain setters: editTrack runs the lambda on the track with this id and tells
// whether there was one. Only then is the project marked dirty and pushed, so an unknown id causes
// no save or refresh.
void EditProject::renameTrack(const std::string& trackId, std::string name) {
  if (editTrack(trackId, [&](EditTrack& t) { t.name = std::move(name); })) markDirtyAndPush();
}

// The three coordinates change in a single edit, so the project is pushed once and not with a
// half-changed position.
void EditProject::setTrackPosition(const std::string& trackId, float x, float y, float z) {
  if (editTrack(trackId, [&](EditTrack& t) {
        t.x = x;
        t.y = y;
        t.z = z;
      }))
    markDirtyAndPush();
}

void EditProject::setTrackPatternID(const std::string& trackId, std::string patternID) {
  if (editTrack(trackId, [&](EditTrack& t) { t.patternID = std::move(patternID); })) markDirtyAndPush();
}

void EditProject::setTrackPatternParams(const std::string& trackId, const PatternParams& params) {
  if (editTrack(trackId, [&](EditTrack& t) { t.patternParams = params; })) markDirtyAndPush();
}

void EditProject::setTrackPatternBeats(const std::string& trackId, double beats) {
  if (editTrack(trackId, [&](EditTrack& t) { t.patternBeats = beats; })) markDirtyAndPush();
}

void EditProject::setTrackMotionBy(const std::string& trackId, std::string motionBy) {
  if (editTrack(trackId, [&](EditTrack& t) { t.motionBy = std::move(motionBy); })) markDirtyAndPush();
}

void EditProject::setTrackBpmSource(const std::string& trackId, std::string bpmSource) {
  if (editTrack(trackId, [&](EditTrack& t) { t.bpmSource = std::move(bpmSource); })) markDirtyAndPush();
}

void EditProject::setTrackLoopSeconds(const std::string& trackId, double seconds) {
  if (editTrack(trackId, [&](EditTrack& t) { t.loopSeconds = seconds; })) markDirtyAndPush();
}

void EditProject::setTrackOwnBPM(const std::string& trackId, double bpm) {
  if (editTrack(trackId, [&](EditTrack& t) { t.ownBPM = bpm; })) markDirtyAndPush();
}

// Replaces the whole list; an empty one removes the track's routes.
void EditProject::setTrackModRoutes(const std::string& trackId, std::vector<TALVENModRouteDTO> routes) {
  if (editTrack(trackId, [&](EditTrack& t) { t.modRoutes = std::move(routes); })) markDirtyAndPush();
}

void EditProject::setTrackInterpolation(const std::string& trackId, std::string interpolation) {
  if (editTrack(trackId, [&](EditTrack& t) { t.interpolation = std::move(interpolation); })) markDirtyAndPush();
}

// The volume is limited once, before it is stored, so the track, the engine and the mixer get the
// same number: 1.7 becomes 1 in all three.
void EditProject::setTrackVolume(const std::string& trackId, float volume) {
  const float limited = limitedVolume(volume);
  if (!editTrack(trackId, [&](EditTrack& t) { t.volume = limited; })) return;
  context_.engine.setVolume(trackId, limited);
  context_.mixer.setGain(trackId, limited);
  markDirtyAndPush();
}

void EditProject::setTrackSpread(const std::string& trackId, float spread) {
  const float limited = limitedSpread(spread);
  if (!editTrack(trackId, [&](EditTrack& t) { t.spread = limited; })) return;
  context_.engine.setSpread(trackId, limited);
  markDirtyAndPush();
}

void EditProject::setTrackFocus(const std::string& trackId, float focus) {
  const float limited = limitedFocus(focus);
  if (!editTrack(trackId, [&](EditTrack& t) { t.focus = limited; })) return;
  context_.engine.setTrackFocus(trackId, limited);
  markDirtyAndPush();
}

// The lambda copies the mode and the player's map takes it by move afterwards. Moving it in the
// lambda would leave no dependable value for the map.
void EditProject::setTrackDopplerMode(const std::string& trackId, std::string mode) {
  if (!editTrack(trackId, [&](EditTrack& t) { t.dopplerMode = mode; })) return;
  (*context_.player.trackDopplerModes)[trackId] = std::move(mode);
  markDirtyAndPush();
}

// The limited value goes to the track and to the player's map, which gains an entry if it had
// none: 6 is stored as 4 in both.
void EditProject::setTrackDopplerIntensity(const std::string& trackId, float intensity) {
  const float limited = limitedIntensity(intensity);
  if (!editTrack(trackId, [&](EditTrack& t) { t.dopplerIntensity = limited; })) return;
  (*context_.player.trackDopplerIntensities)[trackId] = limited;
  markDirtyAndPush();
}

void EditProject::setTrackPatternOn(const std::string& trackId, bool on) {
  if (!editTrack(trackId, [&](EditTrack& t) { t.patternOn = on; })) return;
  // editTrack has just found this id, so the optional holds an index and can be read without a
  // test.
  const size_t index = *trackIndex(trackId);
  syncTrackLiveFlag(index);
  if (!on) {
    // Motion stops where the track's own position is: the object goes back there.
    const EditTrack& t = tracks_[index];
    // Engine and object display both get the stored position, so sound and picture return
    // together.
    context_.engine.setPosition(trackId, t.x, t.y, t.z);
    context_.callbacks.objectUpdate(trackId, t.x, t.y, t.z, t.volume);
  }
  markDirtyAndPush();
}

// The map holds a track only while its automation mode is "off"; other modes erase the entry
// instead of storing false. An index past the end is ignored.
void EditProject::syncTrackLiveFlag(size_t index) {
  checkThread();
  if (index >= tracks_.size()) return;
  const EditTrack& t = tracks_[index];
  if (t.automationMode == "off")
    (*context_.player.trackMotionHeld)[t.id] = true;
  else
    context_.player.trackMotionHeld->erase(t.id);
}

void EditProject::setTrackAnchor(const std::string& trackId, std::string anchor) {
  if (!editTrack(trackId, [&](EditTrack& t) { t.anchor = std::move(anchor); })) return;
  rebuildBedMap();
  // The engine places an anchored track when its position is set: re-send the one it holds.
  const auto& positions = *context_.player.trackPositions;
  // The position comes from the player's map, not from the track's own x, y and z, which can
  // differ while the object moves. A track without an entry there gets no engine call.
  if (const auto it = positions.find(trackId); it != positions.end()) {
    const TALVENPosition p = it->second;
    context_.engine.setPosition(trackId, p.x, p.y, p.z);
  }
  markDirtyAndPush();
}

// A clash with another bed track is logged and published, but the label is stored all the same.
// The old conflict is cleared first, so the field is empty after a change without a clash. An
// unknown id returns before that and leaves the field alone.
void EditProject::setTrackBedLabel(const std::string& trackId, std::string label) {
  checkThread();
  if (!trackIndex(trackId)) return;
  std::string& conflict = *context_.player.bedLabelConflict;
  conflict.clear();
  for (const EditTrack& other : tracks_) {
    // Only bed tracks count, and the comparison is exact, so "L" and "l" do not clash. The first
    // match ends the search.
    if (other.id == trackId || other.type != "bed" || other.bedLabel != label) continue;
    talvenLog(TALVENLogLevel::warning, "Bett-Kanal " + label + " ist schon von \"" + other.name + "\" belegt");
    conflict = label;
    break;
  }
  // The label is moved away here, so the comparison, the log text and the copy for the conflict
  // have to come before.
  editTrack(trackId, [&](EditTrack& t) { t.bedLabel = std::move(label); });
  markDirtyAndPush();
  rebuildBedMap();
}

// The type is copied into the track, not moved, because it is read again below for the spread and
// the player's type code. The transport reset comes last, once the track, the bed map and the
// player state agree.
void EditProject::setTrackType(const std::string& trackId, std::string type) {
  const bool known = editTrack(trackId, [&](EditTrack& t) {
    // Needs the old type, so it must run before t.type is overwritten. A change from bed to bed
    // keeps the position and the map entry.
    if (t.type == "bed" && type != "bed") {
      // A bed channel becomes an object where its speaker stands.
      const TALVENNeutralKey place = neutralKeyForSpeakerLabel(t.bedLabel);
      t.x = place.x;
      t.y = place.y;
      t.z = place.z;
      context_.player.bedMap->erase(t.id);
    }
    // Only an empty label is derived from the name. The label survives a change to an object, so a
    // track turned back into a bed gets its former channel.
    if (type == "bed" && t.bedLabel.empty()) t.bedLabel = canonicalSpeakerLabel(t.name);
    t.type = type;
  });
  if (!known) return;
  rebuildBedMap();
  const size_t index = *trackIndex(trackId);
  // Two source channels with spread 0 get 0.7; a mono source, or a spread already at 0.2, stays as
  // it is.
  if (type == "spatial_object" && tracks_[index].sourceChannels > 1 && tracks_[index].spread <= noSpread) {
    // A multichannel object folded to a point would lose its width.
    editTrack(trackId, [](EditTrack& t) { t.spread = restoredSpread; });
    context_.engine.setSpread(trackId, restoredSpread);
  }
  // A type text without a code leaves the player's entry unchanged.
  if (const std::optional<TALVENTrackType> code = talvenTrackTypeFromRaw(type))
    (*context_.player.trackTypes)[trackId] = *code;
  markDirtyAndPush();
  context_.callbacks.transportReset();
}

// Switching the fold on leaves the spread alone; switching it off widens a track that has none.
// The audio must then be read again, either by a transport reset while streaming or by reloading
// this one track.
void EditProject::setTrackFoldMono(const std::string& trackId, bool on) {
  bool widened = false;
  const bool known = editTrack(trackId, [&](EditTrack& t) {
    t.foldMono = on;
    if (!on && t.spread <= noSpread) {
      t.spread = restoredSpread;
      widened = true;
    }
  });
  if (!known) return;
  // Sent only when the edit changed the spread, so that the engine and the track hold the same
  // width.
  if (widened) context_.engine.setSpread(trackId, restoredSpread);
  // A streamed track is read afresh only when the engine loads the project again.
  if (context_.player.streamingOn->load(std::memory_order_relaxed))
    context_.callbacks.transportReset();
  else
    context_.engine.reloadTrackAudio(trackId, on);
  markDirtyAndPush();
}

// The colour is put in upper case once and the same text goes to the track and the player's map:
// "#ff8a00" is kept as "#FF8A00" in both.
void EditProject::setTrackColor(const std::string& trackId, const std::string& color) {
  std::string stored = upperCased(color);
  if (!editTrack(trackId, [&](EditTrack& t) { t.color = stored; })) return;
  (*context_.player.trackColors)[trackId] = std::move(stored);
  markDirtyAndPush();
  context_.callbacks.projectChanged();
}

void EditProject::toggleTrackBallMuted(const std::string& trackId) {
  bool hidden = false;
  // Flips the flag and carries the new value out of the lambda, so the player's set below follows
  // the track and not a second reading.
  if (!editTrack(trackId, [&](EditTrack& t) { hidden = t.ballMuted = !t.ballMuted; })) return;
  if (hidden)
    context_.player.ballMutedTracks->insert(trackId);
  else
    context_.player.ballMutedTracks->erase(trackId);
  markDirtyAndPush();
  context_.callbacks.projectChanged();
}

// Changes this track alone; other tracks keep their solo, so the set can hold several ids at once.
void EditProject::toggleTrackBallSolo(const std::string& trackId) {
  bool alone = false;
  if (!editTrack(trackId, [&](EditTrack& t) { alone = t.ballSolo = !t.ballSolo; })) return;
  if (alone)
    context_.player.ballSoloTracks->insert(trackId);
  else
    context_.player.ballSoloTracks->erase(trackId);
  markDirtyAndPush();
  context_.callbacks.projectChanged();
}

// Engine and mixer each take a mute flag of their own, so both get the new value; telling just one
// would let them disagree.
void EditProject::toggleTrackMute(const std::string& trackId) {
  bool muted = false;
  if (!editTrack(trackId, [&](EditTrack& t) { muted = t.muted = !t.muted; })) return;
  context_.engine.setMuted(trackId, muted);
  context_.mixer.setMuted(trackId, muted);
}

void EditProject::toggleTrackSolo(const std::string& trackId) {
  bool solo = false;
  // Takes the value after the flip, as the two calls below need the new state.
  if (!editTrack(trackId, [&](EditTrack& t) { solo = t.solo = !t.solo; })) return;
  context_.engine.setSolo(trackId, solo);
  context_.mixer.setSolo(trackId, solo);
}

void EditProject::toggleTrackEnabled(const std::string& trackId) {
  bool enabled = false;
  if (!editTrack(trackId, [&](EditTrack& t) { enabled = t.enabled = !t.enabled; })) return;
  context_.mixer.setEnabled(trackId, enabled);
}

void EditProject::pushTrackFades(size_t index) {
  checkThread();
  if (index >= tracks_.size()) return;
  const EditTrack& t = tracks_[index];
  (*context_.player.trackFades)[t.id] = {t.fadeIn, t.fadeOut, t.fadeInCurve, t.fadeOutCurve};
  // The mixer must have the new values before pushFades, which is given only a key and no fades.
  context_.mixer.setFades(t.id, t.fadeIn, t.fadeOut, t.fadeInCurve, t.fadeOutCurve);
  // A voice already playing keeps its old fades until told.
  context_.mixer.pushFades(t.id);
  context_.mixer.pushFades(partnerKey(t.id));
}

void EditProject::deleteTrack(const std::string& trackId) {
  checkThread();
  const std::optional<size_t> index = trackIndex(trackId);
  if (!index) return;
  // A copy, because the erase below destroys the track that holds the name. The index is stale
  // after the erase as well, since later tracks move down by one.
  const std::string filename = tracks_[*index].filename;
  tracks_.erase(tracks_.begin() + static_cast<std::ptrdiff_t>(*index));
  // A split leaves two tracks on one file: it goes only with the last of them.
  const bool stillNamed = std::ranges::any_of(tracks_, [&](const EditTrack& t) { return t.filename == filename; });
  // With two tracks on "vox.wav", deleting the first leaves the file and deleting the second
  // removes it. A name that is not plain leaves the disk untouched.
  if (!stillNamed && isPlainFileName(filename)) {
    const QString path = projectDir_ + QStringLiteral("/tracks/") + QString::fromStdString(filename);
    const QFileInfo file(path);
    // Deleted in the application's own folders, to the Trash in a folder of the user's.
    if (file.isFile() && !file.isSymLink()) removeOrTrash(path);  // a failure leaves the file; the track goes anyway
  }
  Q_EMIT tracksChanged();
  if (selectedID_ == trackId) setSelectedID(std::nullopt);
  renumberObjects();
  markDirtyAndPush();
  context_.callbacks.transportReset();
}

// Clears only the roles; positions, volumes and routes set by a preset stay. The project is marked
// dirty even if no track had a role.
void EditProject::clearRoles() {
  checkThread();
  for (EditTrack& t : tracks_) t.role.clear();
  Q_EMIT tracksChanged();
  markDirtyAndPush();
}

// False for a project without tracks. These are the tracks applyLiftPreset would move; it passes
// over those with an empty role.
bool EditProject::hasStemRoles() const {
  return std::ranges::any_of(tracks_, [](const EditTrack& t) { return !t.role.empty(); });
}

// Writes the fields of the tracks directly instead of going through the setters, so the signal and
// the push come once at the end, not once per track and field.
void EditProject::applyLiftPreset(const TALVENDistPreset& preset) {
  checkThread();
  size_t moved = 0;
  std::string roles;
  for (EditTrack& t : tracks_) {
    // Comparing addresses finds the first track, so commas stand only between entries, as in
    // "vocals,∅,drums". front() is not reached with an empty list, as the loop body does not run
    // then.
    if (&t != &tracks_.front()) roles += ',';
    roles += t.role.empty() ? std::string("∅") : t.role;
    if (t.role.empty()) continue;
    const TALVENPlacement placement = preset.resolvePlacement(t.role);
    const TALVENZonePosition place = placementZonePosition(placement.zone);
    const std::optional<TALVENRole> role = TALVENRole::byID(t.role);
    // A role the catalogue does not know counts as 0 dB; the track is still placed and its volume
    // set from the preset's gain.
    const float roleGainDB = role ? role->gainDB : 0.0f;
    t.x = place.x;
    t.y = place.y;
    t.z = place.z;
    t.modRoutes = placement.mod;
    // Decibels are added before they become a factor: -3 and -3 give 10^(-0.3), about 0.5. A sum
    // above 0 dB is held at 1.
    t.volume = std::min(std::pow(10.0f, (roleGainDB + placement.gainDB) / 20.0f), 1.0f);
    // Only "static" touches the switch; with another motion the pattern stays on or off as it was.
    if (placement.motion == "static") t.patternOn = false;
    ++moved;
  }
  Q_EMIT tracksChanged();
  markDirtyAndPush();
  talvenLog(TALVENLogLevel::info, "LIFT preset '" + preset.name + "': moved " + std::to_string(moved) + "/" +
                                      std::to_string(tracks_.size()) + " — roles: " + roles);
}

// Worked out from the current tracks at each call, so no edit has to keep a stored length up to
// date.
double EditProject::projectDuration() const { return talvenPackageDuration(tracks_); }
