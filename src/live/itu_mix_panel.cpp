/*
 * Shows four mix shares as slider rows with a verdict line beneath, all read from the live tap
 * model. Moving a slider calls the model's setter; refresh goes the other way and writes the
 * model's values into the widgets with the slider signals blocked, so the two paths cannot feed
 * each other. The row table, the slider connections and the arrays in refresh share one order,
 * direct, space, rear, top, and must change together.
 */
#include "live/itu_mix_panel.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "live/live_symbols.h"
#include "live/live_tap_model.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace {

const QColor kMixOrange(255, 149, 0);

struct RowSpec {
  const char* name;
  const char* label;
  // Slider limit on the scale of hundredths, so 60 lets the user reach a share of 0.60.
  int maximum;  // in hundredths
};
constexpr RowSpec kRows[] = {
    {"direct", "itu_direct", 100}, {"space", "itu_space", 60}, {"rear", "itu_rear", 40}, {"top", "itu_top", 30}};

int hundredths(float share) { return int(std::lround(double(share) * 100.0)); }

}  // namespace

ItuMixPanel::ItuMixPanel(LiveTapModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  // Labels that take the theme's dim colour. The styling callback keeps its own copy of these
  // pointers, so the labels must live as long as the panel.
  std::vector<QLabel*> dim;
  for (size_t i = 0; i < rows_.size(); ++i) {
    auto* rowWidget = new QWidget;
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* label = new QLabel;
    label->setFont(pointFont(10));
    label->setFixedWidth(46);
    localizeText(*label, QLatin1String(kRows[i].label));
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QLatin1String(kRows[i].name));
    slider->setRange(0, kRows[i].maximum);
    slider->setSingleStep(1);
    slider->setPageStep(1);
    auto* value = new QLabel;
    value->setObjectName(QLatin1String(kRows[i].name) + QStringLiteral("Value"));
    value->setFont(monospacedFont(10));
    value->setFixedWidth(34);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label);
    row->addWidget(slider, 1);
    row->addWidget(value);
    // The effect covers the whole row, so label, slider and value fade together. The row widget
    // owns it.
    auto* fade = new QGraphicsOpacityEffect(rowWidget);
    rowWidget->setGraphicsEffect(fade);
    column->addWidget(rowWidget);
    rows_[i] = {slider, value, fade};
    dim.push_back(label);
    dim.push_back(value);
  }
  // The direct share is display only: its slider has no connection, and refresh leaves its enabled
  // state alone.
  rows_[0].slider->setEnabled(false);
  // Hundredths become a share again, 35 giving 0.35, which hundredths maps back to 35, so a round
  // trip does not move the slider.
  connect(rows_[1].slider, &QSlider::valueChanged, this, [this](int v) { model_.setSpace(float(v) / 100.0f); });
  connect(rows_[2].slider, &QSlider::valueChanged, this, [this](int v) { model_.setRear(float(v) / 100.0f); });
  connect(rows_[3].slider, &QSlider::valueChanged, this, [this](int v) { model_.setTop(float(v) / 100.0f); });

  auto* verdict = new QHBoxLayout;
  verdict->setSpacing(8);
  symbol_ = new QLabel;
  symbol_->setObjectName(QStringLiteral("verdictSymbol"));
  text_ = new QLabel;
  text_->setObjectName(QStringLiteral("verdictText"));
  text_->setFont(pointFont(10));
  readout_ = new QLabel;
  readout_->setObjectName(QStringLiteral("verdictReadout"));
  readout_->setFont(monospacedFont(10));
  verdict->addWidget(symbol_);
  verdict->addWidget(text_);
  verdict->addStretch(1);
  verdict->addWidget(readout_);
  // The verdict row was made without a parent; adding it here makes its labels children of the
  // panel.
  column->addLayout(verdict);
  dim.push_back(readout_);
  // A full refresh belongs in the styling callback because the verdict's text colour and its
  // symbol pixmap are made from theme colours and would keep the old ones.
  keepStyled(*this, [this, dim] {
    for (QLabel* label : dim) setTextColour(label, themeColor(QStringLiteral("textDim")));
    refresh();
  });
}

void ItuMixPanel::refresh() {
  const QString variant = model_.variant();
  const float shares[] = {model_.direct(), model_.space(), model_.rear(), model_.top()};
  // Space depends on itu() alone. The variant decides the others: "front" disables rear and top,
  // "surround" only top, and any other variant leaves both enabled.
  const bool enabled[] = {false, model_.itu(), variant != QLatin1String("front"),
                          variant != QLatin1String("front") && variant != QLatin1String("surround")};
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Without the blocker, setValue would call the model's setter and write back a rounded or
    // clamped share. A space share of 0.70 stops the slider at 60 while the text still reads 70%
    // and the model keeps its value.
    const QSignalBlocker quiet(rows_[i].slider);
    rows_[i].slider->setValue(hundredths(shares[i]));
    rows_[i].value->setText(QString::fromStdString(formatC("%.0f%%", double(shares[i]) * 100.0)));
    if (i > 0) rows_[i].slider->setEnabled(enabled[i]);
    // The direct row keeps a fixed middle opacity, so it reads as information and not as a control
    // that is switched off.
    rows_[i].fade->setOpacity(i == 0 ? 0.55 : enabled[i] ? 1.0 : 0.35);
  }
  const LiveTapVerdict v = model_.verdict();
  const QColor colour = v.pass ? themeColor(QStringLiteral("accent")) : kMixOrange;
  // The pixmap is drawn for the current device pixel ratio, so a move to a screen with another
  // ratio needs a new refresh to stay sharp.
  symbol_->setPixmap(liveSymbol(v.pass ? QStringLiteral("checkmark.seal.fill")
                                       : QStringLiteral("exclamationmark.triangle.fill"),
                                11, colour, devicePixelRatioF()));
  // An empty key clears the text, while the symbol and the readout are still shown.
  text_->setText(v.textKey.isEmpty() ? QString() : talvenLocalized(v.textKey));
  setTextColour(text_, colour);
  readout_->setText(talvenLocalizedFormat(QStringLiteral("itu_level"), {v.levelDB}) + QStringLiteral(" · ") +
                    talvenLocalizedFormat(QStringLiteral("itu_xtalk"), {v.residualDB}));
}
