// The play tab put together, under QtTest with real mouse events over a
// setlist store kept in memory and scripted prompts: the panes' widths from
// the user defaults and by dragging their splitters, hiding and showing the
// panes, the loading overlay, what the tab does each time it shows, and the
// playlists sidebar choosing, creating, renaming and deleting playlists.
#include "app/lang.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "player/memory_setlist_store.h"
#include "player/player_library.h"
#include "player/player_sidebar_view.h"
#include "player/player_tab_fixture.h"
#include "player/player_tab_view.h"
#include "player/player_track_list_view.h"
#include "player/talven_splitter.h"
#include "player/track_rows_view.h"
#include "support/scripted_dialogs.h"
#include "support/screens.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QUuid>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace player_tab_view_test {

namespace {

// Tests delete this file to get back to a state with nothing stored.
QString defaultsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/TALVEN/user_defaults.json");
}

// The value under the key in the user defaults file as jq reads it; "null" when absent.
std::string storedByJq(const char* key) {
  // Before the first write there is no file, and jq would fail on it; the answer is the same as
  // for an absent key.
  if (!QFile::exists(defaultsFile())) return "null";
  std::string out;
  // Reading with jq checks what really stands in the file, independently of the program's own
  // reader. Key and path sit inside single quotes for the shell, so neither may contain one.
  EXPECT_EQ(testenv::run("jq -c '.\"" + std::string(key) + "\"' '" + defaultsFile().toStdString() + "'", &out), 0);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Through the window, as the pointer does: presses in the middle of the
// strip, moves by each of the steps (points from the press) and, unless held,
// releases at the last one. The strip keeps the pointer while the button is
// down, also when its pane's new width moves it away under the pointer.
void dragStrip(QWidget* strip, const std::vector<int>& steps, bool release = true) {
  // The window handle exists only once the window has been created, so the tab must be shown
  // before a drag.
  QWindow* window = strip->window()->windowHandle();
  // Fixed once, in window coordinates. The strip moves along with its pane, so a point taken anew
  // from it at each step would add the movement twice.
  const QPoint start = strip->mapTo(strip->window(), strip->rect().center());
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  int last = 0;
  // Steps are offsets from the press and do not add up: {10, 200, 500} ends 500 points to the
  // right, not 710.
  for (int step : steps) {
    QTest::mouseMove(window, start + QPoint(step, 0));
    last = step;
  }
  // With release false the button stays down, and the caller has to release it before the next
  // drag.
  if (release) QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(last, 0));
}

// Both languages: each screen in English, then its "-de" twin.
template <typename Shoot>
void inBothLanguages(Shoot shoot) {
  // The events are processed before each shot so that the widgets have taken over the new texts.
  // English is restored at the end, because later checks and screens count on it.
  for (const auto& [language, suffix] : {std::pair{"en", ""}, std::pair{"de", "-de"}}) {
    TALVENLang::shared().setLanguage(QString::fromLatin1(language));
    announceLanguageChange();
    QCoreApplication::processEvents();
    shoot(QString::fromLatin1(suffix));
  }
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  announceLanguageChange();
  QCoreApplication::processEvents();
}

