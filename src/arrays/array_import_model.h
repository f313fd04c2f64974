#pragma once
// The state and actions of the array import window: a folder of mono files,
// one per capsule of the chosen microphone array (the file at list position i
// feeds capsule i), measured and split into signal and idle channels,
// reordered or thinned by the user, turned and sized, then staged into a new
// project's tracks folder and imported as placed objects. The view binds to it
// and forwards the user's actions. Main thread; the staging and the rows' peak
// reading run on the pool while `busy` holds.
#include "arrays/array_import_base.h"
#include "arrays/mic_array.h"
#include "project/stem_features.h"
#include "stems/stem_analyzer.h"

#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ArrayImportModel : public ArrayImportBase {
  Q_OBJECT

 public:
  struct Presets {
    std::optional<QString> folder;               // loaded when the window appears
    std::shared_ptr<const TALVENMicArray> array;  // chosen when the window appears
  };
  // openWindow opens another window of the application by id.
  ArrayImportModel(EditProject& edit, Presets presets, std::function<void(const QString& id)> openWindow,
                   QObject* parent = nullptr);
  ~ArrayImportModel() override;  // stops the preview

  // --- state ---
  const std::vector<TALVENMicArray>& arrays() const { return arrays_; }
  const TALVENMicArray& array() const { return array_; }
  void setArray(const TALVENMicArray& array);
  // The file the preview plays, as of the last pulse or preview action.
  const std::optional<QString>& playing() const { return playing_; }

  // --- measurements ---
  // The file's features once measured.
  const TLVStemFeatures* features(const QString& file) const;
  // The file's RMS level (dB); -120 before it is measured.
  float levelOf(const QString& file) const;
  // Marked idle by the last split; a file never split counts as signal.
  bool isIdle(const QString& file) const;
  // The listed files marked idle.
  int idleCount() const;
  bool analyzing() const { return analyzer_.running(); }
  // The capsule direction a list position feeds: the array's, none past its capsules (0°, 0°).
  TALVENCapsule directionAt(qsizetype position) const;

  // --- derived ---
  // The position of the selection in the list.
  std::optional<int> highlightIndex() const;

  // --- actions ---
  // The window shows: the arrays read, the preset array chosen, the preset folder loaded.
  void appear();
  // The window hides: the preview stops.
  void disappear();
  // A window of the application became key: while idle the arrays are read
  // again and the chosen one is replaced by its saved version.
  void windowBecameKey();
  void openArrayEditor();
  // The folder's audio files in name order, their channel counts, an array of
  // that many channels chosen, the count in the status, the measuring started;
  // also "reset order".
  void loadFolder() override;
  void removeFile(const QString& file);
  void removeSelection();
  // Removes every listed file marked idle.
  void dropEmptyChannels();
  // The Space key: starts, switches or stops the preview of the selection.
  void previewSelection();
  // A row's play button: the same for its file.
  void togglePreview(const QString& file);
  // Saves the array as a template file through a save panel in the library.
  void exportTemplate();

 protected:
  int channelsNeeded() const override;
  RowMaker rowMaker() const override;

 private:
  void pulseTick();
  void refreshStatus();
  void analyze();
  void takeFeatures(const QStringList& run, int index, const TLVStemFeatures& features);
  void updatePlaying();

  Presets presets_;
  std::function<void(const QString& id)> openWindow_;
  std::vector<TALVENMicArray> arrays_;
  TALVENMicArray array_;
  TALVENStemAnalyzer analyzer_;
  // Keyed by file: entries of files dropped from the list stay and are ignored.
  std::map<QString, TLVStemFeatures> feats_;
  std::map<QString, bool> signal_;
  std::optional<QString> playing_;
  QTimer pulse_;
};
