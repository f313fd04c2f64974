#include "mixer/stream_engine.h"

#include "core/log.h"
#include "core/package_types.h"
#include "core/settings_mirrors.h"
#include "core/slots.h"
#include "mixer/mixer_constants.h"
#include "mixer/voice_mixer.h"
#include "platform/cpu_cores.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// The best-effort I/O class at its highest level: the top of what an
// unprivileged thread may ask for, so rings are read ahead of batch I/O.
void raiseIoPriority() noexcept {
  constexpr int whoThread = 1;   // IOPRIO_WHO_PROCESS: a thread id, 0 = the caller
  constexpr int bestEffort = 2;  // IOPRIO_CLASS_BE
  syscall(SYS_ioprio_set, whoThread, 0, bestEffort << 13);
}

void nameThread(std::thread& thread, const std::string& name) noexcept {
  // Linux keeps 15 characters of a thread name.
  pthread_setname_np(thread.native_handle(), name.substr(0, 15).c_str());
}

}  // namespace

TALVENStreamEngine::TALVENStreamEngine(TALVENVoiceMixer& mixer) : mixer_(mixer) {}

TALVENStreamEngine::~TALVENStreamEngine() { stop(); }

TALVENStreamEngine& TALVENStreamEngine::shared() {
  static auto* instance = new TALVENStreamEngine(TALVENVoiceMixer::shared());  // lives for the whole process
  return *instance;
}

int64_t TALVENStreamEngine::lookaheadFrames(double ringSeconds, int64_t ringFrames) {
  const double wanted = std::floor(ringSeconds * static_cast<double>(mixerSampleRate) * 0.75);
  const int64_t ringShare = ringFrames * 3 / 4;
  if (!(wanted > 0.0)) return 0;
  return wanted < static_cast<double>(ringShare) ? static_cast<int64_t>(wanted) : ringShare;
}

void TALVENStreamEngine::start() {
  if (running_.load(std::memory_order_relaxed)) return;
  if (!helpers_) {
    TALVENShareRunner::Hooks hooks;
    hooks.onStart = [](void*, int) noexcept { raiseIoPriority(); };
    helpers_ =
        std::make_unique<TALVENShareRunner>(std::clamp(usableProcessorCount(), 2, 16) - 1, "talven.fill.", hooks);
  }
  stopping_.store(false, std::memory_order_relaxed);
  mixer_.retireList().passReaderStarts();
  while (wake_.try_acquire()) {
  }
  keepFiles();
  try {
    thread_ = std::thread([this] {
      raiseIoPriority();
      run();
    });
  } catch (const std::system_error& error) {
    mixer_.retireList().passReaderStopped();
    const std::string why = std::string("Could not start the disk streaming thread: ") + error.what();
    talvenLog(TALVENLogLevel::error, why);
    onError(TALVENError::engineFailed(why));
    return;
  }
  running_.store(true, std::memory_order_relaxed);
  nameThread(thread_, "talven.stream.disk");
}

void TALVENStreamEngine::run() noexcept {
  while (!stopping_.load(std::memory_order_acquire)) {
    pass();
    (void)wake_.try_acquire_for(std::chrono::milliseconds(passPeriodMs));
  }
}

void TALVENStreamEngine::stop() {
  if (running_.load(std::memory_order_relaxed)) {
    stopping_.store(true, std::memory_order_release);
    wake_.release();
    // Joining keeps a start right after this stop from running a second loop.
    thread_.join();
    running_.store(false, std::memory_order_relaxed);
    mixer_.retireList().passReaderStopped();
  }
  removeAllSources();
}

void TALVENStreamEngine::service(TALVENStreamSource& source, int64_t playhead, double ringSeconds) noexcept {
  // A prefill holding the ring fills it now; this pass leaves it alone.
  if (!source.tryBeginWrite()) return;
  const int64_t from = source.validFrom_.load(std::memory_order_relaxed);
  const int64_t to = source.validTo_.load(std::memory_order_relaxed);
  const int64_t start = std::max<int64_t>(playhead, 0);
  if (playhead < from || to < playhead) source.resetLocked(start);
  source.fillLocked(start + lookaheadFrames(ringSeconds, source.ringFrames));
  source.endWrite();
}

