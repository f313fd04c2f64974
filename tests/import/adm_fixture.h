#pragma once
// ADM BWF fixtures written by our own ADM writer: objects and beds over one
// float source whose channel c holds a tone of its own. Header only.
#include "core/speaker_labels.h"
#include "formats/adm/adm_bwf_writer.h"
#include "support/float_wav.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace admfixture {

inline TALVENNeutralElement object(const std::string& name, int channel, std::vector<TALVENNeutralKey> keys = {}) {
  TALVENNeutralElement e;
  e.id = e.name = name;
  e.kind = "object";
  e.audio.channels = {channel};
  e.trajectory = std::move(keys);
  return e;
}

inline TALVENNeutralElement bed(const std::vector<std::string>& labels, int firstChannel) {
  TALVENNeutralElement e;
  e.id = e.name = "bed";
  e.kind = "bed";
  e.speakerLabels = labels;
  for (size_t j = 0; j < labels.size(); ++j) {
    e.audio.channels.push_back(firstChannel + static_cast<int>(j));
    e.bedPositions.push_back(neutralKeyForSpeakerLabel(labels[j]));
  }
  return e;
}

// An ADM BWF file of the elements over one float source whose channel c holds
// its own tone (every element reads that source by its channel numbers).
inline std::string writeADM(const std::string& dir, std::vector<TALVENNeutralElement> elements, int channels,
                            int64_t frames, int rate = 48000) {
  const std::string source = dir + "/source.wav";
  std::vector<std::vector<float>> planes(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(frames)));
  for (size_t c = 0; c < planes.size(); ++c)
    for (size_t f = 0; f < planes[c].size(); ++f)
      planes[c][f] = 0.5f * static_cast<float>(std::sin(0.001 * static_cast<double>((c + 1) * f)));
  testenv::writeFloatWav(source, planes, rate);
  TALVENNeutralScene scene;
  scene.meta = {"Fixture", "", rate, 24, "24", static_cast<double>(frames) / rate};
  for (TALVENNeutralElement& e : elements) e.audio.fileURL = source;
  scene.elements = std::move(elements);
  const std::string adm = dir + "/scene.wav";
  EXPECT_TRUE(writeADMBWF(scene, adm, false));
  return adm;
}

}  // namespace admfixture
