// The pictures of scripts/screens.sh for the export hub, in English and
// German: export-hub.png (idle, three columns), export-hub-busy.png (a held
// multichannel job at 42 %), export-hub-narrow.png (540 wide, two columns) and
// export-hub-alert.png (the object-limit alert of 119 objects for ADM, drawn
// over the hub).
#include "app/hub_card.h"
#include "app/hub_card_grid.h"
#include "core/alert_box.h"
#include "export_hub_fixture.h"
#include "support/screens.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QTest>

#include <string_view>

namespace export_screens_test {

namespace {

// The hub's page resized to the width; true once its grid has the columns.
bool resizePage(TALVENSceneWindow& window, ExportHubView& view, int width, int columns) {
  window.resize(width + window.width() - view.width(), 620);
  // The page settles when the grid is as high as its cards need at its width.
  return testenv::processEventsUntil([&] { return view.width() == width && view.grid().columnCount() == columns; }) &&
         testenv::processEventsUntil(
             [&] { return view.grid().height() == view.grid().heightForWidth(view.grid().width()); });
}

// The alert as the desktop draws it, over the hub's window darkened.
void saveAlertOver(QWidget& window, const TALVENAlert& alert, const QString& name) {
  QList<QAbstractButton*> buttons;
  const std::unique_ptr<QMessageBox> box = makeAlertBox(alert, &window, buttons);
  box->show();
  QCoreApplication::processEvents();
  QPixmap picture = window.grab();
  const QPixmap shown = box->grab();
  box->close();
  QPainter painter(&picture);
  painter.fillRect(picture.rect(), QColor(0, 0, 0, 110));
  painter.drawPixmap((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 3, shown);
  painter.end();
  EXPECT_TRUE(picture.save(testenv::screensDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

}  // namespace

TEST(ExportScreens, Pictures) {
  ExportHubFixture hub;
  for (const char* code : {"en", "de"}) {
    testenv::BundleLanguage language{QLatin1String(code)};
    const QString suffix = QLatin1String(code) == QLatin1String("de") ? QStringLiteral("-de") : QString();
    hub.edit->setTracks({});
    ExportHubView* view = hub.open();
    ASSERT_TRUE(view);
    TALVENSceneWindow& window = *hub.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(resizePage(window, *view, 820, 3));
    testenv::saveScreen(window, QStringLiteral("export-hub") + suffix);

    {
      HeldMultichannelWriter held(view->model());
      hub.script.fileAnswers = {QString::fromStdString(testenv::scratchFolder("export_screens")) + "/Held.wav"};
      view->model().runCommand(QStringLiteral("MCH_GO"));
      ASSERT_TRUE(testenv::processEventsUntil([&] { return !view->model().eta().isEmpty(); }));
      testenv::saveScreen(window, QStringLiteral("export-hub-busy") + suffix);
      held.release();
      ASSERT_TRUE(testenv::processEventsUntil([&] { return view->model().busy().isEmpty(); }));
    }

    ASSERT_TRUE(resizePage(window, *view, 540, 2));
    testenv::saveScreen(window, QStringLiteral("export-hub-narrow") + suffix);

    ASSERT_TRUE(resizePage(window, *view, 820, 3));
    hub.objects(119);
    hub.script.alertAnswers = {0};
    hub.script.onAlert = [&] { saveAlertOver(window, hub.script.alertsShown.back(), QStringLiteral("export-hub-alert") + suffix); };
    view->model().runCommand(QStringLiteral("ADM_GO"));
    hub.script.onAlert = nullptr;
    ASSERT_EQ(hub.script.alertsShown.size(), std::string_view(code) == "en" ? 1u : 2u);

    window.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace export_screens_test
