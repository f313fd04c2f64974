// The play tab's track list under QtTest with real mouse, drag and drop
// events over the tab's model, a playlist in a setlist store kept in memory
// and scripted panels: the empty state and the import panel, the header, a
// click and a double click, dropped files, reordering by drag, removal, the
// kind badges and the playing mark, the hint, and renaming a playlist.
#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/user_defaults.h"
#include "player/memory_setlist_store.h"
#include "player/player_library.h"
#include "player/player_tab_fixture.h"
#include "player/track_list_rules.h"
#include "player/player_track_list_view.h"
#include "player/track_rows_view.h"
#include "support/scripted_dialogs.h"
#include "support/set_item.h"
#include "support/screens.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>

namespace player_track_list_test {

namespace {

QColor white(double opacity) { return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity)); }
const QColor kBase = QColor::fromRgb(0x1c, 0x1c, 0x1e);

bool near(const QColor& a, const QColor& b, int tolerance = 4) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// Both languages: each screen in English, then its "-de" twin.
template <typename Shoot>
void inBothLanguages(Shoot shoot) {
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

// Drags the data onto the widget at the point and drops it there, as the
// window system delivers a drag from another program; true when the drop was taken.
bool dropOn(QWidget* target, QPoint at, const QMimeData& data) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

QStringList fileNames(const QStringList& paths) {
  QStringList names;
  for (const QString& path : paths) names << QFileInfo(path).fileName();
  return names;
}

}  // namespace

class PlayerTrackListTest : public PlayerTabTest {
 protected:
  void SetUp() override {
    PlayerTabTest::SetUp();
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script_));
    TLVSetlist playlist;
    playlist.id = QStringLiteral("P1");
    playlist.name = QStringLiteral("Warm-up");
    playlist.roots.insert(QString(), dir_);
    store_.lists = {playlist};
    store_.active = QStringLiteral("P1");
    library_.setStore(&store_);
  }
  void TearDown() override {
    held_->store(false);  // a held lift lets go, or the queue's drain would wait for ever
    list_.reset();
    setTalvenDialogs(nullptr);
    PlayerTabTest::TearDown();
  }

  // The model over the playlists, and the list over it as the tab shows it.
  PlayerTabModel& makeListModel() {
    list_.reset();
    PlayerTabServices services = recordingServices();
    services.library = &library_;
    model_ = std::make_unique<PlayerTabModel>(std::move(services), countingJobs());
    model_->ticker().stop();
    return *model_;
  }
  PlayerTrackListView& showList() {
    list_ = std::make_unique<PlayerTrackListView>(*model_);
    list_->setStyleSheet(QStringLiteral("PlayerTrackListView { background: %1; }").arg(kBase.name()));
    list_->setAttribute(Qt::WA_StyledBackground);
    list_->resize(760, 560);
    list_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list_.get()));
    return *list_;
  }
  // The files join the playlist and the queue is filled from it, as choosing
  // the playlist does.
  void queuePlaylist(const QStringList& files) {
    library_.addPaths(files);
    model_->reloadQueue();
    settle();
  }
  QStringList wavs(int count) {
    QStringList files;
    for (int i = 0; i < count; ++i) files << wav(QStringLiteral("t%1.wav").arg(i), 2);
    return files;
  }
  QStringList playlistFiles() const {
    QStringList names;
    for (const TLVSetItem& item : store_.lists[0].items) names << QFileInfo(item.ref).fileName();
    return names;
  }

  TrackRowsView* rows() const { return list_->rows(); }
  QPoint titleOf(int64_t row) const { return rows()->pieces(row).title.center().toPoint(); }
  void click(QPoint at) { QTest::mouseClick(rows(), Qt::LeftButton, {}, at); }
  void doubleClick(int64_t row) { QTest::mouseDClick(rows(), Qt::LeftButton, {}, titleOf(row)); }
  // Presses on the row and moves away with the button down: the row's drag starts.
  void dragRow(int64_t row) {
    const QPoint from = titleOf(row);
    QTest::mousePress(rows(), Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 20)), rows()->mapToGlobal(QPointF(from + QPoint(0, 20))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(rows(), &move);
  }

  ScriptedDialogs::Script script_;
  MemorySetlistStore store_;
  PlayerLibrary library_;
  std::unique_ptr<PlayerTrackListView> list_;
};

