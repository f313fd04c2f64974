// A change of language in the settings window reaches the main window while it
// stays shown: a tab button, a toolbar tooltip, the track list's search field,
// the create tab's start page and the welcome page's claim, each read where
// the running program shows it, take the German texts without a hide or show.
#include "app/window_registry.h"
#include "mainwindow/create_start_page.h"
#include "mainwindow/main_toolbar.h"
#include "mainwindow/side_pane.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "program_fixture.h"
#include "support/strings_bundle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace language_switch_test {

namespace {

// The label of the view whose text is the key's English text.
QLabel* labelShowing(QWidget& view, const QString& text) {
  for (QLabel* label : view.findChildren<QLabel*>())
    if (label->text() == text) return label;
  return nullptr;
}

TEST(LanguageSwitch, TheShownMainWindowTakesTheNewLanguageAtOnce) {
  const LanguageKept keptLanguage;
  RunningStudio program;
  const QMap<QString, QString> en = testenv::readStringsBundle(QStringLiteral("en"));
  const QMap<QString, QString> de = testenv::readStringsBundle(QStringLiteral("de"));
  auto* content = program.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(content);
  // English to begin with, whatever the desktop's language.
  TALVENPrefs::shared().setLanguage(QStringLiteral("en"));
  ASSERT_TRUE(testenv::processEventsUntil(
      [&] { return content->tabBar().tabButton(TALVENMainTab::create)->text() == en["tab_create"]; }));
  QLabel* claim = labelShowing(program.mainWindow(), en["welcome_claim"]);
  QLabel* dropHint = labelShowing(program.mainWindow(), en["edit_drop_hint"]);
  ASSERT_TRUE(claim);
  ASSERT_TRUE(dropHint);
  const std::vector<bool> shownBefore = {program.mainWindow().isVisible(), claim->isVisible(), dropHint->isVisible()};

  // The settings window's language picker, chosen with the keyboard: "D", the
  // one language of the list that starts with it. (A word typed into the
  // picker is searched for only while its letters come less than the
  // keyboard input interval apart; a loaded machine can pause the test longer
  // than that between two letters, and the next letter then begins another
  // search.)
  QWidget* settings = program.app().openWindow(QStringLiteral("settings"));
  ASSERT_TRUE(settings);
  QComboBox* picker = nullptr;
  for (QComboBox* box : settings->findChildren<QComboBox*>())
    if (box->findData(QStringLiteral("de")) >= 0) picker = box;
  ASSERT_TRUE(picker);
  picker->setFocus();
  QTest::keyClick(picker, Qt::Key_D);
  ASSERT_EQ(TALVENPrefs::shared().language(), QStringLiteral("de"));

  struct Case {
    const char* what;
    const char* key;
    std::function<QString()> shown;
  };
  const std::vector<Case> cases = {
      {"tab button", "tab_create", [&] { return content->tabBar().tabButton(TALVENMainTab::create)->text(); }},
      {"toolbar tooltip", "save", [&] { return content->toolbar().action(QStringLiteral("save"))->toolTip(); }},
      {"track search", "ts_search", [&] { return content->sidePane().searchField().placeholderText(); }},
      {"start page", "edit_drop_hint", [&] { return dropHint->text(); }},
      {"welcome claim", "welcome_claim", [&] { return claim->text(); }},
  };
  ASSERT_TRUE(testenv::processEventsUntil([&] { return cases.front().shown() == de["tab_create"]; }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(de[c.key], en[c.key]);
    EXPECT_EQ(c.shown(), de[c.key]);
  }
  EXPECT_EQ(shownBefore,
            (std::vector<bool>{program.mainWindow().isVisible(), claim->isVisible(), dropHint->isVisible()}));
}

}  // namespace

}  // namespace language_switch_test
