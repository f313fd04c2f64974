/*
 * Builds the widgets of one row once and fills them from a stem record at every bind. Clicks go to
 * the model with the index of the last bind, so the same widget can be bound to another row
 * without new connections. The row stores no edit of its own: a control shows the model's value
 * again only when bind is next called. The column header at the end uses the same widths and the
 * same column order as the constructor, and the two must change together.
 */
#include "stems/stem_import_row.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "import/adm_import_style.h"
#include "import/import_widgets.h"
#include "stems/stem_import_model.h"
#include "stems/stem_import_rules.h"
#include "stems/stem_mini_bars.h"
#include "stems/stem_symbols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// 0.14 × 255 = 35.7, rounded to 36; the excluded shade is 0.09 × 255 = 22.95, rounded to 23.
const QColor kRow(36, 36, 36);       // white 0.14
const QColor kExcludedRow(23, 23, 23);  // white 0.09
// The circle's diameter; the column around it is kDot wide, 12 against 10.
constexpr int kDotSize = 10;

class Dot final : public QWidget {
 public:
  using QWidget::QWidget;
  // A plain field: setting it does not repaint, so the caller must call update() afterwards.
  QColor colour;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Flush left and centred in height: a widget 10 high puts the top at 0, one 34 high would put
    // it at 12.
    painter.drawEllipse(QRectF(0, (height() - kDotSize) / 2.0, kDotSize, kDotSize));
  }
};

// A fixed-width cell holding one widget at its leading edge.
QWidget* cell(QWidget* content, int width, QWidget* parent) {
  auto* box = new QWidget(parent);
  // The width belongs to the box and not to its content, so hiding the learn button does not shift
  // the columns after it.
  box->setFixedWidth(width);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, Qt::AlignLeft | Qt::AlignVCenter);
  return box;
}

QToolButton* borderless(const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  // Clicking the button leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

void setSymbol(QToolButton* button, const char* symbol, int size, const QColor& colour) {
  button->setIconSize({size, size});
  // Drawn for the button's pixel ratio at this moment; the next bind draws it again for the ratio
  // of that time.
  button->setIcon(QIcon(stemSymbol(QString::fromLatin1(symbol), size, colour, button->devicePixelRatioF())));
}

QLabel* line(const char* name, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  // The text's own width is ignored, so a long file name is cut at the label's edge and does not
  // push the row wider. The tooltips set in bind show the full text.
  label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The full line height, so that descenders and underscores are not cut.
  label->setMinimumHeight(QFontMetrics(font).height());
  return label;
}

ADMColour dotName(StemDotColour colour) {
  // Without a default case the compiler can warn when a colour is added. Gray leaves the switch
  // and shares the last return with a value outside the enumeration.
  switch (colour) {
    case StemDotColour::green: return ADMColour::green;
    case StemDotColour::yellow: return ADMColour::yellow;
    case StemDotColour::orange: return ADMColour::orange;
    case StemDotColour::gray: break;
  }
  return ADMColour::gray;
}

// The picker's entry of the value; none (-1) for a value it does not offer.
void choose(QComboBox* picker, const std::string& value) {
  // setCurrentIndex would emit currentIndexChanged; filling a picker from the model must not look
  // like a choice by the user.
  const QSignalBlocker quiet(picker);
  picker->setCurrentIndex(picker->findData(QString::fromStdString(value)));
}

}  // namespace

