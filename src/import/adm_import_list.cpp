/*
 * Shows the import rows as a scrolling list that has widgets only for the rows in view.
 * ADMImportList keeps them by row index in shown_ and parks those scrolled out in spare_;
 * layoutRows moves views between the two and binds each one that takes on a row. A row view builds
 * its cells once, is filled by bind, and sends clicks to the model with the index bound last. A
 * reset of the model binds everything on screen anew, a change only the listed rows that are
 * visible. Header and rows share the width constants, which keeps the columns aligned.
 */
#include "import/adm_import_list.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "import/adm_import_model.h"
#include "import/adm_import_rules.h"
#include "import/adm_import_style.h"
#include "import/import_symbols.h"
#include "import/import_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// Cell widths, in points, shared by the header and the rows.
constexpr int kInfo = 26, kPlay = 30, kKind = 18, kCategory = 74, kPosition = 128, kMotion = 54, kAnalysis = 90,
              kInclude = 38;
constexpr int kAnalysisHeight = 30;
constexpr int kSpacing = 8, kSide = 14;
constexpr qreal kExcludedOpacity = 0.4;

// A fixed-width cell holding one widget, leading or centred.
QWidget* cell(QWidget* content, int width, Qt::Alignment alignment, QWidget* parent) {
  // The box has the fixed width, not the content, so a column stays in line whatever its widget's
  // own size. The layout makes the box the content's parent.
  auto* box = new QWidget(parent);
  box->setFixedWidth(width);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content, 0, alignment | Qt::AlignVCenter);
  return box;
}

void setSymbol(QLabel* label, const char* symbol, int size, const QColor& colour) {
  // A pixmap does not tell which symbol it shows; the property keeps the name readable on the
  // label.
  label->setProperty("symbol", QString::fromLatin1(symbol));
  label->setPixmap(importSymbol(QString::fromLatin1(symbol), size, colour, label->devicePixelRatioF()));
  label->setFixedSize(size, size);
}

}  // namespace

// The font is set on the widget itself because sizeHint measures with it and paintEvent draws with
// it.
ADMCategoryChip::ADMCategoryChip(QWidget* parent) : QWidget(parent) { setFont(pointFont(9, QFont::Medium)); }

void ADMCategoryChip::set(const QString& text, const QColor& colour) {
  text_ = text;
  colour_ = colour;
  // The preferred size follows the text, so the layout has to ask for it again; the repaint covers
  // a change of colour alone.
  updateGeometry();
  update();
}

QSize ADMCategoryChip::sizeHint() const {
  // Rounded up, so the text is never cut by a fraction of a point.
  const QFontMetricsF metrics(font());
  // A text 30.2 wide becomes 31 + 1 = 32, and 44 with the margins. At most the width of the
  // category column is asked for; a longer text is elided when painted.
  const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1;
  return {std::min(text + 12, kCategory), static_cast<int>(std::ceil(metrics.height())) + 4};
}

void ADMCategoryChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withOpacity(colour_, 0.22));
  const QRectF capsule(rect());
  painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  painter.setPen(colour_);
  painter.setFont(font());
  // Takes off the same margins that sizeHint adds: 6 on each side, 2 above and below.
  const QRect inner = rect().adjusted(6, 2, -6, -2);
  painter.drawText(inner, Qt::AlignCenter, fontMetrics().elidedText(text_, Qt::ElideRight, inner.width()));
}

