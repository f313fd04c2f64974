/*
 * Adds to the common import model what is particular to the ZM-1: the required count of 19 files,
 * its status texts, its preview slot and the way its rows are made.
 */
#include "arrays/zylia_import_model.h"

#include "arrays/zylia.h"
#include "core/localized_text.h"
#include "core/log.h"

ZyliaImportModel::ZyliaImportModel(EditProject& edit, QObject* parent)
    : ArrayImportBase(edit, QStringLiteral("zyl_"), parent) {}

// The preview slot belongs to the process and outlives the model, so playback would go on if it
// were not stopped here.
ZyliaImportModel::~ZyliaImportModel() { TALVENZylia::preview(std::nullopt); }

int ZyliaImportModel::channelsNeeded() const { return TALVENZylia::capsuleCount; }

void ZyliaImportModel::loadFolder() {
  if (!folder_) return;
  listFolder();
  // A wrong count does not reject the folder: with 18 files the list stays and the status names
  // the 18.
  status_ = files_.size() == TALVENZylia::capsuleCount
                ? talvenLocalized(QStringLiteral("zyl_ok_count"))
                : talvenLocalizedFormat(QStringLiteral("zyl_bad_count"), {int(files_.size())});
  talvenLog(TALVENLogLevel::info,
            "TALVENZylia: Ordner geladen, " + std::to_string(files_.size()) + " Audiodateien gefunden");
  announceList();
}

void ZyliaImportModel::preview(const std::optional<QString>& file) { TALVENZylia::preview(file); }

ArrayImportBase::RowMaker ZyliaImportModel::rowMaker() const {
  // The turn and radius are copied into the function, so it reads nothing from the model when it
  // runs later, and changes made meanwhile do not reach the rows.
  return [yaw = yaw_, pitch = pitch_, roll = roll_, radius = targetRadius()](const QStringList& staged) {
    return TALVENZylia::placementRows(staged, yaw, pitch, roll, radius);
  };
}
