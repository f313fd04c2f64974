/*
 * Fills a menu bar from code and replaces all of it whenever a title or the recent list may have
 * changed. rebuild empties the bar and calls one add function for each menu, in the order shown;
 * these make their items through addItem or addSlotItem, which look nothing up later except what
 * the item's action reads when triggered. State that outlives a rebuild is kept in the settings,
 * the process-wide switches and the services, not in the items. The SMPTE ruler item alone is
 * remembered, so that its check mark can follow the setting between rebuilds.
 */
#include "app/app_commands.h"

#include "app/maker_addresses.h"
#include "app/open_package_panel.h"
#include "core/localized_text.h"
#include "core/player_state.h"
#include "core/prefs.h"
#include "core/slots.h"
#include "mixer/physics.h"
#include "mixer/physics_settings.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

namespace {

// Appended in code to the titles of the profile and system check items.
const QString kEllipsis = QStringLiteral("\u2026");

// One item; shortcut in the portable text of QKeySequence ("Ctrl+Shift+A").
QAction* addItem(QMenu& menu, const QString& title, const char* shortcut, std::function<void()> action) {
  QAction* item = menu.addAction(title);
  // PortableText reads the key names the same in every user language. A null shortcut leaves the
  // item without a key.
  if (shortcut) item->setShortcut(QKeySequence(QString::fromLatin1(shortcut), QKeySequence::PortableText));
  item->setShortcutContext(Qt::ApplicationShortcut);
  // The menu is the connection's context, so the action can no longer be called once the menu is
  // deleted.
  QObject::connect(item, &QAction::triggered, &menu, [action = std::move(action)] { action(); });
  return item;
}

// The slot is captured by reference and called on each trigger, so one that is filled or changed
// after the menu was built takes effect without a rebuild. It must therefore outlive the menu.
QAction* addSlotItem(QMenu& menu, const char* key, const char* shortcut, TALVENCommandSlot& slot) {
  return addItem(menu, talvenLocalized(QString::fromLatin1(key)), shortcut, [&slot] { slot(); });
}

}  // namespace

// bar and prefs are kept as references and the items call back into this object, so all three must
// live as long as an item can be triggered. The function members of services are called without a
// test and have to be filled; only quit may be null.
TALVENAppCommands::TALVENAppCommands(QMenuBar& bar, TALVENPrefs& prefs, TALVENCommandServices services,
                                     QObject* parent)
    : QObject(parent), bar_(bar), prefs_(prefs), services_(std::move(services)) {
  // Queued: the settings switch the language lookup after announcing the
  // change, and an item of the bar (clearing the recent list) must not be
  // deleted while it is still reporting its trigger.
  connect(&prefs_, &TALVENPrefs::languageChanged, this, &TALVENAppCommands::rebuild, Qt::QueuedConnection);
  connect(&prefs_, &TALVENPrefs::recentProjectsChanged, this, &TALVENAppCommands::rebuild, Qt::QueuedConnection);
  // Connected once and directly, since it changes a check mark and deletes no item. The pointer
  // leads to the item of the latest rebuild, and is null if that item is gone.
  connect(&prefs_, &TALVENPrefs::rulerSMPTEChanged, this, [this] {
    if (rulerSMPTE_) rulerSMPTE_->setChecked(prefs_.rulerSMPTE());
  });
  rebuild();
}

// The menu belongs to the bar, which is why rebuild has to delete it explicitly when it takes it
// out.
QMenu* TALVENAppCommands::addMenu(const QString& titleKey) { return bar_.addMenu(talvenLocalized(titleKey)); }

void TALVENAppCommands::rebuild() {
  // actions() returns a copy of the list, so removing entries inside the loop does not disturb it.
  // removeAction only detaches the entry; the menu behind it is deleted later, from the event
  // loop, and takes its own items along.
  for (QAction* menu : bar_.actions()) {
    bar_.removeAction(menu);
    if (QMenu* owned = menu->menu()) owned->deleteLater();
  }
  addFileMenu();
  addEditMenu();
  addViewMenu();
  // The order a desktop shows menus of their own: between View and Window.
  addTransportMenu();
  addToolsMenu();
  addWindowMenu();
  addHelpMenu();
}

