#pragma once
// Measures a list of stem files in the background, in parallel, reusing the
// feature cache: each measured result reaches the caller on the main thread as
// soon as it is in, and every item again, with its loudness relative to the
// loudest of the set, when the whole set is done. A newer request, even an
// empty one, abandons the older run: none of its results arrive after that.
// Each view that analyses stems owns one. Main thread, except where stated.
#include "project/stem_features.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SerialQueue;

struct TALVENAnalysisItem {
  int index;         // the caller's own position for the file (a row)
  std::string path;
};

class TALVENStemAnalyzer : public QObject {
  Q_OBJECT
  Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)

 public:
  using ResultHandler = std::function<void(int index, const TLVStemFeatures& features)>;
  // Measures one file; called on worker threads, several at a time.
  using Measurement = std::function<TLVStemFeatures(const std::string& path)>;

  explicit TALVENStemAnalyzer(QObject* parent = nullptr);
  ~TALVENStemAnalyzer() override;  // abandons the run, waits for its measurements to end

  // The default measures a third of each file (analyzeStemFile at 0.34).
  void setMeasurement(Measurement measure);

  // Starts a run over the items (returns at once); onResult is called on the
  // main thread. An empty list abandons the current run and ends `running`.
  void analyze(std::vector<TALVENAnalysisItem> items, ResultHandler onResult);

  double progress() const { return progress_; }  // share of the files to measure that are done
  bool running() const { return running_; }

 Q_SIGNALS:
  void progressChanged();
  void runningChanged();

 private:
  // The set analysis, on the queue; `self` guards the hops back to the main thread.
  void analyzeSet(const QPointer<TALVENStemAnalyzer>& self, const std::vector<TALVENAnalysisItem>& items,
                  uint64_t generation,
                  const std::shared_ptr<const ResultHandler>& onResult, const Measurement& measure);
  bool current(uint64_t generation) const { return gen_.load(std::memory_order_acquire) == generation; }
  void setProgress(double progress);
  void setRunning(bool running);

  double progress_ = 0;
  bool running_ = false;
  std::atomic<uint64_t> gen_{0};  // written on the main thread, read by the queue and the workers
  Measurement measure_;
  std::unique_ptr<SerialQueue> q_;  // last: destroyed (and joined) first
};
