/*
 * Draws a job's state as handed in by setJob and sends a cancel request at most once per press.
 * pressed_ is the state behind the button's text, colour and symbol and behind the Escape
 * shortcut; applyPressed carries it to all of them and ends in applyTheme. A change of theme or
 * language runs the same functions again, so the look is rebuilt from pressed_ and the theme.
 */
#include "app/job_bar.h"

#include "app/view_fonts.h"
#include "app/control_symbol.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_styling.h"
#include "core/jobs.h"
#include "core/number_text.h"

#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

// Fine enough for slow jobs to show movement: one step is a hundredth of a percent.
constexpr int kBarSteps = 10000;  // the progress bar's resolution


// The rounded "surface" box behind the bar's contents.
class JobBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColor(QStringLiteral("surface")));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }
};

}  // namespace

TALVENJobBar::TALVENJobBar(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* box = new JobBox(this);
  outer->addWidget(box);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(4);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  status_ = new QLabel(box);
  status_->setObjectName(QStringLiteral("jobStatus"));
  progress_ = new QLabel(box);
  status_->setFont(monospacedFont(11));
  progress_->setFont(monospacedFont(11));
  cancel_ = new QToolButton(box);
  cancel_->setAutoRaise(true);
  cancel_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  cancel_->setFocusPolicy(Qt::NoFocus);
  cancel_->setFont(pointFont(11, QFont::DemiBold));
  connect(cancel_, &QToolButton::clicked, this, &TALVENJobBar::requestCancel);
  // Escape acts at once (a button's own shortcut animates a click first), only
  // while the bar is on screen in the active window and the button is enabled.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape_, &QShortcut::activated, this, &TALVENJobBar::requestCancel);
  row->addWidget(status_);
  row->addStretch(1);
  row->addWidget(progress_);
  row->addWidget(cancel_);
  column->addLayout(row);
  bar_ = new QProgressBar(box);
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  column->addWidget(bar_);

  connect(&ThemeManager::shared(), &ThemeManager::themeChanged, this, &TALVENJobBar::applyTheme);
  applyTheme();
  // Hides the bar from the start. The empty text equals the initial busy_, so this call leaves the
  // button's state alone.
  setJob({}, 0, {});
  followLanguage(*this, [this] { applyPressed(); });
}

QString TALVENJobBar::progressText(double prog, const QString& eta) {
  // Formatted from the cut value itself, never through an integer, so any
  // finite fraction has its text; + 0.0 turns a cut -0 into 0.
  const double percent = std::isfinite(prog) ? std::trunc(prog * 100) + 0.0 : 0.0;
  // A finite fraction can still overflow when multiplied by 100, as 1e307 does, so the product is
  // tested again and shows 0%. An ordinary 0.376 becomes 37.6, is cut to 37 and reads "37%".
  QString text = QString::fromStdString(formatC("%.0f", std::isfinite(percent) ? percent : 0.0)) + QLatin1Char('%');
  if (!eta.isEmpty()) text += QStringLiteral(" \u00B7 ") + eta;
  return text;
}

void TALVENJobBar::setJob(const QString& busy, double prog, const QString& eta) {
  // Only a changed text reads the cancel flag. Progress calls that repeat the text keep pressed_
  // as it is, and a job that moves to another text while its cancellation is pending keeps the
  // button disabled.
  if (busy != busy_) {
    busy_ = busy;
    pressed_ = jobCancelRequested.load();
    applyPressed();
  }
  setVisible(!busy_.isEmpty());
  status_->setText(busy_);
  progress_->setText(progressText(prog, eta));
  // The bar is clamped though the text is not: 1.2 reads "120%" beside a full bar. A value that is
  // not finite has to go before lround, which has no defined result for it.
  const double shown = std::isfinite(prog) ? std::clamp(prog, 0.0, 1.0) : 0.0;
  bar_->setValue(static_cast<int>(std::lround(shown * kBarSteps)));
}

void TALVENJobBar::requestCancel() {
  // The method is public, so a call can arrive while the button and the shortcut are disabled; the
  // request is not sent twice.
  if (pressed_) return;
  pressed_ = true;
  applyPressed();
  requestJobCancel();
}

void TALVENJobBar::applyPressed() {
  cancel_->setEnabled(!pressed_);
  cancel_->setText(localized(pressed_ ? QStringLiteral("job_cancelling") : QStringLiteral("cancel")));
  cancel_->setToolTip(localized(QStringLiteral("job_cancel_hint")));
  // The shortcut belongs to the bar, not to the button, so disabling the button would not stop
  // Escape.
  escape_->setEnabled(!pressed_);
  // The button's colour and symbol depend on pressed_, so they are renewed with the state.
  applyTheme();
}

void TALVENJobBar::applyTheme() {
  const QColor glow = themeColor(QStringLiteral("glow"));
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor button = pressed_ ? dim : themeColor(QStringLiteral("warn"));
  QPalette statusPalette = status_->palette();
  statusPalette.setColor(QPalette::WindowText, glow);
  status_->setPalette(statusPalette);
  QPalette progressPalette = progress_->palette();
  progressPalette.setColor(QPalette::WindowText, dim);
  progress_->setPalette(progressPalette);
  QPalette buttonPalette = cancel_->palette();
  // The Disabled group counts here because a pressed button is disabled and takes its text colour
  // from that group.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    buttonPalette.setColor(group, QPalette::ButtonText, button);
  cancel_->setPalette(buttonPalette);
  // The dimmed look of the pressed button is its own colour, not the style's greying.
  const QPixmap symbol = controlSymbol(pressed_ ? QStringLiteral("hourglass") : QStringLiteral("xmark.circle"), 11,
                                       button, devicePixelRatioF());
  QIcon icon;
  icon.addPixmap(symbol, QIcon::Normal);
  // Without a pixmap for this mode, Qt would derive a greyed one from the normal symbol.
  icon.addPixmap(symbol, QIcon::Disabled);
  cancel_->setIcon(icon);
  QPalette barPalette = bar_->palette();
  barPalette.setColor(QPalette::Highlight, glow);
  barPalette.setColor(QPalette::Base, themeColor(QStringLiteral("line")));
  bar_->setPalette(barPalette);
  update();
}
