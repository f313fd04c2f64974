// A sheet of every shared control in its states (idle, hovered, focused,
// pressed, cancelling, clip lit), as a user sees them. Written to
// build/screens/controls.png (or $TALVEN_SCREENS_DIR).
#include "app/db_fader.h"
#include "app/divider.h"
#include "app/editable_slider_row.h"
#include "app/fader_vertical.h"
#include "app/iso_number_field.h"
#include "app/iso_slider.h"
#include "app/iso_time_field.h"
#include "app/job_bar.h"
#include "app/layer_stepper.h"
#include "app/meter_bar.h"
#include "app/meter_scale.h"
#include "app/theme_manager.h"
#include "app/value_field.h"
#include "control_window.h"
#include "core/jobs.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>
#include "support/test_env.h"

namespace controls_screen_test {
namespace {

// Starts from the label's own palette and font and changes one property of each, so the rest keeps
// the application's look. The label has no parent yet; the layout it is added to gives it one.
QLabel* caption(const QString& text) {
  auto* label = new QLabel(text);
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, QColor(150, 150, 160));
  label->setPalette(colours);
  QFont font = label->font();
  font.setPixelSize(10);
  label->setFont(font);
  return label;
}

// Lays the widgets out from left to right in a holder, which becomes their parent and so deletes
// them. The holder itself has no owner until the caller adds it to a layout.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 10) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Controls of different heights stand on a common bottom line.
  for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignBottom);
  // The stretch takes the spare width, so the controls stay together at the left instead of
  // spreading over the sheet.
  layout->addStretch(1);
  return holder;
}

}  // namespace

