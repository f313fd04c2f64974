// The stem analyzer with a fake measurement that reads a level from the file
// name and can be held: cache hits and misses, relative loudness, abandoned
// runs and the published progress, all through the main thread's event loop.
#include "stems/stem_analyzer.h"

#include "stems/feature_cache.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace stem_analyzer_test {

namespace {

std::string folder() { return testenv::scratchFolder("analyzer"); }

// A file whose name carries the level the fake measures: "<name>@-25.wav".
std::string stemFile(const std::string& name, float rmsDB) {
  // to_string writes a float with six decimals, so a level of -25 gives "half@-25.000000.wav".
  const std::string path = folder() + "/" + name + "@" + std::to_string(rmsDB) + ".wav";
  std::ofstream(path) << name;
  return path;
}

// Searches from the end, so an "@" earlier in the path does no harm. stof then stops at the first
// character that can't belong to the number: "-25.000000.wav" gives -25.
float levelIn(const std::string& path) { return std::stof(path.substr(path.rfind('@') + 1)); }

// Measures by name; when held, every measurement waits until released.
class FakeMeasurement {
 public:
  // The returned function keeps a pointer to this object, so the fake has to outlive every
  // measurement. The tests declare it before the analyzer, which is therefore destroyed first.
  TALVENStemAnalyzer::Measurement function() {
    return [this](const std::string& path) {
      std::unique_lock lock(mutex_);
      // Counted before the wait, so that waitForStart() can return while the measurement is still
      // held.
      ++started_;
      changed_.notify_all();
      // Waiting gives up the mutex, so several measurements can be held at once. After release
      // they pass one at a time.
      changed_.wait(lock, [&] { return !held_; });
      // Recorded only after the hold, in order of completion: measured() leaves out files that are
      // still waiting.
      measured_.push_back(path);
      TLVStemFeatures f;
      f.rmsDB = levelIn(path);
      f.channels = 2;
      return f;
    };
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    // Held measurements and waitForStart() wait on the same condition variable with different
    // predicates, so all of them are woken.
    changed_.notify_all();
  }
  // started_ is never reset, so this waits only for the first measurement in the life of the fake.
  void waitForStart() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ > 0; });
  }
  std::vector<std::string> measured() {
    const std::lock_guard lock(mutex_);
    return measured_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  int started_ = 0;
  std::vector<std::string> measured_;
};

// What an analyzer published and delivered.
struct Observed {
  // The connections stay in place for later analyze() calls, so an older Observed also records the
  // progress of newer runs. A test that needs one run's exact sequence checks it before starting
  // the next, or makes a new Observed.
  explicit Observed(TALVENStemAnalyzer& a) : analyzer(a) {
    QObject::connect(&a, &TALVENStemAnalyzer::progressChanged, [this] { progress.push_back(analyzer.progress()); });
    QObject::connect(&a, &TALVENStemAnalyzer::runningChanged, [this] { running.push_back(analyzer.running()); });
  }
  // The tag names the analyze() call that the handler was given to, which exposes a result
  // delivered for a replaced run.
  TALVENStemAnalyzer::ResultHandler handler(const std::string& tag) {
    return [this, tag](int index, const TLVStemFeatures& f) { results.push_back({tag, index, f}); };
  }
  // Asks for both signals, so it doesn't matter whether running turns false before or after the
  // last progress value arrives.
  bool finished() const { return !running.empty() && !running.back() && !progress.empty() && progress.back() == 1.0; }

  struct Result {
    std::string tag;
    int index;
    TLVStemFeatures features;
  };
  TALVENStemAnalyzer& analyzer;
  std::vector<double> progress;
  std::vector<bool> running;
  std::vector<Result> results;
};

std::vector<TALVENAnalysisItem> itemsOf(const std::vector<std::string>& paths) {
  std::vector<TALVENAnalysisItem> items;
  // Indices start at 10 so that they differ from list positions; reporting the position instead of
  // the item's own index would fail.
  for (size_t i = 0; i < paths.size(); ++i) items.push_back({static_cast<int>(10 + i), paths[i]});
  return items;
}

