#pragma once
// The reaction editor tab under test: shown over the rehearsal fixture's
// project, its delayed work on the fixture's stepped clock, its alerts
// answered from a script, its presets from a library of the test's choosing.
// Header only; main thread.
#include "app/dark_appearance.h"
#include "audition_fixture.h"
#include "core/scripted_dialogs.h"
#include "react/preset_library.h"
#include "react/react_monitor_bar.h"
#include "react/react_object_column.h"
#include "react/react_tab_view.h"
#include "react/scene_state.h"
#include "react/trigger_bus.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

namespace reacttest {

// The tab shown over the harness's project, its delayed work on the
// fixture's stepped clock, its alerts answered from a script.
class TabFixture : public AuditionFixture {
 public:
  explicit TabFixture(const char* language = "en") : language_(QString::fromLatin1(language)) {
    setTalvenDialogs(std::make_unique<ScriptedDialogs>(script));
  }
  ~TabFixture() {
    view.reset();
    setTalvenDialogs(nullptr);
  }

  // An object with the given sequences and rules; reactive unless told otherwise.
  void object(const std::string& id, std::vector<std::string> actions = {}, size_t rules = 0, bool reactive = true) {
    EditTrack t;
    t.id = id;
    t.name = "Obj " + id;
    t.type = "spatial_object";
    t.reactive = reactive;
    for (const std::string& a : actions) t.actions[a] = {{step("wait", 1)}};
    t.react.resize(rules);
    EditTracks tracks = edit.tracks();
    tracks.push_back(std::move(t));
    edit.setTracks(std::move(tracks));
  }
  void show(TALVENPresetLibrary* library = nullptr) {
    ReactTabModel::Services services;
    services.isPlaying = [this] { return playing; };
    services.openWindow = [this](const QString& id) { opened.push_back(id); };
    services.runLater = [this](double delay_ms, std::function<void()> work) { later(delay_ms, std::move(work)); };
    const ReactServices react{TALVENTriggerBus::shared(), TALVENSceneState::shared(), audition,
                              library ? *library : presets};
    view = std::make_unique<ReactTabView>(std::make_unique<ReactTabModel>(edit, react, std::move(services)));
    applyDarkAppearance(view.get());
    view->resize(980, 600);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  ReactTabModel& model() { return view->model(); }
  ReactObjectList& list() { return *view->objectColumn()->list(); }
  ReactMonitorBar& monitor() { return *view->monitorBar(); }
  void clickRow(int row) { QTest::mouseClick(&list(), Qt::LeftButton, {}, list().rowRect(row).center()); }
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(view.get(), k, modifiers); }
  bool lit(int pad) { return monitor().pad(pad)->isLit(); }

  // Types as a keyboard does: each key goes to whichever widget has the focus now.
  static void type(const char* typed) {
    for (const char* c = typed; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
  }
  static void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // Scrolls the widget into view, as a user scrolls to what they click.
  static void reveal(QWidget* widget) {
    QApplication::processEvents();  // rows just opened are laid out, as before any click a user makes
    for (QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
      if (auto* area = qobject_cast<QScrollArea*>(w)) area->ensureWidgetVisible(widget, 4, 4);
  }
  // Opens the picker's list and clicks the item.
  static void choose(QComboBox* picker, int item) {
    reveal(picker);
    picker->showPopup();
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(list->isVisible());
    const QModelIndex index = list->model()->index(item, 0);
    list->scrollTo(index);
    // An item may be wider than a narrow picker's list: aim inside the list.
    const QRect spot = list->visualRect(index).intersected(list->viewport()->rect());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, spot.center());
    // The closed list hands the keyboard back to the window, as on a desktop.
    picker->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker->window()));
  }
  static void click(QWidget* widget) {
    reveal(widget);
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  const testenv::BundleLanguage language_;
  ScriptedDialogs::Script script;
  TALVENPresetLibrary presets;
  bool playing = true;
  std::vector<QString> opened;
  std::unique_ptr<ReactTabView> view;
};

}  // namespace reacttest