void TALVENStreamEngine::pass() noexcept {
  RetireList& retired = mixer_.retireList();
  const uint64_t epoch = retired.passBegin();
  const SourceList* list = snapshot_.load(std::memory_order_acquire);
  if (list != nullptr && !list->empty()) {
    // Acquire: every ring read the render thread did before it moved the
    // playhead here is over before a slot behind the playhead is overwritten.
    const int64_t playhead = mixer_.masterPlayhead.load(std::memory_order_acquire);
    const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
    if (list->size() <= static_cast<size_t>(serialPassLimit) || !helpers_) {
      for (TALVENStreamSource* source : *list) {
        if (stopping_.load(std::memory_order_relaxed)) break;
        service(*source, playhead, ringSeconds);
      }
    } else {
      struct Context {
        TALVENStreamEngine* engine;
        const SourceList* list;
        int64_t playhead;
        double ringSeconds;
      } context{this, list, playhead, ringSeconds};
      helpers_->run(
          list->size(),
          [](void* c, size_t index) noexcept {
            auto* pass = static_cast<Context*>(c);
            if (pass->engine->stopping_.load(std::memory_order_relaxed)) return;
            pass->engine->service(*(*pass->list)[index], pass->playhead, pass->ringSeconds);
          },
          &context);
    }
  }
  retired.passEnd(epoch);
}

void TALVENStreamEngine::publishLocked() {
  auto list = std::make_shared<SourceList>();
  list->reserve(sources_.size());
  for (const auto& [key, source] : sources_) list->push_back(source.get());
  snapshot_.store(list.get(), std::memory_order_release);
  mixer_.retire(std::move(current_));
  current_ = std::move(list);
}

void TALVENStreamEngine::retireLocked(std::vector<std::shared_ptr<TALVENStreamSource>> sources) {
  // Nothing may read a ring once its source is gone: its voices stop first.
  std::vector<const float*> rings;
  for (const auto& source : sources)
    if (source) rings.push_back(source->ring());
  mixer_.detachStreams(std::move(rings));
  for (auto& source : sources) mixer_.retire(std::move(source));
}

void TALVENStreamEngine::setSource(const std::string& key, std::shared_ptr<TALVENStreamSource> source) {
  std::lock_guard guard(lock_);
  std::shared_ptr<TALVENStreamSource> replaced;
  if (const auto it = sources_.find(key); it != sources_.end()) replaced = it->second;
  if (source)
    sources_[key] = source;
  else
    sources_.erase(key);
  if (replaced) reported_.erase(replaced.get());
  // A source comes with its file open; beyond the budget it waits closed
  // until keepFiles finds the playhead near its audio.
  if (source && source->fileOpen()) {
    const auto open = std::count_if(sources_.begin(), sources_.end(), [](const auto& entry) {
      return entry.second->fileOpen();
    });
    if (open > openFileBudget()) source->closeFile();
  }
  // The list the disk thread reads first, then the source it no longer names.
  publishLocked();
  if (replaced && replaced != source) retireLocked({std::move(replaced)});
}

std::shared_ptr<TALVENStreamSource> TALVENStreamEngine::source(const std::string& key) const {
  std::lock_guard guard(lock_);
  const auto it = sources_.find(key);
  return it == sources_.end() ? nullptr : it->second;
}

void TALVENStreamEngine::removeAllSources() {
  std::lock_guard guard(lock_);
  std::vector<std::shared_ptr<TALVENStreamSource>> removed;
  for (auto& [key, source] : sources_) removed.push_back(std::move(source));
  sources_.clear();
  reported_.clear();
  overBudgetReported_ = false;
  publishLocked();
  retireLocked(std::move(removed));
}

size_t TALVENStreamEngine::sourceCount() const {
  std::lock_guard guard(lock_);
  return sources_.size();
}

void TALVENStreamEngine::collectRetired() { mixer_.collectRetired(); }

int64_t TALVENStreamEngine::openFileBudget() {
  rlimit limit{};
  const rlim_t soft = getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  const rlim_t quarter = soft == RLIM_INFINITY ? 1024 : soft / 4;
  return std::clamp<int64_t>(static_cast<int64_t>(std::min<rlim_t>(quarter, 1024)), 8, 1024);
}

