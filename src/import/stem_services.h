#pragma once
// What the import windows use of the stem analysis, reached through one seam
// that the program fills when it starts: a feature analyzer per window, the
// small feature cell of a row, and the stem information and preview windows.
// An empty seam leaves the windows without analysis: no features, a plain
// cell, the information and preview buttons disabled. Main thread only.
#include "project/stem_class.h"
#include "project/stem_features.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A feature analyzer. analyze() returns at once; results and the changes of
// running and progress arrive on the main thread. A new call makes the results
// of every older call stop arriving; an empty list starts nothing (running
// does not change). When a set is done, every file is reported once more (with
// its loudness relative to the set), then running turns false.
class TALVENImportAnalyzer : public QObject {
  Q_OBJECT
 public:
  using Result = std::function<void(int index, const TLVStemFeatures& features)>;

  using QObject::QObject;
  virtual void analyze(std::vector<std::pair<int, std::string>> files, Result onResult) = 0;
  virtual bool running() const = 0;
  virtual double progress() const = 0;  // 0 … 1

 Q_SIGNALS:
  void runningChanged();
  void progressChanged();
};

// The small picture of one file's features in a row (absent: not measured yet).
class TALVENStemCell : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  virtual void setFeatures(const std::optional<TLVStemFeatures>& features) = 0;
};

struct TALVENStemServices {
  std::function<std::unique_ptr<TALVENImportAnalyzer>()> makeAnalyzer;
  std::function<TALVENStemCell*(QWidget* parent)> makeCell;
  // Shows the stem in the stem information window.
  std::function<void(const TLVStemClass& stem)> showStemInfo;
  // Loads the file into the preview player and shows its window.
  std::function<void(const std::string& path)> previewStem;
};

// Filled by the program at start-up; read when an import window opens.
inline TALVENStemServices stemServices;
