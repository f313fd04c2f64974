/*
 * Turns physics samples, project settings and the shared physics switches into finished texts,
 * colours and flags, so the view only has to place them. The functions keep no state between
 * calls: rowLooks() builds the table rows through the small text and colour helpers, and the room
 * functions work from the project's settings. The two checks at the end read shared atomics one by
 * one, so each answer holds only for the moment of the call.
 */
#include "scene3d/physics_monitor_cells.h"

#include "app/lang.h"
#include "core/number_text.h"
#include "mixer/physics_settings.h"
#include "mixer/room.h"
#include "project/edit_project.h"

#include <cmath>
#include <unordered_map>

namespace physmon {

namespace {

const QColor cellWhite = QColor::fromRgbF(1, 1, 1, 0.75f);
const QColor orange = QColor::fromRgbF(1.0f, 0.584f, 0.0f);
const QString dash = QStringLiteral("\u2014");

QString cText(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

QString dopplerText(double semitones) {
  // The limit is where one decimal would round to zero, so neither "+0.0 st" nor "-0.0 st"
  // appears.
  return std::fabs(semitones) < 0.05 ? dash : cText(formatC("%+.1f st", semitones));
}

QString delayText(double milliseconds) {
  return milliseconds < 0.5 ? dash : cText(formatC("%.0f ms", milliseconds));
}

QString gainText(double decibels) { return cText(formatC("%.1f dB", decibels)); }

QColor gainColor(double decibels) {
  // The lower limit has to be tested first, since -30 passes both tests. Exactly -24 is still
  // orange and exactly -12 still white.
  if (decibels < -24) return warnTint;
  if (decibels < -12) return orange;
  return cellWhite;
}

std::vector<RowLook> rowLooks(const std::vector<TALVENPhysicsSample>& samples, const std::vector<EditTrack>& tracks,
                              const std::optional<std::string>& selectedID, const QString& lengthUnit) {
  // The first track of each id, as a list search would find it.
  std::unordered_map<std::string, const EditTrack*> byID;
  byID.reserve(tracks.size());
  // try_emplace leaves an existing entry alone, which makes the first track win. The map holds
  // pointers into `tracks`, so it must not outlive this call.
  for (const EditTrack& track : tracks) byID.try_emplace(track.id, &track);
  const std::string unit = lengthUnit.toStdString();
  std::vector<RowLook> rows;
  rows.reserve(samples.size());
  for (const TALVENPhysicsSample& sample : samples) {
    RowLook row;
    const auto found = byID.find(sample.id);
    const EditTrack* track = found == byID.end() ? nullptr : found->second;
    row.number = QString::number(track ? track->number : 0);
    row.name = cText(track ? track->name : sample.id);
    row.distance = cText(formatLength(unit, sample.distanceM));
    row.gain = gainText(sample.gainDB);
    row.gainColor = gainColor(sample.gainDB);
    row.doppler = dopplerText(sample.dopplerCents);
    row.delay = delayText(sample.delayMS);
    row.outside = sample.outside;
    // Outside is tested before selected, so a selected object that leaves the room turns red.
    if (sample.outside)
      row.background = QColor::fromRgbF(warnRed.redF(), warnRed.greenF(), warnRed.blueF(), 0.16f);
    else if (selectedID && *selectedID == sample.id)
      row.background = QColor::fromRgbF(selectedTint.redF(), selectedTint.greenF(), selectedTint.blueF(), 0.18f);
    else
      row.background = Qt::transparent;
    row.opacity = sample.active ? 1.0 : 0.35;
    rows.push_back(std::move(row));
  }
  return rows;
}

RoomFigures roomFigures(const EditProject& edit) {
  // The material affects only the reverberation time; the shape and the sizes enter both figures
  // through the body.
  const TALVENRoomBody body =
      roomBody(edit.worldShape(), edit.worldRadiusM(), edit.worldSizeW(), edit.worldSizeD(), edit.worldSizeH());
  return {roomRT60(edit.worldMaterial(), body.volumeM3, body.surfaceM2), body.volumeM3};
}

QString rt60Text(double seconds) { return cText(formatC("%.2f s", seconds)); }

QString volumeText(double cubicMetres) { return cText(formatC("%.0f m\u00b3", cubicMetres)); }

std::optional<QString> autoReverbText(const EditProject& edit) {
  const auto reverb = autoReverbFromRoom(edit.worldShape(), edit.worldMaterial(), edit.physReverbAuto(),
                                         edit.worldRadiusM(), edit.worldSizeW(), edit.worldSizeD(), edit.worldSizeH());
  if (!reverb) return std::nullopt;
  // The key is made from the preset's name, one text per preset.
  const QString presetKey = QStringLiteral("rev_") + cText(reverb->preset);
  // A wet mix of 0.25 is written as "25 %", two spaces after the name.
  return localized(presetKey) + cText(formatC("  %.0f %%", double(reverb->wetMix) * 100.0));
}

bool physicsOff() {
  return !worldEnabled.load(std::memory_order_relaxed) || physicsBypass.load(std::memory_order_relaxed);
}

bool physicsInaudible() {
  // Distance loss has no switch here: a rolloff of 0 or less counts as off. With Doppler and delay
  // off, a rolloff of 0.5 still makes the physics audible.
  return physicsOff() || (!physicsDopplerOn.load(std::memory_order_relaxed) &&
                          !physicsDelayOn.load(std::memory_order_relaxed) &&
                          distanceRolloff.load(std::memory_order_relaxed) <= 0.0f);
}

}  // namespace physmon