// The pieces of the list that need no widget: the badge of every kind, the
// files a drop takes, and the title of an entry beyond the stored titles.
TEST(PlayerTrackListRules, BadgesDroppableFilesAndTitles) {
  const struct {
    PlayerItemKind kind;
    const char* path;
    TrackBadge badge;
  } badges[] = {
      {PlayerItemKind::tlv, "/m/a.tlv", {"TLV", "accent"}},
      {PlayerItemKind::tlvd, "/m/a.TLVD", {"TLVD", "accent"}},
      {PlayerItemKind::adm, "/m/a.wav", {"ADM", "glow"}},
      {PlayerItemKind::mc, "/m/a.flac", {"MC", "glow"}},
      {PlayerItemKind::av, "/m/a.m4a", {"M4A", "accent2"}},
      {PlayerItemKind::video, "/m/a.mov", {"MOV", "glow"}},
      {PlayerItemKind::mcvideo, "/m/a.mp4", {"MP4 MC", "glow"}},
      {PlayerItemKind::lift, "/m/a.wav", {"3D", "accent"}},
      {PlayerItemKind::unknown, "/m/a.ogg", {"?", ""}},
  };
  for (const auto& c : badges) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(trackBadge(c.kind, QString::fromLatin1(c.path)), c.badge);
  }

  const struct {
    const char* path;
    bool taken;
  } drops[] = {{"/m/X.WAV", true}, {"/m/b.FLAC", true}, {"/m/c.tlvd", true}, {"/m/d.m4v", true},
               {"/m/e.aifc", false}, {"/m/notes.txt", false}, {"/m/folder", false}, {"/m/.wav", false}};
  for (const auto& c : drops) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(isDroppableFile(QString::fromLatin1(c.path)), c.taken);
  }
  EXPECT_EQ(droppableExtensions().size(), 15);

  talvenQueueClear();
  talvenQueueAddAll({QStringLiteral("/m/one.wav"), QStringLiteral("/m/two.live.flac")});
  playQueueTitles.removeLast();  // titles shorter than the queue
  EXPECT_EQ(trackTitle(0, playQueue[0]), QStringLiteral("one"));
  EXPECT_EQ(trackTitle(1, playQueue[1]), QStringLiteral("two.live"));
  talvenQueueClear();
}

// An empty queue shows the empty state; its button and the header's run the
// same panel, which offers every audio and movie type and the packages; the
// chosen files join the queue and the playlist; a cancel adds nothing.
TEST_F(PlayerTrackListTest, TheEmptyStateAndTheHeaderRunTheSameImportPanel) {
  makeListModel();
  PlayerTrackListView& list = showList();
  EXPECT_TRUE(list.emptyState()->isVisible());
  EXPECT_FALSE(list.rowsArea()->isVisible());

  const QStringList files = wavs(3);
  script_.multiFileAnswers = {{files[0], files[1]}, {}, {files[2]}};
  QTest::mouseClick(list.emptyImportButton(), Qt::LeftButton);
  EXPECT_EQ(fileNames(playQueue), fileNames({files[0], files[1]}));
  EXPECT_EQ(playlistFiles(), fileNames({files[0], files[1]}));
  EXPECT_FALSE(list.emptyState()->isVisible());
  EXPECT_TRUE(list.rowsArea()->isVisible());
  EXPECT_EQ(rows()->rowCount(), 2);

  QTest::mouseClick(list.importButton(), Qt::LeftButton);  // cancelled
  EXPECT_EQ(playQueue.size(), 2);
  QTest::mouseClick(list.importButton(), Qt::LeftButton);
  EXPECT_EQ(fileNames(playQueue), fileNames(files));
  EXPECT_EQ(playlistFiles(), fileNames(files));

  ASSERT_EQ(script_.openPanelsShown.size(), 3u);
  for (const TALVENFilePanel& panel : script_.openPanelsShown) {
    EXPECT_EQ(panel.nameFilters, script_.openPanelsShown[0].nameFilters);
    ASSERT_EQ(panel.nameFilters.size(), 1);
    const QStringList patterns = panel.nameFilters[0].split(QLatin1Char(' '));
    for (const char* type : {"*.wav", "*.aifc", "*.bwf", "*.mp4", "*.mov", "*.tlv", "*.tlvd"})
      EXPECT_TRUE(patterns.contains(QLatin1String(type))) << type;
    EXPECT_FALSE(patterns.contains(QStringLiteral("*.txt")));
  }
}

