/*
 * Shows one stem in full: its name, classification, format, six metric bars and motion
 * recommendation. The constructor builds all widgets once, and showStem then only changes texts,
 * colours and visibility from what the shared TALVENStemInfo holds at that moment. It runs again
 * on stemChanged and is also registered to follow the language. Labels, values and bars are tied
 * to their data by array position, so the loops in the constructor and in showStem must keep the
 * same order. Playing is left to the two functions in services_.
 */
#include "stems/stem_info_view.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/adm_import_style.h"
#include "import/import_widgets.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_info.h"
#include "stems/stem_symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used for the strip widget and again in paintEvent, so the close button sits on the painted band.
constexpr int kInfoStripHeight = 22;
// One width for all keys, so that the values beside them start at the same edge.
constexpr int kLabelWidth = 90;
const QColor kInfoBackground(28, 28, 28);    // white 0.11
const QColor kInfoStrip(255, 255, 255, 10);  // white at 0.04
const QColor kInfoGrip(255, 255, 255, 56);   // white at 0.22
const QColor kTrack(255, 255, 255, 20);  // white at 0.08

// The order must match the values_ assignments in showStem. Each key also becomes the object name
// of its value label.
const char* const kClassLabels[] = {"stem.info.role", "stem.info.type", "stem.info.zone", "stem.info.reason"};

// A 6-point capsule over the full width with the fraction filled from the leading edge.
class CapsuleBar final : public QWidget {
 public:
  // The fixed height of 6 makes the corner radius of 3 in paintEvent a full half circle at both
  // ends.
  explicit CapsuleBar(QWidget* parent) : QWidget(parent) { setFixedHeight(6); }
  void set(double fraction, const QColor& colour) {
    // Held to 0 … 1 so the filled part can't be wider than the track, and so fraction() returns
    // what is really drawn.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    colour_ = colour;
    update();
  }
  double fraction() const { return fraction_; }

 protected:
  // Paints the whole track first and the filled part over it.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kTrack);
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    // A bar 400 points wide with a fraction of 0.25 is filled for 100 points; at 0 only the track
    // remains.
    const double filled = fraction_ * width();
    if (filled <= 0) return;
    painter.setBrush(colour_);
    // The horizontal radius is at most half the filled width, so a sliver of 2 points gets a
    // radius of 1 and keeps rounded ends.
    painter.drawRoundedRect(QRectF(0, 0, filled, height()), std::min(3.0, filled / 2), 3);
  }

 private:
  double fraction_ = 0;
  QColor colour_;
};

// Makes a label with an object name by which it can be found; callers pass an empty name where
// none is needed.
QLabel* infoLabel(const char* name, const QFont& font, QWidget* parent) {
  auto* text = new QLabel(parent);
  text->setObjectName(QString::fromLatin1(name));
  text->setFont(font);
  return text;
}

// Only an empty text turns into the dash; one made of spaces is shown as it is.
QString orDash(const std::string& text) { return text.empty() ? QStringLiteral("—") : QString::fromStdString(text); }

}  // namespace

