/*
 * Serves the ZM-1 import with the capsule table, the turned positions, the object rows and a
 * preview slot of its own. The table is borrowed from the first built-in array and the rows are
 * filled by the shared capsuleRow(), so both imports agree on geometry and row fields. What
 * differs from the general import is the row names, the missing peaks and the limit of 19 files.
 */
#include "arrays/zylia.h"

#include "arrays/array_geometry.h"
#include "arrays/capsule_row.h"
#include "arrays/preview_slot.h"
#include "core/log.h"
#include "core/number_text.h"
#include "platform/audio_output_rtaudio.h"


// Depends on the ZM-1 being the first built-in array; the reference stays valid because that list
// is a static.
const std::vector<TALVENCapsule>& TALVENZylia::capsules() { return TALVENMicArray::builtIns().front().capsules; }

std::vector<TALVENPosition> TALVENZylia::positions(double yaw, double pitch, double roll, double radius) {
  return turnedCapsulePositions(capsules(), yaw, pitch, roll, radius);
}

std::vector<TLVADMClass> TALVENZylia::placementRows(const QStringList& files, double yaw, double pitch, double roll,
                                                    double radius) {
  const std::vector<TALVENPosition> places = positions(yaw, pitch, roll, radius);
  const std::vector<TALVENCapsule>& table = capsules();
  std::vector<TLVADMClass> rows;
  // The fixed count also guards the indexing below: table and places need at least 19 entries.
  // Files beyond the 19th get no row, and a shorter list gives fewer rows.
  for (qsizetype i = 0; i < files.size() && i < capsuleCount; ++i) {
    const TALVENCapsule& capsule = table[size_t(i)];
    // Named by the table direction before turning, so the second file is "ZM-1 #2  0° / 48°" at
    // any rotation.
    rows.push_back(capsuleRow(formatC("ZM-1 #%d  %.0f° / %.0f°", int(i + 1), capsule.az, capsule.el), files[i],
                              places[size_t(i)]));
  }
  talvenLog(TALVENLogLevel::info, "TALVENZylia: " + std::to_string(rows.size()) + " Kapseln positioniert, Radius " +
                                      talvenShortestText(radius) + " m, Drehung " + talvenShortestText(yaw) + "/" +
                                      talvenShortestText(pitch) + "/" + talvenShortestText(roll));
  return rows;
}

TALVENPreviewSlot& TALVENZylia::previewPlayer() {
  // Never destroyed: a stream must not be closed while the program's statics go.
  static auto* slot = new TALVENPreviewSlot("TALVENZylia: Vorhoeren fehlgeschlagen fuer ",
                                            TLVABOutput{[] { return systemAudioBackends("TALVEN ZM-1 Preview"); },
                                                        NullDevicePace::realTime, {}});
  return *slot;
}

void TALVENZylia::preview(const std::optional<QString>& file) { previewPlayer().preview(file); }
