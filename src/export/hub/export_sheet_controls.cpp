/*
 * Wraps Qt widgets into the export sheet's controls, which are addressed by tags and symbol names
 * instead of row numbers. A choice travels out through the callback given at construction and a
 * stored value travels in through showTag, so the owner decides when the two meet. The pickers
 * keep no copy of the choice: shownTag asks the menu or the button group each time. The note row
 * only displays.
 */
#include "export/hub/export_sheet_controls.h"

#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "export/hub/sheet_symbol.h"
#include "inspector/inspector_rows.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int kLabelGap = 8;
constexpr int kNoteSize = 10;
constexpr int kControlNoteGap = 6;

std::vector<InspectorChoice> inspectorChoices(const std::vector<SheetChoice>& choices) {
  std::vector<InspectorChoice> rows;
  rows.reserve(choices.size());
  for (const SheetChoice& choice : choices) rows.push_back({choice.text, choice.tag});
  return rows;
}

}  // namespace

// The callback is handed on to the menu for good, so setChoices replaces the rows but not whom
// they report to.
SheetPicker::SheetPicker(const QString& field, const QString& labelKey, int width, std::vector<SheetChoice> choices,
                         std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent),
      menu_(new InspectorMenuPicker(inspectorChoices(choices), QString(), std::move(onChoose), this)) {
  setObjectName(field);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kLabelGap);
  auto* label = new QLabel(talvenLocalized(labelKey), this);
  label->setObjectName(QStringLiteral("label"));
  // The menu keeps its width whatever its rows say; a longer row is shortened.
  menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu_->setMinimumContentsLength(6);
  menu_->setFixedWidth(width);
  layout->addWidget(label);
  layout->addWidget(menu_);
  // Takes the spare width when a column stretches the picker, so label and menu stay together at
  // the leading edge.
  layout->addStretch(1);
}

void SheetPicker::setChoices(const std::vector<SheetChoice>& choices) {
  // Read before clear() empties the menu, then shown again on the new rows. With "b" shown, new
  // rows a, b, c select b at its new place; rows a, c leave nothing selected.
  const QString shown = shownTag();
  menu_->clear();
  for (const SheetChoice& choice : choices) menu_->addItem(choice.text, choice.tag);
  menu_->showTag(shown);
}

void SheetPicker::showTag(const QString& tag) { menu_->showTag(tag); }

QString SheetPicker::shownTag() const { return menu_->shownTag(); }

SheetRadioGroup::SheetRadioGroup(const QString& field, const std::vector<SheetChoice>& choices,
                                 std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  setObjectName(field);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  for (const SheetChoice& choice : choices) {
    auto* button = new QRadioButton(choice.text, this);
    button->setProperty("tag", choice.tag);
    group_->addButton(button);
    layout->addWidget(button);
  }
  // buttonClicked comes from a click and not from setChecked, so showTag does not call back. An
  // empty callback is allowed.
  connect(group_, &QButtonGroup::buttonClicked, this, [onChoose = std::move(onChoose)](QAbstractButton* button) {
    if (onChoose) onChoose(button->property("tag").toString());
  });
}

void SheetRadioGroup::showTag(const QString& tag) {
  // An exclusive group keeps one button checked; with no match none is.
  group_->setExclusive(false);
  // Tags must differ within a group: exclusivity is off here, so two buttons with the same tag
  // would both end up checked.
  for (QAbstractButton* button : group_->buttons()) button->setChecked(button->property("tag").toString() == tag);
  group_->setExclusive(true);
}

QString SheetRadioGroup::shownTag() const {
  QAbstractButton* checked = group_->checkedButton();
  return checked ? checked->property("tag").toString() : QString();
}

QRadioButton* SheetRadioGroup::button(const QString& tag) const {
  for (QAbstractButton* button : group_->buttons())
    if (button->property("tag").toString() == tag) return qobject_cast<QRadioButton*>(button);
  return nullptr;
}

SheetNoteRow::SheetNoteRow(const QString& name, const QColor& symbolColour, const QColor& textColour, QWidget* parent)
    : QWidget(parent), symbolColour_(symbolColour), symbol_(new QLabel(this)), text_(new QLabel(this)) {
  setObjectName(name);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(kControlNoteGap);
  symbol_->setObjectName(QStringLiteral("symbol"));
  text_->setObjectName(QStringLiteral("text"));
  text_->setFont(pointFont(kNoteSize));
  text_->setWordWrap(true);
  setTextColour(text_, textColour);
  layout->addWidget(symbol_, 0, Qt::AlignVCenter);
  layout->addWidget(text_, 1, Qt::AlignVCenter);
}

void SheetNoteRow::setNote(const QString& symbol, const QString& text) {
  // The row's property doubles as the memory of what is drawn: a refresh with the same symbol
  // changes only the text. It starts out unset and reads as empty, so the first named symbol is
  // drawn.
  if (property("symbol").toString() != symbol) {
    setProperty("symbol", symbol);
    // The symbol as tall as the text's capitals and a little more.
    symbol_->setPixmap(sheetSymbol(symbol, kNoteSize + 2, symbolColour_, devicePixelRatioF()));
  }
  text_->setText(text);
}

QString SheetNoteRow::text() const { return text_->text(); }
