// The setlist bar driven by real clicks, double clicks and drops: setlists made
// through the prompt, the load buttons' state, the rows as drawn, loads into a
// deck with their failures and the deck panel's text once the engine installed
// the deck, and files added from the panel under and outside the roots.
#include "app/lang.h"
#include "core/dialogs.h"
#include "core/reveal.h"
#include "dj/deck_drop_target.h"
#include "dj/dj_chip.h"
#include "dj/dj_engine.h"
#include "dj/dj_fixture.h"
#include "dj/dj_model.h"
#include "dj/dj_prefs.h"
#include "dj/midi_service.h"
#include "dj/setlist_bar.h"
#include "dj/setlist_bar_rows.h"
#include "dj/setlists.h"
#include "mixer/stream_engine.h"
#include "mixer/voice_mixer.h"
#include "player/music_library.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/scripted_midi.h"
#include "support/test_env.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace setlist_bar_test {

namespace {

QString tracks() { return musicLibraryRoot() + "/tracks"; }

TLVSetItem setItem(const QString& ref, const QString& title, double bpm, qint64 energy) {
  TLVSetItem item;
  item.ref = ref;
  item.title = title;
  item.bpm = bpm;
  item.energy = energy;
  return item;
}

// Runs the real bar, engine, model and setlist store together; the dialogs, the beep and the MIDI
// backend are replaced. A load ends asynchronously, so a test clicks, checks what is known at
// once, then pumps events until loaded or beeps changes.
class SetlistBar : public ::testing::Test {
 protected:
  // The library must be emptied before scan(), which then writes a fresh Library setlist. The
  // crate and load settings are process-wide and some tests change them, so they are put back
  // here.
  void SetUp() override {
    QDir(musicLibraryRoot()).removeRecursively();
    ensureMusicLibraryFolders();
    djCrate = "library";
    djCrateBookmark.clear();
    djLoadGuard = true;
    djAutoSlot = true;
    mixer.setDefaultSpeakers();
    setlists.scan();
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
    djDropBeep.fill([this] { ++beeps; });
    // The callback runs once the engine has installed a deck, not when the row is clicked; only
    // then does refreshDeck bring the deck's title into the model.
    bar = new DJSetlistBar(
        [this](DJSlot slot) {
          loaded.push_back(slot);
          model.refreshDeck(slot);
        },
        {engine, setlists}, &window);
    window.resize(900, 168);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  // The bar goes first, while the engine and store it works with still exist; deleting it also
  // takes it out of window's children, so window does not delete it again. The dialogs and the
  // beep hook refer to this fixture, so both are taken away before it ends.
  void TearDown() override {
    delete bar;
    engine.eject(DJSlot::a);
    engine.eject(DJSlot::b);
    streams.stop();
    setTalvenDialogs(nullptr);
    djDropBeep.clear();
  }

  template <typename Row>
  QList<Row*> rows() {
    // Rows given to deleteLater() remain children until their deferred delete is handled, and
    // processEvents() alone need not handle it. Without this line findChildren could return rows
    // of an earlier drawing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return bar->findChildren<Row*>();
  }
  // Finds a row by the text it shows: the title, or the ref when the title is empty. A change may
  // redraw the rows, so look the row up again rather than keep the pointer.
  DJSetItemRow* item(const QString& titleOrRef) {
    for (DJSetItemRow* row : rows<DJSetItemRow>())
      if (row->findChild<QLabel*>("dj_item_title")->text() == titleOrRef) return row;
    ADD_FAILURE() << "no row " << titleOrRef.toStdString();
    return nullptr;
  }
  DJSetlistRow* activeRow() {
    for (DJSetlistRow* row : rows<DJSetlistRow>())
      if (row->lit()) return row;
    ADD_FAILURE() << "no active setlist row";
    return nullptr;
  }
  void newSetlist(const QString& name) {
    // The prompt is answered inside the click, so its answer has to be queued before it.
    script.promptAnswers.push_back(name);
    QTest::mouseClick(bar->findChild<QWidget*>("dj_setlist_new"), Qt::LeftButton);
  }
  // Opens the row's context menu, notes its entries ("" for a divider) and clicks the entry with the key's text.
  QStringList chooseFromMenu(QWidget* row, const char* key) {
    QStringList entries;
    // The menu runs its own event loop inside sendEvent below, so code after that call would come
    // too late to click. The timer fires within that loop, and entries can be captured by
    // reference because sendEvent returns only after the menu has closed.
    QTimer::singleShot(0, [&entries, key] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_TRUE(menu);
      QAction* chosen = nullptr;
      for (QAction* action : menu->actions()) {
        entries << (action->isSeparator() ? QString() : action->text());
        if (action->text() == localized(key)) chosen = action;
      }
      ASSERT_TRUE(chosen);
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    });
    const QPoint at = row->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, row->mapToGlobal(at));
    QApplication::sendEvent(row, &event);
    return entries;
  }
  DJChip* loadButton(const char* slot) { return bar->findChild<DJChip*>(QString("dj_load_") + slot); }
  static qreal opacity(QWidget* widget) {
    return static_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect())->opacity();
  }
  QString activeID() const { return setlists.activeID(); }
  // A package in the library's tracks folder, in the active setlist.
  QString addPackage(const std::string& name) {
    // The package is copied because a ref needs a path under a root. An old copy is removed first,
    // since QFile::copy does not overwrite.
    const QString made = djtest::makePackage(name, {{"k", "kick"}});
    const QString path = tracks() + "/" + QString::fromStdString(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(made, path));
    EXPECT_TRUE(setlists.addItem(path, activeID()));
    return path;
  }

  // Declaration order matters: streams, engine and model each take members that stand above them,
  // and members are destroyed in reverse, so none of them outlives what it was given.
  TALVENVoiceMixer mixer;
  TALVENStreamEngine streams{mixer};
  TALVENDJEngine engine{{&mixer, &streams, [] {}, {}}};
  TALVENMIDI midi{[] { return std::make_unique<ScriptedMidiBackend>(); }};
  DJModel model{engine, midi};
  TALVENSetlists setlists;
  ScriptedDialogs::Script script;
  int beeps = 0;
  std::vector<DJSlot> loaded;
  QWidget window;
  DJSetlistBar* bar = nullptr;
};

