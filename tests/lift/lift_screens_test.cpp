// The pictures of scripts/screens.sh, in English and German: the distribution
// editor (Stage 1 with the mid/side items, and the "generic" ring), the lift
// split window (empty, the form with a source at the wrong rate, a split
// running) and the lift hub.
#include "lift/dist_editor_view.h"
#include "lift/lift_hub_view.h"
#include "lift/lift_split_config.h"
#include "lift/lift_split_view.h"
#include "lift_window_fixture.h"

#include "app/dark_appearance.h"
#include "inspector/inspector_rows.h"
#include "project/edit_context.h"
#include "project/edit_project.h"
#include "support/screens.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QVBoxLayout>

namespace lift_screens_test {

using namespace liftfixture;

namespace {

// The view in a dark window, as the program shows it.
QWidget* framed(QWidget& window, QWidget* view, QSize size) {
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  applyDarkAppearance(&window);
  window.resize(size);
  window.show();
  QCoreApplication::processEvents();
  return view;
}

void pictures(const char* language) {
  Dialogs dialogs(language);
  const QString suffix = QLatin1String(language) == QLatin1String("de") ? QStringLiteral("-de") : QString();
  const QString sources = freshFolder("screens");

  {
    auto store = freshStore();
    QWidget window;
    auto* editor = new DistributionEditorView(*store);
    framed(window, editor, {900, 600});
    choose(editor->findChild<QComboBox*>(QStringLiteral("presetPicker")), QStringLiteral("Stage 1"));
    testenv::saveScreen(window, QStringLiteral("dist-editor") + suffix);
    click(editor->findChild<InspectorSegments*>(QStringLiteral("testMode"))->segment(QStringLiteral("generic")));
    testenv::saveScreen(window, QStringLiteral("dist-editor-generic") + suffix);
  }

  auto store = freshStore();
  EditProject edit{makeDetachedEditContext()};
  LiftSplitConfig::shared().setMode(QStringLiteral("lr"));
  QWidget window;
  auto* split =
      new LiftSplitView(std::make_unique<LiftSplitModel>(edit, *store, LiftSplitConfig::shared(), LiftSplitModel::Services{}));
  framed(window, split, {640, 440});
  testenv::saveScreen(window, QStringLiteral("lift-split-empty") + suffix);

  dialogs.script.fileAnswers.push_back(writeTones(sources + QStringLiteral("/Concert_44k.wav"), 44100));
  click(split->findChild<QWidget*>(QStringLiteral("pickLarge")));
  click(split->findChild<InspectorSegments*>(QStringLiteral("mode"))->segment(QStringLiteral("lrms")));
  testenv::saveScreen(window, QStringLiteral("lift-split-form") + suffix);

  // Running: the picture is taken as a progress value of the mid/side pass
  // arrives, before the rest of the job's hops are handled.
  dialogs.script.fileAnswers.push_back(writeTones(sources + QStringLiteral("/Concert.wav"), 48000, 2, 8));
  click(split->findChild<QWidget*>(QStringLiteral("pick")));
  click(split->findChild<InspectorSegments*>(QStringLiteral("mode"))->segment(QStringLiteral("ms")));
  bool taken = false;
  QObject::connect(&split->model(), &LiftSplitModel::changed, [&] {
    const double progress = split->model().progress();
    if (taken || !split->model().busy() || progress < 0.2 || progress > 0.8) return;
    taken = true;
    // Only the layout catches up; the job's later hops wait.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(window.grab().toImage().save(testenv::screensDir() + QStringLiteral("/lift-split-running") + suffix +
                                             QStringLiteral(".png")));
  });
  dialogs.script.alertAnswers.push_back(0);
  clickMenuItem(split->findChild<QWidget*>(QStringLiteral("apply")), QStringLiteral("lsplit.apply.current"));
  ASSERT_TRUE(testenv::processEventsUntil([&] { return !split->model().busy() && !dialogs.script.alertsShown.empty(); }));
  EXPECT_TRUE(taken);

  LiftHubView hub([](const QString&) {});
  hub.resize(620, 520);
  hub.show();
  testenv::saveScreen(hub, QStringLiteral("lift-hub") + suffix);
}

}  // namespace

TEST(LiftScreens, Pictures) {
  pictures("en");
  pictures("de");
}

}  // namespace lift_screens_test