// The window with the open menu drawn where it popped up, as the user sees both.
void saveWithMenu(QWidget& window, QMenu& menu, const QString& name) {
  QCoreApplication::processEvents();
  // A popup menu is a window of its own and is not part of this grab, so it is drawn on top,
  // offset by the distance between the two windows' global origins.
  QPixmap shot = window.grab();
  // The painter is a temporary that ends with this statement, which leaves the pixmap free to be
  // saved on the next line.
  QPainter(&shot).drawPixmap(menu.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), menu.grab());
  EXPECT_TRUE(shot.save(testenv::screensDir() + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

QStringList fileNames(const QStringList& paths) {
  QStringList names;
  for (const QString& path : paths) names << QFileInfo(path).fileName();
  return names;
}

}  // namespace

// A test first fills store_ and script_, then calls showTab() and works on the tab through real
// events. What is in the store before showTab() decides what the tab finds when it first shows.
class PlayerTabViewTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    // As the program: texts of the player's model come from the language.
    languageLookup.fill([](const QString& key) { return TALVENLang::shared().lookup(key); });
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script_));
    TLVSetlist library;
    library.id = QStringLiteral("library");
    library.name = QStringLiteral("Library");
    library.roots.insert(QString(), dir_);
    TLVSetlist warmUp;
    warmUp.id = QStringLiteral("P1");
    warmUp.name = QStringLiteral("Warm-up");
    warmUp.roots.insert(QString(), dir_);
    // Tests address the playlists by position: lists[0] is the library and lists[1] is the warm-up
    // list "P1", unless a test reorders them.
    store_.lists = {library, warmUp};
    store_.active = QStringLiteral("library");
    library_.setStore(&store_);
  }
  void TearDown() override {
    held_->store(false);
    // The tab goes first, while the dialogs, the language lookup and the store it works with are
    // still in place. The stack owns tab_ and other_, so both pointers are dead from here on.
    stack_.reset();
    setTalvenDialogs(nullptr);
    languageLookup.clear();
    PlayerTabTest::TearDown();
  }

  // The tab as the main window holds it: a page of a stack, beside another
  // page, so that it can be left and shown again.
  PlayerTabView& showTab() {
    // A second call in the same test destroys the earlier stack and its tab. References returned
    // before, and widgets taken from them, must not be used after that.
    stack_ = std::make_unique<QStackedWidget>();
    PlayerTabServices services = recordingServices();
    services.library = &library_;
    tab_ = new PlayerTabView(std::make_unique<PlayerTabModel>(std::move(services), countingJobs()));
    // Without its ticker the model does not change by itself between two steps of a test.
    tab_->model().ticker().stop();
    other_ = new QWidget;
    stack_->addWidget(other_);
    stack_->addWidget(tab_);
    stack_->setCurrentWidget(tab_);
    // The fixed width matters: the pane tests compare against it, such as the list being wider
    // than 1100 once both panes are hidden.
    stack_->resize(1200, 720);
    stack_->show();
    // Mouse events sent through the window need it to be on screen; settle() then lets the work
    // started by showing the tab finish.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(stack_.get()));
    settle();
    return *tab_;
  }
  // Leaves and shows the same tab again, so its model keeps its state; only what the tab does on
  // being shown is repeated.
  void leaveAndReturn() {
    stack_->setCurrentWidget(other_);
    stack_->setCurrentWidget(tab_);
    settle();
  }
  // Files of the fixture folder added to a playlist of the store.
  QStringList addTo(const QString& id, int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << wav(QStringLiteral("%1_%2.wav").arg(id).arg(i), 2);
    // addPaths() adds to whichever playlist is active, so the wanted one is made active for the
    // call and the former one put back. The rebuild comes after that, so that the library matches
    // the restored playlist again.
    const QString before = store_.active;
    store_.active = id;
    library_.addPaths(files);
    store_.active = before;
    QCoreApplication::processEvents();
    library_.rebuild();
    return files;
  }
  // Null when no row shows that playlist.
  PlayerPlaylistRow* row(const QString& id) const {
    for (PlayerPlaylistRow* row : tab_->sidebar()->rows())
      if (row->playlist().id == id) return row;
    return nullptr;
  }
  // The entries of the row's context menu, opened by a right click.
  QStringList menuOf(PlayerPlaylistRow* row) {
    // Sent directly to the row. The call returns with the menu still open, so the menu has to be
    // shown without a loop of its own; one that blocked would hang the test here.
    QContextMenuEvent event(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
    QApplication::sendEvent(row, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    EXPECT_NE(menu, nullptr);
    QStringList entries;
    if (!menu) return entries;
    for (QAction* action : menu->actions()) entries << action->text();
    // A guarded pointer: it turns null if the menu is deleted. The caller closes the menu,
    // directly or through chooseInMenu(), before opening another, as the active popup is what gets
    // found.
    lastMenu_ = menu;
    return entries;
  }
  // Needs a menu opened by menuOf() before. The entry is matched by its full text in the current
  // language; when none matches, the menu is just closed.
  void chooseInMenu(const QString& entry) {
    ASSERT_TRUE(lastMenu_);
    for (QAction* action : lastMenu_->actions())
      if (action->text() == entry) action->trigger();
    // Triggering an action from code does not close the popup as a click would.
    lastMenu_->close();
    QCoreApplication::processEvents();
    settle();
  }
  // The event goes straight to the widget, even when another one covers it. A test of what the
  // pointer can reach has to click through the window.
  void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    QCoreApplication::processEvents();
    settle();
  }

  // The dialogs work on this object itself, so a test can set answers and read the prompts shown
  // after SetUp().
  ScriptedDialogs::Script script_;
  // Declared before library_, which keeps a pointer to it: members are destroyed in reverse order,
  // so the store outlives the library.
  MemorySetlistStore store_;
  PlayerLibrary library_;
  std::unique_ptr<QStackedWidget> stack_;
  PlayerTabView* tab_ = nullptr;
  QWidget* other_ = nullptr;
  QPointer<QMenu> lastMenu_;
};