TEST_F(SetlistBar, ANewSetlistNeedsANameAndBecomesActive) {
  struct Case {
    std::optional<QString> answer;
    bool made;
  };
  // An answer of nullopt is a cancelled prompt, and spaces count as no name; neither makes a
  // setlist. Starting from Library alone, the size stays 1 for two rounds and then becomes 2.
  for (const Case& c : {Case{std::nullopt, false}, Case{"   ", false}, Case{"Friday", true}}) {
    const qsizetype before = setlists.setlists().size();
    script.promptAnswers.push_back(c.answer);
    QTest::mouseClick(bar->findChild<QWidget*>("dj_setlist_new"), Qt::LeftButton);
    EXPECT_EQ(setlists.setlists().size(), before + (c.made ? 1 : 0));
    if (c.made) {
      EXPECT_EQ(setlists.active()->name, "Friday");
    }
  }
  ASSERT_EQ(script.promptsShown.size(), 3u);
  EXPECT_EQ(script.promptsShown.front().text, "");
  EXPECT_EQ(TALVENSetlists::rootFolder(*setlists.active(), ""), tracks());
  // A crate of its own becomes the new setlist's default root.
  djCrate = QString::fromStdString(testenv::scratchFolder("dj_bar_crate"));
  newSetlist("Crate");
  EXPECT_EQ(setlists.active()->name, "Crate");
  EXPECT_EQ(TALVENSetlists::rootFolder(*setlists.active(), ""), djCrate);
}

TEST_F(SetlistBar, LoadButtonsFollowTheSelection) {
  addPackage("One.tlv");
  for (const char* slot : {"a", "b"}) {
    EXPECT_FALSE(loadButton(slot)->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(loadButton(slot)), 0.4);
  }
  QTest::mouseClick(item("One"), Qt::LeftButton);
  EXPECT_EQ(bar->selectedRef(), "One.tlv");
  EXPECT_TRUE(loadButton("a")->isEnabled());
  EXPECT_DOUBLE_EQ(opacity(loadButton("a")), 1.0);
  // Removing the selected item keeps the selection; the buttons then load nothing.
  setlists.removeItem("One.tlv", activeID());
  EXPECT_EQ(bar->selectedRef(), "One.tlv");
  EXPECT_TRUE(loadButton("a")->isEnabled());
  // The ref is no longer in the setlist, so this click ends without a load and without an error
  // text.
  QTest::mouseClick(loadButton("a"), Qt::LeftButton);
  EXPECT_FALSE(engine.isLoaded(DJSlot::a));
  EXPECT_EQ(bar->status(), "");
  // Another setlist clears the selection.
  newSetlist("Other");
  QTest::mouseClick(rows<DJSetlistRow>().front(), Qt::LeftButton);
  EXPECT_EQ(bar->selectedRef(), "");
  EXPECT_FALSE(loadButton("b")->isEnabled());
}

