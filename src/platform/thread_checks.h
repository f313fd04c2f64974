#pragma once
// Which thread may call a function, checked in debug builds at its entry:
// TALVEN_ASSERT_MAIN_THREAD() for main-thread-only functions (models, settings,
// wiring, opening and closing), TALVEN_ASSERT_RENDER_THREAD() for render-only
// ones. Release builds (NDEBUG) compile both out. The render check passes on a
// thread marked with TalvenRenderThreadScope (a device callback, an offline
// render) and on any thread but the main one.

// True on the thread that started the program (the one that ran static
// initialisation). Any thread.
bool talvenOnMainThread();
// True on a thread that renders: one inside a TalvenRenderThreadScope, or any
// but the main thread. Any thread.
bool talvenOnRenderThread();

// Marks the current thread as rendering while it lives, so that the main thread
// may render offline (a bounce, a test) without failing the render check.
class TalvenRenderThreadScope {
 public:
  TalvenRenderThreadScope();
  ~TalvenRenderThreadScope();
  TalvenRenderThreadScope(const TalvenRenderThreadScope&) = delete;
  TalvenRenderThreadScope& operator=(const TalvenRenderThreadScope&) = delete;

 private:
  bool outer_;
};

#ifdef NDEBUG
#define TALVEN_ASSERT_MAIN_THREAD() ((void)0)
#define TALVEN_ASSERT_RENDER_THREAD() ((void)0)
#else
#include <cassert>
#define TALVEN_ASSERT_MAIN_THREAD() assert(talvenOnMainThread() && "main thread only")
#define TALVEN_ASSERT_RENDER_THREAD() assert(talvenOnRenderThread() && "render thread only")
#endif
