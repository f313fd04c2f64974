/*
 * Shows group chips above the open group's pattern chips and the parameter rows. Opening a group
 * rebuilds the pattern chips, while new values only recolour them, because the set of chips
 * depends on activeGroup_ alone. A pick is sent out and becomes visible once setValues brings it
 * back. Chips are recognised by their object names, which hold the group or pattern id.
 */
#include "motion/pattern_picker_view.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "motion/adaptive_grid.h"
#include "motion/pattern_chip.h"
#include "motion/pattern_params_rows.h"
#include "motion/pattern_strip.h"
#include "motion/pattern_texts.h"

#include <QEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

constexpr int kChipMinWidth = 78;
constexpr int kChipSpacing = 5;

// A string_view need not end in a null character, so its length is passed along.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace

PatternPickerView::PatternPickerView(std::string patternID, PatternParams params, double beats,
                                     PatternChange onChange, std::string activeGroup, QWidget* parent)
    : QWidget(parent),
      shown_{std::move(patternID), params, beats},
      onChange_(std::move(onChange)),
      activeGroup_(std::move(activeGroup)) {
  auto* body = new QVBoxLayout(this);
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(8);
  auto* strip = new ChipStrip(6, this);
  groupChips_ = addGroupChips(*strip, [this](std::string_view group) { openGroup(group); });
  body->addWidget(strip);
  grid_ = new AdaptiveGrid(kChipMinWidth, kChipSpacing, this);
  body->addWidget(grid_);
  parameterRows_ = new PatternParameterRows(PatternParameterRows::Kind::picker, shown_, onChange_, this);
  body->addWidget(parameterRows_);
  body->addStretch(1);
  showGroupChips();
  showPatternChips();
}

void PatternPickerView::setValues(const std::string& patternID, const PatternParams& params, double beats) {
  shown_ = PatternChoice{patternID, params, beats};
  parameterRows_->setValues(shown_);
  // Recolouring is enough, as the open group does not follow the pattern. If the new id belongs to
  // another group only, no pattern chip is highlighted.
  colourPatternChips();
}

std::span<const std::string_view> PatternPickerView::shownPatterns() const { return patternsOfGroup(activeGroup_); }

void PatternPickerView::pick(std::string_view id) { sendPatternChange(onChange_, pickPattern(shown_, id)); }

void PatternPickerView::openGroup(std::string_view group) {
  activeGroup_ = std::string(group);
  showGroupChips();
  showPatternChips();
}

PatternChip* PatternPickerView::groupChip(std::string_view group) const {
  for (PatternChip* chip : groupChips_)
    if (chip->objectName() == qtext(group)) return chip;
  return nullptr;
}

void PatternPickerView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The chips' looks hold colours copied from the palette, so they have to be set again when it
  // changes; the chips themselves stay.
  if (event->type() == QEvent::PaletteChange) {
    showGroupChips();
    colourPatternChips();
  }
}

void PatternPickerView::showGroupChips() {
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor text = palette().color(QPalette::WindowText);
  for (PatternChip* chip : groupChips_) {
    PatternChipLook look;
    look.fill = chip->objectName() == qtext(activeGroup_) ? withOpacity(highlight, 0.25) : withOpacity(Qt::white, 0.06);
    look.text = text;
    look.padH = 8;
    look.padV = 4;
    chip->setLook(look);
  }
}

void PatternPickerView::showPatternChips() {
  // patternChips_ does not own the chips, which are children of grid_. It is emptied first so that
  // it lists only the new group's chips.
  patternChips_.clear();
  std::vector<QWidget*> cells;
  for (std::string_view id : shownPatterns()) {
    auto* chip = new PatternChip(patternName(id), monospacedFont(9), grid_);
    chip->setObjectName(qtext(id));
    // The handler keeps its own copy of the id for clicks that come after this loop.
    const std::string picked(id);
    connect(chip, &PatternChip::clicked, this, [this, picked] { pick(picked); });
    patternChips_.push_back(chip);
    cells.push_back(chip);
  }
  // Colours and padding are set first, so the grid receives finished chips.
  colourPatternChips();
  grid_->setCells(std::move(cells));
}

void PatternPickerView::colourPatternChips() {
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor text = palette().color(QPalette::WindowText);
  for (PatternChip* chip : patternChips_) {
    PatternChipLook look;
    // When the shown id is "", no listed pattern matches and all chips get the faint fill.
    look.fill = chip->objectName() == qtext(shown_.id) ? withOpacity(highlight, 0.3) : withOpacity(Qt::white, 0.06);
    look.text = text;
    look.padH = 4;
    look.padV = 5;
    chip->setLook(look);
  }
}
