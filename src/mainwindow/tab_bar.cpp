/*
 * Builds the tab buttons with the mode switch between them and repaints them from the shared
 * state. A click only writes to that state; the look follows when the state signals its change, so
 * a tab set from elsewhere shows just the same. All styling passes through restyle, which sets
 * labels, colours, widths and the switch's visibility afresh on each run. Buttons and their table
 * entries are paired by index throughout.
 */
#include "mainwindow/tab_bar.h"

#include "app/lang.h"
#include "app/tab_handover.h"
#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace {

// Style sheet text for a colour, with its own alpha multiplied by the given one. The alpha is
// written on the 0 to 255 scale: an opaque colour at 0.6 ends in 153.
QString rgba(QColor colour, double alpha) {
  colour.setAlphaF(static_cast<float>(colour.alphaF() * alpha));
  return QStringLiteral("rgba(%1,%2,%3,%4)")
      .arg(colour.red())
      .arg(colour.green())
      .arg(colour.blue())
      .arg(colour.alpha());
}

QPushButton* makeButton(QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  // A click leaves the keyboard focus where it was.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

// The label's look: selected or not, its size, and the selected background and outline.
void styleButton(QPushButton& button, const QString& text, bool selected, int points, const QString& background,
                 const QString& border, double idleAlpha) {
  button.setText(text);
  // The unselected look keeps a transparent line of the same 1px, so gaining or losing the outline
  // does not change the button's size.
  button.setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: %3; border-radius: 6px;"
                                      " padding: 4px 10px; }")
                           .arg(selected ? QStringLiteral("white") : rgba(Qt::white, idleAlpha),
                                selected ? background : QStringLiteral("transparent"),
                                selected && !border.isEmpty() ? QStringLiteral("1px solid ") + border
                                                              : QStringLiteral("1px solid transparent")));
  // Every label keeps the width of its selected, bolder look, so that a change
  // of tab or mode never moves its neighbours.
  button.setFont(pointFont(points, QFont::DemiBold));
  // Measured after text and style sheet are set, since both the label and the padding count in the
  // hint. The hint does not depend on the width fixed by an earlier pass, so a shorter or longer
  // label after a language change gets its own width.
  const int widest = button.sizeHint().width();
  button.setFont(pointFont(points, selected ? QFont::DemiBold : QFont::Normal));
  button.setFixedWidth(widest);
}

}  // namespace

void selectTab(StudioContentState& state, TALVENMainTab tab) {
  if (tab == state.tab()) return;
  // Runs while the state still holds the old tab; with the tab set first, both arguments would
  // name the new one.
  tabHandover(state.tab(), tab);
  state.setTab(tab);
}

StudioTabBar::StudioTabBar(StudioContentState& state, QWidget* parent) : QWidget(parent), state_(state) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  // The switch sits slightly apart from its neighbours; hidden, it leaves no gap.
  auto* switchHolder = new QWidget(this);
  auto* holderRow = new QHBoxLayout(switchHolder);
  holderRow->setContentsMargins(4, 0, 4, 0);
  modeSwitch_ = new QWidget(switchHolder);
  holderRow->addWidget(modeSwitch_);
  modeSwitch_->setObjectName(QStringLiteral("modeSwitch"));
  modeSwitch_->setAttribute(Qt::WA_StyledBackground);
  auto* modes = new QHBoxLayout(modeSwitch_);
  modes->setContentsMargins(2, 2, 2, 2);
  modes->setSpacing(2);
  for (size_t i = 0; i < kModes.size(); ++i) {
    modeButtons_[i] = makeButton(modeSwitch_);
    modes->addWidget(modeButtons_[i]);
    const StudioContentState::Mode mode = kModes[i].first;
    // The mode is captured by value because the loop variable is gone by the time of the click.
    connect(modeButtons_[i], &QPushButton::clicked, this, [this, mode] { state_.setMode(mode); });
  }
  for (size_t i = 0; i < kTabs.size(); ++i) {
    tabButtons_[i] = makeButton(this);
    row->addWidget(tabButtons_[i]);
    // The switch goes in directly after the create button, ahead of the next tab.
    if (kTabs[i].first == TALVENMainTab::create) row->addWidget(switchHolder);
    const TALVENMainTab tab = kTabs[i].first;
    connect(tabButtons_[i], &QPushButton::clicked, this, [this, tab] { selectTab(state_, tab); });
  }
  // Takes up the remaining width, so the buttons stay together at the leading edge.
  row->addStretch(1);
  connect(&state_, &StudioContentState::tabChanged, this, &StudioTabBar::restyle);
  connect(&state_, &StudioContentState::modeChanged, this, &StudioTabBar::restyle);
  // Comes after both loops because restyle dereferences every button pointer.
  keepStyled(*this, [this] { restyle(); });
}

// Finds the button through its table entry's index; a tab that is not in kTabs gives null.
QPushButton* StudioTabBar::tabButton(TALVENMainTab tab) const {
  for (size_t i = 0; i < kTabs.size(); ++i)
    if (kTabs[i].first == tab) return tabButtons_[i];
  return nullptr;
}

QPushButton* StudioTabBar::modeButton(StudioContentState::Mode mode) const {
  for (size_t i = 0; i < kModes.size(); ++i)
    if (kModes[i].first == mode) return modeButtons_[i];
  return nullptr;
}

void StudioTabBar::restyle() {
  const QColor accent = themeColor(QStringLiteral("accent"));
  for (size_t i = 0; i < kTabs.size(); ++i)
    styleButton(*tabButtons_[i], localized(QString::fromLatin1(kTabs[i].second)), kTabs[i].first == state_.tab(), 13,
                rgba(accent, 0.22), rgba(accent, 0.6), 0.55);
  const QColor accent2 = themeColor(QStringLiteral("accent2"));
  // The empty border text gives a selected mode the transparent line; only its background and
  // bolder white label mark it.
  for (size_t i = 0; i < kModes.size(); ++i)
    styleButton(*modeButtons_[i], localized(QString::fromLatin1(kModes[i].second)),
                kModes[i].first == state_.mode(), 11, rgba(accent2, 0.3), QString(), 0.5);
  modeSwitch_->setStyleSheet(
      QStringLiteral("#modeSwitch { background: %1; border-radius: 7px; }").arg(rgba(Qt::white, 0.05)));
  // Hides the holder, not just the switch: the holder's side margins of 4 + 4 would otherwise
  // still take room in the row.
  modeSwitch_->parentWidget()->setVisible(state_.tab() == TALVENMainTab::create);
}
