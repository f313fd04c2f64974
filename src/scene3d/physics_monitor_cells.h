#pragma once
// What the physics monitor shows, as plain values: the texts and colours of a
// readout row, the room's reverberation time and volume, the automatic
// reverb's result and whether the physics does anything audible. Numbers are
// written in the C locale. Main thread.
#include "mixer/physics.h"
#include "project/edit_track.h"

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <vector>

class EditProject;

namespace physmon {

inline const QColor selectedTint = QColor::fromRgbF(0.49f, 0.36f, 1.0f);  // selected row
inline const QColor warnTint = QColor::fromRgbF(0.78f, 0.43f, 0.84f);     // bypass, low gain, inactive notes
inline const QColor titleTint = QColor::fromRgbF(0.36f, 0.88f, 0.88f);
inline const QColor warnRed = QColor::fromRgbF(0.95f, 0.35f, 0.35f);      // outside the room
inline const QColor nightBackground = QColor::fromRgbF(0.027f, 0.023f, 0.059f);

// "—" below 0.05 semitones either way, else "+0.1 st" / "-1.3 st".
QString dopplerText(double semitones);
// "—" below 0.5 ms, else whole milliseconds ("12 ms").
QString delayText(double milliseconds);
// "-12.1 dB".
QString gainText(double decibels);
// White at 0.75 from −12 dB up, orange below −12, the warning tint below −24.
QColor gainColor(double decibels);

struct RowLook {
  QString number, name, distance, gain, doppler, delay;
  QColor gainColor;
  bool outside = false;
  QColor background;  // transparent when neither outside nor selected
  double opacity = 1;
};

// The rows of the samples, one per sample in their order. A sample whose id
// names no track shows the id and the number 0.
std::vector<RowLook> rowLooks(const std::vector<TALVENPhysicsSample>& samples, const std::vector<EditTrack>& tracks,
                              const std::optional<std::string>& selectedID, const QString& lengthUnit);

struct RoomFigures {
  double rt60 = 0;    // seconds
  double volume = 0;  // m³
};
// Sabine's time and the volume of the project's room; both 0 without a room.
RoomFigures roomFigures(const EditProject& edit);
QString rt60Text(double seconds);  // "0.68 s"
QString volumeText(double cubicMetres);  // "320 m³"
// The automatic reverb's preset name (through the lookup) and wet mix, or none.
std::optional<QString> autoReverbText(const EditProject& edit);

// The physics moves no sound: no room in force, bypassed, or Doppler, delay
// and distance loss all off.
bool physicsInaudible();
// No room in force, or bypassed.
bool physicsOff();

}  // namespace physmon
