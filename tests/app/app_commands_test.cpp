// The menu bar: every item's title, shortcut and effect, the shortcuts from an
// auxiliary window, the open panel fallback, the recent projects and the
// switches.
#include "app/app_commands.h"
#include "app/lang.h"
#include "app/maker_addresses.h"
#include "app/studio_app.h"
#include "app/studio_model.h"
#include "core/localized_text.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/scripted_dialogs.h"
#include "core/slots.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "headless_startup.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>

namespace app_commands_test {
namespace {

// The command slots the menus call, by name.
const std::pair<TALVENCommandSlot*, const char*> commandSlots[] = {
    {&onNewProject, "onNewProject"},     {&onOpenProject, "onOpenProject"},
    {&onImportAudio, "onImportAudio"},   {&onSavePackage, "onSavePackage"}, {&onSaveProject, "onSaveProject"},
    {&onDuplicateProject, "onDuplicateProject"}, {&onSplitClip, "onSplitClip"},
    {&onClipSettings, "onClipSettings"}, {&onDeleteClip, "onDeleteClip"},
    {&onToggleTimeline, "onToggleTimeline"}, {&onToggle3D, "onToggle3D"},
    {&onToggleWorldGrid, "onToggleWorldGrid"}, {&onTransportPlay, "onTransportPlay"},
    {&onTransportStop, "onTransportStop"}, {&onTransportToStart, "onTransportToStart"},
    {&onTransportToEnd, "onTransportToEnd"}, {&onMarkerSet, "onMarkerSet"},
    {&onMarkerAdd, "onMarkerAdd"},
};

// The slots are global and their handlers capture the fixture, so they must be emptied before it
// goes away. A test also calls this to see the menus with nobody listening.
void clearSlots() {
  for (const auto& [slot, name] : commandSlots) slot->clear();
  onOpenURL.clear();
}

// A main window holding the bar, the menus over recording services and a local settings object.
class Menus : public ::testing::Test {
 protected:
  // Every service and slot writes a short text into calls, so a test can compare what an item did
  // with one expected string.
  void SetUp() override {
    TALVENLang::shared().setLanguage(QStringLiteral("en"));
    languageLookup.fill([](const QString& key) { return localized(key); });
    // The name is copied into the lambda by an init capture, because C++17 does not let a lambda
    // capture a structured binding directly.
    for (const auto& [slot, name] : commandSlots) slot->fill([this, name = name] { calls << QString::fromLatin1(name); });
    onOpenURL.fill([this](const QString& path) { calls << QStringLiteral("open ") + path; });
    auto* layout = new QVBoxLayout(&main);
    bar = new QMenuBar(&main);
    layout->setMenuBar(bar);
    // The menus take over this action as it is, so its shortcut is set here and not by the
    // commands object.
    quit.setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    QObject::connect(&quit, &QAction::triggered, [this] { calls << QStringLiteral("quit"); });
    TALVENCommandServices services;
    services.openWindow = [this](const QString& id) { calls << QStringLiteral("window ") + id; };
    services.openAbout = [this] { calls << QStringLiteral("about"); };
    services.checkForUpdates = [this](bool silent) { calls << (silent ? QStringLiteral("update silent") : QStringLiteral("update")); };
    services.openURL = [this](const QUrl& url) { calls << QStringLiteral("url ") + url.toString(); };
    services.showMainWindow = [this] { calls << QStringLiteral("main window"); };
    services.quit = &quit;
    commands = std::make_unique<TALVENAppCommands>(*bar, prefs, std::move(services));
    prefs.setRecentProjects({});
    // The condition is never true, so events run for the whole time limit. That lets a queued
    // rebuild finish before the test takes pointers to actions.
    testenv::processEventsUntil([] { return false; }, 50);  // the rebuild the clearing queued
  }
  // languageLookup and the dialogs are global as well; they are reset so that the next test does
  // not run with this one's answers.
  void TearDown() override {
    languageLookup.clear();
    clearSlots();
    setTalvenDialogs(nullptr);
  }

  // Looks a menu up by its translated title, so it works only while the bar and the lookup are in
  // the same language. An unknown key gives null.
  QMenu* menu(const char* titleKey) const {
    for (QAction* action : bar->actions())
      if (action->text() == talvenLocalized(QString::fromLatin1(titleKey))) return action->menu();
    return nullptr;
  }
  // Looked up afresh on each call, so callers see the menu as it is after a rebuild.
  QMenu* recentMenu() const {
    for (QAction* action : menu("menu_file")->actions())
      if (action->text() == talvenLocalized(QStringLiteral("open_recent_menu"))) return action->menu();
    return nullptr;
  }
  // Lets the bar rebuild after a settings change.
  void settle() { testenv::processEventsUntil([] { return false; }, 50); }

