/*
 * Shows the progress of an opening project on a card over the parent widget. Three project signals
 * and a change of language lead to follow, which reads the project and passes its values to
 * showProgress. An event filter on the parent keeps the overlay at full size, since no layout
 * holds it.
 */
#include "mainwindow/loading_overlay.h"

#include "app/lang.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "project/edit_project.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdint>

// Cuts rather than rounds, so 0.999 gives "99 %" and "100 %" waits for the full 1.0.
QString loadPercentText(double progress) {
  return QString::number(static_cast<int64_t>(std::trunc(progress * 100))) + QStringLiteral(" %");
}

LoadingOverlay::LoadingOverlay(EditProject& edit, QWidget* parent) : QWidget(parent), edit_(edit) {
  auto* centre = new QVBoxLayout(this);
  card_ = new QWidget(this);
  card_->setObjectName(QStringLiteral("loadingCard"));
  card_->setAttribute(Qt::WA_StyledBackground);
  // The selector names the card, so the labels and the bar inside do not take its background.
  card_->setStyleSheet(QStringLiteral("#loadingCard { background: rgb(31,31,31); border-radius: 12px; }"));
  auto* shadow = new QGraphicsDropShadowEffect(card_);
  shadow->setColor(QColor(0, 0, 0, 84));
  shadow->setBlurRadius(20);
  shadow->setOffset(0);
  card_->setGraphicsEffect(shadow);
  centre->addWidget(card_, 0, Qt::AlignCenter);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(28, 28, 28, 28);
  column->setSpacing(14);
  phase_ = new QLabel(card_);
  phase_->setFont(pointFont(13, QFont::DemiBold));
  phase_->setStyleSheet(QStringLiteral("color: white;"));
  phase_->setAlignment(Qt::AlignCenter);
  bar_ = new QProgressBar(card_);
  // Steps of a tenth of a percent move the bar more smoothly than the whole percentages of the
  // text.
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(260);
  percent_ = new QLabel(card_);
  percent_->setFont(monospacedFont(12, QFont::Medium));
  percent_->setStyleSheet(QStringLiteral("color: rgba(255,255,255,153);"));  // secondary text on the dark card
  percent_->setAlignment(Qt::AlignCenter);
  column->addWidget(phase_);
  column->addWidget(bar_);
  column->addWidget(percent_);

  // The parent must not be null: it is used here and for the geometry in showProgress.
  parent->installEventFilter(this);
  connect(&edit_, &EditProject::isLoadingChanged, this, &LoadingOverlay::follow);
  connect(&edit_, &EditProject::loadProgressChanged, this, &LoadingOverlay::follow);
  connect(&edit_, &EditProject::loadPhaseChanged, this, &LoadingOverlay::follow);
  followLanguage(*this, [this] { follow(); });
}

void LoadingOverlay::follow() {
  showProgress(edit_.isLoading(), QString::fromStdString(edit_.loadPhase()), edit_.loadProgress());
}

void LoadingOverlay::showProgress(bool loading, const QString& phaseKey, double progress) {
  phase_->setText(localized(phaseKey));
  // Clamped to the bar's range, then rounded: 0.426 becomes 426 of 1000, while the text beside it
  // says "42 %".
  bar_->setValue(static_cast<int>(std::lround(std::clamp(progress, 0.0, 1.0) * 1000)));
  percent_->setText(loadPercentText(progress));
  // Taken again on each call, so the overlay has the parent's present size when it appears.
  setGeometry(parentWidget()->rect());
  setVisible(loading);
  // Above every layer the window adds later too.
  if (loading) raise();
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  // The resize is not consumed; the parent still handles it.
  return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::paintEvent(QPaintEvent*) {
  // An alpha of 153 of 255 is 0.6.
  QPainter(this).fillRect(rect(), QColor(0, 0, 0, 153));
}