// Adds the cells from left to right in the order of admColumnHeader; a cell added or moved here
// needs the same change there. The view shows no row until bind is called.
ADMImportRowView::ADMImportRowView(ADMImportModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setFixedHeight(ADMImportList::kRowHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(kSide, 5, kSide, 5);
  layout->setSpacing(kSpacing);

  const auto borderless = [this](const char* name, const char* symbol, int size, const QColor& colour) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize({size, size});
    button->setIcon(QIcon(importSymbol(QString::fromLatin1(symbol), size, colour, devicePixelRatioF())));
    return button;
  };
  info_ = borderless("info", "info.circle", 16, admstyle::secondary(*this));
  play_ = borderless("play", "play.circle.fill", 20, themeColor(QStringLiteral("accent")));
  for (QToolButton* button : {info_, play_}) {
    // Each button asks the model about its own function. This is decided once, when the view is
    // built, and bind does not look at it again.
    if (button == info_ ? model_.stemInfoAvailable() : model_.previewAvailable()) continue;
    button->setEnabled(false);
    localizeToolTip(*button, QStringLiteral("adm.unavailable"));
  }
  // The index is read at the click, not captured here, so a view reused for another row acts on
  // the row it shows now.
  connect(info_, &QToolButton::clicked, this, [this] { model_.showStemInfo(index_); });
  connect(play_, &QToolButton::clicked, this, [this] { model_.playStem(index_); });
  layout->addWidget(cell(info_, kInfo, Qt::AlignLeft, this));
  layout->addWidget(cell(play_, kPlay, Qt::AlignLeft, this));

  kind_ = new QLabel(this);
  kind_->setObjectName(QStringLiteral("kind"));
  layout->addWidget(cell(kind_, kKind, Qt::AlignLeft, this));

  nameLabel_ = new QLabel(this);
  nameLabel_->setObjectName(QStringLiteral("name"));
  nameLabel_->setFont(pointFont(admstyle::kCaption));
  // The label's text must not set the width: with Ignored and the stretch, the name takes what the
  // fixed columns leave, and elideName cuts it to fit.
  nameLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(nameLabel_, 1);

  chip_ = new ADMCategoryChip(this);
  chip_->setObjectName(QStringLiteral("category"));
  layout->addWidget(cell(chip_, kCategory, Qt::AlignLeft, this));

  position_ = new QLabel(this);
  position_->setObjectName(QStringLiteral("position"));
  position_->setFont(monospacedFont(9));
  setTextColour(position_, admstyle::secondary(*this));
  layout->addWidget(cell(position_, kPosition, Qt::AlignLeft, this));

  auto* motion = new QWidget(this);
  auto* motionRow = new QHBoxLayout(motion);
  motionRow->setContentsMargins(0, 0, 0, 0);
  motionRow->setSpacing(3);
  motionSymbol_ = new QLabel(motion);
  motionSymbol_->setObjectName(QStringLiteral("motion"));
  motionCount_ = new QLabel(motion);
  motionCount_->setObjectName(QStringLiteral("motionCount"));
  motionCount_->setFont(pointFont(9));
  setTextColour(motionCount_, admstyle::colour(ADMColour::orange, *this));
  motionRow->addWidget(motionSymbol_);
  motionRow->addWidget(motionCount_);
  layout->addWidget(cell(motion, kMotion, Qt::AlignHCenter, this));

  QWidget* analysis = nullptr;
  // The factory may be unset and may also return nothing; in both cases the dash takes the cell's
  // place at the same size.
  if (model_.stems().makeCell) cell_ = model_.stems().makeCell(this);
  if (cell_) {
    analysis = cell_;
  } else {
    // Without the stem analysis nothing is measured.
    noCell_ = new QLabel(QStringLiteral("—"), this);
    noCell_->setFont(pointFont(admstyle::kCaption));
    setTextColour(noCell_, admstyle::secondary(*this));
    analysis = noCell_;
  }
  analysis->setObjectName(QStringLiteral("analysis"));
  analysis->setFixedSize(kAnalysis, kAnalysisHeight);
  layout->addWidget(analysis);

  include_ = new QCheckBox(this);
  include_->setObjectName(QStringLiteral("include"));
  include_->setFocusPolicy(Qt::NoFocus);
  // A box a shade lighter than the row, so an empty one shows on a dark window too.
  QPalette box = include_->palette();
  box.setColor(QPalette::Base, box.color(QPalette::Midlight));
  include_->setPalette(box);
  // The tick means "included", the model stores "excluded", hence the negation. The clicked signal
  // comes from the user only, not from setChecked in bind.
  connect(include_, &QCheckBox::clicked, this, [this](bool on) { model_.setExcluded(index_, !on); });
  layout->addWidget(cell(include_, kInclude, Qt::AlignHCenter, this));

}

// Must set every part that depends on the row, in both directions: the view may have shown another
// row before, and whatever is not reset here would stay visible.
void ADMImportRowView::bind(int index, const TLVADMClass& row) {
  index_ = index;
  const ADMSymbol kind = admKindSymbol(row);
  setSymbol(kind_, kind.symbol, 11, admstyle::colour(kind.colour, *this));
  name_ = QString::fromStdString(row.name);
  elideName();
  const QString category = QString::fromStdString(row.category);
  chip_->set(category, admstyle::colour(admCategoryColour(row.category), *this));
  position_->setText(QString::fromStdString(admPositionText(row.x, row.y, row.z)));
  if (admIsMoving(row)) {
    setSymbol(motionSymbol_, admMotionSymbol(row), 10, admstyle::colour(ADMColour::orange, *this));
    motionCount_->setText(QString::number(admMotionCount(row)));
    motionCount_->show();
  } else {
    setSymbol(motionSymbol_, admMotionSymbol(row), 9, withOpacity(admstyle::secondary(*this), 0.5));
    // Hidden rather than emptied; the count of a moving row shown earlier would otherwise remain
    // beside the symbol.
    motionCount_->hide();
  }
  if (cell_) cell_->setFeatures(row.features);
  // Keeps signals of the box quiet while the model's state is copied into it, so that filling a
  // row does not look like a change of it.
  const QSignalBlocker quiet(include_);
  include_->setChecked(!row.excluded);
  // Only an excluded row is drawn through the effect: it costs a pixmap per paint.
  if (row.excluded && !graphicsEffect()) {
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(kExcludedOpacity);
    setGraphicsEffect(dim);
  } else if (!row.excluded && graphicsEffect()) {
    // Qt deletes the installed effect when it is replaced, here by none.
    setGraphicsEffect(nullptr);
  }
}

void ADMImportRowView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elideName();
}

