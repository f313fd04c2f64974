/*
 * Starts and stops the circle tests and shows what the test engine reports. Clicks only call the
 * engine; its modeChanged and lastErrorChanged signals run showState, which sets both buttons and
 * the error text from the engine's present values. A circle ended elsewhere, for instance by a
 * single test, therefore shows here as well.
 */
#include "mixing/rig_sheet_test_row.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "engine/speaker_rig.h"
#include "mixing/rig_sheet_symbols.h"
#include "mixing/rig_test_engine.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {
const QColor kOrange(255, 149, 0);
constexpr int kTestSymbolSize = 14;

// These must stay the same strings that RigTestEngine::startCircle sets as its mode, or a running
// circle would not be recognised.
QString circleMode(bool clockwise) { return clockwise ? QStringLiteral("circle_cw") : QStringLiteral("circle_ccw"); }
QString circleSymbol(bool clockwise) {
  return clockwise ? QStringLiteral("arrow.clockwise") : QStringLiteral("arrow.counterclockwise");
}
}  // namespace

RigSheetTestRow::RigSheetTestRow(SpeakerRig& rig, RigTestEngine& test, QWidget* parent)
    : QWidget(parent), rig_(rig), test_(test) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  cw_ = new RigSheetSymbolButton(circleSymbol(true), kTestSymbolSize, this);
  cw_->setObjectName(QStringLiteral("circleCW"));
  ccw_ = new RigSheetSymbolButton(circleSymbol(false), kTestSymbolSize, this);
  ccw_->setObjectName(QStringLiteral("circleCCW"));
  for (RigSheetSymbolButton* button : {cw_, ccw_}) {
    button->setFont(pointFont(12));
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  error_ = new QLabel(this);
  error_->setObjectName(QStringLiteral("testError"));
  error_->setFont(pointFont(11));
  error_->setWordWrap(true);
  setTextColour(error_, kOrange);
  // A QLabel has no clicked signal, so the row watches the label's mouse events itself.
  error_->installEventFilter(this);
  row->addWidget(error_, 1);
  row->addStretch(0);

  connect(cw_, &QPushButton::clicked, this, [this] { toggleCircle(true); });
  connect(ccw_, &QPushButton::clicked, this, [this] { toggleCircle(false); });
  connect(&test_, &RigTestEngine::modeChanged, this, &RigSheetTestRow::showState);
  connect(&test_, &RigTestEngine::lastErrorChanged, this, &RigSheetTestRow::showState);
  keepStyled(*this, [this] { applyTexts(); });
  // No signal has come yet, so the first look, including a hidden error label, is set here.
  showState();
}

void RigSheetTestRow::applyTexts() {
  cw_->setText(localized(QStringLiteral("circle_cw")));
  ccw_->setText(localized(QStringLiteral("circle_ccw")));
}

void RigSheetTestRow::toggleCircle(bool clockwise) {
  // With the other direction running, the modes differ and startCircle takes over directly,
  // without a stop in between.
  if (test_.mode() == circleMode(clockwise))
    test_.stop();
  else
    test_.startCircle(clockwise, rig_.speakers());
}

void RigSheetTestRow::showState() {
  for (bool clockwise : {true, false}) {
    RigSheetSymbolButton* button = clockwise ? cw_ : ccw_;
    // The mode is a single string, so at most one of the two buttons is shown as running.
    const bool running = test_.mode() == circleMode(clockwise);
    button->setSymbol(running ? QStringLiteral("stop.fill") : circleSymbol(clockwise));
    button->setTint(running ? kOrange : QColor());
  }
  error_->setText(test_.lastError().value_or(QString()));
  error_->setVisible(test_.lastError().has_value());
}

bool RigSheetTestRow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == error_ && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    // The label is not hidden here: clearing the error sends lastErrorChanged, and showState then
    // hides it.
    test_.setLastError(std::nullopt);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
