#pragma once
// The one lock around FFTW's planner: making and destroying plans is not
// thread-safe anywhere in the process, while executing a made plan is. Every
// folder that plans an FFT takes this lock; any thread but the render thread.
// Beside it, the owner of FFTW's aligned buffers.
#include <fftw3.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>

std::mutex& fftwPlannerMutex();

template <typename T>
struct FFTWFree {
  void operator()(T* p) const { fftwf_free(p); }
};
template <typename T>
using FFTWBuffer = std::unique_ptr<T, FFTWFree<T>>;

// An FFTW-aligned buffer of `count` elements; throws std::bad_alloc when refused.
template <typename T>
FFTWBuffer<T> fftwAlloc(size_t count) {
  FFTWBuffer<T> buffer(static_cast<T*>(fftwf_malloc(sizeof(T) * count)));
  if (!buffer) throw std::bad_alloc();
  return buffer;
}
