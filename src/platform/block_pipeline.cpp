#include "platform/block_pipeline.h"

#include <system_error>
#include <utility>

BlockPipeline::BlockPipeline(int64_t blocks, size_t slots, Make make)
    : blocks_(blocks), slots_(slots < 1 ? 1 : slots), make_(std::move(make)) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread to be had: take() makes each block itself.
  }
}

BlockPipeline::~BlockPipeline() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void BlockPipeline::run() noexcept {
  for (int64_t block = 0; block < blocks_; ++block) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || block - released_ < static_cast<int64_t>(slots_); });
      if (stopping_) return;
    }
    const bool ok = make_(block, static_cast<size_t>(block) % slots_);
    {
      const std::lock_guard lock(mutex_);
      made_ = block + 1;
      ended_ = !ok;
    }
    changed_.notify_all();
    if (!ok) return;
  }
}

std::optional<size_t> BlockPipeline::take() {
  if (taken_ == blocks_) return std::nullopt;
  const auto slot = static_cast<size_t>(taken_) % slots_;
  if (!thread_.joinable()) {
    if (!lastOK_) return std::nullopt;
    lastOK_ = make_(taken_++, slot);
    return slot;
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return made_ > taken_ || (ended_ && made_ == taken_); });
  if (made_ == taken_) return std::nullopt;
  ++taken_;
  return slot;
}

void BlockPipeline::release() {
  {
    const std::lock_guard lock(mutex_);
    ++released_;
  }
  changed_.notify_all();
}