TEST_F(PlayerTabViewTest, PaneWidthsComeFromTheUserDefaults) {
  struct Case {
    const char* name;
    std::function<void()> store;
    int side, info;
    bool sideShown;
  };
  // Defaults are 180 for the sidebar and 260 for the info pane. Zero and negative widths fall back
  // to them, and so does a switch whose stored value is not a boolean. 600 is above the 380 a drag
  // allows, yet it is used as stored.
  const std::vector<Case> cases = {
      {"nothing stored", [] {}, 180, 260, true},
      {"zero and negative widths",
       [] {
         setUserDefaultDouble(QStringLiteral("talven_player_sideW"), 0);
         setUserDefaultDouble(QStringLiteral("talven_player_infoW"), -5);
       },
       180, 260, true},
      {"a width beyond the bounds stays",
       [] { setUserDefaultDouble(QStringLiteral("talven_player_sideW"), 600); }, 600, 260, true},
      {"a switch stored as text",
       [] { setUserDefaultText(QStringLiteral("talven_player_showSide"), QStringLiteral("no")); }, 180, 260, true},
      {"the sidebar switched off",
       [] { setUserDefaultBool(QStringLiteral("talven_player_showSide"), false); }, 180, 260, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty file, or the widths and switches of the one before would
    // carry over.
    QFile::remove(defaultsFile());
    c.store();
    PlayerTabView& tab = showTab();
    EXPECT_EQ(tab.sidebarPane()->width(), c.side);
    EXPECT_EQ(tab.infoPane()->width(), c.info);
    EXPECT_EQ(tab.sidebarPane()->isVisible(), c.sideShown);
    EXPECT_EQ(tab.sidebarSplitter()->isVisible(), c.sideShown);
    EXPECT_TRUE(tab.infoPane()->isVisible());
  }
}

TEST_F(PlayerTabViewTest, SplittersDragWithinTheirBoundsAndStoreOnRelease) {
  struct Case {
    const char* name;
    bool info;  // the info splitter, else the sidebar's
    std::optional<double> stored;
    std::vector<int> steps;
    double width;
  };
  // The sidebar runs from 140 to 380: 180 + 500 is cut to 380 and 180 - 300 is raised to 140. The
  // info pane lies right of its strip, so the sign turns: 260 - 100 = 160 is raised to 200, and
  // 260 + 50 gives 310. A stored 600 comes down to 380 with the first point moved.
  const std::vector<Case> cases = {
      {"sidebar 500 right", false, std::nullopt, {10, 200, 500}, 380},
      {"sidebar far left", false, std::nullopt, {-300}, 140},
      {"sidebar 30 right", false, std::nullopt, {30}, 210},
      {"info right narrows", true, std::nullopt, {40, 100}, 200},
      {"info left widens", true, std::nullopt, {-50}, 310},
      {"stored 600 clamped by a drag", false, 600.0, {1}, 380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(defaultsFile());
    if (c.stored) setUserDefaultDouble(QStringLiteral("talven_player_sideW"), *c.stored);
    PlayerTabView& tab = showTab();
    TALVENSplitter* strip = c.info ? tab.infoSplitter() : tab.sidebarSplitter();
    QWidget* pane = c.info ? tab.infoPane() : tab.sidebarPane();
    const char* key = c.info ? "talven_player_infoW" : "talven_player_sideW";
    const std::string before = storedByJq(key);
    dragStrip(strip, c.steps, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane->width(), c.width);
    // startW() holds a value only while a drag is going on.
    EXPECT_TRUE(strip->startW().has_value());
    EXPECT_EQ(storedByJq(key), before);  // not while the drag goes on
    // The release is at the strip's present centre, which need not be the last pointer position;
    // the width stored is still the one the last move gave.
    QTest::mouseRelease(strip->window()->windowHandle(), Qt::LeftButton, {},
                        strip->mapTo(strip->window(), strip->rect().center()));
    EXPECT_FALSE(strip->startW().has_value());
    // std::stod throws on "null", so a width that was never written fails the test as well.
    EXPECT_EQ(std::stod(storedByJq(key)), c.width);
  }
}

// The pointer moves by whole points; a bound the drag runs into gives the
// fractions: from a stored 379.6 the clamped 380 is 0.4 away, from 379.5 it
// is half a point.
TEST_F(PlayerTabViewTest, AChangeUnderHalfAPointIsNotWritten) {
  struct Case {
    double stored, width;
  };
  // Both drags run into the bound at 380. From 379.6 the change is 0.4, so nothing is written and
  // the model also goes back to 379.6. From 379.5 it is exactly 0.5, which already counts, and 380
  // is kept.
  for (const Case c : {Case{379.6, 379.6}, Case{379.5, 380}}) {
    SCOPED_TRACE(c.stored);
    setUserDefaultDouble(QStringLiteral("talven_player_sideW"), c.stored);
    PlayerTabView& tab = showTab();
    dragStrip(tab.sidebarSplitter(), {1, 3});
    EXPECT_EQ(tab.model().sideW(), c.width);
    EXPECT_EQ(userDefaultDouble(QStringLiteral("talven_player_sideW")), c.width);
  }
}

TEST_F(PlayerTabViewTest, HidingAPaneKeepsItsWidth) {
  PlayerTabView& tab = showTab();
  // Moving the strip 60 to the left widens the pane from 260 to 320, a width that differs from the
  // default, so a reset on showing it again would be noticed.
  dragStrip(tab.infoSplitter(), {-60});
  ASSERT_EQ(tab.infoPane()->width(), 320);
  for (QToolButton* button : {tab.trackList()->sidebarSwitch(), tab.trackList()->infoSwitch()}) click(button);
  EXPECT_FALSE(tab.sidebarPane()->isVisible());
  EXPECT_FALSE(tab.infoPane()->isVisible());
  EXPECT_FALSE(tab.infoSplitter()->isVisible());
  // The list takes the room.
  EXPECT_GT(tab.trackList()->width(), 1100);
  EXPECT_EQ(userDefaultBool(QStringLiteral("talven_player_showInfo")), false);
  for (QToolButton* button : {tab.trackList()->sidebarSwitch(), tab.trackList()->infoSwitch()}) click(button);
  EXPECT_EQ(tab.infoPane()->width(), 320);
  EXPECT_EQ(tab.sidebarPane()->width(), 180);
}

TEST_F(PlayerTabViewTest, TheLoadingOverlayCoversTheTab) {
  PlayerTabView& tab = showTab();
  EXPECT_FALSE(tab.loadingOverlay()->isVisible());
  tab.model().setLoading(true);
  QCoreApplication::processEvents();
  EXPECT_TRUE(tab.loadingOverlay()->isVisible());
  EXPECT_EQ(tab.loadingOverlay()->geometry(), tab.rect());
  EXPECT_EQ(tab.loadingProgress()->maximum(), 0);  // indeterminate
  EXPECT_EQ(tab.loadingLabel()->text(), localized(QStringLiteral("player_loading")));
  // What lies below takes no click: the window's click on the import button
  // meets the overlay.
  QPushButton* import = tab.trackList()->importButton();
  // Not click(), which would hand the event to the button itself and get past the overlay. An open
  // panel in the script would show that the button had been reached.
  QTest::mouseClick(stack_->windowHandle(), Qt::LeftButton, {}, import->mapTo(stack_.get(), import->rect().center()));
  QCoreApplication::processEvents();
  EXPECT_TRUE(script_.openPanelsShown.empty());
  tab.model().setLoading(false);
  EXPECT_FALSE(tab.loadingOverlay()->isVisible());
}

TEST_F(PlayerTabViewTest, ShowingTheTabRefillsOnlyAnEmptyQueue) {
  const QStringList files = addTo(QStringLiteral("library"), 2);
  // The process-wide play state the tab takes over.
  setRepeatMode(TALVENRepeatMode::all);
  shuffleOn = true;
  masterVolume = 0.5f;
  PlayerTabView& tab = showTab();
  EXPECT_EQ(fileNames(playQueue), fileNames(files));
  EXPECT_EQ(tab.model().repeatMode(), QStringLiteral("all"));
  EXPECT_TRUE(tab.model().shuffleOn());
  EXPECT_DOUBLE_EQ(tab.model().volume(), 0.5);

  // A queue with something in it stays as it is.
  talvenQueueRemove(0);
  playQueueIndex = 0;
  leaveAndReturn();
  EXPECT_EQ(fileNames(playQueue), fileNames({files[1]}));
  EXPECT_EQ(tab.model().activeIndex(), 0);

  // An empty one is filled from the active playlist again.
  talvenQueueClear();
  leaveAndReturn();
  EXPECT_EQ(fileNames(playQueue), fileNames(files));
  // A refill leaves nothing current, unlike the kept queue above, whose index 0 was taken over.
  EXPECT_EQ(tab.model().activeIndex(), -1);
}

TEST_F(PlayerTabViewTest, OpenedFilesJoinQueueAndPlaylistWithoutAScan) {
  PlayerTabView& tab = showTab();
  const QStringList files = {wav(QStringLiteral("a.wav"), 2), wav(QStringLiteral("b.wav"), 2)};
  // Empties the record of file reads made while the tab was being shown, so that the last check
  // sees only those caused by the opened files.
  calls_->taken(calls_->reads);
  tab.model().addOpenedFiles(files);
  settle();
  EXPECT_EQ(fileNames(playQueue), fileNames(files));
  EXPECT_EQ(store_.lists[0].items.size(), 2);
  // The rows show them at once; their lengths wait for the next scan.
  EXPECT_FALSE(tab.trackList()->emptyState()->isVisible());
  EXPECT_EQ(tab.trackList()->rows()->rowCount(), 2);
  EXPECT_TRUE(calls_->taken(calls_->reads).empty());
}

TEST_F(PlayerTabViewTest, FilesDroppedAnywhereOnTheTabJoinTheQueue) {
  PlayerTabView& tab = showTab();
  int serial = 0;
  // One target each in the sidebar, the info pane and the transport. A new file name per round
  // keeps an earlier drop from passing for the present one.
  for (QWidget* target : {tab.sidebar()->rowsArea()->viewport(), tab.infoPane(), tab.transportPane()}) {
    SCOPED_TRACE(target->metaObject()->className());
    const QString file = wav(QStringLiteral("dropped%1.wav").arg(serial++), 2);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    // The window system hands the drag to the widget under the pointer.
    const QPoint at = target->mapTo(stack_.get(), target->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // This is the deepest child at that point, often not the target itself. Qt offers the drag to
    // its parents in turn until one accepts it.
    QWidget* receiver = stack_->childAt(at);
    ASSERT_NE(receiver, nullptr);
    // The enter event must come first: Qt delivers the drop to the widget that accepted the enter.
    QApplication::sendEvent(receiver, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
    // The file may join the queue some time after the drop, hence the wait of up to 5 s.
    EXPECT_TRUE(testenv::processEventsUntil([&] { return playQueue.contains(file); }, 5000));
  }
}

TEST_F(PlayerTabViewTest, SidebarRowsShowThePlaylists) {
  PlayerTabView& tab = showTab();
  ASSERT_EQ(tab.sidebar()->rows().size(), 2);
  PlayerPlaylistRow* library = row(QStringLiteral("library"));
  PlayerPlaylistRow* warmUp = row(QStringLiteral("P1"));
  // The library's row takes its text from the language, while other playlists show the name in the
  // store.
  EXPECT_EQ(library->label()->text(), localized(QStringLiteral("player_library")));
  EXPECT_EQ(warmUp->label()->text(), QStringLiteral("Warm-up"));
  EXPECT_TRUE(library->active());
  EXPECT_EQ(library->label()->font().weight(), QFont::DemiBold);
  EXPECT_EQ(warmUp->label()->font().weight(), QFont::Normal);
  EXPECT_GT(library->ground().alpha(), 0);
  EXPECT_EQ(warmUp->ground().alpha(), 0);
  EXPECT_EQ(tab.sidebar()->heading()->text(), localized(QStringLiteral("player_playlists")));

  // The library can be renamed but offers no delete entry.
  EXPECT_EQ(menuOf(library), QStringList{localized(QStringLiteral("player_pl_rename"))});
  lastMenu_->close();
  EXPECT_EQ(menuOf(warmUp), (QStringList{localized(QStringLiteral("player_pl_rename")),
                                         localized(QStringLiteral("player_pl_delete"))}));
  lastMenu_->close();
}

TEST_F(PlayerTabViewTest, NewPlaylistCancelledOrBlankChangesNothing) {
  PlayerTabView& tab = showTab();
  // One answer per click: the first prompt is cancelled, the second confirmed with nothing typed.
  // Neither may add a list, change the active one or save the store.
  script_.promptAnswers = {std::nullopt, QString()};
  click(tab.sidebar()->newButton());
  click(tab.sidebar()->newButton());
  ASSERT_EQ(script_.promptsShown.size(), 2u);
  EXPECT_EQ(script_.promptsShown[0].title, localized(QStringLiteral("player_new_playlist")));
  EXPECT_EQ(script_.promptsShown[0].text, QString());
  EXPECT_EQ(store_.lists.size(), 2);
  EXPECT_EQ(store_.active, QStringLiteral("library"));
  EXPECT_EQ(store_.saves, 0);
}

TEST_F(PlayerTabViewTest, ANewPlaylistBecomesActiveWhileTheMixerPlaysOn) {
  addTo(QStringLiteral("library"), 2);
  PlayerTabView& tab = showTab();
  ASSERT_EQ(playQueue.size(), 2);
  // Drops the calls made while showing the tab, so the count at the end covers only the new
  // playlist.
  calls_->taken(calls_->calls);
  script_.promptAnswers = {QStringLiteral("  Encore ")};
  click(tab.sidebar()->newButton());
  ASSERT_EQ(store_.lists.size(), 3);
  const TLVSetlist& made = store_.lists.last();
  // The blanks around the typed name are cut off.
  EXPECT_EQ(made.name, QStringLiteral("Encore"));
  EXPECT_FALSE(QUuid::fromString(made.id).isNull());
  EXPECT_EQ(made.roots.value(QString()), QStringLiteral("library"));
  EXPECT_TRUE(made.items.isEmpty());
  EXPECT_EQ(store_.active, made.id);
  EXPECT_TRUE(playQueue.isEmpty());
  EXPECT_TRUE(tab.trackList()->emptyState()->isVisible());
  EXPECT_TRUE(row(made.id)->active());
  const std::vector<std::string> calls = calls_->taken(calls_->calls);
  // The queue is emptied for the new playlist, yet the mixer is not stopped; choosing an existing
  // playlist does stop it.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopMixer"), 0);
}

TEST_F(PlayerTabViewTest, ChoosingAPlaylistStopsTheMixerButNotTheMediaPlayer) {
  // Only this playlist gets files. The library stays empty, so the three queued names can come
  // from the click alone.
  const QStringList warmUp = addTo(QStringLiteral("P1"), 3);
  PlayerTabView& tab = showTab();
  calls_->taken(calls_->calls);
  click(row(QStringLiteral("P1")));
  EXPECT_EQ(store_.active, QStringLiteral("P1"));
  EXPECT_EQ(fileNames(playQueue), fileNames(warmUp));
  EXPECT_TRUE(row(QStringLiteral("P1"))->active());
  EXPECT_EQ(tab.trackList()->playlistLabel()->text(), QStringLiteral("Warm-up"));
  const std::vector<std::string> calls = calls_->taken(calls_->calls);
  // Exactly one stop: a second one would mean that the playlist was loaded twice.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopMixer"), 1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stopMediaPlayer"), 0);
}

TEST_F(PlayerTabViewTest, RenamingTheActivePlaylistKeepsQueueAndCurrentRow) {
  const QStringList warmUp = addTo(QStringLiteral("P1"), 3);
  store_.active = QStringLiteral("P1");
  library_.rebuild();
  PlayerTabView& tab = showTab();
  // Row 1 is made current as a marker: reloading the queue would set the index back to -1, even
  // with the same files in it.
  tab.model().setActiveIndex(1);
  script_.promptAnswers = {QStringLiteral("Main set")};
  menuOf(row(QStringLiteral("P1")));
  chooseInMenu(localized(QStringLiteral("player_pl_rename")));
  QCoreApplication::processEvents();
  EXPECT_EQ(store_.lists[1].name, QStringLiteral("Main set"));
  EXPECT_EQ(row(QStringLiteral("P1"))->label()->text(), QStringLiteral("Main set"));
  EXPECT_EQ(fileNames(playQueue), fileNames(warmUp));
  EXPECT_EQ(tab.model().activeIndex(), 1);
}

TEST_F(PlayerTabViewTest, DeletingReloadsFromThePlaylistTheStoreMakesActive) {
  const QStringList library = addTo(QStringLiteral("library"), 2);
  addTo(QStringLiteral("P1"), 3);
  // The order is now P1, library. The two lists differ in length, 3 files against 2, so the queue
  // shows which of them it was loaded from.
  store_.lists.move(0, 1);  // the first one left after the delete is the library
  store_.active = QStringLiteral("P1");
  library_.rebuild();
  PlayerTabView& tab = showTab();
  ASSERT_EQ(playQueue.size(), 3);
  menuOf(row(QStringLiteral("P1")));
  chooseInMenu(localized(QStringLiteral("player_pl_delete")));
  QCoreApplication::processEvents();
  EXPECT_EQ(store_.active, QStringLiteral("library"));
  EXPECT_EQ(fileNames(playQueue), fileNames(library));
  EXPECT_EQ(tab.sidebar()->rows().size(), 1);
  // The library itself is never deleted; the queue is reloaded all the same.
  tab.model().deletePlaylist(QStringLiteral("library"));
  EXPECT_EQ(store_.lists.size(), 1);
  EXPECT_EQ(fileNames(playQueue), fileNames(library));
}

TEST_F(PlayerTabViewTest, APlaylistOfUnresolvableItemsShowsTheEmptyState) {
  const QStringList files = addTo(QStringLiteral("P1"), 2);
  for (const QString& file : files) QFile::remove(file);
  // With the files removed and the root pointing to a missing folder, the items cannot be found by
  // either way. They stay in the playlist, but none reaches the queue.
  store_.lists[1].roots.insert(QString(), dir_ + QStringLiteral("/gone"));
  PlayerTabView& tab = showTab();
  click(row(QStringLiteral("P1")));
  EXPECT_TRUE(playQueue.isEmpty());
  EXPECT_TRUE(tab.trackList()->emptyState()->isVisible());
  EXPECT_FALSE(tab.trackList()->rowsArea()->isVisible());
}

// player-tab.png (six kinds queued, one playing, both panes), player-tab-loading.png,
// player-tab-panes-hidden.png and player-sidebar-menu.png, each with its -de twin.
TEST_F(PlayerTabViewTest, Screens) {
  const QStringList files = shelfOfKinds();
  // Gives each row a length of its own, from 65 s for the first file to 370 s for the sixth,
  // before the tab is there to read them.
  for (qsizetype i = 0; i < files.size(); ++i) lengths_[files[i]] = 61.0 * static_cast<double>(i + 1) + 4;
  library_.addPaths(files);
  PlayerTabView& tab = showTab();
  // The movie plays on the media player.
  TrackRowsView* rows = tab.trackList()->rows();
  // Row 5 is the sixth file. The double click lands on its title and makes it current, as the
  // ASSERT below confirms.
  QTest::mouseDClick(rows, Qt::LeftButton, {}, rows->pieces(5).title.center().toPoint());
  settle();
  tab.model().setPlaying(true);
  ASSERT_EQ(tab.model().activeIndex(), 5);
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(*stack_, QStringLiteral("player-tab") + suffix); });
  tab.model().setLoading(true);
  inBothLanguages(
      [&](const QString& suffix) { testenv::saveScreen(*stack_, QStringLiteral("player-tab-loading") + suffix); });
  tab.model().setLoading(false);
  inBothLanguages([&](const QString& suffix) {
    // The menu is opened anew for each language, so that its entries are made with the texts of
    // that language.
    menuOf(row(QStringLiteral("P1")));
    saveWithMenu(*stack_, *lastMenu_, QStringLiteral("player-sidebar-menu") + suffix);
    lastMenu_->close();
  });
  // Both panes are still shown at this point, so one toggle each hides them.
  tab.model().toggleSidebar();
  tab.model().toggleInfoPanel();
  inBothLanguages(
      [&](const QString& suffix) { testenv::saveScreen(*stack_, QStringLiteral("player-tab-panes-hidden") + suffix); });
}

}  // namespace player_tab_view_test
