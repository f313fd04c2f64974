// The wheel over the inspector in its scrolling pane, with the studio's wheel
// guard: passing over a picker or a slider scrolls the pane and changes no
// value, even over the picker the opening window gave the focus to; a picker
// the user has clicked takes the wheel.
#include "app/iso_slider.h"
#include "app/wheel_guard.h"
#include "inspector_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace wheel_test {
namespace {

// One notch of the wheel (towards the user for a negative notch) over the
// widget's centre, handed on as the application hands on the windowing
// system's wheel: each widget from the one under the pointer up to its window
// gets it until one accepts it. (A wheel event sent by hand is not the
// system's, so Qt would give it to its receiver alone.)
void wheel(QWidget* widget, int notch = -1) {
  QPointF local = QRectF(widget->rect()).center();
  const QPointF global = widget->mapToGlobal(local);
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QWheelEvent event(local, global, QPoint(), QPoint(0, 120 * notch), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    event.setAccepted(true);
    const bool handled = QApplication::sendEvent(w, &event);
    if ((handled && event.isAccepted()) || w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)) return;
    local += w->pos();
  }
}

}  // namespace

TEST(InspectorWheel, PassingOverControlsScrollsThePaneAndAFocusedPickerTakesIt) {
  TALVENWheelGuard guard;
  EditTrack track = makeTrack("o", "obj", "spatial_object");
  track.genreRole = "lead";
  InspectorFixture f({track});
  f.open("o");
  QScrollArea pane;
  f.showInPane(pane);
  pane.resize(pane.width(), 260);  // the inspector is taller than the pane now
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  pane.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&pane));  // and the window focuses its first control
  QScrollBar* bar = pane.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);

  auto* priority = pane.widget()->findChild<QComboBox*>(QStringLiteral("priority"));
  ASSERT_NE(priority, nullptr);
  const QList<IsoSlider*> sliders = pane.widget()->findChildren<IsoSlider*>();
  ASSERT_FALSE(sliders.isEmpty());
  const std::string role = f.project.p().tracks()[0].genreRole;
  for (QWidget* control : {static_cast<QWidget*>(priority), static_cast<QWidget*>(sliders.front())}) {
    SCOPED_TRACE(control->metaObject()->className());
    pane.ensureWidgetVisible(control);
    const int scrolled = bar->value();
    const float volume = f.project.p().tracks()[0].volume;
    QWidget* focus = QApplication::focusWidget();
    // Towards the end of the pane, or back where the pane is at its end already.
    wheel(control, scrolled < bar->maximum() ? -1 : 1);
    EXPECT_NE(bar->value(), scrolled);
    EXPECT_EQ(f.project.p().tracks()[0].genreRole, role);
    EXPECT_EQ(f.project.p().tracks()[0].volume, volume);
    EXPECT_EQ(QApplication::focusWidget(), focus);
  }

  pane.ensureWidgetVisible(priority);
  QTest::mouseClick(priority, Qt::LeftButton);
  priority->hidePopup();
  ASSERT_TRUE(priority->hasFocus());
  const int index = priority->currentIndex();
  const int scrolled = bar->value();
  wheel(priority);
  EXPECT_NE(priority->currentIndex(), index);
  EXPECT_NE(f.project.p().tracks()[0].genreRole, role);
  EXPECT_EQ(bar->value(), scrolled);
}

}  // namespace wheel_test