TEST_F(SetlistBar, ItemRowsShowTitleTempoAndEnergy) {
  TLVSetlist list = *setlists.active();
  // Tempo is rounded to a whole number, 127.6 to 128 and 90.4 to 90. Energy 9 stops at five dots,
  // 1 gives one dot, and 0 in either field shows nothing.
  list.items = {setItem("a.tlv", "Loud", 127.6, 9), setItem("b.tlv", "", 0, 0), setItem("c.tlv", "Calm", 90.4, 1)};
  ASSERT_TRUE(setlists.save(list));
  struct Case {
    QString shown;
    QString bpm;
    QString energy;
  };
  for (const Case& c : {Case{"Loud", "128", "•••••"}, Case{"b.tlv", "", ""}, Case{"Calm", "90", "•"}}) {
    DJSetItemRow* row = item(c.shown);
    ASSERT_TRUE(row);
    const QLabel* bpm = row->findChild<QLabel*>("dj_item_bpm");
    const QLabel* energy = row->findChild<QLabel*>("dj_item_energy");
    EXPECT_EQ(bpm ? bpm->text() : QString(), c.bpm) << c.shown.toStdString();
    EXPECT_EQ(energy ? energy->text() : QString(), c.energy) << c.shown.toStdString();
    // None of the files exists, but each resolves under the online library root.
    EXPECT_EQ(row->symbol(), "waveform");
  }
}

TEST_F(SetlistBar, ADoubleClickLoadsAndTheDeckShowsTheTitleOnceInstalled) {
  const QString gone = addPackage("Gone.tlv");
  addPackage("Good.tlv");
  // The file goes only after addItem has taken it, which leaves an item whose root is online but
  // whose file is missing.
  QFile::remove(gone);
  QTest::mouseDClick(item("Gone"), Qt::LeftButton);
  // A missing file is reported within the click itself, with a status and one beep, so no events
  // have to be awaited.
  EXPECT_EQ(bar->status(), "dj_err_missing");
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(engine.isLoaded(DJSlot::a));

  QTest::mouseDClick(item("Good"), Qt::LeftButton);
  EXPECT_EQ(bar->status(), "");
  // Handed over, not yet installed: the deck still shows nothing.
  EXPECT_TRUE(loaded.empty());
  // This must be checked before events are pumped, because the callback that refreshes the model
  // arrives through the event loop.
  EXPECT_EQ(model.a().title, "");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !loaded.empty(); }));
  EXPECT_EQ(loaded, std::vector<DJSlot>{DJSlot::a});
  EXPECT_EQ(model.a().title, "Good");
}

TEST_F(SetlistBar, ADoubleClickWithoutAutomaticSlotLoadsA) {
  addPackage("One.tlv");
  addPackage("Two.tlv");
  djAutoSlot = false;
  for (const char* title : {"One", "Two"}) {
    const size_t before = loaded.size();
    QTest::mouseDClick(item(title), Qt::LeftButton);
    ASSERT_TRUE(testenv::processEventsUntil([&] { return loaded.size() > before; }));
    EXPECT_EQ(loaded.back(), DJSlot::a);
    // The load guard is on and asks before a playing deck is replaced, so the deck is kept stopped
    // to let the second load through.
    engine.setPlaying(DJSlot::a, false);
  }
}