void TALVENAppCommands::addFileMenu() {
  QMenu& file = *addMenu(QStringLiteral("menu_file"));
  addSlotItem(file, "new_project", "Ctrl+N", onNewProject);
  file.addSeparator();
  // Whether the slot is filled is decided at the moment of the click, not when the menu is built;
  // until then the panel stands in for it.
  addItem(file, talvenLocalized(QStringLiteral("open_tlv_menu")), "Ctrl+O", [] {
    if (onOpenProject.isFilled())
      onOpenProject();
    else
      openPackagePanel();
  });
  fillRecentMenu(*file.addMenu(talvenLocalized(QStringLiteral("open_recent_menu"))));
  file.addSeparator();
  addSlotItem(file, "import_audio_menu", "Ctrl+Shift+A", onImportAudio);
  addItem(file, talvenLocalized(QStringLiteral("import_title")), "Ctrl+I", [this] { services_.openWindow(QStringLiteral("importHub")); });
  file.addSeparator();
  addItem(file, talvenLocalized(QStringLiteral("prof_title")) + kEllipsis, "Ctrl+Shift+I",
          [this] { services_.openWindow(QStringLiteral("editProfile")); });
  file.addSeparator();
  // Ctrl+S saves the package, as the toolbar's save does and the shortcuts
  // window says; the session item writes the session folder and has no key.
  addSlotItem(file, "save", "Ctrl+S", onSavePackage);
  addSlotItem(file, "save_project_menu", nullptr, onSaveProject);
  addSlotItem(file, "duplicate_project_menu", "Ctrl+Shift+S", onDuplicateProject);
  file.addSeparator();
  addItem(file, talvenLocalized(QStringLiteral("export_hub_menu")), "Ctrl+E", [this] { services_.openWindow(QStringLiteral("exportHub")); });
  addItem(file, talvenLocalized(QStringLiteral("batch_menu")), "Ctrl+Shift+B", [this] { services_.openWindow(QStringLiteral("batchExport")); });
  // One and the same action is added to each new File menu. A menu does not take ownership of an
  // action added this way, so it survives the old menu's deletion and only its text needs setting
  // again.
  if (services_.quit) {
    file.addSeparator();
    services_.quit->setText(talvenLocalized(QStringLiteral("quit_menu")));
    file.addAction(services_.quit);
  }
}

void TALVENAppCommands::fillRecentMenu(QMenu& menu) {
  const QStringList recent = prefs_.recentProjects();
  // With no recent projects the submenu stays empty, without a separator or a clear item.
  if (recent.isEmpty()) return;
  // Only the file name is shown, so /a/set and /b/set both read "set"; the full path is captured
  // by value because the list ends with this function.
  for (const QString& path : recent)
    addItem(menu, QFileInfo(path).fileName(), nullptr, [this, path] { openRecentEntry(prefs_, path); });
  menu.addSeparator();
  // The bookmarks stay; the next project added drops those no longer listed.
  addItem(menu, talvenLocalized(QStringLiteral("open_recent_clear")), nullptr, [this] { prefs_.setRecentProjects({}); });
}

void TALVENAppCommands::addEditMenu() {
  QMenu& edit = *addMenu(QStringLiteral("menu_edit"));
  addSlotItem(edit, "split_menu", "Ctrl+T", onSplitClip);
  addSlotItem(edit, "clip_settings", "Ctrl+K", onClipSettings);
  addSlotItem(edit, "clip_delete_menu", nullptr, onDeleteClip);
  edit.addSeparator();
  // Where a Linux desktop keeps the settings.
  addItem(edit, talvenLocalized(QStringLiteral("preferences")), "Ctrl+,", [this] { services_.openWindow(QStringLiteral("settings")); });
}

void TALVENAppCommands::addViewMenu() {
  QMenu& view = *addMenu(QStringLiteral("menu_view"));
  addItem(view, talvenLocalized(QStringLiteral("space_monitor")), "Ctrl+1", [this] { services_.openWindow(QStringLiteral("spaceMonitor")); });
  addSlotItem(view, "timeline_toggle_menu", "Ctrl+2", onToggleTimeline);
  addSlotItem(view, "view_3d_menu", "Ctrl+3", onToggle3D);
  addSlotItem(view, "world_grid", "Ctrl+Alt+G", onToggleWorldGrid);
  // Bound both ways: the check mark shows the setting, choosing the item writes it.
  rulerSMPTE_ = addItem(view, talvenLocalized(QStringLiteral("prefs_ruler_smpte")), nullptr, [] {});
  rulerSMPTE_->setCheckable(true);
  // Set before toggled is connected, so that building the menu writes nothing to the settings.
  rulerSMPTE_->setChecked(prefs_.rulerSMPTE());
  connect(rulerSMPTE_, &QAction::toggled, this, [this](bool on) {
    // The comparison ends the round trip: when the setting turns on elsewhere, the constructor's
    // handler checks the item, toggled reports true, and as the setting is already true nothing is
    // written back.
    if (on != prefs_.rulerSMPTE()) prefs_.setRulerSMPTE(on);
  });
  view.addSeparator();
  // Flips the value found at the time of the click, so a change made elsewhere is respected.
  addItem(view, talvenLocalized(QStringLiteral("phys_bypass")), "Ctrl+B",
          [] { setPhysicsBypass(!physicsBypass.load(std::memory_order_relaxed)); });
}