// The header names the active playlist after a dot ("library" by its own
// text; no dot without one); its switches show and hide the side panes and
// remember the choice.
TEST_F(PlayerTrackListTest, TheHeaderNamesThePlaylistAndItsSwitchesFlipThePanes) {
  TLVSetlist library;
  library.id = QStringLiteral("library");
  library.name = QStringLiteral("Music");
  store_.lists << library;
  makeListModel();
  PlayerTrackListView& list = showList();
  const struct {
    const char* active;
    const char* shown;  // none: no dot, no name
  } cases[] = {{"P1", "Warm-up"}, {"library", "player_library"}, {"gone", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    store_.active = QString::fromLatin1(c.active);
    library_.rebuild();
    EXPECT_EQ(list.dotLabel()->isVisible(), c.shown != nullptr);
    EXPECT_EQ(list.playlistLabel()->isVisible(), c.shown != nullptr);
    if (c.shown) {
      EXPECT_EQ(list.playlistLabel()->text(), talvenLocalized(QString::fromLatin1(c.shown)));
    }
    EXPECT_EQ(list.titleLabel()->text(), QStringLiteral("Tracks"));
  }

  for (auto [button, key] : {std::pair{list.sidebarSwitch(), "talven_player_showSide"},
                             std::pair{list.infoSwitch(), "talven_player_showInfo"}}) {
    SCOPED_TRACE(key);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(userDefaultBool(QString::fromLatin1(key)), false);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(userDefaultBool(QString::fromLatin1(key)), true);
  }
  EXPECT_TRUE(model_->showSide());
  EXPECT_TRUE(model_->showInfo());
}

// A click selects a row (its light background) and starts nothing; a double
// click starts it; the current row keeps its accent whatever is selected.
TEST_F(PlayerTrackListTest, ADoubleClickStartsARowAndAClickOnlySelectsIt) {
  PlayerTabModel& model = makeListModel();
  showList();
  const QStringList files = wavs(3);
  queuePlaylist(files);
  calls_->taken(calls_->calls);

  click(titleOf(1));
  EXPECT_EQ(model.selectedIdx(), 1);
  EXPECT_EQ(model.activeIndex(), -1);
  EXPECT_TRUE(calls_->taken(calls_->calls).empty());
  EXPECT_EQ(rows()->shownRow(1).background, white(0.07));

  doubleClick(2);
  EXPECT_EQ(model.activeIndex(), 2);
  EXPECT_EQ(calls_->taken(calls_->calls).front(), "stopMixer");

  click(titleOf(0));
  EXPECT_EQ(model.selectedIdx(), 0);
  EXPECT_EQ(model.activeIndex(), 2);
  const QColor accent = withOpacity(themeColor(QStringLiteral("accent")), 0.12);
  EXPECT_EQ(rows()->shownRow(2).background, accent);
  EXPECT_EQ(rows()->shownRow(2).titleWeight, QFont::DemiBold);
  EXPECT_EQ(rows()->shownRow(0).background, white(0.07));
  EXPECT_EQ(rows()->shownRow(1).background.alpha(), 0);

  // What is painted: the accent over the list's ground at the rows' left edge.
  const QImage shot = list_->grab().toImage();
  const auto leftEdge = [&](int64_t row) {
    return shot.pixelColor(rows()->mapTo(list_.get(), rows()->rowRect(row).topLeft() + QPoint(4, 4)));
  };
  EXPECT_TRUE(near(leftEdge(2), compositeOver(accent, kBase))) << leftEdge(2).name().toStdString();
  EXPECT_TRUE(near(leftEdge(0), compositeOver(white(0.07), kBase))) << leftEdge(0).name().toStdString();
  EXPECT_TRUE(near(leftEdge(1), kBase)) << leftEdge(1).name().toStdString();
}

// Files dropped from another program: accepted kinds (in any case) join the
// queue and the playlist; a folder or a text file adds nothing, yet the drop
// is taken; a drop without a file is refused.
TEST_F(PlayerTrackListTest, DroppedFilesJoinTheQueueAndThePlaylist) {
  makeListModel();
  PlayerTrackListView& list = showList();
  const QString folder = fresh(QStringLiteral("folder"));
  QDir().mkpath(folder);
  const QStringList three = wavs(3);
  const struct {
    const char* name;
    QList<QUrl> urls;
    bool taken;
    qsizetype added;
  } cases[] = {
      {"capital WAV", {QUrl::fromLocalFile(wav(QStringLiteral("X.WAV"), 2))}, true, 1},
      {"streamable package", {QUrl::fromLocalFile(streamable(QStringLiteral("take.tlvd"), 1, std::nullopt, false))}, true, 1},
      {"folder", {QUrl::fromLocalFile(folder)}, true, 0},
      {"text file", {QUrl::fromLocalFile(other(QStringLiteral("notes.txt")))}, true, 0},
      {"three files",
       {QUrl::fromLocalFile(three[0]), QUrl::fromLocalFile(three[1]), QUrl::fromLocalFile(three[2])},
       true,
       3},
      {"no file", {QUrl(QStringLiteral("https://example.org/a.wav"))}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qsizetype before = playQueue.size();
    QMimeData data;
    data.setUrls(c.urls);
    // Where the pointer is: the empty state at first, the rows later.
    QWidget* target = list.emptyState()->isVisible() ? list.emptyState() : static_cast<QWidget*>(rows());
    EXPECT_EQ(dropOn(target, target->rect().center(), data), c.taken);
    settle();
    EXPECT_EQ(playQueue.size(), before + c.added);
    EXPECT_EQ(store_.lists[0].items.size(), playQueue.size());
    EXPECT_EQ(rows()->rowCount(), playQueue.size());
  }
  EXPECT_EQ(fileNames(playQueue.mid(2)), fileNames(three));
}

// Rows dragged onto rows: onto itself nothing moves; the mark follows the
// drag from row to row, so leaving row 5 after entering row 6 keeps 6; a move
// reorders the playlist and the queue and keeps the current item current,
// also past an item of the playlist that does not resolve (no row of its
// own). After every drag no row stays faint or marked.
TEST_F(PlayerTrackListTest, DraggingARowOntoAnotherReordersThePlaylist) {
  const struct {
    const char* name;
    std::optional<int64_t> current;
    int64_t from;
    std::vector<int64_t> over;  // the rows the drag passes, in order
    bool drop;                  // dropped on the last one, else it leaves the list
    int64_t marked;             // the row marked while the drag is over the last one
    std::vector<int> order;     // the files in the queue afterwards
    bool offlineFirst;          // the playlist starts with an item that does not resolve
  } cases[] = {
      {"onto itself", std::nullopt, 3, {3}, true, 3, {0, 1, 2, 3, 4, 5, 6}, false},
      {"across rows and out", std::nullopt, 1, {4, 5, 6}, false, 6, {0, 1, 2, 3, 4, 5, 6}, false},
      {"down past the current", 2, 0, {4}, true, 4, {1, 2, 3, 0, 4, 5, 6}, false},
      {"up", std::nullopt, 5, {1}, true, 1, {0, 5, 1, 2, 3, 4, 6}, false},
      {"up behind an offline item", std::nullopt, 5, {1}, true, 1, {0, 5, 1, 2, 3, 4, 6}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.lists[0].items.clear();
    if (c.offlineFirst) store_.lists[0].items << testenv::setItem(QStringLiteral("Gone:offline.wav"));
    PlayerTabModel& model = makeListModel();
    showList();
    const QStringList files = wavs(7);
    queuePlaylist(files);
    if (c.current) doubleClick(*c.current);
    const int savesBefore = store_.saves;

    bool ran = false;
    rows()->setDragRunner([&](QDrag& drag) {
      ran = true;
      EXPECT_EQ(drag.mimeData()->text(), QString::number(c.from));
      EXPECT_EQ(rows()->shownRow(c.from).opacity, 0.4);
      bool entered = false;
      for (int64_t row : c.over) {
        const QPoint at = titleOf(row);
        if (!entered) {
          QDragEnterEvent enter(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(rows(), &enter);
          EXPECT_TRUE(enter.isAccepted());
          entered = true;
        } else {
          QDragMoveEvent move(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
          QApplication::sendEvent(rows(), &move);
        }
      }
      EXPECT_EQ(model.dropIdx(), c.marked);
      EXPECT_EQ(rows()->shownRow(c.marked).dropBar, c.marked != c.from);
      if (!c.drop) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(rows(), &leave);
        EXPECT_EQ(model.dropIdx(), std::nullopt);
        return Qt::IgnoreAction;
      }
      QDropEvent drop(QPointF(titleOf(c.over.back())), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(rows(), &drop);
      EXPECT_TRUE(drop.isAccepted());
      EXPECT_EQ(model.dragIdx(), std::nullopt);
      EXPECT_EQ(model.dropIdx(), std::nullopt);
      return Qt::MoveAction;
    });
    dragRow(c.from);
    QTest::mouseRelease(rows(), Qt::LeftButton, {}, titleOf(c.over.back()));
    EXPECT_TRUE(ran);

    QStringList expected;
    for (int i : c.order) expected << files[i];
    EXPECT_EQ(fileNames(playQueue), fileNames(expected));
    EXPECT_EQ(playlistFiles(), (c.offlineFirst ? QStringList{QStringLiteral("Gone:offline.wav")} : QStringList{}) +
                                   fileNames(expected));
    EXPECT_EQ(store_.saves > savesBefore, expected != files);
    if (c.current) {
      ASSERT_GE(model.activeIndex(), 0);
      EXPECT_EQ(playQueue[model.activeIndex()], files[*c.current]);
      EXPECT_EQ(rows()->shownRow(model.activeIndex()).background,
                withOpacity(themeColor(QStringLiteral("accent")), 0.12));
    }
    EXPECT_EQ(model.dragIdx(), std::nullopt);
    EXPECT_EQ(model.dropIdx(), std::nullopt);
    for (int64_t row = 0; row < rows()->rowCount(); ++row) EXPECT_EQ(rows()->shownRow(row).opacity, 1.0);
  }
}

// The remove button of a row takes its file out of the queue and the
// playlist; the current and the selected rows follow their items; removing
// the current row leaves no row current and stops nothing.
TEST_F(PlayerTrackListTest, RemovingARowKeepsTheCurrentAndTheSelectedItems) {
  const struct {
    const char* name;
    std::optional<int64_t> selected;
    int64_t removed;
    std::optional<int64_t> selectedAfter;
  } cases[] = {
      {"above the current", std::nullopt, 0, std::nullopt},
      {"the selected row", 3, 3, std::nullopt},
      {"above the selection", 3, 1, 2},
      {"the current row", 4, 2, 3},
  };
  constexpr int64_t kCurrent = 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store_.lists[0].items.clear();
    PlayerTabModel& model = makeListModel();
    showList();
    const QStringList files = wavs(5);
    queuePlaylist(files);
    doubleClick(kCurrent);
    if (c.selected) click(titleOf(*c.selected));
    calls_->taken(calls_->calls);

    click(rows()->pieces(c.removed).remove.center().toPoint());
    QStringList left = files;
    left.removeAt(c.removed);
    EXPECT_EQ(fileNames(playQueue), fileNames(left));
    EXPECT_EQ(playlistFiles(), fileNames(left));
    EXPECT_EQ(rows()->rowCount(), 4);
    if (c.removed == kCurrent) {
      EXPECT_EQ(model.activeIndex(), -1);
    } else {
      ASSERT_GE(model.activeIndex(), 0);
      EXPECT_EQ(playQueue[model.activeIndex()], files[kCurrent]);
    }
    EXPECT_EQ(model.selectedIdx(), c.selectedAfter);
    EXPECT_TRUE(calls_->taken(calls_->calls).empty());  // what plays goes on
  }
}

// The badge of a lifted stereo file is "3D", "WAV" once its menu plays it
// flat; a six-channel movie shows "MP4 MC"; a file the player cannot play "?"
// in grey. The playing mark shows on the current row only while it plays.
TEST_F(PlayerTrackListTest, BadgesFollowTheKindsAndTheMarkFollowsPlaying) {
  PlayerTabModel& model = makeListModel();
  showList();
  const QString song = wav(QStringLiteral("song.wav"), 2);
  makeEntry(playerCacheEntryFolder(song, "lift_"));
  const QString film = movie(QStringLiteral("film.mp4"), 6);
  const QString odd = other(QStringLiteral("notes.ogg"));
  queuePlaylist({song, film, odd});

  EXPECT_EQ(rows()->shownRow(0).badge.text, QStringLiteral("3D"));
  EXPECT_EQ(rows()->shownRow(1).badge.text, QStringLiteral("MP4 MC"));
  EXPECT_EQ(rows()->shownRow(1).badgeColour, themeColor(QStringLiteral("glow")));
  EXPECT_EQ(rows()->shownRow(2).badge.text, QStringLiteral("?"));
  EXPECT_EQ(rows()->shownRow(2).badgeColour, QColor::fromRgb(142, 142, 147));

  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, titleOf(0), rows()->mapToGlobal(titleOf(0)));
  QApplication::sendEvent(rows(), &menuEvent);
  auto* menu = rows()->findChild<QMenu*>();
  ASSERT_TRUE(menu);
  QAction* flat = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == localized(QStringLiteral("player_lift_flat"))) flat = action;
  ASSERT_TRUE(flat);
  flat->trigger();
  menu->close();
  EXPECT_EQ(rows()->shownRow(0).badge, (TrackBadge{QStringLiteral("WAV"), QStringLiteral("accent2")}));

  doubleClick(0);
  ASSERT_EQ(model.activeIndex(), 0);
  const struct {
    bool playing;
    const char* glyph;
    const char* position;
  } marks[] = {{true, "speaker.wave.2.fill", ""}, {false, "", "1"}};
  for (const auto& m : marks) {
    SCOPED_TRACE(m.playing);
    model.setPlaying(m.playing);
    EXPECT_EQ(rows()->shownRow(0).positionGlyph, QLatin1String(m.glyph));
    EXPECT_EQ(rows()->shownRow(0).position, QLatin1String(m.position));
    EXPECT_EQ(rows()->shownRow(1).position, QStringLiteral("2"));
  }
}

// A file the player cannot play leaves its hint under the list; a click on
// the hint dismisses it.
TEST_F(PlayerTrackListTest, TheHintShowsUntilItIsClicked) {
  PlayerTabModel& model = makeListModel();
  PlayerTrackListView& list = showList();
  script_.multiFileAnswers = {{other(QStringLiteral("song.ogg"))}};
  QTest::mouseClick(list.importButton(), Qt::LeftButton);
  EXPECT_FALSE(list.hintLabel()->isVisible());
  doubleClick(0);
  ASSERT_TRUE(list.hintLabel()->isVisible());
  EXPECT_EQ(list.hintLabel()->text(), talvenLocalized(QStringLiteral("player_only_tlv")));
  QTest::mouseClick(list.hintLabel(), Qt::LeftButton);
  EXPECT_TRUE(model.hint().isEmpty());
  EXPECT_FALSE(list.hintLabel()->isVisible());
}

// Renaming asks with the current name; blanks or a cancel change nothing; a
// new name reaches the store and the header once the playlists are rebuilt.
TEST_F(PlayerTrackListTest, RenamingAPlaylistNeedsANameThatIsNotBlank) {
  PlayerTabModel& model = makeListModel();
  PlayerTrackListView& list = showList();
  const struct {
    std::optional<QString> answer;
    const char* name;
  } cases[] = {{QStringLiteral("   "), "Warm-up"}, {std::nullopt, "Warm-up"}, {QStringLiteral(" Evening "), "Evening"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancel)")).toStdString());
    const int saves = store_.saves;
    script_.promptAnswers = {c.answer};
    model.renamePlaylist(QStringLiteral("P1"), store_.lists[0].name);
    EXPECT_EQ(store_.lists[0].name, QLatin1String(c.name));
    EXPECT_EQ(store_.saves > saves, c.answer && !c.answer->trimmed().isEmpty());
    EXPECT_EQ(library_.playlists()[0].name, QLatin1String(c.name));
    EXPECT_EQ(list.playlistLabel()->text(), QLatin1String(c.name));
  }
  ASSERT_EQ(script_.promptsShown.size(), 3u);
  EXPECT_EQ(script_.promptsShown[0].title, talvenLocalized(QStringLiteral("player_pl_rename")));
  EXPECT_EQ(script_.promptsShown[0].text, QStringLiteral("Warm-up"));
}

// player-tracks.png: a row of every badge with lengths; the current row
// playing, a selected one, one under the pointer, one being lifted.
// player-tracks-empty.png and player-tracks-hint.png; each with its -de twin.
TEST_F(PlayerTrackListTest, Screens) {
  // The rows look their texts up as the program does.
  languageLookup.fill([](const QString& key) { return localized(key); });
  PlayerTabModel& model = makeListModel();
  PlayerTrackListView& list = showList();
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(list, QStringLiteral("player-tracks-empty") + suffix); });

  held_->store(true);
  const QStringList files = shelfOfKinds();
  for (qsizetype i = 0; i < files.size(); ++i) lengths_[files[i]] = 61.0 * static_cast<double>(i + 1) + 4;
  queuePlaylist(files);
  model.startLift(files[4]);  // held: the row keeps its spinner
  const QSignalBlocker stillSpinner(rows()->findChild<QTimer*>());  // at its first step in every picture
  failing_->insert(files[0]);
  doubleClick(0);  // the package does not unpack: its row says so, and the next item starts
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !rows()->shownRow(0).error.isEmpty(); }, 10000));
  ASSERT_EQ(rows()->shownRow(0).error, localized(QStringLiteral("player_open_failed")));
  doubleClick(5);  // the movie plays on the media player
  model.setPlaying(true);
  click(titleOf(2));
  QTest::mouseMove(rows(), titleOf(7));
  ASSERT_EQ(model.activeIndex(), 5);
  ASSERT_TRUE(model.hint().isEmpty());
  ASSERT_TRUE(rows()->shownRow(4).spinner);
  ASSERT_EQ(rows()->shownRow(7).coverGlyph, QStringLiteral("play.fill"));
  inBothLanguages([&](const QString& suffix) { testenv::saveScreen(list, QStringLiteral("player-tracks") + suffix); });

  inBothLanguages([&](const QString& suffix) {
    model.setHint(localized(QStringLiteral("player_only_tlv")));  // the text the program looks up
    testenv::saveScreen(list, QStringLiteral("player-tracks-hint") + suffix);
  });
  languageLookup.clear();
}

}  // namespace player_track_list_test
