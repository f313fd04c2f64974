/*
 * Makes the small widgets from which inspector rows are put together: labels, styled fields and
 * buttons, row and column containers, and two pickers. Both pickers store a tag with each choice
 * and work in two separate directions: showTag sets the selection from outside, and a user's
 * action passes the chosen tag to onChoose. They listen to signals that programmatic changes do
 * not emit, so showing a project value cannot write it back. Colours are set inside closures
 * handed to keepStyled.
 */
#include "inspector/inspector_rows.h"

#include "app/colors.h"
#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* inspectorRowLabel(const QString& key, QWidget* parent) {
  auto* label = new QLabel(localized(key), parent);
  label->setFont(pointFont(12));
  // The fixed width makes the controls of rows below each other start at the same place, whatever
  // the length of the text.
  label->setFixedWidth(84);
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The closure keeps the key and not the finished text, so each run looks the text up again along
  // with the colour.
  keepStyled(*label, [label, key] {
    label->setText(localized(key));
    setTextColour(label, themeColor(QStringLiteral("textDim")));
  });
  return label;
}

void styleInspectorTextField(QLineEdit& field) {
  keepStyled(field, [&field] {
    // HexArgb puts the alpha into the colour name. Plain name() would drop it and draw the border
    // at full strength.
    field.setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                                       " padding: 2px 5px; }")
                            .arg(themeColor(QStringLiteral("surface")).name(QColor::HexArgb),
                                 themeColor(QStringLiteral("textPrimary")).name(QColor::HexArgb),
                                 withOpacity(themeColor(QStringLiteral("textDim")), 0.35).name(QColor::HexArgb)));
  });
}

void styleInspectorButton(QAbstractButton& button, const QString& colourRole) {
  // The role is captured by copy because the argument may be a temporary, such as the default
  // value, while the button is captured by reference and must outlive the closure.
  keepStyled(button, [&button, colourRole] {
    button.setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                        " border-radius: 5px; padding: 3px 9px; }"
                                        "QPushButton:pressed { background: %3; }")
                             .arg(themeColor(colourRole).name(QColor::HexArgb),
                                  withOpacity(themeColor(QStringLiteral("textDim")), 0.45).name(QColor::HexArgb),
                                  withOpacity(themeColor(colourRole), 0.15).name(QColor::HexArgb)));
  });
}

// With {label, nullptr, button} the button goes to the right edge; with {label, button} both stay
// at the left.
QWidget* inspectorRow(int spacing, std::initializer_list<QWidget*> items, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  bool stretched = false;
  for (QWidget* item : items) {
    if (item) {
      layout->addWidget(item, 0, Qt::AlignVCenter);
    } else {
      layout->addStretch(1);
      // A row with a spacer of its own gets no trailing one. Two would share the free space, and
      // the last item would stop short of the edge.
      stretched = true;
    }
  }
  // Without a spacer the items keep to the left, as a leading row does.
  if (!stretched) layout->addStretch(1);
  return row;
}

// Unlike in inspectorRow, a null entry does not stand for a spacer here; each row has to be a
// widget.
QWidget* inspectorColumn(int spacing, std::initializer_list<QWidget*> rows, QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  // Rows take the column's width; their own trailing space keeps their items to the left.
  for (QWidget* row : rows) layout->addWidget(row);
  return column;
}

InspectorMenuPicker::InspectorMenuPicker(std::vector<InspectorChoice> choices, const QString& tag,
                                         std::function<void(const QString&)> onChoose, QWidget* parent)
    : QComboBox(parent) {
  for (const InspectorChoice& choice : choices) addItem(choice.text, choice.tag);
  showTag(tag);
  // activated comes with a user's choice, also when the shown entry is picked again, and not from
  // setCurrentIndex.
  connect(this, &QComboBox::activated, this, [this, onChoose = std::move(onChoose)](int index) {
    if (index >= 0 && onChoose) onChoose(itemData(index).toString());
  });
}

// findData gives -1 for an unknown tag, and index -1 clears the selection.
void InspectorMenuPicker::showTag(const QString& tag) { setCurrentIndex(findData(tag)); }

QString InspectorMenuPicker::shownTag() const { return currentIndex() < 0 ? QString() : currentData().toString(); }

InspectorSegments::InspectorSegments(std::vector<InspectorChoice> choices, const QString& tag,
                                     std::function<void(const QString&)> onChoose, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  group_->setExclusive(true);
  for (const InspectorChoice& choice : choices) {
    auto* button = new QPushButton(choice.text, this);
    button->setCheckable(true);
    // The tag travels on the button as a property, which the click handler and the lookups below
    // read back; the name must be the same in all of them.
    button->setProperty("tag", choice.tag);
    button->setFont(pointFont(11));
    button->setCursor(Qt::PointingHandCursor);
    group_->addButton(button);
    layout->addWidget(button);
  }
  showTag(tag);
  // buttonClicked is not emitted by setChecked. Clicking the segment that is already checked does
  // report its tag again.
  connect(group_, &QButtonGroup::buttonClicked, this, [onChoose = std::move(onChoose)](QAbstractButton* button) {
    if (onChoose) onChoose(button->property("tag").toString());
  });
  keepStyled(*this, [this] { applyTheme(); });
}

void InspectorSegments::showTag(const QString& tag) {
  // An exclusive group keeps one button checked; with no match none is.
  group_->setExclusive(false);
  // With "stereo" checked and "mono" asked for, the first is unchecked and the second checked; an
  // unknown tag unchecks both. While exclusive, the group would refuse to uncheck its checked
  // button.
  for (QAbstractButton* button : group_->buttons()) button->setChecked(button->property("tag").toString() == tag);
  group_->setExclusive(true);
}

QString InspectorSegments::shownTag() const {
  QAbstractButton* checked = group_->checkedButton();
  return checked ? checked->property("tag").toString() : QString();
}

// Gives null when no segment has the tag, so the caller has to check.
QAbstractButton* InspectorSegments::segment(const QString& tag) const {
  for (QAbstractButton* button : group_->buttons())
    if (button->property("tag").toString() == tag) return button;
  return nullptr;
}

void InspectorSegments::applyTheme() {
  const auto hex = [](const QString& role, qreal opacity = 1) {
    return withOpacity(themeColor(role), opacity).name(QColor::HexArgb);
  };
  // The checked text colour is chosen against the accent at 0.85 laid over the surface, which is
  // the background really seen. Choosing it against the pure accent could give poor contrast where
  // the surface shows through.
  setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 3px 10px; }"
                               "QPushButton:checked { background: %4; color: %5; }")
                    .arg(hex(QStringLiteral("surface")), hex(QStringLiteral("textPrimary"), 0.8),
                         hex(QStringLiteral("textDim"), 0.3), hex(QStringLiteral("accent"), 0.85),
                         contrastTextColor(compositeOver(withOpacity(themeColor(QStringLiteral("accent")), 0.85),
                                                         themeColor(QStringLiteral("surface"))))
                             .name()));
}