void ADMImportRowView::elideName() {
  // Always cut from the full name_, not from the label's text; otherwise letters lost in a narrow
  // window would not come back in a wider one.
  nameLabel_->setText(nameLabel_->fontMetrics().elidedText(name_, Qt::ElideRight, std::max(nameLabel_->width(), 0)));
  nameLabel_->setToolTip(name_);
}

ADMImportList::ADMImportList(ADMImportModel& model, QWidget* parent) : QAbstractScrollArea(parent), model_(model) {
  setFrameShape(QFrame::NoFrame);
  // A bar that is always there keeps the width for the rows the same whether or not the list needs
  // scrolling.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(kPitch);
  connect(&model_, &ADMImportModel::rowsReset, this, &ADMImportList::reset);
  connect(&model_, &ADMImportModel::rowsChanged, this, &ADMImportList::refresh);
  reset();
}

ADMImportRowView* ADMImportList::rowView(int index) const {
  const auto it = shown_.find(index);
  return it == shown_.end() ? nullptr : it->second;
}

void ADMImportList::reset() {
  // Every row on screen now shows another row (or none): they are bound anew.
  for (auto& [index, view] : shown_) {
    view->hide();
    spare_.push_back(view);
  }
  shown_.clear();
  // A changed value already lays the rows out through scrollContentsBy; the call below covers a
  // list that was at the top.
  verticalScrollBar()->setValue(0);
  layoutRows();
}

// Rows out of view are skipped without loss, since layoutRows binds them from the model when they
// scroll in.
void ADMImportList::refresh(const std::vector<int>& indices) {
  const std::vector<TLVADMClass>& rows = model_.rows();
  for (const int index : indices)
    if (ADMImportRowView* view = rowView(index); view && index < static_cast<int>(rows.size()))
      view->bind(index, rows[static_cast<size_t>(index)]);
}

void ADMImportList::layoutRows() {
  const std::vector<TLVADMClass>& rows = model_.rows();
  const int count = static_cast<int>(rows.size());
  const int height = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  // Comes before the value is read: a shorter list or a taller viewport can push the bar's value
  // back into the new range.
  bar->setRange(0, std::max(0, count * kPitch - height));
  bar->setPageStep(height);
  const int top = bar->value();
  const int first = top / kPitch;
  // The last row that shows at least one pixel. With a pitch of 10, a height of 25 and top 5,
  // first is 0 and last is 29 / 10 = 2. An empty list gives -1, so all views are parked and none
  // is laid out.
  const int last = std::min(count - 1, (top + height - 1) / kPitch);

  // Views out of range are parked first, so the loop below can reuse them in the same pass.
  for (auto it = shown_.begin(); it != shown_.end();) {
    if (it->first < first || it->first > last) {
      it->second->hide();
      spare_.push_back(it->second);
      it = shown_.erase(it);
    } else {
      ++it;
    }
  }
  for (int index = first; index <= last; ++index) {
    // A reference into the map: a new index starts as null, and assigning `view` fills its entry.
    ADMImportRowView*& view = shown_[index];
    if (!view) {
      if (spare_.empty()) {
        view = new ADMImportRowView(model_, viewport());
        // A window's own style reaches only the widgets it had when it was set.
        if (style() != QApplication::style()) {
          view->setStyle(style());
          for (QWidget* widget : view->findChildren<QWidget*>()) widget->setStyle(style());
        }
      } else {
        view = spare_.back();
        spare_.pop_back();
      }
      // Only a view that takes on a row is bound. One that stays in view is just moved, so changed
      // contents must come through refresh.
      view->bind(index, rows[static_cast<size_t>(index)]);
    }
    view->setGeometry(0, index * kPitch - top, viewport()->width(), kRowHeight);
    view->show();
  }
  // The separators are painted on the viewport itself and have to follow the moved rows.
  viewport()->update();
}

void ADMImportList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  layoutRows();
}

// Replaces the scrolling of the base class: the rows are placed anew from the bar's value, so the
// distances are not needed.
void ADMImportList::scrollContentsBy(int, int) { layoutRows(); }

void ADMImportList::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // The separator's colour (a faint line of the text colour) at 25 %.
  painter.setPen(withOpacity(palette().color(QPalette::WindowText), 0.25 * 0.35));
  const int top = verticalScrollBar()->value();
  for (const auto& [index, view] : shown_) {
    // The last pixel line of the row's pitch, moved up by the scroll position like the row itself.
    const int y = (index + 1) * kPitch - 1 - top;
    painter.drawLine(0, y, viewport()->width(), y);
  }
}

// Lists the columns in the order in which the row view adds its cells. The name has 0 for a width,
// as it is the one column without a fixed size in the rows.
QWidget* admColumnHeader(int rightInset, QWidget* parent) {
  return columnHeader({{nullptr, kInfo},
                       {nullptr, kPlay},
                       {nullptr, kKind},
                       {"adm.col.name", 0},
                       {"adm.col.cat", kCategory},
                       {"adm.col.pos", kPosition},
                       {"adm.col.motion", kMotion, Qt::AlignHCenter},
                       {"adm.col.analyze", kAnalysis},
                       {"adm.col.excl", kInclude, Qt::AlignHCenter}},
                      kSide, kSpacing, rightInset, parent);
}
