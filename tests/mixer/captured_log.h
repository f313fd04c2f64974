#pragma once
// The log lines written while a test step runs (standard output is captured).
#include "core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mixertest {

struct CapturedLog {
  CapturedLog() {
    talvenClearLogLines();
    logEnabled = true;
    logLevel = TALVENLogLevel::all;
    ::testing::internal::CaptureStdout();
  }
  ~CapturedLog() {
    if (open) finish();
  }
  // The texts logged, without the date and the level prefix.
  std::vector<std::string> finish() {
    ::testing::internal::GetCapturedStdout();
    open = false;
    logEnabled = false;
    std::vector<std::string> messages;
    for (const auto& line : talvenLogLines()) {
      const size_t dateEnd = line.find("] ") + 2;
      messages.push_back(line.substr(line.find("] ", dateEnd) + 2));
    }
    talvenClearLogLines();
    return messages;
  }
  bool open = true;
};

}  // namespace mixertest
