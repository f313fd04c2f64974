// The lift windows as the program registers them, in the running studio: the
// import hub's upmix card opens the lift hub; its split cards set the shared
// mode and open the lift split window, which follows a later card's mode; its
// distribution card opens the editor over the shared store; its wish card
// reaches the desktop's mail program with the subject; and a split fills the
// application's project with placed object tracks.
#include "app/hub_card.h"
#include "app/window_registry.h"
#include "core/localized_text.h"
#include "core/scripted_dialogs.h"
#include "import/hub/import_hub_view.h"
#include "inspector/inspector_rows.h"
#include "lift/dist_editor_view.h"
#include "lift/distribution_store.h"
#include "lift/lift_hub_view.h"
#include "lift/lift_split_config.h"
#include "lift/lift_split_view.h"
#include "program_fixture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace lift_windows_test {

namespace {

class MailRecorder : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

template <class View>
HubCard* cardOf(const View& view, const char* key) {
  const auto found = std::ranges::find_if(view.cards(), [key](const HubCard* c) {
    return c->content().titleKey == QLatin1String(key);
  });
  return found == view.cards().end() ? nullptr : *found;
}

}  // namespace

TEST(LiftWindows, TheImportHubReachesTheLiftToolsAndASplitFillsTheProject) {
  RunningStudio studio;
  ScriptedDialogs::Script script;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  TALVENWindowRegistry& windows = studio.app().windows();
  auto* importHub = qobject_cast<ImportHubView*>(windows.open(QStringLiteral("importHub"))->content());
  ASSERT_NE(importHub, nullptr);
  QTest::mouseClick(cardOf(*importHub, "imp_upmix"), Qt::LeftButton);
  TALVENSceneWindow* hubWindow = windows.window(QStringLiteral("liftHub"));
  ASSERT_NE(hubWindow, nullptr);
  auto* hub = qobject_cast<LiftHubView*>(hubWindow->content());
  ASSERT_NE(hub, nullptr);

  // Mid/side first, then left/right: the one split window follows the mode.
  QTest::mouseClick(cardOf(*hub, "lift_ms"), Qt::LeftButton);
  TALVENSceneWindow* splitWindow = windows.window(QStringLiteral("liftSplit"));
  ASSERT_NE(splitWindow, nullptr);
  auto* split = qobject_cast<LiftSplitView*>(splitWindow->content());
  ASSERT_NE(split, nullptr);
  auto* modes = split->findChild<InspectorSegments*>(QStringLiteral("mode"));
  ASSERT_NE(modes, nullptr);
  EXPECT_EQ(modes->shownTag(), "ms");
  QTest::mouseClick(cardOf(*hub, "lift_lr"), Qt::LeftButton);
  EXPECT_EQ(windows.window(QStringLiteral("liftSplit")), splitWindow);
  EXPECT_EQ(modes->shownTag(), "lr");
  EXPECT_EQ(split->model().presetName(), "Cluster 1");

  // The editor works on the shared store the split window reads.
  QTest::mouseClick(cardOf(*hub, "lift_dist"), Qt::LeftButton);
  TALVENSceneWindow* editorWindow = windows.window(QStringLiteral("distEditor"));
  ASSERT_NE(editorWindow, nullptr);
  ASSERT_NE(qobject_cast<DistributionEditorView*>(editorWindow->content()), nullptr);
  EXPECT_EQ(&split->model().distributions(), &TALVENDistributionStore::shared());

  // The wish card goes through the desktop's mail handler.
  MailRecorder mail;
  QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &mail, "open");
  QTest::mouseClick(cardOf(*hub, "lift_miss"), Qt::LeftButton);
  QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
  ASSERT_EQ(mail.opened.size(), 1);
  EXPECT_EQ(mail.opened[0].toString(QUrl::FullyEncoded), "mailto:studio@talven.example?subject=talven%20lift%20wish");

  // A split into the application's project.
  const std::string source = testenv::scratchFolder("lift-windows") + "/Lift.wav";
  testenv::commandOutput("sox -n -r 48000 -c 2 -b 24 '" + source + "' synth 0.5 sine 440 sine 660 gain -20");
  script.fileAnswers.push_back(QString::fromStdString(source));
  QTest::mouseClick(split->findChild<QWidget*>(QStringLiteral("pickLarge")), Qt::LeftButton);
  script.alertAnswers.push_back(0);
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    QAction* action = menu->findChild<QAction*>(QStringLiteral("lsplit.apply.current"));
    ASSERT_TRUE(action);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
  });
  QTest::mouseClick(split->findChild<QToolButton*>(QStringLiteral("apply")), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !split->model().busy() && !script.alertsShown.empty(); }));
  const size_t count = studio.edit().tracks().size();
  ASSERT_GE(count, 2u);
  EXPECT_EQ(studio.edit().tracks()[count - 2].name, "L");
  EXPECT_EQ(studio.edit().tracks()[count - 1].name, "R");
  EXPECT_EQ(script.alertsShown.back().informativeText, talvenLocalizedFormat(QStringLiteral("lsplit.done"), {2}));
  setTalvenDialogs(nullptr);
}

}  // namespace lift_windows_test

#include "lift_windows_test.moc"