  // Members are destroyed in reverse order: commands goes first, while the settings, the quit
  // action and the bar, a child of this widget, still exist.
  QWidget main;
  QMenuBar* bar = nullptr;
  QAction quit;
  TALVENPrefs prefs;
  std::unique_ptr<TALVENAppCommands> commands;
  QStringList calls;
};

// An empty effect means that choosing the item leaves nothing in calls. Such items are dividers,
// the recent submenu and the switches, which change a setting or a global value.
struct Item {
  const char* key;       // "-" for a divider
  const char* shortcut;  // portable text, "" for none
  QString effect;        // what choosing it records
};

// One character, not three dots, so titleOf can take it off with a chop of one.
const QString kDots = QStringLiteral("\u2026");

// The bar as a user finds it, menu by menu.
const std::vector<std::pair<const char*, std::vector<Item>>>& expectedBar() {
  // Other tests pick items by their place in these lists: Open is 2 in the file menu, the ruler is
  // 4 in the view menu and the motion switch is 8 in the transport menu, dividers counted. Moving
  // an item here means adjusting those indexes too.
  static const std::vector<std::pair<const char*, std::vector<Item>>> bar = {
      {"menu_file",
       {{"new_project", "Ctrl+N", "onNewProject"}, {"-", "", ""}, {"open_tlv_menu", "Ctrl+O", "onOpenProject"},
        {"open_recent_menu", "", ""}, {"-", "", ""}, {"import_audio_menu", "Ctrl+Shift+A", "onImportAudio"},
        {"import_title", "Ctrl+I", "window importHub"}, {"-", "", ""},
        {"prof_title…", "Ctrl+Shift+I", "window editProfile"}, {"-", "", ""},
        {"save", "Ctrl+S", "onSavePackage"}, {"save_project_menu", "", "onSaveProject"},
        {"duplicate_project_menu", "Ctrl+Shift+S", "onDuplicateProject"},
        {"-", "", ""}, {"export_hub_menu", "Ctrl+E", "window exportHub"},
        {"batch_menu", "Ctrl+Shift+B", "window batchExport"}, {"-", "", ""}, {"quit_menu", "Ctrl+Q", "quit"}}},
      {"menu_edit",
       {{"split_menu", "Ctrl+T", "onSplitClip"}, {"clip_settings", "Ctrl+K", "onClipSettings"},
        {"clip_delete_menu", "", "onDeleteClip"}, {"-", "", ""}, {"preferences", "Ctrl+,", "window settings"}}},
      {"menu_view",
       {{"space_monitor", "Ctrl+1", "window spaceMonitor"}, {"timeline_toggle_menu", "Ctrl+2", "onToggleTimeline"},
        {"view_3d_menu", "Ctrl+3", "onToggle3D"}, {"world_grid", "Ctrl+Alt+G", "onToggleWorldGrid"},
        {"prefs_ruler_smpte", "", ""}, {"-", "", ""}, {"phys_bypass", "Ctrl+B", ""}}},
      {"menu_transport",
       {{"tr_play_menu", "", "onTransportPlay"}, {"tr_stop_menu", "", "onTransportStop"},
        {"tr_start_menu", "", "onTransportToStart"}, {"tr_end_menu", "", "onTransportToEnd"}, {"-", "", ""},
        {"marker_set_menu", "Alt+M", "onMarkerSet"}, {"marker_add_menu", "Alt+Shift+M", "onMarkerAdd"},
        {"-", "", ""}, {"motion_global_menu", "Ctrl+Shift+M", ""}, {"-", "", ""},
        {"transport_window_menu", "Ctrl+Shift+T", "window talvenTransport"}}},
      {"menu_tools",
       {{"path_menu", "Ctrl+Shift+P", "window pathEditor"}, {"phys_monitor", "Ctrl+Alt+P", "window physicsMonitor"},
        {"pe_title", "", "window profileEditor"}, {"lc_menu", "", "window loudnessCheck"},
        {"stemsplit_tools_title", "", "window stemSplitTools"}, {"main_mixer", "Ctrl+4", "window mainMixer"},
        {"object_mixer", "Ctrl+5", "window objectMixer"}, {"track_sheet", "Ctrl+Shift+L", "window trackSheet"},
        {"rig_fx", "", "window rigFX"}, {"heatmap", "", "window heatmap"}, {"livetap_title", "", "window liveTap"},
        {"dist_title", "", "window distEditor"}, {"zyl_window", "", "window zyliaImport"}}},
      {"menu_window",
       {{"main_window_menu", "Ctrl+0", "main window"}, {"space_monitor", "", "window spaceMonitor"}}},
      {"menu_help",
       {{"shortcuts_menu", "Ctrl+?", "window shortcuts"}, {"-", "", ""}, {"upd_menu", "", "update"}, {"-", "", ""},
        {"check_title…", "", "window systemCheck"}, {"help_manual_menu", "", "url " + maker::kDocsURL},
        {"-", "", ""}, {"about_title", "", "about"}}},
  };
  return bar;
}

// The title a key gives, with the ellipsis some items add.
QString titleOf(const char* key) {
  // The key may end in the ellipsis, which is no part of the bundle's key. For example
  // "prof_title…" is looked up as "prof_title" and the ellipsis is put back after the translated
  // text.
  QString text = QString::fromUtf8(key);
  const bool dots = text.endsWith(kDots);
  if (dots) text.chop(1);
  return talvenLocalized(text) + (dots ? kDots : QString());
}

}  // namespace

TEST_F(Menus, EveryItemHasItsTitleShortcutAndEffectInOrder) {
  // An assertion and not an expectation, because the loop indexes the bar by the expected list and
  // would run past its end if menus were missing.
  ASSERT_EQ(bar->actions().size(), static_cast<qsizetype>(expectedBar().size()));
  for (size_t m = 0; m < expectedBar().size(); ++m) {
    const auto& [menuKey, items] = expectedBar()[m];
    SCOPED_TRACE(menuKey);
    QAction* menuAction = bar->actions()[static_cast<qsizetype>(m)];
    EXPECT_EQ(menuAction->text(), talvenLocalized(QString::fromLatin1(menuKey)));
    const QList<QAction*> actions = menuAction->menu()->actions();
    // Dividers count as actions too, so equal sizes make the index i name the same entry in both
    // lists.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(items.size()));
    for (qsizetype i = 0; i < actions.size(); ++i) {
      const Item& item = items[static_cast<size_t>(i)];
      SCOPED_TRACE(item.key);
      QAction* action = actions[i];
      if (QString::fromLatin1(item.key) == QLatin1String("-")) {
        EXPECT_TRUE(action->isSeparator());
        continue;
      }
      EXPECT_EQ(action->text(), titleOf(item.key));
      // The portable form reads the same on each platform and in each language. An empty text
      // gives an empty sequence, which equals that of an action without a shortcut.
      EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(item.shortcut), QKeySequence::PortableText));
      EXPECT_TRUE(action->isEnabled());
      // The quit action comes from the fixture with Qt's default context, so the context check
      // does not apply to it.
      if (action->shortcut().isEmpty() || action == &quit) continue;
      // Qt's default context answers only in the window that holds the action; this one also works
      // while another window of the program is active.
      EXPECT_EQ(action->shortcutContext(), Qt::ApplicationShortcut);
      EXPECT_FALSE(action->text().contains(QLatin1Char('&')));  // Alt+letter belongs to the shortcuts
    }
    // A second pass, so titles and shortcuts are all checked before an item is triggered and can
    // change anything.
    for (qsizetype i = 0; i < actions.size(); ++i) {
      const Item& item = items[static_cast<size_t>(i)];
      if (item.effect.isEmpty()) continue;
      SCOPED_TRACE(item.key);
      // Cleared for each item, so the comparison below also fails when an item records its effect
      // twice or sets off another one.
      calls.clear();
      actions[i]->trigger();
      EXPECT_EQ(calls, QStringList{item.effect});
    }
  }
}

