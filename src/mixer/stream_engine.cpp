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

// Threads that share the fills of one pass: the caller and each helper claim
// sources one at a time until all are done. Only the thread running passes
// calls run(); nothing here allocates or locks after construction.
class TALVENStreamEngine::FillHelpers {
 public:
  using Task = void (*)(void* context, size_t index) noexcept;

  explicit FillHelpers(int count) {
    for (int i = 0; i < count; ++i) {
      threads_.emplace_back([this] {
        raiseIoPriority();
        work();
      });
      nameThread(threads_.back(), "talven.fill." + std::to_string(i));
    }
  }

  ~FillHelpers() {
    quit_.store(true, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
    generation_.notify_all();
    for (auto& t : threads_) t.join();
  }

  void run(size_t count, Task task, void* context) noexcept {
    if (count == 0) return;
    task_.store(task, std::memory_order_relaxed);
    context_.store(context, std::memory_order_relaxed);
    count_.store(count, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    const uint64_t generation = generation_.load(std::memory_order_relaxed) + 1;
    claims_.store(generation << 32, std::memory_order_release);
    generation_.store(generation, std::memory_order_release);
    generation_.notify_all();
    claimAll(generation);
    for (size_t d = done_.load(std::memory_order_acquire); d < count; d = done_.load(std::memory_order_acquire))
      done_.wait(d, std::memory_order_acquire);
  }

 private:
  void work() noexcept {
    uint64_t seen = 0;
    for (;;) {
      generation_.wait(seen, std::memory_order_acquire);
      seen = generation_.load(std::memory_order_acquire);
      if (quit_.load(std::memory_order_relaxed)) return;
      claimAll(seen);
    }
  }

  // Claims indices of one run; a claim succeeds only while that run is current,
  // so a late helper never works on a run that has already ended.
  void claimAll(uint64_t generation) noexcept {
    for (;;) {
      uint64_t claim = claims_.load(std::memory_order_acquire);
      if ((claim >> 32) != (generation & 0xffff'ffffu)) return;
      const size_t index = claim & 0xffff'ffffu;
      const size_t count = count_.load(std::memory_order_relaxed);
      if (index >= count) return;
      if (!claims_.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) continue;
      task_.load(std::memory_order_relaxed)(context_.load(std::memory_order_relaxed), index);
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::atomic<uint64_t> generation_{0};  // run number; helpers wait on it
  std::atomic<uint64_t> claims_{0};      // (run number << 32) | next index
  std::atomic<size_t> count_{0};
  std::atomic<size_t> done_{0};
  std::atomic<Task> task_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<bool> quit_{false};
};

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
  if (!helpers_) helpers_ = std::make_unique<FillHelpers>(std::clamp(activeProcessorCount(), 2, 16) - 1);
  stopping_.store(false, std::memory_order_relaxed);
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
  const uint64_t epoch = passRetired_.blockBegin();
  const SourceList* list = snapshot_.load(std::memory_order_acquire);
  if (list != nullptr && !list->empty()) {
    // Acquire: every ring read the render thread did before it moved the
    // playhead here is over before a slot behind the playhead is overwritten.
    const int64_t playhead = mixer_.masterPlayhead.load(std::memory_order_acquire);
    const double ringSeconds = streamRingSeconds.load(std::memory_order_relaxed);
    if (list->size() <= static_cast<size_t>(serialPassLimit) || !helpers_) {
      for (const auto& source : *list) {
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
  passRetired_.blockEnd(epoch, 0);
}

void TALVENStreamEngine::publishLocked() {
  auto list = std::make_shared<SourceList>();
  list->reserve(sources_.size());
  for (const auto& [key, source] : sources_) list->push_back(source);
  snapshot_.store(list.get(), std::memory_order_release);
  passRetired_.retire(std::move(current_), 0);
  current_ = std::move(list);
  // Without a disk thread no pass is in progress, and the old snapshot can go now.
  if (!running_.load(std::memory_order_relaxed)) {
    passRetired_.blockEnd(passRetired_.blockBegin(), 0);
    passRetired_.collect();
  }
}

void TALVENStreamEngine::setSource(const std::string& key, std::shared_ptr<TALVENStreamSource> source) {
  std::lock_guard guard(lock_);
  auto& slot = sources_[key];
  mixer_.retire(std::move(slot));
  slot = std::move(source);
  if (!slot) sources_.erase(key);
  publishLocked();
}

std::shared_ptr<TALVENStreamSource> TALVENStreamEngine::source(const std::string& key) const {
  std::lock_guard guard(lock_);
  const auto it = sources_.find(key);
  return it == sources_.end() ? nullptr : it->second;
}

void TALVENStreamEngine::removeAllSources() {
  std::lock_guard guard(lock_);
  for (auto& [key, source] : sources_) mixer_.retire(std::move(source));
  sources_.clear();
  publishLocked();
}

size_t TALVENStreamEngine::sourceCount() const {
  std::lock_guard guard(lock_);
  return sources_.size();
}

void TALVENStreamEngine::collectRetired() {
  std::lock_guard guard(lock_);
  passRetired_.collect();
  mixer_.collectRetired();
}

void TALVENStreamEngine::prefill(const std::vector<std::string>& keys) {
  SourceList found;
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
