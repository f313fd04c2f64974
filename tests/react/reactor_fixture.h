#pragma once
// The reactor panel under test: a real editing project whose live pushes are
// counted on a clock that stands still until the test moves it (the engine
// counts as prepared), the panel's pulse ends on a stepped clock, the texts
// from a shipped bundle and the bus emptied before and after. Header only;
// main thread.
#include "app/dark_appearance.h"
#include "project/edit_project.h"
#include "project/manual_clock.h"
#include "react/controls_editor.h"
#include "react/reactor_space.h"
#include "react/trigger_bus.h"
#include "support/strings_bundle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace reacttest {

// A reactive (or not) spatial object listening to the given sequence keys.
inline EditTrack listener(const std::string& name, std::vector<std::string> keys, bool reactive = true) {
  EditTrack t;
  t.id = "id_" + name;
  t.name = name;
  t.type = "spatial_object";
  t.reactive = reactive;
  for (const std::string& k : keys) t.actions[k] = {};
  return t;
}

class ReactorFixture {
 public:
  explicit ReactorFixture(const char* language = "en")
      : language_(QString::fromLatin1(language)), edit(context()) {
    TALVENTriggerBus::shared().removeAll();
  }
  ~ReactorFixture() {
    view.reset();
    TALVENTriggerBus::shared().removeAll();
  }
  ReactorFixture(const ReactorFixture&) = delete;
  ReactorFixture& operator=(const ReactorFixture&) = delete;

  void show() {
    view = std::make_unique<TALVENReactorSpace>(edit, TALVENTriggerBus::shared());
    view->runLater = [this](double delay_ms, std::function<void()> work) {
      pending_.emplace_back(now_ms_ + delay_ms, std::move(work));
    };
    applyDarkAppearance(view.get());
    view->resize(320, 760);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  TALVENControlsEditor& controls() { return *view->controlsEditor(); }

  // Runs the panel's delayed work that falls due within the next milliseconds.
  void advance(double ms) {
    now_ms_ += ms;
    std::ranges::stable_sort(pending_, {}, &std::pair<double, std::function<void()>>::first);
    while (!pending_.empty() && pending_.front().first <= now_ms_ + 1e-9) {
      auto work = std::move(pending_.front().second);
      pending_.erase(pending_.begin());
      work();
    }
  }

  // Clicks the add menu's item whose text begins with the short key, as a user picks it from the open menu.
  void addFromMenu(const QString& shortKey) {
    QTimer::singleShot(0, [shortKey] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      for (QAction* item : menu->actions())
        if (item->text().startsWith(shortKey + QStringLiteral("  ·  "))) {
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
          return;
        }
      menu->close();
    });
    QTest::mouseClick(controls().addButton(), Qt::LeftButton);
  }

  std::shared_ptr<ManualEditClock> clock = std::make_shared<ManualEditClock>();
  bool prepared = true;
  int livePushes = 0;

 private:
  EditProjectContext context() {
    EditProjectContext c = makeDetachedEditContext();
    c.clock = clock;
    c.player.playerPrepared = &prepared;
    c.engine.setMovements.fill([this](std::vector<TALVENMovement>) { ++livePushes; });
    return c;
  }
  testenv::BundleLanguage language_;
  double now_ms_ = 0;
  std::vector<std::pair<double, std::function<void()>>> pending_;

 public:
  EditProject edit;
  std::unique_ptr<TALVENReactorSpace> view;
};

}  // namespace reacttest