// With an empty slot an item has no handler to call. Only Open has a second way: it shows a file
// panel itself and passes the chosen path to onOpenURL.
TEST_F(Menus, EmptySlotsDoNothingAndOpenFallsBackToThePackagePanel) {
  clearSlots();
  ScriptedDialogs::Script script;
  // One answer for each panel in turn: first a chosen file, then no value, which stands for a
  // cancelled panel.
  script.fileAnswers = {QStringLiteral("/music/a.tlv"), std::nullopt};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  // Filled again because clearSlots emptied it together with the command slots.
  onOpenURL.fill([this](const QString& path) { calls << QStringLiteral("open ") + path; });
  // The three items left out do not go through a slot: two open a window through the services and
  // would record it, and one flips the global motion switch.
  for (QMenu* each : {menu("menu_edit"), menu("menu_transport")})
    for (QAction* action : each->actions())
      if (!action->isSeparator() && action->text() != talvenLocalized(QStringLiteral("preferences")) &&
          action->text() != talvenLocalized(QStringLiteral("motion_global_menu")) &&
          action->text() != talvenLocalized(QStringLiteral("transport_window_menu")))
        action->trigger();
  EXPECT_TRUE(calls.isEmpty());

  // Third entry of the file menu, after New and a divider.
  QAction* open = menu("menu_file")->actions()[2];
  open->trigger();
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  EXPECT_EQ(script.openPanelsShown[0].message, talvenLocalized(QStringLiteral("panel_open_tlv")));
  EXPECT_EQ(script.openPanelsShown[0].nameFilters, QStringList{QStringLiteral("*.tlv")});
  // No starting folder is asked for here, unlike the panel for a missing recent project.
  EXPECT_TRUE(script.openPanelsShown[0].folder.isEmpty());
  EXPECT_EQ(calls, QStringList{QStringLiteral("open /music/a.tlv")});
  // A cancelled panel opens nothing; a chosen package with no main view to take it is dropped.
  open->trigger();
  // With this slot empty, the path chosen in the next panel has nowhere to go.
  onOpenURL.clear();
  script.fileAnswers = {QStringLiteral("/music/b.tlv")};
  open->trigger();
  // Still the single entry from the first panel: neither the cancelled one nor the dropped package
  // added to it.
  EXPECT_EQ(calls.size(), 1);
}

