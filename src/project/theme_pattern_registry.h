#pragma once
// A store of pattern definitions by name. It belongs to the main thread: it is
// made, read, written and torn down there. Shared by reference; when the last
// reference goes on another thread, the teardown is handed to the main thread.
#include "project/pattern_def.h"

#include <QObject>

#include <map>
#include <memory>
#include <string>

class TALVENThemePatternRegistry : public QObject {
 public:
  // Call on the main thread.
  static std::shared_ptr<TALVENThemePatternRegistry> create();

  std::map<std::string, TLVPatternDef> defs;

 private:
  TALVENThemePatternRegistry() = default;
};
