/*
 * Measures sets of stems off the main thread and hands the results back on it. A request raises a
 * generation number and queues the set; the queue takes what the cache knows, spreads the rest
 * over workers, then rates loudness across the set and saves the new measurements. Background
 * steps compare their generation with the current one and give up once it is old. Results and
 * progress travel through posted calls that check it again on arrival.
 */
#include "stems/stem_analyzer.h"

#include "platform/dispatch.h"
#include "platform/thread_checks.h"
#include "stems/feature_cache.h"
#include "stems/stem_feature_analysis.h"

#include <QPointer>

#include <algorithm>
#include <mutex>

namespace {

constexpr double kAnalysisFraction = 0.34;
constexpr float kRelativeRange_dB = 30;

// 1 for the loudest stem of the set, 0 for 30 dB or more below it.
void setRelativeLoudness(std::vector<TLVStemFeatures>& results) {
  if (results.empty()) return;
  const float loudest = std::ranges::max(results, {}, &TLVStemFeatures::rmsDB).rmsDB;
  const float reference = loudest - kRelativeRange_dB;
  // With the loudest at -14 dB the reference is -44 dB: a stem at -29 dB gets 15 / 30 = 0.5, one
  // at -50 dB is clamped to 0.
  for (TLVStemFeatures& f : results) f.relLoud = std::clamp((f.rmsDB - reference) / kRelativeRange_dB, 0.0f, 1.0f);
}

}  // namespace

TALVENStemAnalyzer::TALVENStemAnalyzer(QObject* parent)
    : QObject(parent),
      measure_([](const std::string& path) { return analyzeStemFile(path, kAnalysisFraction); }),
      q_(std::make_unique<SerialQueue>(QStringLiteral("talven.analyze"))) {}

TALVENStemAnalyzer::~TALVENStemAnalyzer() {
  // Raised first, so that a running set stops at its next check; the queue is then joined while
  // the members its work reads through `this` still exist.
  ++gen_;
  q_.reset();
}

void TALVENStemAnalyzer::setMeasurement(Measurement measure) {
  TALVEN_ASSERT_MAIN_THREAD();
  measure_ = std::move(measure);
}

void TALVENStemAnalyzer::analyze(std::vector<TALVENAnalysisItem> items, ResultHandler onResult) {
  TALVEN_ASSERT_MAIN_THREAD();
  const uint64_t generation = ++gen_;
  QPointer<TALVENStemAnalyzer> self(this);
  if (items.empty()) {
    // Queued behind the start of the run it abandons, which would set it again.
    dispatchMain([self] {
      if (self) self->setRunning(false);
    });
    return;
  }
  dispatchMain([self] {
    if (!self) return;
    self->setRunning(true);
    self->setProgress(0);
  });
  auto handler = std::make_shared<const ResultHandler>(std::move(onResult));
  // The measurement is copied here, on the main thread, so a later setMeasurement affects the next
  // run and not this one.
  q_->async([this, self, items = std::move(items), generation, handler, measure = measure_] {
    analyzeSet(self, items, generation, handler, measure);
  });
}

void TALVENStemAnalyzer::analyzeSet(const QPointer<TALVENStemAnalyzer>& self,
                                    const std::vector<TALVENAnalysisItem>& items, uint64_t generation,
                                    const std::shared_ptr<const ResultHandler>& onResult, const Measurement& measure) {
  TALVENFeatureCache& cache = TALVENFeatureCache::shared();
  std::vector<TLVStemFeatures> results(items.size());
  std::vector<size_t> missing;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::optional<std::string> key = TALVENFeatureCache::key(items[i].path);
    const std::optional<TLVStemFeatures> cached = key ? cache.lookup(*key) : std::nullopt;
    if (cached)
      results[i] = *cached;
    else
      missing.push_back(i);
  }
  if (!current(generation)) return;

  // The hops to the main thread; the analyzer may be gone by the time they run.
  const auto ifCurrent = [self, generation](std::function<void(TALVENStemAnalyzer&)> work) {
    dispatchMain([self, generation, work = std::move(work)] {
      if (self && self->current(generation)) work(*self);
    });
  };

  std::mutex doneLock;
  size_t done = 0;
  const size_t total = std::max<size_t>(missing.size(), 1);
  concurrentPerform(missing.size(), [&](size_t m) {
    // Leaves the slot unmeasured. The generation never goes back, so the check after the loop
    // fails too and a half-filled set reaches neither the cache nor the caller.
    if (!current(generation)) return;
    const size_t i = missing[m];
    results[i] = measure(items[i].path);  // each worker writes its own slot only
    ifCurrent([onResult, index = items[i].index, features = results[i]](TALVENStemAnalyzer&) {
      (*onResult)(index, features);
    });
    size_t count = 0;
    {
      const std::lock_guard lock(doneLock);
      count = ++done;
    }
    // With 7 files to measure, progress is posted at 3/7, 6/7 and 7/7.
    if (count % 3 == 0 || count == total)
      ifCurrent([share = static_cast<double>(count) / static_cast<double>(total)](TALVENStemAnalyzer& analyzer) {
        analyzer.setProgress(share);
      });
  });
  if (!current(generation)) return;

  // Has to follow the loop: the loudest stem may be a cached one or the last one measured, and a
  // cached value from another set is overwritten.
  setRelativeLoudness(results);
  std::vector<std::pair<std::string, TLVStemFeatures>> entries;
  // A refused or cut-short file is measured again next time: the cache keeps
  // only what its JSON form can say.
  for (size_t i : missing)
    if (std::optional<std::string> key = TALVENFeatureCache::key(items[i].path);
        key && results[i].err.empty() && !results[i].cutShort)
      entries.emplace_back(*key, results[i]);
  cache.save(entries);

  std::vector<int> indices;
  for (const TALVENAnalysisItem& item : items) indices.push_back(item.index);
  // Cached items reach the caller here for the first time; measured ones come again, now with
  // relLoud filled in.
  ifCurrent([onResult, indices = std::move(indices), results = std::move(results)](TALVENStemAnalyzer& analyzer) {
    for (size_t i = 0; i < indices.size(); ++i) (*onResult)(indices[i], results[i]);
    analyzer.setRunning(false);
    analyzer.setProgress(1);
  });
}

void TALVENStemAnalyzer::setProgress(double progress) {
  progress_ = progress;
  Q_EMIT progressChanged();
}

void TALVENStemAnalyzer::setRunning(bool running) {
  running_ = running;
  Q_EMIT runningChanged();
}
