#include "platform/thread_checks.h"

#include <thread>

namespace {
// Static initialisation runs on the thread that starts the program.
const std::thread::id mainThreadId = std::this_thread::get_id();
thread_local bool renderScope = false;
}  // namespace

bool talvenOnMainThread() { return std::this_thread::get_id() == mainThreadId; }

bool talvenOnRenderThread() { return renderScope || !talvenOnMainThread(); }

TalvenRenderThreadScope::TalvenRenderThreadScope() : outer_(renderScope) { renderScope = true; }

TalvenRenderThreadScope::~TalvenRenderThreadScope() { renderScope = outer_; }
