/*
 * Turns an array, its channel files and a rotation into object rows for the editing project.
 * placementRows() pairs the file at each list position with the capsule at the same position, has
 * capsuleRow() fill in the fields common to array imports, and then adds the peaks. The label
 * comes in ready made from rowLabel(), so that the localisation lookup stays out of the row
 * building, which may run on another thread.
 */
#include "arrays/capsule_row.h"
#include "arrays/mic_array.h"

#include "core/localized_text.h"
#include "core/log.h"
#include "core/number_text.h"
#include "project/ids.h"
#include "project/peaks.h"

#include <QFile>

namespace {

// Peak values per second of audio, as the timeline draws them.
constexpr double kPeaksPerSecond = 50;
// The sphere's radius in a project without a world, at 100 %.
constexpr double kNoWorldRadiusM = 5;

}  // namespace

// Shared by the general import and the ZM-1 import. It leaves the peaks unset; a caller that wants
// them adds them afterwards.
TLVADMClass capsuleRow(std::string name, const QString& file, TALVENPosition position) {
  TLVADMClass row;
  row.id = newImportRowID();
  row.name = std::move(name);
  // The path is stored in the file system's own encoding, the form that file functions taking
  // bytes expect, and not as display text.
  row.url = QFile::encodeName(file).toStdString();
  row.x = position.x;
  row.y = position.y;
  row.z = position.z;
  // The trajectory holds a single key with the same position as x, y and z. Code that changes one
  // of them must change the other as well.
  row.trajectory = {TALVENNeutralKey{0, position.x, position.y, position.z, 0}};
  row.kind = "object";
  row.category = "Ambience";
  return row;
}

double TALVENMicArray::sphereRadius(const QString& worldShape, double worldRadiusM, double sizePct) {
  // Without a world the given world radius is ignored: an empty shape at 50 % gives 5 × 50 / 100 =
  // 2.5 m.
  return (worldShape.isEmpty() ? kNoWorldRadiusM : worldRadiusM) * sizePct / 100;
}

std::string TALVENMicArray::rowLabel() const {
  // A vendor's product name stands as it is; the others are localisation keys or the user's names.
  return vendor.empty() ? talvenLocalized(QString::fromStdString(name)).toStdString() : name;
}

std::vector<TLVADMClass> TALVENMicArray::placementRows(const TALVENMicArray& array, const std::string& label,
                                                       const QStringList& files, double yaw, double pitch,
                                                       double roll, double radius) {
  const std::vector<TALVENPosition> positions = capsulePositions(array, yaw, pitch, roll, radius);
  const std::vector<TALVENCapsule> directions = array.capsuleDirections();
  std::vector<TLVADMClass> rows;
  // The shorter list sets the number of rows: 20 files for 19 capsules give 19 rows, and 4 files
  // give 4.
  for (qsizetype i = 0; i < files.size() && size_t(i) < positions.size(); ++i) {
    const TALVENCapsule& capsule = directions[size_t(i)];
    // The name shows the capsule's direction on the unturned array, while the position is the
    // turned one. Capsule 2 of the ZM-1 therefore keeps "#2  0° / 48°" whatever the yaw.
    TLVADMClass row = capsuleRow(formatC("%s #%d  %.0f° / %.0f°", label.c_str(), int(i + 1), capsule.az, capsule.el),
                                 files[i], positions[size_t(i)]);
    row.peaks = computePeaks(row.url, kPeaksPerSecond);
    rows.push_back(std::move(row));
  }
  talvenLog(TALVENLogLevel::info, "TALVENArray: " + std::to_string(rows.size()) + " Kapseln positioniert (" + array.id +
                                      ", " + array.geometry + "), Radius " + talvenShortestText(radius) +
                                      " m, Drehung " + talvenShortestText(yaw) + "/" + talvenShortestText(pitch) +
                                      "/" + talvenShortestText(roll));
  return rows;
}