TEST(StemAnalyzer, RelativeLoudnessAndTheCache) {
  FakeMeasurement fake;
  TALVENStemAnalyzer analyzer;
  analyzer.setMeasurement(fake.function());
  Observed seen(analyzer);
  // Against the loudest file, 15 dB less gives 0.5 and 35 dB less gives 0, which fits a 30 dB
  // range cut off at zero. A line from quietest to loudest would give -25 dB a value of 20/35,
  // about 0.57.
  const std::vector<std::string> paths = {stemFile("loud", -10), stemFile("half", -25), stemFile("quiet", -45)};
  analyzer.analyze(itemsOf(paths), seen.handler("first"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return seen.finished(); }));
  // Three measured results as they came, then all three in item order.
  ASSERT_EQ(seen.results.size(), 6u);
  std::map<int, float> final;
  for (size_t i = 3; i < 6; ++i) {
    EXPECT_EQ(seen.results[i].index, static_cast<int>(10 + i - 3));
    final[seen.results[i].index] = seen.results[i].features.relLoud;
  }
  EXPECT_EQ(final, (std::map<int, float>{{10, 1.0f}, {11, 0.5f}, {12, 0.0f}}));
  // relLoud depends on the whole set, so results delivered during measuring still carry 0.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(seen.results[i].features.relLoud, 0.0f);
  // The third file publishes 3/3, and the end of the run publishes 1 once more.
  EXPECT_EQ(seen.progress, (std::vector<double>{0, 1, 1}));

  // All cached: nothing measured, progress 0 → 1, each item once with relLoud, the file untouched.
  const QString cacheFile = TALVENFeatureCache::fileURL();
  const QByteArray bytes = [&] {
    QFile f(cacheFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(bytes.isEmpty());
  std::filesystem::remove(cacheFile.toStdString());  // a rewrite would bring it back
  Observed again(analyzer);
  analyzer.analyze(itemsOf(paths), again.handler("cached"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return again.finished(); }));
  EXPECT_EQ(fake.measured().size(), 3u);
  EXPECT_EQ(again.progress, (std::vector<double>{0, 1}));
  ASSERT_EQ(again.results.size(), 3u);
  EXPECT_EQ(again.results[1].features.relLoud, 0.5f);
  EXPECT_EQ(again.results[1].features.rmsDB, -25.0f);
  EXPECT_FALSE(QFileInfo::exists(cacheFile));

  // One file alone gets relLoud 1; a touched file is measured again and its old entry stays.
  std::filesystem::last_write_time(paths[2], std::filesystem::last_write_time(paths[2]) + std::chrono::hours(1));
  Observed single(analyzer);
  analyzer.analyze({{7, paths[2]}}, single.handler("single"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return single.finished(); }));
  // Three earlier measurements plus this one: the changed modification time alone makes the cached
  // entry miss.
  EXPECT_EQ(fake.measured().size(), 4u);
  ASSERT_EQ(single.results.size(), 2u);
  // At -45 dB this file got 0 beside the louder ones; alone, it is the loudest of its request.
  EXPECT_EQ(single.results[1].features.relLoud, 1.0f);
  std::string keys;
  // grep -c exits with 0 only if something matched. The file was deleted above, so finding both
  // entries shows that saving writes the older ones held in memory too.
  EXPECT_EQ(testenv::run("jq -r 'keys[]' '" + cacheFile.toStdString() + "' | grep -c quiet", &keys), 0);
  EXPECT_EQ(keys, "2\n");
}

