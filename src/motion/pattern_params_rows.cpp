/*
 * Builds the direction segments and the slider rows, and turns each user action into a complete
 * set of values. Both widgets work alike: an action copies shown_, replaces one value in the copy
 * and sends it, and shown_ itself changes only through setValues. The slider rows come from tables
 * in the constructor; addRows makes one slider per entry and stores it in rows_ with a pointer to
 * the member it edits. write and setValues both go through that pointer, and a null pointer means
 * the beats.
 */
#include "motion/pattern_params_rows.h"

#include "app/editable_slider_row.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/pattern_symbols.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

constexpr int kRowSpacing = 8;

// The tag ties a button to its entry here: it is stored as the button's "tag" property, and the
// click handler, the styling and setValues all match on it.
struct Segment {
  QString tag;
  QString symbol;
  float dir;
};

// The tags must stay equal to the strings directionSegment returns, or setValues would find no
// segment to check.
const Segment kSegments[] = {
    {QStringLiteral("cw"), QStringLiteral("arrow.clockwise"), 1},
    {QStringLiteral("ccw"), QStringLiteral("arrow.counterclockwise"), -1},
    {QStringLiteral("bounce"), QStringLiteral("arrow.left.arrow.right"), 0},
};

QVBoxLayout* column(QWidget* on) {
  auto* layout = new QVBoxLayout(on);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kRowSpacing);
  return layout;
}

}  // namespace

QString directionSegment(float dir) {
  // Only the sign counts: 0.2 gives "cw", -0.2 gives "ccw", and -0.0 equals 0 and gives "bounce".
  // A value that is not a number fails both comparisons and reaches the last line.
  if (dir == 0) return QStringLiteral("bounce");
  if (dir < 0) return QStringLiteral("ccw");
  return QStringLiteral("cw");  // positive, or not a number
}

PatternDirectionRow::PatternDirectionRow(PatternChoice shown, PatternChange onChange, QWidget* parent)
    : QWidget(parent), shown_(std::move(shown)), onChange_(std::move(onChange)), segments_(new QButtonGroup(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* caption = new QLabel(localized(QStringLiteral("pattern_dir")), this);
  caption->setFont(pointFont(11));
  caption->setFixedWidth(84);
  caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(caption);
  auto* picker = new QWidget(this);
  picker->setFixedWidth(132);
  picker->setToolTip(localized(QStringLiteral("pattern_dir_tip")));
  auto* buttons = new QHBoxLayout(picker);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  for (const Segment& s : kSegments) {
    auto* button = new QToolButton(picker);
    button->setCheckable(true);
    button->setObjectName(s.tag);
    button->setProperty("tag", s.tag);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(13, 13));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setCursor(Qt::PointingHandCursor);
    segments_->addButton(button);
    buttons->addWidget(button);
  }
  row->addWidget(picker);
  row->addStretch(1);
  // buttonClicked reports clicks but not setChecked, so values arriving through setValues are not
  // sent back to the host.
  connect(segments_, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* button) {
    for (const Segment& s : kSegments) {
      if (button->property("tag").toString() != s.tag) continue;
      PatternChoice changed = shown_;
      // The segment's exact value is written, even when that segment is already checked: with -0.5
      // shown, "ccw" is checked, and clicking it sends -1.
      changed.params.dir = s.dir;
      sendPatternChange(onChange_, changed);
    }
  });
  keepStyled(*this, [this, caption, picker] {
    setTextColour(caption, themeColor(QStringLiteral("textDim")));
    // The HexArgb form keeps the alpha, which the plain name() would drop; the style sheet needs
    // it for the translucent border and the checked background.
    const auto hex = [](const QString& role, qreal opacity) {
      return withOpacity(themeColor(role), opacity).name(QColor::HexArgb);
    };
    picker->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; padding: 2px 0; }"
                                         "QToolButton:checked { background: %3; }")
                              .arg(hex(QStringLiteral("surface"), 1), hex(QStringLiteral("textDim"), 0.3),
                                   hex(QStringLiteral("accent"), 0.85)));
    for (QAbstractButton* button : segments_->buttons()) {
      const QString tag = button->property("tag").toString();
      for (const Segment& s : kSegments) {
        if (s.tag != tag) continue;
        // The colours are baked into the pixmaps, so the icons are made anew at each restyling.
        // The button draws the On pixmap while it is checked and the Off pixmap otherwise.
        QIcon icon;
        icon.addPixmap(patternSymbol(s.symbol, 13, themeColor(QStringLiteral("textPrimary")), devicePixelRatioF()),
                       QIcon::Normal, QIcon::Off);
        icon.addPixmap(patternSymbol(s.symbol, 13, themeColor(QStringLiteral("base")), devicePixelRatioF()),
                       QIcon::Normal, QIcon::On);
        button->setIcon(icon);
      }
    }
  });
  // shown_ is assigned to itself here, which changes nothing; the call is needed to check the
  // initial segment.
  setValues(shown_);
}

