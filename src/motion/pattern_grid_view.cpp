/*
 * Builds the column once, in the constructor, and from then on refreshes it from shown_, the
 * values last received from the host. Pressing a cell sends changed values out and leaves shown_
 * alone, so the header and the active cell follow only when the host answers through setValues.
 * Opening a group takes the short way: it stores browseGroup_ and redraws chips and cells at once,
 * without calling onChange_. Chips are restyled in place, whereas cells are replaced when the
 * group or the direction differs from what the grid holds.
 */
#include "motion/pattern_grid_view.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/adaptive_grid.h"
#include "motion/pattern_cell.h"
#include "motion/pattern_chip.h"
#include "motion/pattern_params_rows.h"
#include "motion/pattern_strip.h"
#include "motion/pattern_symbols.h"
#include "motion/pattern_texts.h"
#include "motion/pattern_thumb.h"
#include "project/pattern_catalogue.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kSectionSpacing = 10;
constexpr int kCellMinWidth = 84;
constexpr int kCellSpacing = 6;

}  // namespace

PatternGridView::PatternGridView(std::string patternID, PatternParams params, double beats, PatternChange onChange,
                                 QWidget* parent)
    : QWidget(parent), shown_{std::move(patternID), params, beats}, onChange_(std::move(onChange)) {
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(kSectionSpacing);
  body->addWidget(buildHeader());
  directionRow_ = new PatternDirectionRow(shown_, onChange_, this);
  body->addWidget(directionRow_);
  body->addWidget(buildChips());
  grid_ = new AdaptiveGrid(kCellMinWidth, kCellSpacing, this);
  body->addWidget(grid_);
  body->addWidget(new ThinDivider(this));
  parameterRows_ = new PatternParameterRows(PatternParameterRows::Kind::grid, shown_, onChange_, this);
  body->addWidget(parameterRows_);
  body->addStretch(1);
  // The header and the chips carry theme colours in their pixmaps, style sheet and looks, so
  // restyling has to redo both. showCells passes no colour on and is called separately. All the
  // widgets these two functions touch must exist before this point.
  keepStyled(*this, [this] {
    showHeader();
    showChips();
  });
  showCells();
}

void PatternGridView::setValues(const std::string& patternID, const PatternParams& params, double beats) {
  // shown_ comes first because the three show functions read it. The direction row and the
  // parameter rows hold their own copies, and a row left out here would send its old values along
  // with its next change.
  shown_ = PatternChoice{patternID, params, beats};
  directionRow_->setValues(shown_);
  parameterRows_->setValues(shown_);
  showHeader();
  showChips();
  showCells();
}

std::optional<std::string_view> PatternGridView::groupOfCurrent() const { return groupOfPattern(shown_.id); }

std::string_view PatternGridView::shownGroup() const {
  // An opened group wins and is never unset, so from then on the grid stays on it whatever pattern
  // arrives. Before that the grid follows the pattern: clearing the id drops it back to the first
  // group. The returned view may point into browseGroup_ and is valid only until the next
  // openGroup.
  if (browseGroup_) return *browseGroup_;
  if (const auto current = groupOfCurrent()) return *current;
  return firstPatternGroup();
}

std::span<const std::string_view> PatternGridView::shownPatterns() const { return patternsOfGroup(shownGroup()); }

// The id is compared with shown_, so until the host calls setValues a second press on the same new
// cell chooses it again instead of clearing it.
void PatternGridView::pick(std::string_view id) { sendPatternChange(onChange_, pickPattern(shown_, id)); }

void PatternGridView::openGroup(std::string_view group) {
  // The new string is built before the old one is replaced, so a view obtained from shownGroup()
  // is a valid argument.
  browseGroup_ = std::string(group);
  showChips();
  showCells();
}

PatternChip* PatternGridView::chip(std::string_view group) const {
  const auto catalogue = patternCatalogue();
  // chips_ runs parallel to the catalogue, so a group's index is also its chip's index.
  for (size_t i = 0; i < catalogue.size() && i < chips_.size(); ++i)
    if (catalogue[i].name == group) return chips_[i];
  return nullptr;
}

