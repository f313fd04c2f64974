#include "mixer/stream_engine.h"

#include "core/settings_mirrors.h"
#include "mixer/mixer_constants.h"
#include "mixer/voice_mixer.h"
#include "platform/cpu_cores.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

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
    helpers_ = std::make_unique<TALVENShareRunner>(std::clamp(activeProcessorCount(), 2, 16) - 1, "talven.fill.", hooks);
  }
  stopping_.store(false, std::memory_order_relaxed);
  mixer_.retireList().passReaderStarts();
  while (wake_.try_acquire()) {
  }
  running_.store(true, std::memory_order_relaxed);
  thread_ = std::thread([this] {
    raiseIoPriority();
    run();
  });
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
          &context, TALVENShareRunner::Wait::sleep);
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
  publishLocked();
  retireLocked(std::move(removed));
}

size_t TALVENStreamEngine::sourceCount() const {
  std::lock_guard guard(lock_);
  return sources_.size();
}

void TALVENStreamEngine::collectRetired() { mixer_.collectRetired(); }

void TALVENStreamEngine::prefill(const std::vector<std::string>& keys) {
  std::vector<std::shared_ptr<TALVENStreamSource>> found;
  {
    std::lock_guard guard(lock_);
    for (const auto& key : keys)
      if (const auto it = sources_.find(key); it != sources_.end()) found.push_back(it->second);
  }
  if (found.empty()) return;
  const int64_t playhead = std::max<int64_t>(mixer_.masterPlayhead.load(std::memory_order_acquire), 0);
  const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next.fetch_add(1); i < found.size(); i = next.fetch_add(1))
      found[i]->resetAndFill(playhead, playhead + lookaheadFrames(ringSeconds, found[i]->ringFrames));
  };
  const size_t threads = std::min<size_t>(found.size(), static_cast<size_t>(std::clamp(activeProcessorCount(), 1, 16)));
  std::vector<std::jthread> workers;
  for (size_t t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
}