void PatternDirectionRow::setValues(const PatternChoice& shown) {
  shown_ = shown;
  const QString tag = directionSegment(shown_.params.dir);
  // The exclusive group ignores unchecking its checked button. The selection moves when the new
  // button is checked, which unchecks the old one, so the order of the loop does not matter.
  for (QAbstractButton* button : segments_->buttons()) button->setChecked(button->property("tag").toString() == tag);
}

QString PatternDirectionRow::shownSegment() const {
  QAbstractButton* checked = segments_->checkedButton();
  return checked ? checked->property("tag").toString() : QString();
}

QAbstractButton* PatternDirectionRow::segment(const QString& tag) const {
  for (QAbstractButton* button : segments_->buttons())
    if (button->property("tag").toString() == tag) return button;
  return nullptr;
}

// One table entry for a slider. The name is the fixed key that row() searches for, while the label
// is the localized text the user sees.
struct PatternParameterRows::Row {
  QString name;
  QString label;
  float PatternParams::*field;  // null: the speed row, which edits the beats
  ClosedRange<float> range;
  float defaultValue;
  QString tint;
};

PatternParameterRows::PatternParameterRows(Kind kind, PatternChoice shown, PatternChange onChange, QWidget* parent)
    : QWidget(parent), kind_(kind), shown_(std::move(shown)), onChange_(std::move(onChange)) {
  const QString accent = QStringLiteral("accent");
  const QString accent2 = QStringLiteral("accent2");
  const float radiusTop = kind_ == Kind::grid ? 10.0f : 5.0f;
  // The speed row edits beats per cycle, so a larger number means a longer cycle: 16 takes four
  // times as many beats as the default 4. These five rows exist in both kinds, but only the grid
  // uses their tint names.
  const std::vector<Row> main = {
      {QStringLiteral("speed"), localized(QStringLiteral("pattern.param.speed")), nullptr, {0.25f, 16}, 4, accent},
      {QStringLiteral("radius"), localized(QStringLiteral("pattern.param.radius")), &PatternParams::radius,
       {0.05f, radiusTop}, 0.7f, accent},
      {QStringLiteral("height"), localized(QStringLiteral("pattern.param.height")), &PatternParams::height, {-1, 1}, 0,
       accent},
      {QStringLiteral("offX"), localized(QStringLiteral("pattern.param.lr")), &PatternParams::offX, {-5, 5}, 0, accent2},
      {QStringLiteral("offZ"), localized(QStringLiteral("pattern.param.fb")), &PatternParams::offZ, {-5, 5}, 0, accent2},
  };
  QVBoxLayout* layout = column(this);
  layout->addWidget(addRows(main, this));
  if (kind_ == Kind::grid) {
    const std::vector<Row> tilt = {
        {QStringLiteral("tiltX"), localized(QStringLiteral("pattern.tilt.x")), &PatternParams::tiltX, {-180, 180}, 0,
         accent},
        {QStringLiteral("tiltY"), localized(QStringLiteral("pattern.tilt.y")), &PatternParams::tiltY, {-180, 180}, 0,
         accent},
        {QStringLiteral("tiltZ"), localized(QStringLiteral("pattern.tilt.z")), &PatternParams::tiltZ, {-180, 180}, 0,
         accent},
    };
    const std::vector<Row> stretch = {
        {QStringLiteral("stretchX"), localized(QStringLiteral("pattern.stretch.x")), &PatternParams::stretchX, {0, 5},
         1, accent2},
        {QStringLiteral("stretchY"), localized(QStringLiteral("pattern.stretch.y")), &PatternParams::stretchY, {0, 5},
         1, accent2},
        {QStringLiteral("stretchZ"), localized(QStringLiteral("pattern.stretch.z")), &PatternParams::stretchZ, {0, 5},
         1, accent2},
    };
    layout->addWidget(collapsibleGroup(localized(QStringLiteral("pattern.tilt")), tilt, tiltHeader_));
    layout->addWidget(collapsibleGroup(localized(QStringLiteral("pattern.stretch")), stretch, stretchHeader_));
  }
}

