/*
 * Shows the live tap's level as one row: a bar for each of two channels, a level readout and a
 * peak readout. The widgets keep no levels of their own; refresh() rewrites the two texts from the
 * model and asks the bars to repaint, and each bar reads its level when it paints. The model is
 * held by reference and must outlive the row.
 */
#include "live/live_tap_meters.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/number_text.h"
#include "live/live_tap_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// One channel's bar: the model's level i as an "accent" fill over "surface2".
class MeterBar : public QWidget {
 public:
  MeterBar(const LiveTapModel& model, size_t channel) : model_(model), channel_(channel) {
    setObjectName(channel == 0 ? QStringLiteral("barL") : QStringLiteral("barR"));
    setFixedSize(LiveTapMeters::barWidth, LiveTapMeters::barHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), themeColor(QStringLiteral("surface2")));
    const std::vector<float>& lvl = model_.lvl();
    // A channel the model has no level for, such as the right one of a mono source, gets an empty
    // bar.
    const double fill = channel_ < lvl.size() ? meterFill(lvl[channel_], width()) : 0.0;
    painter.fillRect(QRectF(0, 0, fill, height()), themeColor(QStringLiteral("accent")));
  }

 private:
  const LiveTapModel& model_;
  const size_t channel_;
};

QLabel* dimLabel(const QFont& font, const char* name = "") {
  auto* label = new QLabel;
  label->setObjectName(QLatin1String(name));
  label->setFont(font);
  return label;
}

}  // namespace

// 0.00001 is −100 dB; at or below it the text shows minus infinity. The negated comparison sends
// NaN the same way. A level of 0.5 reads "-6.0 dB".
QString meterReadout(float level) {
  if (!(level > 0.00001f)) return QStringLiteral("−∞ dB");
  return QString::fromStdString(formatC("%.1f dB", 20.0 * std::log10(double(level))));
}

// Linear in amplitude, not in dB: 0.5 fills half the width, and levels above 1 stop at the full
// width. Negative values and NaN fail the comparison and give 0.
double meterFill(float level, double width) { return level >= 0 ? width * std::min(double(level), 1.0) : 0.0; }

LiveTapMeters::LiveTapMeters(const LiveTapModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  QLabel* title = dimLabel(pointFont(11), "levelTitle");
  localizeText(*title, QStringLiteral("livetap_level"));
  row->addWidget(title);
  std::vector<QLabel*> dim{title};
  for (size_t c = 0; c < bars_.size(); ++c) {
    QLabel* side = dimLabel(monospacedFont(9, QFont::DemiBold));
    side->setText(c == 0 ? QStringLiteral("L") : QStringLiteral("R"));
    row->addWidget(side);
    dim.push_back(side);
    bars_[c] = new MeterBar(model_, c);
    row->addWidget(bars_[c]);
  }
  level_ = dimLabel(monospacedFont(10), "levelReadout");
  level_->setFixedWidth(62);
  level_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(level_);
  row->addStretch(1);
  QLabel* peakTitle = dimLabel(pointFont(9));
  peakTitle->setText(QStringLiteral("Peak"));
  row->addWidget(peakTitle);
  peak_ = dimLabel(monospacedFont(10), "peakReadout");
  peak_->setFixedWidth(62);
  peak_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(peak_);
  dim.push_back(level_);
  dim.push_back(peakTitle);
  dim.push_back(peak_);
  keepStyled(*this, [dim] {
    for (QLabel* label : dim) setTextColour(label, themeColor(QStringLiteral("textDim")));
  });
  refresh();
}

// The level readout shows channel 0 only, while each bar draws its own channel; with no levels yet
// it reads as silence. The readouts change only here, so call this whenever the model has new
// values.
void LiveTapMeters::refresh() {
  const std::vector<float>& lvl = model_.lvl();
  level_->setText(meterReadout(lvl.empty() ? 0.0f : lvl[0]));
  peak_->setText(meterReadout(model_.pk()));
  for (QWidget* bar : bars_) bar->update();
}