QWidget* PatternGridView::buildHeader() {
  header_ = new RoundedPanel(QStringLiteral("surface2"), 6, this);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(8, 5, 8, 5);
  row->setSpacing(6);
  headerMark_ = new QLabel(header_);
  headerCaption_ = new QLabel(header_);
  headerCaption_->setFont(pointFont(11));
  headerName_ = new QLabel(header_);
  headerName_->setFont(pointFont(12, QFont::DemiBold));
  // A long name is cut at the column's edge rather than widening the column.
  headerName_->setMinimumWidth(1);
  headerDot_ = new QLabel(QStringLiteral("·"), header_);
  auto* link = new QPushButton(header_);
  link->setFlat(true);
  link->setFont(pointFont(11));
  link->setCursor(Qt::PointingHandCursor);
  link->setToolTip(localized(QStringLiteral("pattern_goto_group")));
  // The group is looked up at the click, not captured, so the link follows later setValues calls.
  connect(link, &QPushButton::clicked, this, [this] {
    if (const auto group = groupOfCurrent()) openGroup(*group);
  });
  groupLink_ = link;
  for (QWidget* w : std::initializer_list<QWidget*>{headerMark_, headerCaption_, headerName_, headerDot_, link})
    row->addWidget(w, 0, Qt::AlignVCenter);
  row->addStretch(1);
  return header_;
}

void PatternGridView::showHeader() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  const QColor accent = themeColor(QStringLiteral("accent"));
  // Three cases follow: "" shows the dashed mark and no name; an id that no group lists shows its
  // name without dot or link; a listed id shows all of them.
  const bool none = shown_.id.empty();
  const std::optional<std::string_view> group = groupOfCurrent();
  headerMark_->setPixmap(none ? patternSymbol(QStringLiteral("circle.dashed"), 10, dim, devicePixelRatioF())
                              : patternSymbol(QStringLiteral("circle.fill"), 8, accent, devicePixelRatioF()));
  headerCaption_->setText(none ? localized(QStringLiteral("pattern_none")) : localized(QStringLiteral("pattern_active")));
  setTextColour(headerCaption_, dim);
  headerName_->setText(none ? QString() : patternName(shown_.id));
  headerName_->setVisible(!none);
  setTextColour(headerName_, themeColor(QStringLiteral("textPrimary")));
  setTextColour(headerDot_, dim);
  headerDot_->setVisible(!none && group);
  groupLink_->setText(group ? patternGroupLabel(*group) : QString());
  groupLink_->setVisible(!none && group);
  groupLink_->setStyleSheet(
      QStringLiteral("QPushButton { border: none; padding: 0; background: transparent; color: %1; }").arg(accent.name()));
}

QWidget* PatternGridView::buildChips() {
  auto* strip = new ChipStrip(6, this);
  chips_ = addGroupChips(*strip, [this](std::string_view group) { openGroup(group); });
  return strip;
}

void PatternGridView::showChips() {
  const QColor accent = themeColor(QStringLiteral("accent"));
  const QColor primary = themeColor(QStringLiteral("textPrimary"));
  const std::string_view shown = shownGroup();
  const std::optional<std::string_view> current = groupOfCurrent();
  const auto catalogue = patternCatalogue();
  for (size_t i = 0; i < chips_.size(); ++i) {
    // Selection and dot are independent: with a pattern of group A current and group B opened, B
    // is highlighted and A carries the dot. Each look starts fresh, which also removes a dot set
    // earlier.
    const bool selected = catalogue[i].name == shown;
    PatternChipLook look;
    look.fill = selected ? withOpacity(accent, 0.22) : withOpacity(Qt::white, 0.06);
    look.stroke = selected ? accent : QColor(Qt::transparent);
    look.text = selected ? accent : withOpacity(primary, 0.7);
    if (current && *current == catalogue[i].name) look.dot = accent;
    look.padH = 9;
    look.padV = 5;
    chips_[i]->setLook(look);
  }
}

void PatternGridView::showCells() {
  // Only the shown group's cells exist; they are built again when the group
  // or the direction their thumbnails draw changes.
  const std::string_view group = shownGroup();
  // Empty cells_ forces the first build. A change of radius alone skips this branch and keeps the
  // cells, while a direction that is not a number compares unequal to itself and rebuilds them
  // each time.
  if (cells_.empty() || group != gridGroup_ || shown_.params.dir != gridDir_) {
    gridGroup_ = std::string(group);
    gridDir_ = shown_.params.dir;
    cells_.clear();
    std::vector<QWidget*> widgets;
    for (std::string_view id : shownPatterns()) {
      auto* cell = new PatternCell(std::string(id), gridDir_, id == shown_.id, grid_);
      cell->setObjectName(QString::fromUtf8(id.data(), qsizetype(id.size())));
      // The click comes long after this loop, so the handler owns a copy of the id.
      const std::string picked(id);
      connect(cell, &PatternCell::clicked, this, [this, picked] { pick(picked); });
      cells_.push_back(cell);
      widgets.push_back(cell);
    }
    grid_->setCells(std::move(widgets));
    return;
  }
  for (PatternCell* cell : cells_) cell->setActive(cell->id() == shown_.id);
}
