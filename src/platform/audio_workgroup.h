#pragma once
// An audio workgroup: the set of threads the system schedules together with a
// device's own I/O thread. Linux has none, so the output never hands one out;
// the interface lets helpers of the render thread join one where it exists.
// Each call acts on the calling thread.
class AudioWorkgroup {
 public:
  virtual ~AudioWorkgroup() = default;
  // 0 when the calling thread joined, else an error number.
  virtual int join() noexcept = 0;
  virtual void leave() noexcept = 0;
};