TEST_F(SetlistBar, DecliningToReplaceAPlayingDeckLoadsNothingAndClearsTheStatus) {
  addPackage("Playing.tlv");
  const QString gone = addPackage("Gone.tlv");
  addPackage("Next.tlv");
  QFile::remove(gone);
  QTest::mouseClick(item("Playing"), Qt::LeftButton);
  QTest::mouseClick(loadButton("a"), Qt::LeftButton);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !loaded.empty(); }));
  engine.setPlaying(DJSlot::a, true);
  // The failed load comes first so that there is a status to clear; without it the empty status at
  // the end would prove nothing.
  QTest::mouseDClick(item("Gone"), Qt::LeftButton);
  ASSERT_EQ(bar->status(), "dj_err_missing");
  script.alertAnswers.push_back(1);
  QTest::mouseClick(item("Next"), Qt::LeftButton);
  QTest::mouseClick(loadButton("a"), Qt::LeftButton);
  // One alert in all, so the missing file raised no question even though A was playing.
  EXPECT_EQ(script.alertsShown.size(), 1u);
  EXPECT_EQ(bar->status(), "");
  EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(SetlistBar, FilesOutsideEveryRootAreRefusedAndTheOthersAdded) {
  const QString outside = QString::fromStdString(testenv::scratchFolder("dj_outside")) + "/Far.tlv";
  QFile::remove(outside);
  QFile::copy(djtest::makePackage("Far.tlv", {{"k", "kick"}}), outside);
  QStringList chosen;
  for (const char* name : {"In1.tlv", "In2.tlv"}) {
    const QString path = tracks() + "/" + name;
    QFile::remove(path);
    QFile::copy(djtest::makePackage(name, {{"k", "kick"}}), path);
    chosen << path;
  }
  // The far file stands between the two good ones, so In2 is added only if the refusal does not
  // end the loop.
  chosen.insert(1, outside);
  script.multiFileAnswers.push_back(chosen);
  QTest::mouseClick(bar->findChild<QWidget*>("dj_add_tracks"), Qt::LeftButton);
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  EXPECT_EQ(script.openPanelsShown.front().folder, tracks());
  EXPECT_EQ(setlists.active()->items.size(), 2);
  EXPECT_EQ(bar->status(), "setlist_outside_root");
  EXPECT_EQ(bar->findChild<QLabel*>("dj_status")->text(), localized("setlist_outside_root"));
}

TEST_F(SetlistBar, AnOfflineDefaultRootShowsTheDriveTheHeaderAndTriangles) {
  newSetlist("Gig");
  const QString folder = QString::fromStdString(testenv::scratchFolder("dj_unplugged"));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  // An empty name means the default root. The folder must exist while the root is set and the
  // package added; it is removed afterwards to play the unplugged drive.
  setlists.setRoot(activeID(), QString(), folder);
  const QString path = folder + "/Away.tlv";
  QFile::copy(djtest::makePackage("Away.tlv", {{"k", "kick"}}), path);
  ASSERT_TRUE(setlists.addItem(path, activeID()));
  QDir(folder).removeRecursively();
  // The rows are drawn again when another setlist and then this one is chosen.
  QTest::mouseClick(rows<DJSetlistRow>().front(), Qt::LeftButton);
  for (DJSetlistRow* row : rows<DJSetlistRow>())
    if (row->findChild<QLabel*>("dj_setlist_name")->text() == "Gig") QTest::mouseClick(row, Qt::LeftButton);
  EXPECT_EQ(activeRow()->symbol(), "externaldrive.badge.xmark");
  EXPECT_TRUE(bar->findChild<QLabel*>("dj_root_offline")->isVisible());
  EXPECT_EQ(item("Away")->symbol(), "exclamationmark.triangle");
  QTest::mouseDClick(item("Away"), Qt::LeftButton);
  // An offline root has its own message, apart from dj_err_missing, which is for a missing file
  // under a root that is there.
  EXPECT_EQ(bar->status(), "dj_err_offline");
  EXPECT_EQ(beeps, 1);
}

TEST_F(SetlistBar, DroppedPackagesAreCopiedIntoTheCrateAndAdded) {
  const QString folder = QString::fromStdString(testenv::scratchFolder("dj_bar_drop"));
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  const QString far = folder + "/Far.tlv";
  QFile::copy(djtest::makePackage("Far.tlv", {{"k", "kick"}}), far);
  // A named pipe can carry a .tlv name but is no regular file, and opening one to read normally
  // blocks until a writer comes. It has to fail without holding up the rest of the drop.
  ASSERT_EQ(::mkfifo((folder + "/Pipe.tlv").toUtf8().constData(), 0600), 0);
  QWidget* column = bar->findChild<QWidget*>("dj_items_column");
  // Sends the enter event before the drop, as a real drag does, and returns whether the drop was
  // accepted. The data has to live through both events, which hold only its pointer.
  const auto drop = [column](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = column->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(column, &dropped);
    return dropped.isAccepted();
  };
  EXPECT_FALSE(drop({QUrl("https://example.org/Set.tlv")}));
  // One bad path does not turn the whole drop down. The pipe comes first, so Far.tlv arrives only
  // if copying goes on after a failure.
  EXPECT_TRUE(drop({QUrl::fromLocalFile(folder + "/Pipe.tlv"), QUrl::fromLocalFile(far)}));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return setlists.active()->items.size() == 1; }));
  EXPECT_EQ(setlists.active()->items[0].ref, "Far.tlv");
  EXPECT_TRUE(QFileInfo::exists(tracks() + "/Far.tlv"));
  EXPECT_EQ(bar->status(), "dj_err_copy");
}

