// The import hub's imports that replace the project (ADM BWF, IAMF,
// multichannel, Ambisonics, IAB) in the running studio: with a changed
// project each asks the open's question ("Save the current project first?")
// before the project folder is chosen, and Cancel leaves the project as it was.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "import/bed_window_fixture.h"
#include "import/hub/import_hub_view.h"
#include "program_fixture.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include <algorithm>

namespace import_replace_question_test {

using namespace bedwindow;

TEST(ImportReplaceQuestion, EachHubImportAsksBeforeItReplacesAChangedProject) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  EditProject& edit = studio.edit();
  edit.importAudioFile(RunningStudio::toneFile("kept", 0.5, 440));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return edit.tracks().size() == 1; }));
  ASSERT_TRUE(edit.dirty());
  const QString projectDir = edit.projectDir();

  const std::string folder = freshFolder("replace-question");
  const QString wav = QString::fromStdString(soxWav(folder + "/Room.wav", 4, 0.1));
  const QString iamf = QString::fromStdString(writeIAMF(folder + "/Show.iamf", "5.1", 960));
  TALVENWindowRegistry& windows = studio.app().windows();
  // How each import is started as the user starts it: its window's buttons, or the hub's card.
  const auto clickIn = [&windows](const char* window, std::vector<const char*> buttons) {
    return [&windows, window, buttons] {
      TALVENSceneWindow* shown = windows.open(QLatin1String(window));
      ASSERT_TRUE(shown);
      for (const char* name : buttons) {
        auto* button = shown->content()->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
      }
    };
  };
  struct Case {
    const char* name;
    QString file;  // what the open panel answers
    std::function<void()> start;
  };
  const Case cases[] = {
      {"ADM BWF", wav, clickIn("admImport", {"pickLarge"})},
      {"IAMF", iamf, clickIn("iamfImport", {"pick", "go"})},
      {"multichannel", wav, clickIn("mchImport", {"pick", "go"})},
      {"IAB", wav,
       [&windows] {
         auto* hub = qobject_cast<ImportHubView*>(windows.open(QStringLiteral("importHub"))->content());
         ASSERT_TRUE(hub);
         const auto card = std::ranges::find_if(
             hub->cards(), [](const HubCard* c) { return c->content().titleKey == QLatin1String("imp_iab"); });
         ASSERT_NE(card, hub->cards().end());
         QTest::mouseClick(*card, Qt::LeftButton);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script.alertsShown.clear();
    script.fileAnswers = {c.file};
    script.alertAnswers = {2};  // Cancel
    const int foldersAsked = script.panelsShown;
    c.start();
    ASSERT_EQ(script.alertsShown.size(), 1u);
    EXPECT_EQ(script.alertsShown[0].message, QStringLiteral("Save the current project first?"));
    EXPECT_EQ(script.panelsShown, foldersAsked) << "the project folder was asked for after Cancel";
    EXPECT_EQ(edit.projectDir(), projectDir);
    ASSERT_EQ(edit.tracks().size(), 1u);
    EXPECT_TRUE(edit.dirty());
  }
  setTalvenDialogs(nullptr);
}

}  // namespace import_replace_question_test
