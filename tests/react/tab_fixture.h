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
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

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
    view = std::make_unique<ReactTabView>(edit, std::move(services), library ? *library : presets);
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

  const testenv::BundleLanguage language_;
  ScriptedDialogs::Script script;
  TALVENPresetLibrary presets;
  bool playing = true;
  std::vector<QString> opened;
  std::unique_ptr<ReactTabView> view;
};

}  // namespace reacttest
