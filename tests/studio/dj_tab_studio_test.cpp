// The running studio's DJ tab, reached through the main window's tab bar: a
// setlist made and filled through the bar, an item loaded by a double click
// into deck A, and leaving the tab: the DJ MIDI actions go, both decks are
// ejected from the shared mixer, and coming back starts a fresh model.
#include "core/dialogs.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/dj_prefs.h"
#include "dj/dj_tab_view.h"
#include "dj/midi_service.h"
#include "dj/setlist_bar_rows.h"
#include "mainwindow/studio_content_view.h"
#include "mainwindow/tab_bar.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "program_fixture.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace {

size_t djHandlers() {
  const auto& table = TALVENMIDI::handlers();
  return size_t(std::count_if(table.begin(), table.end(), [](const auto& entry) {
    const std::string& name = entry.first;
    return name.starts_with("deck.") || name.starts_with("mix.") || name.starts_with("group.");
  }));
}

DJTabView* enterDJ(StudioContentView& view) {
  QTest::mouseClick(view.tabBar().tabButton(TALVENMainTab::dj), Qt::LeftButton);
  return qobject_cast<DJTabView*>(view.content());
}

}  // namespace

TEST(DJTabStudio, ASetlistLoadsIntoADeckAndLeavingEjectsIt) {
  QDir(musicLibraryRoot()).removeRecursively();
  ensureMusicLibraryFolders();
  ScriptedDialogs::Script script;
  RunningStudio studio;
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  auto* view = studio.mainWindow().findChild<StudioContentView*>();
  ASSERT_TRUE(view);
  DJTabView* tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(djHandlers(), 70u);

  script.promptAnswers.push_back(QStringLiteral("Friday"));
  QTest::mouseClick(tab->findChild<QWidget*>("dj_setlist_new"), Qt::LeftButton);
  const QString path = musicLibraryRoot() + "/tracks/Opener.tlv";
  ASSERT_TRUE(QFile::copy(djtest::makePackage("Opener.tlv", {{"k", "Kick"}}), path));
  script.multiFileAnswers.push_back({path});
  QTest::mouseClick(tab->findChild<QWidget*>("dj_add_tracks"), Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const QList<DJSetItemRow*> rows = tab->findChildren<DJSetItemRow*>();
  ASSERT_EQ(rows.size(), 1);
  QTest::mouseDClick(rows.front(), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return tab->model()->a().title == "Opener.tlv"; }));
  TALVENDJEngine& engine = TALVENDJEngine::shared();
  EXPECT_TRUE(engine.isLoaded("a"));

  QTest::mouseClick(view->tabBar().tabButton(TALVENMainTab::play), Qt::LeftButton);
  EXPECT_EQ(djHandlers(), 0u);
  EXPECT_FALSE(engine.isLoaded("a"));
  EXPECT_FALSE(engine.isLoaded("b"));
  EXPECT_TRUE(TALVENVoiceMixer::shared().keyToObject.empty());

  tab = enterDJ(*view);
  ASSERT_TRUE(tab);
  EXPECT_EQ(tab->model()->a().title, "");
  EXPECT_FLOAT_EQ(tab->model()->a().gain, 0.8f);
  EXPECT_EQ(tab->model()->b().vizHex, "7D5CFF");
  EXPECT_EQ(djHandlers(), 70u);
  setTalvenDialogs(nullptr);
}
