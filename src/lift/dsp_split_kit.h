#pragma once
// The separation kit the program ships: the DSP split (dsp_split.h), chosen by
// its descriptor file, a small JSON object such as
//   {"kit": "dsp-split", "sources": 4}
// Any other file (a trained model of another kit, a descriptor asking for
// another number of sources) does not load.
#include "lift/separation_kit.h"

// The shipped descriptor: the model file the separation job loads.
inline constexpr const char* kDSPSplitDescriptor = ":/separation/dsp-split-4.json";

class DSPSplitKit final : public SeparationKit {
 public:
  bool load(const std::string& path) override;
  bool fourSources() const override { return true; }
  std::vector<float> infer(std::span<const float> mix, int64_t frames, int workers,
                           std::string_view prefix) override;
};
