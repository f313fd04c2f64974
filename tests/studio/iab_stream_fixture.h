#pragma once
// A small bitstream of the program's own writer for the import hub's tests:
// two moving objects (audio 1 and 2) and a stereo bed (audio 3 and 4) of
// 0.25 s at 24 fps. Header only.
#include "formats/formats_fixtures.h"
#include "formats/iab/iab_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string writtenIABStream(const std::string& name) {
  const std::string dir = testenv::scratchFolder("iab_stream");
  const std::string mono = dir + "/mono.wav", stereo = dir + "/stereo.wav";
  std::vector<float> ramp(12000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 1000) / 8388608.0f;
  testenv::writeFloatWav(mono, {ramp});
  testenv::writeFloatWav(stereo, {ramp, ramp});
  TALVENNeutralScene scene = fmt_test::sceneOf({}, 0.25);
  for (const char* id : {"a", "b"}) {
    TALVENNeutralElement e = fmt_test::element(id, "object", mono);
    e.trajectory = {{0, -1, 0, 1, 0}, {0.25, 1, 0.5f, -1, 0}};
    scene.elements.push_back(e);
  }
  TALVENNeutralElement bed = fmt_test::element("bed", "bed", stereo, 2);
  bed.speakerLabels = {"L", "R"};
  scene.elements.push_back(bed);
  const std::string path = dir + "/" + name;
  EXPECT_TRUE(writeIAB(scene, path, 24));
  return path;
}
