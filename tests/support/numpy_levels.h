#pragma once
// The level of each channel of a recording as NumPy measures it: the planes go
// to a file of 32-bit floats and NumPy gives each channel's RMS in dBFS
// (-300 for digital silence). An independent judge of what a device received.
// Header only.
#include "support/test_env.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testenv {

inline std::vector<double> numpyChannelLevelsDBFS(const std::vector<std::vector<float>>& planes) {
  const std::string path = scratchFolder("numpy_levels") + "/planes.f32";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const auto& plane : planes)
      out.write(reinterpret_cast<const char*>(plane.data()), std::streamsize(plane.size() * sizeof(float)));
  }
  const std::string script = "import numpy as np\n"
                             "x = np.fromfile('" + path + "', dtype='<f4').reshape(" +
                             std::to_string(planes.size()) +
                             ", -1).astype(np.float64)\n"
                             "power = (x * x).mean(axis=1)\n"
                             "levels = np.where(power > 0, 10 * np.log10(np.maximum(power, 1e-300)), -300.0)\n"
                             "print(' '.join('%.2f' % v for v in levels))\n";
  std::string output;
  if (runPython(script, &output) != 0) return {};
  std::vector<double> levels;
  std::istringstream words(output);
  for (std::string word; words >> word;) levels.push_back(numberIn(word));
  return levels;
}

}  // namespace testenv