QWidget* PatternParameterRows::addRows(const std::vector<Row>& rows, QWidget* into) {
  auto* box = new QWidget(into);
  QVBoxLayout* layout = column(box);
  for (const Row& r : rows) {
    // The picker colours its rows like the desktop's selections, the grid by the theme.
    const QColor tint = kind_ == Kind::picker ? palette().color(QPalette::Highlight) : themeColor(r.tint);
    // The member pointer selects the parameter to read, so one loop serves every row. The beats
    // are a double and are narrowed to the slider's float.
    const float value = r.field ? shown_.params.*(r.field) : static_cast<float>(shown_.beats);
    // The handler copies the entry, because the tables are locals of the constructor and are gone
    // when the user moves a slider.
    auto* row = new EditableSliderRow(r.label, value, r.range, r.defaultValue, tint, 2,
                                      [this, r](float v) { write(r, v); }, box);
    row->setObjectName(r.name);
    layout->addWidget(row);
    // Rows of the collapsed groups are recorded as well, so setValues keeps them current while
    // they are hidden.
    rows_.emplace_back(row, r.field);
  }
  return box;
}

QWidget* PatternParameterRows::collapsibleGroup(const QString& title, const std::vector<Row>& rows,
                                                QToolButton*& header) {
  auto* section = new QWidget(this);
  section->setFont(pointFont(11, QFont::DemiBold));
  QVBoxLayout* layout = column(section);
  // header is a reference to tiltHeader_ or stretchHeader_, so this assignment fills the member.
  // The lambdas below capture the pointer's value, not the reference, and so remain valid after
  // the return.
  header = new QToolButton(section);
  header->setText(title);
  header->setCheckable(true);
  header->setChecked(false);
  header->setAutoRaise(true);
  header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  header->setArrowType(Qt::RightArrow);
  header->setCursor(Qt::PointingHandCursor);
  keepStyled(*header, [header] {
    header->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; color: %1; }")
                              .arg(themeColor(QStringLiteral("textPrimary")).name()));
  });
  QWidget* content = addRows(rows, section);
  // An explicitly hidden widget stays hidden when its parent is shown. Arrow, unchecked state and
  // visibility are set by hand to agree, since the toggled handler is connected only afterwards.
  content->setVisible(false);  // every group starts collapsed
  layout->addWidget(header);
  layout->addWidget(content);
  // With section as the context, the connection ends with the parent of both captured widgets.
  connect(header, &QToolButton::toggled, section, [header, content](bool open) {
    header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    content->setVisible(open);
  });
  return section;
}

void PatternParameterRows::write(const Row& row, float value) {
  // The other values come from shown_, so the host must call setValues after each change. With
  // radius 0.7 and height 0 shown, moving the radius to 2 sends 2 and 0; moving the height to 0.5
  // before setValues would send 0.7 and 0.5.
  PatternChoice changed = shown_;
  if (row.field)
    changed.params.*(row.field) = value;
  else
    changed.beats = static_cast<double>(value);
  sendPatternChange(onChange_, changed);
}

void PatternParameterRows::setValues(const PatternChoice& shown) {
  shown_ = shown;
  // Each row reads back the same member that write changes, and the speed row takes the beats.
  for (const auto& [row, field] : rows_) row->setValue(field ? shown_.params.*field : static_cast<float>(shown_.beats));
}

EditableSliderRow* PatternParameterRows::row(const QString& name) const {
  for (const auto& entry : rows_)
    if (entry.first->objectName() == name) return entry.first;
  return nullptr;
}
