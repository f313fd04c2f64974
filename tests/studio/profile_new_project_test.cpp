// The profile sheet's "New Project" in the running studio, after File ▸ New
// opened it: a title typed into the sheet of a project without tracks names
// the new project; a project with tracks is replaced by a cleared one, as
// before, title and all.
#include "app/window_registry.h"
#include "program_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace profile_new_project_test {

TEST(ProfileNewProject, ATitleTypedIntoAProjectWithoutTracksStaysWithTheNewProject) {
  ASSERT_TRUE(testenv::toolInstalled("sox"));
  testenv::BundleLanguage english(QStringLiteral("en"));
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  EditProject& edit = studio.edit();
  struct Case {
    const char* name;
    bool withTrack;
    std::string title;  // after New Project
  };
  for (const Case& c : {Case{"no tracks", false, "Night Drive"}, Case{"a track", true, ""}}) {
    SCOPED_TRACE(c.name);
    QAction* item = studio.menuItem("new_project");
    ASSERT_TRUE(item);
    script.alertAnswers = edit.tracks().empty() ? std::deque<int>{} : std::deque<int>{1};  // discard
    item->trigger();
    if (c.withTrack) {
      edit.importAudioFile(RunningStudio::toneFile("kept", 0.5, 440));
      ASSERT_EQ(edit.tracks().size(), 1u);
    }
    TALVENSceneWindow* window = studio.app().windows().window(QStringLiteral("editProfile"));
    ASSERT_TRUE(window && QTest::qWaitForWindowExposed(window));
    auto* title = window->content()->findChild<QLineEdit*>(QStringLiteral("project_title"));
    ASSERT_TRUE(title);
    title->clear();
    title->setFocus();
    QTest::keyClicks(title, QStringLiteral("Night Drive"));
    ASSERT_EQ(edit.title(), "Night Drive");
    script.alertAnswers = c.withTrack ? std::deque<int>{1} : std::deque<int>{};  // discard the track
    QTest::mouseClick(window->content()->findChild<QPushButton*>(QStringLiteral("new_project")), Qt::LeftButton);
    EXPECT_TRUE(edit.tracks().empty());
    EXPECT_EQ(edit.title(), c.title);
    EXPECT_EQ(title->text().toStdString(), c.title);
  }
  setTalvenDialogs(nullptr);
}

}  // namespace profile_new_project_test
