#pragma once
// The one lock around FFTW's planner: making and destroying plans is not
// thread-safe anywhere in the process, while executing a made plan is. Every
// folder that plans an FFT takes this lock; any thread but the render thread.
#include <mutex>

std::mutex& fftwPlannerMutex();
