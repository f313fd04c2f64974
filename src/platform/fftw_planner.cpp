/*
 * Hands every caller the same mutex, built thread-safely on the first call.
 */
#include "platform/fftw_planner.h"

std::mutex& fftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}
