#pragma once
// Dialogs that answer from a script and record what was asked.
#include "core/dialogs.h"

#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

class ScriptedDialogs final : public TALVENDialogs {
 public:
  struct Script {
    std::deque<int> alertAnswers;                    // button indices, in order
    std::deque<std::optional<QString>> folderAnswers;
    std::vector<TALVENAlert> alertsShown;
    int panelsShown = 0;                             // folder panels
    std::deque<std::optional<QString>> fileAnswers{};  // open and save panels, in order
    std::vector<TALVENFilePanel> openPanelsShown{};
    std::vector<TALVENFilePanel> savePanelsShown{};
    // Runs while an alert is up, as other events would in its modal loop.
    std::function<void()> onAlert{};
    std::deque<QStringList> multiFileAnswers{};  // panels choosing several files, before fileAnswers
    std::deque<QStringList> itemAnswers{};       // panels choosing files and folders; empty: cancelled
    std::vector<TALVENFilePanel> itemPanelsShown{};
    // Text prompts: the field's text when OK is pressed, none for cancel.
    std::deque<std::optional<QString>> promptAnswers{};
    std::vector<TALVENTextPrompt> promptsShown{};
  };

  explicit ScriptedDialogs(Script& script) : script_(script) {}

  int runAlert(const TALVENAlert& alert) override {
    script_.alertsShown.push_back(alert);
    if (script_.onAlert) script_.onAlert();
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
    return next(script_.folderAnswers, "folder panel");
  }

  std::optional<QString> chooseFileToOpen(const TALVENFilePanel& panel) override {
    script_.openPanelsShown.push_back(panel);
    return next(script_.fileAnswers, "open panel");
  }

  // Takes a list of multiFileAnswers, else one answer of fileAnswers: a chosen
  // file gives a list of that one file.
  QStringList chooseFilesToOpen(const TALVENFilePanel& panel) override {
    script_.openPanelsShown.push_back(panel);
    if (!script_.multiFileAnswers.empty()) {
      const QStringList files = script_.multiFileAnswers.front();
      script_.multiFileAnswers.pop_front();
      return files;
    }
    const std::optional<QString> file = next(script_.fileAnswers, "open panel");
    return file ? QStringList{*file} : QStringList{};
  }

  QStringList chooseItemsToOpen(const TALVENFilePanel& panel) override {
    script_.itemPanelsShown.push_back(panel);
    if (script_.itemAnswers.empty()) {
      ADD_FAILURE() << "unexpected panel of files and folders";
      return {};
    }
    const QStringList items = script_.itemAnswers.front();
    script_.itemAnswers.pop_front();
    return items;
  }

  std::optional<QString> chooseFileToSave(const TALVENFilePanel& panel) override {
    script_.savePanelsShown.push_back(panel);
    return next(script_.fileAnswers, "save panel");
  }

  std::optional<QString> runTextPrompt(const TALVENTextPrompt& prompt) override {
    script_.promptsShown.push_back(prompt);
    return next(script_.promptAnswers, "text prompt");
  }

 private:
  static std::optional<QString> next(std::deque<std::optional<QString>>& answers, const char* what) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    // Taken apart rather than copied whole: GCC misreads a copied optional QString as uninitialised.
    const bool chosen = answers.front().has_value();
    const QString answer = answers.front().value_or(QString());
    answers.pop_front();
    if (!chosen) return std::nullopt;
    return answer;
  }

  Script& script_;
};