// Builds the whole sheet first, then shows it, then brings about the states that need input
// (pressed, focused, hovered), and takes the picture while they last. Changing that order loses
// states from the picture.
TEST(SharedControls, ScreenOfEveryControl) {
  LogCapture quiet(TALVENLogLevel::none);
  ControlWindow sheet;
  QPalette base = sheet.palette();
  // Replaces the window colour set by ControlWindow with the theme's, so the controls are seen on
  // the background colour they are themed for.
  base.setColor(QPalette::Window, themeColor(QStringLiteral("base")));
  sheet.setPalette(base);

  // Job bars: running with a remaining time, and cancelling.
  sheet.add(caption(QStringLiteral("job bar: running · cancelling (pressed)")));
  auto* running = sheet.add(new TALVENJobBar);
  running->setJob(QStringLiteral("Converting stems"), 0.37, QStringLiteral("0:42"));
  auto* cancelling = sheet.add(new TALVENJobBar);
  cancelling->setJob(QStringLiteral("Lifting stems"), 0.8, {});
  cancelling->requestCancel();
  // The flag is global and would outlive this test. The bars get no further setJob call, so the
  // second one is still pictured as it was left.
  jobCancelRequested = false;

  // Layer steppers at every step; dividers idle, hovered and vertical.
  sheet.add(caption(QStringLiteral("layer stepper 0…4 · dividers: idle, hovered, vertical")));
  std::vector<QWidget*> steppers;
  for (int step = 0; step < 5; ++step)
    steppers.push_back(new TALVENLayerStepper(step, themeColor(QStringLiteral("accent2")), QStringLiteral("globe"),
                                              QStringLiteral("World grid"), {}, {}));
  // The first two dividers are built alike; what tells them apart in the picture is the enter
  // event sent to the second one further down.
  auto* idle = new TALVENDivider({.axis = TALVENDivider::Axis::h, .range = {90, 520}, .invert = false, .reset = 240}, 240, {});
  auto* hovered = new TALVENDivider({.axis = TALVENDivider::Axis::h, .range = {90, 520}, .invert = false, .reset = 240}, 240, {});
  auto* upright = new TALVENDivider({.axis = TALVENDivider::Axis::v, .range = {140, 420}, .invert = false, .reset = 220}, 220, {});
  // A divider fixes its own thickness, so just its length has to be given: the width of a
  // horizontal one, the height of an upright one.
  for (auto* d : {idle, hovered}) d->setFixedWidth(90);
  upright->setFixedHeight(40);
  sheet.add(row({steppers[0], steppers[1], steppers[2], steppers[3], steppers[4], idle, hovered, upright}));

  // Value controls: a slider row, a number field with the focus, a time field, a slider held pressed.
  sheet.add(caption(QStringLiteral("slider row · number field (focused) · time field · slider (pressed)")));
  auto* sliderRow = new EditableSliderRow(QStringLiteral("Spread"), 0.5f, {0, 1}, 0.25f,
                                          themeColor(QStringLiteral("accent")), 2, {});
  sliderRow->setFixedWidth(200);
  auto* number = new IsoNumberField(QStringLiteral("Width"), 1.0f, {});
  number->setFixedWidth(90);
  auto* time = new IsoTimeField(83.5, 25, 64, {});
  auto* held = new IsoSlider(0.2f, {0, 1}, themeColor(QStringLiteral("ok")), {});
  held->setFixedWidth(120);
  sheet.add(row({sliderRow, number, time, held}));

  // Meters from silence to full scale with peaks, one with its clip latch lit; scales; faders.
  sheet.add(caption(QStringLiteral("meters 0 · −60 · −20 · −6 dB · full · clip lit; scales; faders")));
  std::vector<QWidget*> meters;
  meters.push_back(new MeterScale(ScaleSide::left, true, QColor(255, 255, 255, 110)));
  // As 20 * log10(level), these are silence, -60, -20, -6 and 0 dB, and a second -6 dB bar that is
  // used for the clip latch below.
  for (float level : {0.0f, 0.001f, 0.1f, 0.5f, 1.0f, 0.5f}) {
    // The second argument lies a fifth above the level, so 0.5 comes with 0.6 and the peak stands
    // apart from the bar.
    auto* meter = new MeterBar(0, level * 1.2f, true, 10, 0.9f);
    meter->setLevel(level);
    meters.push_back(meter);
  }
  // The level goes over the 0.9 given at construction and then drops to 0.6. Both calls are
  // needed, in this order, to show a clip light that stays lit after the level has fallen.
  static_cast<MeterBar*>(meters.back())->setLevel(0.95f);
  static_cast<MeterBar*>(meters.back())->setLevel(0.6f);
  meters.push_back(new MeterScale(ScaleSide::right, true, QColor(255, 255, 255, 110)));
  meters.push_back(new MeterScale(ScaleSide::right, false, QColor(255, 255, 255, 110)));
  for (QWidget* m : meters) m->setFixedHeight(160);
  auto* faderLeft = new FaderVertical(0.7f, {0, 1}, themeColor(QStringLiteral("accent")), ScaleSide::left, true, 160,
                                      28, {});
  auto* faderRight = new FaderVertical(0.3f, {0, 1}, themeColor(QStringLiteral("accent2")), ScaleSide::right, false,
                                       160, 28, {});
  auto* dbFader = new TALVENDBFader(1.0f, themeColor(QStringLiteral("glow")), 160, {}, -60, 6, {6, 0, -6, -12, -24, -48});
  // The indices follow the order of the push_back calls: 0 is the left scale, 1 to 6 are the bars,
  // 7 and 8 the right scales. Adding a level above shifts the last two and needs a tenth entry
  // here.
  auto* strip = row({meters[0], meters[1], meters[2], meters[3], meters[4], meters[5], meters[6], meters[7], meters[8]}, 4);
  sheet.add(row({strip, faderLeft, faderRight, dbFader}, 24));

  sheet.showActive({720, 560});
  // There is no release until the picture is taken, so the slider stays in its pressed state. It
  // starts at 0.2 and is pressed where the thumb of 0.75 would be.
  QTest::mousePress(held, Qt::LeftButton, {}, held->thumbCentre(0.75f).toPoint());
  number->field()->setFocus();  // after the press, which gives the slider the focus
  // The event is sent straight to the divider, so its hover look does not depend on where the
  // pointer really is, and the held slider sees no movement.
  QEnterEvent enter(QPointF(5, 4), QPointF(5, 4), QPointF(5, 4));
  QApplication::sendEvent(hovered, &enter);

  const QImage image = sheet.grab().toImage();
  // A grab is measured in device pixels, so this equality expects a display scale of 1.
  EXPECT_EQ(image.size(), QSize(720, 560));
  const QString screens = qEnvironmentVariableIsSet("TALVEN_SCREENS_DIR")
                              ? qEnvironmentVariable("TALVEN_SCREENS_DIR")
                              : QString::fromStdString(testenv::sourceFile("build/screens"));
  // Saving an image does not create missing folders.
  QDir().mkpath(screens);
  EXPECT_TRUE(image.save(screens + QStringLiteral("/controls.png")));
  // Ends the press, so that no button counts as held when the next test sends mouse events.
  QTest::mouseRelease(held, Qt::LeftButton, {}, held->thumbCentre(0.75f).toPoint());
}

}  // namespace controls_screen_test