// The widgets are owned through their Qt parents, so the pointers kept as members need no delete.
// The model is held by reference and must outlive the row.
StemImportRow::StemImportRow(StemImportModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 6, 8, 6);
  layout->setSpacing(kSpacing);

  info_ = borderless("info", this);
  play_ = borderless("play", this);
  // The lambdas read index_ at the click, not now, so each bind redirects them. Before the first
  // bind it is -1, which the model's methods refuse.
  connect(info_, &QToolButton::clicked, this, [this] { model_.showStemInfo(index_); });
  connect(play_, &QToolButton::clicked, this, [this] { model_.playStem(index_); });
  layout->addWidget(cell(info_, kInfo, this));
  layout->addWidget(cell(play_, kPlay, this));

  auto* dot = new Dot(this);
  dot->setObjectName(QStringLiteral("dot"));
  dot->setFixedSize(kDot, kDotSize);
  // Kept as a QWidget because Dot is known in this file only. bind and dotColour cast it back
  // without a check, so it must stay a Dot.
  dot_ = dot;
  layout->addWidget(cell(dot_, kDot, this));

  auto* names = new QWidget(this);
  auto* column = new QVBoxLayout(names);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  name_ = line("name", pointFont(11), names);
  descriptor_ = line("descriptor", pointFont(10), names);
  reason_ = line("reason", pointFont(10), names);
  metrics_ = line("metrics", monospacedFont(9), names);
  for (QLabel* label : {name_, descriptor_, reason_, metrics_}) column->addWidget(label);
  names->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // The one column that stretches. The ten fixed columns take 668, ten gaps of 8 take 80 and the
  // margins 16, together 764: a row 1000 wide leaves 236 for the names.
  layout->addWidget(names, 1);

  learn_ = borderless("learn", this);
  connect(learn_, &QToolButton::clicked, this, [this] { model_.learnAlias(index_); });
  layout->addWidget(cell(learn_, kLearn, this));

  bars_ = new StemMiniBars(this);
  bars_->setObjectName(QStringLiteral("bars"));
  bars_->setFixedSize(kAnalyze, kBarsHeight);
  layout->addWidget(bars_);

  role_ = new QComboBox(this);
  role_->setObjectName(QStringLiteral("role"));
  role_->setFixedWidth(kRole);
  // The text stays empty until bind sets it in the current language; the value lies in the item
  // data, which is what the handler reads.
  for (const std::string& role : stemRoleOptions()) role_->addItem(QString(), QString::fromStdString(role));
  // activated fires for the user's choice only, even when the same entry is chosen again, and not
  // for an index set by code.
  connect(role_, &QComboBox::activated, this,
          [this](int i) { model_.setRole(index_, role_->itemData(i).toString().toStdString()); });
  layout->addWidget(role_);

  auto* type = new QWidget(this);
  type->setFixedWidth(kType);
  auto* segments = new QHBoxLayout(type);
  segments->setContentsMargins(0, 0, 0, 0);
  segments->setSpacing(0);
  object_ = new QToolButton(type);
  stage_ = new QToolButton(type);
  object_->setObjectName(QStringLiteral("typeObject"));
  stage_->setObjectName(QStringLiteral("typeStage"));
  // Two joined segments; the chosen one in the selection colour.
  type->setStyleSheet(QStringLiteral(
      "QToolButton { border: 1px solid rgba(255, 255, 255, 40); background: rgba(255, 255, 255, 14);"
      " padding: 2px 4px; }"
      "QToolButton:checked { background: palette(highlight); color: palette(highlighted-text); }"));
  // The segments are in no exclusive group: a click toggles one alone and can even uncheck the
  // chosen one. setPlacement announces the row even when the value is unchanged, and the next bind
  // sets both checks from the placement.
  for (QToolButton* segment : {object_, stage_}) {
    segment->setCheckable(true);
    segment->setFocusPolicy(Qt::NoFocus);
    segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    segments->addWidget(segment);
  }
  connect(object_, &QToolButton::clicked, this, [this] { model_.setPlacement(index_, kStemObject); });
  connect(stage_, &QToolButton::clicked, this, [this] { model_.setPlacement(index_, kStemStage); });
  layout->addWidget(type);

  zone_ = new QComboBox(this);
  zone_->setObjectName(QStringLiteral("zone"));
  zone_->setFixedWidth(kZone);
  for (const std::string& zone : stemZoneOptions())
    zone_->addItem(QString::fromStdString(zone), QString::fromStdString(zone));
  connect(zone_, &QComboBox::activated, this,
          [this](int i) { model_.setZone(index_, zone_->itemData(i).toString().toStdString()); });
  layout->addWidget(zone_);

  motion_ = new QCheckBox(this);
  motion_->setObjectName(QStringLiteral("motion"));
  motion_->setFocusPolicy(Qt::NoFocus);
  // clicked comes from the user only; setChecked in bind emits toggled and so does not call back
  // into the model.
  connect(motion_, &QCheckBox::clicked, this, [this](bool on) { model_.setMotionEnabled(index_, on); });
  layout->addWidget(cell(motion_, kMotion, this));

  exclude_ = new QCheckBox(this);
  exclude_->setObjectName(QStringLiteral("exclude"));
  exclude_->setFocusPolicy(Qt::NoFocus);
  connect(exclude_, &QCheckBox::clicked, this, [this](bool on) { model_.setExcluded(index_, on); });
  layout->addWidget(cell(exclude_, kExcl, this));
}