void TALVENAppCommands::addTransportMenu() {
  QMenu& transport = *addMenu(QStringLiteral("menu_transport"));
  addSlotItem(transport, "tr_play_menu", nullptr, onTransportPlay);
  addSlotItem(transport, "tr_stop_menu", nullptr, onTransportStop);
  addSlotItem(transport, "tr_start_menu", nullptr, onTransportToStart);
  addSlotItem(transport, "tr_end_menu", nullptr, onTransportToEnd);
  transport.addSeparator();
  addSlotItem(transport, "marker_set_menu", "Alt+M", onMarkerSet);
  addSlotItem(transport, "marker_add_menu", "Alt+Shift+M", onMarkerAdd);
  transport.addSeparator();
  addItem(transport, talvenLocalized(QStringLiteral("motion_global_menu")), "Ctrl+Shift+M",
          [] { motionEnabled = !motionEnabled; });
  transport.addSeparator();
  addItem(transport, talvenLocalized(QStringLiteral("transport_window_menu")), "Ctrl+Shift+T",
          [this] { services_.openWindow(QStringLiteral("talvenTransport")); });
}

void TALVENAppCommands::addToolsMenu() {
  QMenu& tools = *addMenu(QStringLiteral("menu_tools"));
  struct WindowItem {
    const char* key;
    const char* shortcut;
    const char* id;
  };
  // The rows give the menu's order. A row holds the title's key, the shortcut or nullptr for none,
  // and the id passed to openWindow; a further window needs just another row.
  static constexpr WindowItem items[] = {
      {"path_menu", "Ctrl+Shift+P", "pathEditor"},     {"phys_monitor", "Ctrl+Alt+P", "physicsMonitor"},
      {"pe_title", nullptr, "profileEditor"},          {"lc_menu", nullptr, "loudnessCheck"},
      {"stemsplit_tools_title", nullptr, "stemSplitTools"}, {"main_mixer", "Ctrl+4", "mainMixer"},
      {"object_mixer", "Ctrl+5", "objectMixer"},       {"track_sheet", "Ctrl+Shift+L", "trackSheet"},
      {"rig_fx", nullptr, "rigFX"},                    {"heatmap", nullptr, "heatmap"},
      {"livetap_title", nullptr, "liveTap"},           {"dist_title", nullptr, "distEditor"},
      {"zyl_window", nullptr, "zyliaImport"},
  };
  for (const WindowItem& item : items) {
    const QString id = QString::fromLatin1(item.id);
    addItem(tools, talvenLocalized(QString::fromLatin1(item.key)), item.shortcut, [this, id] { services_.openWindow(id); });
  }
}

// The space monitor has no key here because the View menu's item already holds Ctrl+1: two
// application-wide actions with one shortcut are ambiguous to Qt, and neither would be triggered.
void TALVENAppCommands::addWindowMenu() {
  QMenu& window = *addMenu(QStringLiteral("menu_window"));
  addItem(window, talvenLocalized(QStringLiteral("main_window_menu")), "Ctrl+0", [this] { services_.showMainWindow(); });
  // The one auxiliary window the Window menu lists.
  addItem(window, talvenLocalized(QStringLiteral("space_monitor")), nullptr, [this] { services_.openWindow(QStringLiteral("spaceMonitor")); });
}

void TALVENAppCommands::addHelpMenu() {
  QMenu& help = *addMenu(QStringLiteral("menu_help"));
  addItem(help, talvenLocalized(QStringLiteral("shortcuts_menu")), "Ctrl+?", [this] { services_.openWindow(QStringLiteral("shortcuts")); });
  help.addSeparator();
  // false asks for a check that is not silent, as the user started it.
  addItem(help, talvenLocalized(QStringLiteral("upd_menu")), nullptr, [this] { services_.checkForUpdates(false); });
  help.addSeparator();
  addItem(help, talvenLocalized(QStringLiteral("check_title")) + kEllipsis, nullptr,
          [this] { services_.openWindow(QStringLiteral("systemCheck")); });
  addItem(help, talvenLocalized(QStringLiteral("help_manual_menu")), nullptr,
          [this] { services_.openURL(QUrl(maker::kDocsURL)); });
  help.addSeparator();
  addItem(help, talvenLocalized(QStringLiteral("about_title")), nullptr, [this] { services_.openAbout(); });
}