// Keeps a reference to info without owning it, so the holder must outlive the view.
StemInfoView::StemInfoView(TALVENStemInfo& info, Services services, QWidget* parent)
    : QWidget(parent), info_(info), services_(std::move(services)) {
  setObjectName(QStringLiteral("stemInfo"));
  setFixedSize(460, 550);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, kInfoBackground);
  pal.setColor(QPalette::WindowText, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  const QColor secondary = admstyle::secondary(*this);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  // The strip (its grip is painted by paintEvent); a press on it moves the window.
  auto* strip = new QWidget(this);
  strip->setFixedHeight(kInfoStripHeight);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(0, 0, 8, 0);
  stripRow->addStretch(1);
  auto* close = new QToolButton(strip);
  close->setObjectName(QStringLiteral("close"));
  close->setAutoRaise(true);
  // Clicking the button leaves the keyboard focus where it was.
  close->setFocusPolicy(Qt::NoFocus);
  close->setIconSize({14, 14});
  close->setIcon(QIcon(stemSymbol(QStringLiteral("xmark.circle.fill"), 14, secondary, devicePixelRatioF())));
  connect(close, &QToolButton::clicked, this, [this] {
    // Closes the window that contains this view. If the view is itself the top-level window, w
    // equals this and the click does nothing.
    if (QWidget* w = window(); w != this) w->close();
  });
  stripRow->addWidget(close);
  root->addWidget(strip);

  pages_ = new QStackedWidget(this);
  root->addWidget(pages_, 1);

  emptyPage_ = new QWidget(pages_);
  auto* emptyColumn = new QVBoxLayout(emptyPage_);
  auto* dash = infoLabel("dash", pointFont(13), emptyPage_);
  dash->setText(QStringLiteral("—"));
  setTextColour(dash, secondary);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(dash, 0, Qt::AlignHCenter);
  emptyColumn->addStretch(1);
  // The order of the two addWidget calls counts: showStem selects page 0 without a stem and page 1
  // with one.
  pages_->addWidget(emptyPage_);

  auto* scroll = new QScrollArea(pages_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stemPage_ = new QWidget(scroll);
  scroll->setWidget(stemPage_);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to follow setWidget, which switches the background filling of its widget on. With both
  // fillings off, the window's dark grey shows through.
  stemPage_->setAutoFillBackground(false);
  pages_->addWidget(scroll);

  auto* column = new QVBoxLayout(stemPage_);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(16);

  auto* header = new QHBoxLayout;
  auto* heading = new QVBoxLayout;
  heading->setSpacing(3);
  name_ = infoLabel("name", pointFont(14, QFont::Bold), stemPage_);
  name_->setWordWrap(true);
  // Leaves room for two lines of the bold font; a longer name is cut off there instead of pushing
  // the rest down.
  name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * 2);
  descriptor_ = infoLabel("descriptor", monospacedFont(11), stemPage_);
  setTextColour(descriptor_, secondary);
  heading->addWidget(name_);
  heading->addWidget(descriptor_);
  header->addLayout(heading, 1);
  play_ = new QToolButton(stemPage_);
  play_->setObjectName(QStringLiteral("play"));
  play_->setAutoRaise(true);
  play_->setFocusPolicy(Qt::NoFocus);
  play_->setIconSize({36, 36});
  // The button only triggers play(), which reads the stem at the time of the click.
  connect(play_, &QToolButton::clicked, this, &StemInfoView::play);
  header->addWidget(play_, 0, Qt::AlignTop);
  column->addLayout(header);
  column->addWidget(importDivider(stemPage_));

  for (int i = 0; i < 4; ++i) {
    auto* row = new QHBoxLayout;
    auto* key = infoLabel("", pointFont(11), stemPage_);
    key->setFixedWidth(kLabelWidth);
    localizeText(*key, QString::fromLatin1(kClassLabels[i]));
    setTextColour(key, secondary);
    values_[i] = infoLabel(kClassLabels[i], pointFont(12), stemPage_);
    values_[i]->setWordWrap(true);
    row->addWidget(key, 0, Qt::AlignTop);
    row->addWidget(values_[i], 1, Qt::AlignTop);
    column->addLayout(row);
  }
  column->addWidget(importDivider(stemPage_));

  // Takes the place of featuresBlock_ while a stem has no features; showStem shows one or the
  // other.
  loading_ = infoLabel("loading", pointFont(12), stemPage_);
  localizeText(*loading_, QStringLiteral("stem.wave.loading"));
  setTextColour(loading_, secondary);
  column->addWidget(loading_);

  // Format, rate warning, metrics and motion share this parent, so showStem can hide them all with
  // one call. Its margins are zero because the column around it already has its own.
  featuresBlock_ = new QWidget(stemPage_);
  auto* features = new QVBoxLayout(featuresBlock_);
  features->setContentsMargins(0, 0, 0, 0);
  features->setSpacing(16);
  auto* formatBlock = new QVBoxLayout;
  formatBlock->setSpacing(4);
  format_ = infoLabel("format", monospacedFont(12), featuresBlock_);
  rateWarning_ = infoLabel("rateWarning", pointFont(11), featuresBlock_);
  localizeText(*rateWarning_, QStringLiteral("stem.info.sr48warn"));
  rateWarning_->setWordWrap(true);
  setTextColour(rateWarning_, admstyle::colour(ADMColour::red, *this));
  formatBlock->addWidget(format_);
  formatBlock->addWidget(rateWarning_);
  features->addLayout(formatBlock);
  features->addWidget(importDivider(featuresBlock_));
  auto* metrics = new QVBoxLayout;
  metrics->setSpacing(12);
  // Only empty labels are made here. Their texts come from stemMetricRows in showStem, which
  // delivers six rows in the order of these arrays.
  for (int i = 0; i < 6; ++i) {
    auto* metric = new QVBoxLayout;
    metric->setSpacing(3);
    auto* line = new QHBoxLayout;
    metricLabels_[i] = infoLabel("", pointFont(11), featuresBlock_);
    setTextColour(metricLabels_[i], secondary);
    metricValues_[i] = infoLabel("", monospacedFont(12, QFont::Medium), featuresBlock_);
    line->addWidget(metricLabels_[i]);
    line->addStretch(1);
    line->addWidget(metricValues_[i]);
    metric->addLayout(line);
    // The casts to CapsuleBar in showStem and barFraction rely on each slot being filled with this
    // type here.
    metricBars_[i] = new CapsuleBar(featuresBlock_);
    metric->addWidget(metricBars_[i]);
    metrics->addLayout(metric);
  }
  auto* motion = new QHBoxLayout;
  motion->setSpacing(6);
  motionSymbol_ = infoLabel("motionSymbol", pointFont(12), featuresBlock_);
  motionText_ = infoLabel("motionText", pointFont(12), featuresBlock_);
  motion->addWidget(motionSymbol_);
  motion->addWidget(motionText_, 1);
  metrics->addLayout(motion);
  features->addLayout(metrics);
  column->addWidget(featuresBlock_);
  column->addStretch(1);

  connect(&info_, &TALVENStemInfo::stemChanged, this, &StemInfoView::showStem);
  // Texts that showStem looks up itself are not bound to their labels by localizeText, so a change
  // of language has to run it again.
  followLanguage(*this, [this] { showStem(); });
}