TEST_F(Menus, RecentProjectsNewestFirstClearedAndAMissingOneAskedFor) {
  ASSERT_NE(recentMenu(), nullptr);
  EXPECT_TRUE(recentMenu()->actions().isEmpty());  // no divider, no clear item

  // Nine packages, two of them of one name in different folders: the eight newest stay.
  const QString root = QString::fromStdString(testenv::scratchFolder("menu_recent"));
  QStringList paths;
  // Files 7 and 8 are both named Same.tlv, in the folders f7 and f8. Nine entries against a limit
  // of eight push out the oldest, p0.tlv.
  for (int i = 0; i < 9; ++i) {
    const QString folder = root + QStringLiteral("/f%1").arg(i);
    QDir().mkpath(folder);
    paths << folder + (i >= 7 ? QStringLiteral("/Same.tlv") : QStringLiteral("/p%1.tlv").arg(i));
    QFile file(paths.back());
    // The files must really exist, because choosing a missing one asks for it instead of opening
    // it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    prefs.addRecentProject(paths.back());
  }
  settle();
  QList<QAction*> items = recentMenu()->actions();
  // Eight projects, a divider and the clear item make ten.
  ASSERT_EQ(items.size(), 10);
  QStringList titles;
  for (int i = 0; i < 8; ++i) titles << items[i]->text();
  // Newest first: index 0 is file 8, index 1 is file 7, and index n is file 8 - n down to p1.tlv
  // at index 7.
  EXPECT_EQ(titles, (QStringList{"Same.tlv", "Same.tlv", "p6.tlv", "p5.tlv", "p4.tlv", "p3.tlv", "p2.tlv", "p1.tlv"}));
  EXPECT_TRUE(items[8]->isSeparator());
  EXPECT_EQ(items[9]->text(), talvenLocalized(QStringLiteral("open_recent_clear")));

  // The first two items have the same title, so getting the path in f7 shows that an item knows
  // its full path and does not search by name.
  items[1]->trigger();
  EXPECT_EQ(calls, QStringList{QStringLiteral("open ") + paths[7]});

  // A deleted package: the panel in its folder with its name.
  ScriptedDialogs::Script script;
  // The panel is cancelled, so only what it was asked to show is tested and nothing opens.
  script.fileAnswers = {std::nullopt};
  setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  ASSERT_TRUE(QFile::remove(paths[3]));
  calls.clear();
  // Index 5 is file 8 - 5 = 3, the one just deleted. The actions in items are still the ones
  // fetched before, as no rebuild has run since.
  items[5]->trigger();
  ASSERT_EQ(script.openPanelsShown.size(), 1u);
  EXPECT_EQ(script.openPanelsShown[0].message, talvenLocalized(QStringLiteral("panel_open_recent")));
  EXPECT_EQ(script.openPanelsShown[0].folder, root + QStringLiteral("/f3"));
  EXPECT_EQ(script.openPanelsShown[0].proposedName, QStringLiteral("p3.tlv"));
  EXPECT_TRUE(calls.isEmpty());
  EXPECT_EQ(prefs.recentProjects().size(), 8);  // the entry stays

  // Bookmarks are kept apart from the list of recent projects; clearing the menu must leave them
  // as they were.
  const auto bookmarks = prefs.recentBookmarks();
  items[9]->trigger();
  // The emptied menu appears only after the queued rebuild, so the events have to run before it is
  // looked at.
  settle();
  EXPECT_TRUE(recentMenu()->actions().isEmpty());
  EXPECT_EQ(prefs.recentBookmarks(), bookmarks);
}