TEST(StemAnalyzer, ProgressEveryThirdFile) {
  FakeMeasurement fake;
  TALVENStemAnalyzer analyzer;
  analyzer.setMeasurement(fake.function());
  Observed seen(analyzer);
  std::vector<std::string> paths;
  for (int i = 0; i < 7; ++i) paths.push_back(stemFile("seven" + std::to_string(i), -20.0f - static_cast<float>(i)));
  analyzer.analyze(itemsOf(paths), seen.handler("seven"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return seen.finished(); }));
  // Published after files 3 and 6, after the last file, and again at the end of the run.
  EXPECT_EQ(seen.progress, (std::vector<double>{0, 3.0 / 7, 6.0 / 7, 1, 1}));
  EXPECT_EQ(seen.running, (std::vector<bool>{true, false}));
  EXPECT_EQ(seen.results.size(), 14u);
}

TEST(StemAnalyzer, ANewerRequestDropsTheOlderRun) {
  for (const bool emptyRequest : {false, true}) {
    SCOPED_TRACE(emptyRequest ? "empty request" : "new request");
    FakeMeasurement fake;
    TALVENStemAnalyzer analyzer;
    analyzer.setMeasurement(fake.function());
    Observed seen(analyzer);
    // Both passes share the process-wide cache; separate names keep the second from finding
    // entries of the first.
    const std::string tag = emptyRequest ? "e" : "n";
    std::vector<std::string> old;
    for (int i = 0; i < 30; ++i) old.push_back(stemFile("old" + tag + std::to_string(i), -20));
    fake.hold();
    analyzer.analyze(itemsOf(old), seen.handler("old"));
    // Makes sure that the old run is really inside a measurement when it is replaced.
    fake.waitForStart();
    std::vector<std::string> newer;
    if (!emptyRequest) newer = {stemFile("new" + tag, -12)};
    // The old measurement is still held here and only this thread can release it, so analyze()
    // must return without waiting for the old run.
    analyzer.analyze(itemsOf(newer), seen.handler("new"));
    fake.release();
    // An empty request is awaited by running alone, without relying on progress reaching 1.
    if (emptyRequest)
      ASSERT_TRUE(testenv::processEventsUntil([&] { return !seen.running.empty() && !seen.running.back(); }));
    else
      ASSERT_TRUE(testenv::processEventsUntil([&] { return seen.finished(); }));
    // Let anything the old run still queued arrive: a third request after it ends proves the queue drained.
    Observed last(analyzer);
    analyzer.analyze(itemsOf({stemFile("last" + tag, -1)}), last.handler("last"));
    ASSERT_TRUE(testenv::processEventsUntil([&] { return last.finished(); }));
    for (const auto& r : seen.results) EXPECT_NE(r.tag, "old") << r.index;
    // The measurements under way finished, the rest of the old run was skipped.
    EXPECT_LT(fake.measured().size(), old.size());
    EXPECT_EQ(seen.running.back(), false);
  }
}

TEST(StemAnalyzer, TwoAnalyzersShareOneCache) {
  TALVENStemAnalyzer first, second;
  Observed a(first), b(second);
  std::vector<std::string> pathsA, pathsB;
  for (int i = 0; i < 20; ++i) {
    pathsA.push_back(stemFile("a" + std::to_string(i), -10));
    pathsB.push_back(stemFile("b" + std::to_string(i), -10));
  }
  // Stateless, so both analyzers can call it at the same time; the fake's mutex would make their
  // measurements take turns.
  const auto measure = [](const std::string& path) {
    TLVStemFeatures f;
    f.rmsDB = levelIn(path);
    return f;
  };
  first.setMeasurement(measure);
  second.setMeasurement(measure);
  first.analyze(itemsOf(pathsA), a.handler("a"));
  second.analyze(itemsOf(pathsB), b.handler("b"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return a.finished() && b.finished(); }));
  std::string count;
  testenv::run("jq 'keys | length' '" + TALVENFeatureCache::fileURL().toStdString() + "'", &count);
  // At least 20 + 20 entries, not exactly, because other tests in the same process may have added
  // theirs.
  EXPECT_GE(testenv::numberIn(count), 40);
  for (const std::string& path : pathsA) EXPECT_TRUE(TALVENFeatureCache::shared().lookup(*TALVENFeatureCache::key(path)));
}

}  // namespace

}  // namespace stem_analyzer_test