// Works from general to detailed and stops early: without a stem only the page changes, and
// without features only the upper part is filled. Widgets below such a return keep their old
// content, but they are hidden.
void StemInfoView::showStem() {
  const std::optional<TLVStemClass>& stem = info_.stem();
  pages_->setCurrentIndex(stem ? 1 : 0);
  if (!stem) return;
  const QColor secondary = admstyle::secondary(*this);

  name_->setText(QString::fromStdString(stem->name));
  descriptor_->setText(orDash(stem->descriptor));
  // A stem without a file can be looked at but not played, so the button is disabled and its
  // symbol turns gray.
  const bool file = stem->url.has_value();
  play_->setEnabled(file);
  play_->setIcon(QIcon(stemSymbol(QStringLiteral("play.circle.fill"), 36,
                                  file ? themeColor(QStringLiteral("accent")) : admstyle::colour(ADMColour::gray, *this),
                                  devicePixelRatioF())));

  values_[0]->setText(orDash(stem->role));
  values_[1]->setText(QString::fromStdString(stem->placement));
  // A stage row shows a dash even if its zone is filled in, since the zone counts for the other
  // placement only.
  values_[2]->setText(stem->placement == kStemStage ? QStringLiteral("—") : QString::fromStdString(stem->zone));
  values_[3]->setText(QString::fromStdString(stem->reason));

  loading_->setVisible(!stem->features);
  featuresBlock_->setVisible(stem->features.has_value());
  if (!stem->features) return;
  const TLVStemFeatures& f = *stem->features;
  format_->setText(stemFormatLine(f, talvenLocalized(QStringLiteral("stem.mono")),
                                  talvenLocalized(QStringLiteral("stem.stereo"))));
  // Set on each pass, because the previous stem may have left the warning visible.
  rateWarning_->setVisible(isOffProjectRate(f.sampleRate));
  const std::array<StemMetricRow, 6> rows = stemMetricRows(f);
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor orange = admstyle::colour(ADMColour::orange, *this);
  // Label, value and bar at one index belong to the same metric; only the row flagged orange
  // departs from the accent colour.
  for (size_t i = 0; i < rows.size(); ++i) {
    metricLabels_[i]->setText(talvenLocalized(QString::fromLatin1(rows[i].labelKey)));
    metricValues_[i]->setText(rows[i].value);
    static_cast<CapsuleBar*>(metricBars_[i])->set(rows[i].fraction, rows[i].orange ? orange : accent);
  }
  const bool recommended = hasMetricsMarker(f);
  const char* symbol = recommended ? "checkmark.circle.fill" : "minus.circle";
  // A pixmap doesn't reveal which symbol it was drawn from, so the name is kept as a property that
  // can be read back.
  motionSymbol_->setProperty("symbol", QString::fromLatin1(symbol));
  motionSymbol_->setPixmap(
      stemSymbol(QString::fromLatin1(symbol), 14, recommended ? orange : secondary, devicePixelRatioF()));
  // The wording is the same in both cases; the symbol and the colours alone tell whether motion is
  // recommended.
  motionText_->setText(talvenLocalized(QStringLiteral("stem.info.motion")));
  setTextColour(motionText_, recommended ? palette().color(QPalette::WindowText) : secondary);
}

// Returns the fraction last given to the bar, or 0 for an index outside 0 … 5. It is 0 until
// features have been shown, and it keeps the earlier value while a stem without features is on
// display.
double StemInfoView::barFraction(int i) const {
  if (i < 0 || i >= 6) return 0;
  return static_cast<const CapsuleBar*>(metricBars_[i])->fraction();
}

void StemInfoView::play() {
  const std::optional<TLVStemClass>& stem = info_.stem();
  // Tested again although the button is disabled without a file, as the url is dereferenced below.
  if (!stem || !stem->url) return;
  // The player window is opened before the file is handed over. Either function may be left empty,
  // in which case its step is skipped.
  if (services_.openWindow) services_.openWindow(QStringLiteral("stemPlayer"));
  if (services_.loadPreview) services_.loadPreview(*stem->url);
}

// A parent is painted before its children, so the strip and grip lie beneath the close button. At
// a width of 460 the grip starts at (460 - 44) / 2 = 208 from the left and (22 - 4) / 2 = 9 from
// the top, which centres it in the strip.
void StemInfoView::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(QRect(0, 0, width(), kInfoStripHeight), kInfoStrip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kInfoGrip);
  painter.drawRoundedRect(QRectF((width() - 44) / 2.0, (kInfoStripHeight - 4) / 2.0, 44, 4), 2, 2);
}
