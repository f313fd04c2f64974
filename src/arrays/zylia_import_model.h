#pragma once
// The state and actions of the ZM-1 import window: a folder of 19 mono files,
// one per capsule of a Zylia ZM-1 (the file at list position i is capsule
// i + 1), reordered by the user, turned and sized, then staged into a new
// project's tracks folder and imported as 19 objects. The view binds to it and
// forwards the user's actions. Main thread; the staging runs on the pool while
// `busy` holds.
#include "arrays/array_import_base.h"

class ZyliaImportModel : public ArrayImportBase {
  Q_OBJECT

 public:
  explicit ZyliaImportModel(EditProject& edit, QObject* parent = nullptr);
  ~ZyliaImportModel() override;  // stops the preview

  double radius() const { return targetRadius(); }
  // The folder's audio files in name order, their channel counts, the first
  // selected, the count in the status; also "reset order".
  void loadFolder() override;
  // Starts, switches or stops the preview of a file (none stops it).
  void preview(const std::optional<QString>& file);

 protected:
  int channelsNeeded() const override;
  RowMaker rowMaker() const override;
};
