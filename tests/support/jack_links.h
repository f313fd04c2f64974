#pragma once
// The JACK server's connections as jack_lsp reports them: the independent
// judge of what our clients link and unlink. Header only.
#include "support/jack_test_server.h"
#include "support/test_env.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace testenv {

// The ports `port` is connected to, by `jack_lsp -c`, sorted.
inline std::vector<std::string> jackLinksOf(const std::string& port) {
  std::istringstream lines(commandOutput(jackTool("jack_lsp -c")));
  std::vector<std::string> links;
  bool inPort = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      inPort = line == port;
      continue;
    }
    if (inPort) links.push_back(line.substr(line.find_first_not_of(' ')));
  }
  std::sort(links.begin(), links.end());
  return links;
}

}  // namespace testenv