TEST_F(SetlistBar, AnEngineErrorSoundsAndIsLoggedAsAWarning) {
  // The file exists, so the bar hands it over and its status stays empty; that it is no package
  // shows only when the engine unpacks it.
  const QString broken = tracks() + "/Broken.tlv";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a zip");
  file.close();
  ASSERT_TRUE(setlists.addItem(broken, activeID()));
  // Has to exist before the load starts, or the warning could be written unseen.
  LogCapture log;
  QTest::mouseDClick(item("Broken"), Qt::LeftButton);
  EXPECT_EQ(bar->status(), "");
  ASSERT_TRUE(testenv::processEventsUntil([&] { return beeps == 1; }));
  EXPECT_TRUE(log.has(TALVENLogLevel::warning, djErrUnpack));
  EXPECT_TRUE(loaded.empty());
}

TEST_F(SetlistBar, TheSetlistMenuReRootsRenamesAndDeletes) {
  newSetlist("Gig");
  const QString folder = QString::fromStdString(testenv::scratchFolder("dj_bar_root"));
  script.folderAnswers.push_back(folder);
  script.promptAnswers.push_back(QStringLiteral("Late Gig"));
  const QStringList expected{localized("dj_setlist_root"), localized("dj_setlist_rename"), QString(),
                             localized("dj_setlist_delete")};
  struct Case {
    const char* key;
    std::function<void()> check;
  };
  const QString id = activeID();
  // Looks the setlist up by id each time, since its name changes on the way; after the deletion
  // there is none, which gives nullopt.
  const auto gig = [&] {
    std::optional<TLVSetlist> found;
    for (const TLVSetlist& setlist : setlists.setlists())
      if (setlist.id == id) found = setlist;
    return found;
  };
  // The order counts: each step works on the setlist as the one before left it, so deleting has to
  // come last. The rename prompt offers the old name, Gig.
  for (const Case& c : {Case{"dj_setlist_root", [&] { EXPECT_EQ(TALVENSetlists::rootFolder(*gig(), ""), folder); }},
                        Case{"dj_setlist_rename",
                             [&] {
                               EXPECT_EQ(gig()->name, "Late Gig");
                               EXPECT_EQ(script.promptsShown.back().text, "Gig");
                             }},
                        Case{"dj_setlist_delete", [&] { EXPECT_FALSE(gig()); }}}) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(chooseFromMenu(activeRow(), c.key), expected);
    c.check();
  }
  EXPECT_EQ(script.panelsShown, 1);
  // Deleting asks for no confirmation.
  EXPECT_TRUE(script.alertsShown.empty());
}

TEST_F(SetlistBar, TheItemMenuLoadsRevealsAndRemoves) {
  const QString path = addPackage("One.tlv");
  QStringList revealed;
  // Records the path instead of showing the file. The lambda refers to the local list, so the hook
  // is cleared before the test ends.
  revealInFinder.fill([&revealed](const QString& shown) { revealed << shown; });
  QTest::mouseClick(item("One"), Qt::LeftButton);
  const QStringList expected{localized("dj_load_a"), localized("dj_load_b"), QString(), localized("dj_reveal"),
                             localized("dj_remove")};
  // Both decks are empty and djAutoSlot is on, which sends a double click to A; the menu entry
  // decides the deck by itself.
  EXPECT_EQ(chooseFromMenu(item("One"), "dj_load_b"), expected);
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !loaded.empty(); }));
  EXPECT_EQ(loaded, std::vector<DJSlot>{DJSlot::b});
  chooseFromMenu(item("One"), "dj_reveal");
  EXPECT_EQ(revealed, QStringList{path});
  chooseFromMenu(item("One"), "dj_remove");
  EXPECT_TRUE(setlists.active()->items.isEmpty());
  EXPECT_EQ(bar->selectedRef(), "One.tlv");
  EXPECT_TRUE(script.alertsShown.empty());
  revealInFinder.clear();
}

}  // namespace

}  // namespace setlist_bar_test
