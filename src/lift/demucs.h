#pragma once
// The separation wrapper: owns a model handle of the bridge and turns a
// separation's planar block into named stereo stems. Any thread; one
// separation at a time in the process (a second one meanwhile fails).
#include "lift/demucs_bridge.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TALVENDemucsStem {
  std::string id;  // the source's name ("drums", "bass", "other", "vocals", "guitar", "piano", "stem6", …)
  std::vector<float> left, right;  // as long as each other
};

// The name of source index i: the six of the name table, then "stem" + i.
std::string demucsSourceName(int index);

class TALVENDemucs {
 public:
  // Takes ownership of the handle (null for none).
  explicit TALVENDemucs(talven_demucs_model* handle = nullptr) : handle_(handle) {}
  ~TALVENDemucs() { talven_demucs_free(handle_); }
  TALVENDemucs(const TALVENDemucs&) = delete;
  TALVENDemucs& operator=(const TALVENDemucs&) = delete;

  talven_demucs_model* handle() const { return handle_; }

  using Progress = std::function<void(float fraction, const std::string& message)>;
  // The stems in source order from interleaved stereo (an odd last sample is
  // ignored); nothing without a handle, with fewer than 2 samples, or when the
  // separation fails. onProgress is called on this thread and the kit's workers.
  std::optional<std::vector<TALVENDemucsStem>> separate(std::span<const float> mixLR,
                                                        const Progress& onProgress = {}) const;

 private:
  talven_demucs_model* handle_;
};