TEST_F(Menus, SwitchesFlipEachTimeAndTheRulerItemFollowsTheSetting) {
  QAction* bypass = menu("menu_view")->actions().last();
  QAction* motion = menu("menu_transport")->actions()[8];
  // Both switches are global state, so their values are remembered here and put back after the
  // loop.
  const bool bypassBefore = physicsBypass.load();
  const bool motionBefore = motionEnabled;
  // Three rounds show a real toggle: after rounds 1 and 3 the value is the opposite of the start,
  // after round 2 it is the start again. An item that only switched on would fail.
  for (int i = 1; i <= 3; ++i) {
    bypass->trigger();
    motion->trigger();
    EXPECT_EQ(physicsBypass.load(), i % 2 == 1 ? !bypassBefore : bypassBefore);
    EXPECT_EQ(motionEnabled, i % 2 == 1 ? !motionBefore : motionBefore);
  }
  // These two are plain items without a check mark, unlike the ruler item below.
  EXPECT_FALSE(bypass->isCheckable());
  EXPECT_FALSE(motion->isCheckable());
  // An odd number of rounds leaves both switches flipped, which would carry over into later tests.
  setPhysicsBypass(bypassBefore);
  motionEnabled = motionBefore;

  QAction* ruler = menu("menu_view")->actions()[4];
  ASSERT_TRUE(ruler->isCheckable());
  // No events are run before the check, so the item has to follow the setting at once and not with
  // the queued rebuild.
  prefs.setRulerSMPTE(true);
  EXPECT_TRUE(ruler->isChecked());
  prefs.setRulerSMPTE(false);
  EXPECT_FALSE(ruler->isChecked());
  // The other direction: the setting was just made false, so choosing the item must write true.
  ruler->trigger();
  EXPECT_TRUE(prefs.rulerSMPTE());
}

TEST_F(Menus, TitlesFollowTheLanguage) {
  // Two places are changed: the language object supplies the texts, and the settings object is the
  // one whose changes make the bar rebuild.
  TALVENLang::shared().setLanguage(QStringLiteral("de"));
  prefs.setLanguage(QStringLiteral("de"));
  settle();
  EXPECT_EQ(bar->actions().first()->text(), QStringLiteral("Datei"));
  // The language object is shared by the whole process, so English is put back for the tests that
  // follow.
  TALVENLang::shared().setLanguage(QStringLiteral("en"));
  prefs.setLanguage(QStringLiteral("system"));
}

// Through the application: the bar sits on the main window, and its shortcuts
// open windows and call slots while another window of the program is active.
TEST(MenuShortcuts, WorkWhileAnAuxiliaryWindowIsActive) {
  TALVENPrefs prefs;
  TALVENStartupServices services = headlessStartupServices(prefs);
  TALVENStudioApp app(std::move(services));
  // The bar has to be inside the main window, while the keys below are sent to a different one.
  ASSERT_NE(app.body()->findChild<QMenuBar*>(), nullptr);
  TALVENSceneWindow* aux = app.openWindow(QStringLiteral("trackSheet"));
  aux->activateWindow();
  // Qt delivers shortcuts according to the active window, so the keys may be sent only once the
  // auxiliary window really has the focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(aux));

  int created = 0;
  // Filled after the application is built, so that this counter is the handler the shortcut
  // reaches.
  onNewProject.fill([&created] { ++created; });
  QTest::keyClick(aux, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(created, 1);
  QTest::keyClick(aux, Qt::Key_1, Qt::ControlModifier);
  // The lookup by id finds a window, so Ctrl+1 pressed in the auxiliary window opened the space
  // monitor.
  EXPECT_NE(app.windows().window(QStringLiteral("spaceMonitor")), nullptr);
  // The handler refers to the local counter, so it must not stay in the global slot after this
  // test.
  onNewProject.clear();
  // Ctrl+1 may have made the new window active, so the key goes to whichever window is active now.
  QTest::keyClick(QApplication::activeWindow(), Qt::Key_N, Qt::ControlModifier);  // empty: nothing
  EXPECT_EQ(created, 1);
}

}  // namespace app_commands_test