// Must run again after each change of the row. Texts and colours are looked up here and not in the
// constructor, so a new bind also brings in a changed language or theme.
void StemImportRow::bind(int index, const TLVStemClass& row) {
  index_ = index;
  excluded_ = row.excluded;
  const QColor secondary = admstyle::secondary(*this);

  setSymbol(info_, "info.circle", 16, secondary);
  info_->setToolTip(talvenLocalized(QStringLiteral("stem.info")));
  // Matches playStem, which does nothing for a row without a file: the button is gray and
  // disabled.
  const bool file = row.url.has_value();
  setSymbol(play_, "play.circle.fill", 22,
            file ? themeColor(QStringLiteral("accent")) : admstyle::colour(ADMColour::gray, *this));
  play_->setEnabled(file);
  play_->setToolTip(talvenLocalized(QStringLiteral("stem.play")));

  static_cast<Dot*>(dot_)->colour = admstyle::colour(dotName(confidenceColor(row)), *this);
  dot_->update();

  name_->setText(QString::fromStdString(row.name));
  setTextColour(name_, palette().color(QPalette::WindowText));
  descriptor_->setText(row.descriptor.empty() ? QStringLiteral("—") : QString::fromStdString(row.descriptor));
  setTextColour(descriptor_, secondary);
  reason_->setText(QString::fromStdString(row.reason));
  // The secondary colour itself: fainter, the line would not read on the row.
  setTextColour(reason_, secondary);
  // Shown only once the stem has been measured. Text from an earlier binding may remain in the
  // label, but it is hidden.
  metrics_->setVisible(row.features.has_value());
  if (row.features) {
    metrics_->setText(metricsLine(*row.features));
    setTextColour(metrics_, hasMetricsMarker(*row.features)
                                ? withOpacity(admstyle::colour(ADMColour::orange, *this), 0.9)
                                : secondary);
  }
  // After the texts above, since each tooltip copies what its label holds now.
  for (QLabel* label : {name_, descriptor_, reason_, metrics_}) label->setToolTip(label->text());

  learn_->setVisible(offersLearning(row));
  setSymbol(learn_, "brain.head.profile", 14, secondary);
  learn_->setToolTip(talvenLocalized(QStringLiteral("stem.learn")));

  bars_->setFeatures(row.features);

  for (int i = 0; i < role_->count(); ++i) {
    const QString role = role_->itemData(i).toString();
    // Only the visible text changes; the data stays the role itself, so the empty role reads as
    // unknown but still goes to the model as empty.
    role_->setItemText(i, role.isEmpty() ? talvenLocalized(QStringLiteral("stem.role.unknown")) : role);
  }
  choose(role_, row.role);

  const bool stage = row.placement == kStemStage;
  object_->setText(talvenLocalized(QStringLiteral("stem.type.object")));
  stage_->setText(talvenLocalized(QStringLiteral("stem.type.stage")));
  // Each segment is compared with its own value, so a placement that is neither leaves both
  // unchecked.
  object_->setChecked(row.placement == kStemObject);
  stage_->setChecked(stage);

  choose(zone_, row.zone);
  // Zone and motion are locked on a stage row; choosing object is what frees them again.
  zone_->setEnabled(!stage);

  motion_->setText(talvenLocalized(QStringLiteral("stem.motion")));
  motion_->setChecked(row.motion.has_value());
  motion_->setEnabled(!stage);

  exclude_->setChecked(row.excluded);

  // Only an excluded row is drawn through the effect: it costs a pixmap per paint.
  if (row.excluded && !graphicsEffect()) {
    // The widget owns its effect, and setting nullptr deletes it, so no pointer is kept. The tests
    // of graphicsEffect() let a repeated bind in the same state leave it alone.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(kExcludedOpacity);
    setGraphicsEffect(dim);
  } else if (!row.excluded && graphicsEffect()) {
    setGraphicsEffect(nullptr);
  }
  // paintEvent reads excluded_ for the background, so a change of it needs a repaint.
  update();
}

QColor StemImportRow::dotColour() const { return static_cast<const Dot*>(dot_)->colour; }

void StemImportRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(excluded_ ? kExcludedRow : kRow);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

QWidget* stemColumnHeader(int rightInset, QWidget* parent) {
  using Row = StemImportRow;
  // The entries follow the order in which the constructor adds its columns; the 0 stands where the
  // row has its stretching names column.
  return columnHeader({{nullptr, Row::kInfo},
                       {nullptr, Row::kPlay},
                       {nullptr, Row::kDot},
                       {"stem.col.stem", 0},
                       {nullptr, Row::kLearn},
                       {"stem.col.analyze", Row::kAnalyze},
                       {"stem.col.role", Row::kRole},
                       {"stem.col.type", Row::kType},
                       {"stem.col.zone", Row::kZone},
                       {"stem.col.motion", Row::kMotion},
                       {"stem.col.excl", Row::kExcl}},
                      16, Row::kSpacing, rightInset, parent);
}
