#pragma once
// Dialogs that answer from a script and record what was asked.
#include "core/dialogs.h"

#include <deque>
#include <gtest/gtest.h>
#include <vector>

class ScriptedDialogs final : public TALVENDialogs {
 public:
  struct Script {
    std::deque<int> alertAnswers;                    // button indices, in order
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<TALVENAlert> alertsShown;
    int panelsShown = 0;
  };

  explicit ScriptedDialogs(Script& script) : script_(script) {}

  int runAlert(const TALVENAlert& alert) override {
    script_.alertsShown.push_back(alert);
    if (script_.alertAnswers.empty()) {
      ADD_FAILURE() << "unexpected alert: " << alert.message.toStdString();
      return -1;
    }
    const int answer = script_.alertAnswers.front();
    script_.alertAnswers.pop_front();
    return answer;
  }

  std::optional<QString> chooseFolder(const TALVENFolderPanel&) override {
    ++script_.panelsShown;
    if (script_.folderAnswers.empty()) {
      ADD_FAILURE() << "unexpected folder panel";
      return std::nullopt;
    }
    const bool chosen = script_.folderAnswers.front().has_value();
    const QString folder = script_.folderAnswers.front().value_or(QString());
    script_.folderAnswers.pop_front();
    if (!chosen) return std::nullopt;
    return folder;
  }

 private:
  Script& script_;
};