void TALVENStreamEngine::openFileOf(TALVENStreamSource& source) {
  std::string why;
  if (source.openFile(&why) || !reported_.insert(&source).second) return;
  const std::string text = why + " (at most " + std::to_string(openFileBudget()) + " streamed files open at once)";
  talvenLog(TALVENLogLevel::error, "Stream: " + text);
  onError(TALVENError::audioLoadFailed(text));
}

void TALVENStreamEngine::keepFiles() {
  std::lock_guard guard(lock_);
  const int64_t playhead = std::max<int64_t>(mixer_.masterPlayhead.load(std::memory_order_acquire), 0);
  const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
  // Each source with the distance from the playhead to its audio, in frames
  // (0 while it plays); those within reach are wanted, the nearest first.
  std::vector<std::pair<int64_t, TALVENStreamSource*>> wanted;
  std::vector<TALVENStreamSource*> others;
  for (const auto& [key, source] : sources_) {
    const int64_t reach = 2 * lookaheadFrames(ringSeconds, source->ringFrames) + source->ringFrames;
    const int64_t start = source->offsetFrames.load(std::memory_order_relaxed);
    const int64_t end = source->endFrame();
    const int64_t distance = playhead < start ? start - playhead : (playhead < end ? 0 : INT64_MAX);
    if (distance <= reach)
      wanted.emplace_back(distance, source.get());
    else
      others.push_back(source.get());
  }
  std::stable_sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const auto budget = static_cast<size_t>(openFileBudget());
  if (wanted.size() > budget && wanted[budget].first == 0 && !overBudgetReported_) {
    // More tracks sound at once than may be open: those past the budget stay silent.
    overBudgetReported_ = true;
    const std::string text = std::to_string(wanted.size()) + " streamed tracks at once, but at most " +
                             std::to_string(budget) + " files may be open (a quarter of ulimit -n); the others stay silent";
    talvenLog(TALVENLogLevel::error, "Stream: " + text);
    onError(TALVENError::audioLoadFailed(text));
  }
  for (size_t i = budget; i < wanted.size(); ++i) others.push_back(wanted[i].second);
  if (wanted.size() > budget) wanted.resize(budget);
  // Other files stay open while there is room (a loop or a seek back finds
  // them ready); they are closed first when the wanted ones need it, so the
  // open files never pass the budget.
  size_t open = wanted.size();
  for (TALVENStreamSource* source : others)
    if (source->fileOpen() && ++open > budget) source->closeFile();
  for (const auto& [distance, source] : wanted) openFileOf(*source);
}

void TALVENStreamEngine::prefill(const std::vector<std::string>& keys) {
  std::vector<std::shared_ptr<TALVENStreamSource>> found;
  {
    std::lock_guard guard(lock_);
    for (const auto& key : keys)
      if (const auto it = sources_.find(key); it != sources_.end()) found.push_back(it->second);
  }
  if (found.empty()) return;
  keepFiles();
  const int64_t playhead = std::max<int64_t>(mixer_.masterPlayhead.load(std::memory_order_acquire), 0);
  const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
  // Sources of one file at one place (a stereo file's two channels) are filled
  // from one read of it: the first with an open file reads, the others follow.
  std::vector<std::vector<TALVENStreamSource*>> groups;
  for (const auto& source : found) {
    const auto shared = std::find_if(groups.begin(), groups.end(), [&](const auto& group) {
      return source->fileOpen() && group.front()->fileOpen() && group.front()->sharesReadsWith(*source);
    });
    if (shared != groups.end())
      shared->push_back(source.get());
    else
      groups.push_back({source.get()});
  }
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next.fetch_add(1); i < groups.size(); i = next.fetch_add(1)) {
      const std::vector<TALVENStreamSource*>& group = groups[i];
      for (TALVENStreamSource* source : group) {
        source->beginWrite();
        source->resetLocked(playhead);
      }
      const std::span<TALVENStreamSource* const> followers(group.data() + 1, group.size() - 1);
      group.front()->fillLocked(playhead + lookaheadFrames(ringSeconds, group.front()->ringFrames), followers);
      for (TALVENStreamSource* source : group) source->endWrite();
    }
  };
  const size_t threads = std::min<size_t>(groups.size(), static_cast<size_t>(std::clamp(usableProcessorCount(), 1, 16)));
  std::vector<std::jthread> workers;
  try {
    for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer helpers than asked for (the system refused a thread): this thread does the rest.
  }
  work();
}
