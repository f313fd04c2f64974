/*
 * Shows an A/B player's slots and transport and sends the user's actions to it; what is displayed
 * changes when the player's signals arrive, not when a button is pressed. buildSlots() is the full
 * refresh, run at the end of construction, on new names and on new slot rules, while the smaller
 * show methods answer the other signals. Button numbers and slot numbers are kept apart: clicks,
 * digit keys and the highlight go through slotOf(), so a pane can shuffle them. The pane's
 * "talvenOwnsSpace" property is kept in step with whether the panel is visible and has slots.
 */
#include "tools/common/ab_listen_panel.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/common/tool_symbols.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The slider counts milliseconds.
constexpr double kSliderUnitsPerSecond = 1000;
// Gives the slider 100 units even while the duration is 0, so its range is never empty.
constexpr double kShortestRangeSeconds = 0.1;
constexpr int kPlaySymbolPoints = 13;
// Used for both the key bindings and the tooltips, so a tooltip number appears just on the buttons
// that have a key.
constexpr int kDigitKeys = 9;

// Rounds to the nearest millisecond: 1.2346 s becomes 1235 units, where a plain cast would give
// 1234.
int sliderUnits(double seconds) { return int(std::lround(seconds * kSliderUnitsPerSecond)); }

}  // namespace

// The line count is held at 1 or more because sizeHint() divides by it.
ABSlotButton::ABSlotButton(const QString& name, const ABListenLook& look, QWidget* parent)
    : QAbstractButton(parent), inset_(look.slotInset), height_(look.slotHeight), lines_(std::max(1, look.slotLines)) {
  setText(name);
  setFont(pointFont(look.slotPoints));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  keepStyled(*this, [this] { update(); });
}

void ABSlotButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  QFont shown = font();
  shown.setWeight(selected ? QFont::DemiBold : QFont::Normal);
  setFont(shown);
  update();
}

// Measures in the selected weight whichever weight is in use, so selecting a slot does not change
// the hint and shift the row. With a fixed height the width assumes an even split over the lines:
// a 120 px name on two lines asks for 60 + 16 = 76 px. Without one the full name width is asked
// for, and the height follows from the lines: one 14 px line with insets of 8 gives 30 px.
QSize ABSlotButton::sizeHint() const {
  QFont bold = font();
  bold.setWeight(QFont::DemiBold);
  const QFontMetrics metrics(bold);
  if (height_ > 0) return {metrics.horizontalAdvance(text()) / lines_ + 16, height_};
  return {metrics.horizontalAdvance(text()) + 16, metrics.height() * lines_ + 2 * inset_};
}

void ABSlotButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal line = selected_ ? 1.5 : 1;
  QPainterPath plate;
  // A pen draws half its width to either side of the path, so the plate is pulled in by that half
  // (0.75 px when selected) to keep the outline from being cut off at the widget's edge.
  plate.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 5, 5);
  const QColor accent = themeColor(QStringLiteral("accent"));
  painter.fillPath(plate, selected_ ? withOpacity(accent, 0.22) : themeColor(QStringLiteral("surface")));
  painter.setPen(QPen(selected_ ? accent : themeColor(QStringLiteral("line")), line));
  painter.drawPath(plate);
  painter.setPen(themeColor(QStringLiteral("textPrimary")));
  painter.setFont(font());
  const int room = width() - 8;
  if (lines_ == 1) {
    // Cutting in the middle keeps both the start and the end of a long name readable.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, fontMetrics().elidedText(text(), Qt::ElideMiddle, room));
    return;
  }
  painter.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, wrappedName(room));
}

// Returns the lines joined with line breaks. Splitting skips empty parts, so repeated spaces
// collapse and a blank name gives one empty line.
QString ABSlotButton::wrappedName(int room) const {
  // Word by word onto the lines; what the last line cannot hold is elided.
  const QFontMetrics metrics = fontMetrics();
  const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QStringList lines{QString()};
  for (qsizetype i = 0; i < words.size(); ++i) {
    const QString joined = lines.back().isEmpty() ? words[i] : lines.back() + QLatin1Char(' ') + words[i];
    // A word joins the current line if that line is empty, if it still fits, or if no further line
    // is allowed. With two lines and room for "Take Two" but not "Take Two Final", the name "Take
    // Two Final Mix" becomes "Take Two" and "Final Mix", and any later words pile up on the second
    // line.
    if (lines.back().isEmpty() || metrics.horizontalAdvance(joined) <= room || lines.size() == lines_) {
      lines.back() = joined;
    } else {
      lines.append(words[i]);
    }
  }
  // Each line is checked, not just the last, since a single word wider than the room can stand on
  // any of them.
  for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, room);
  return lines.join(QLatin1Char('\n'));
}

ABListenPanel::ABListenPanel(TALVENABPlayer& player, QWidget& pane, ABListenLook look, std::function<void()> load,
                             QWidget* parent)
    : QWidget(parent), player_(player), pane_(pane), look_(std::move(look)) {
  setObjectName(QStringLiteral("abListen"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* title = title_ = new QHBoxLayout;
  auto* heading = new QLabel(this);
  heading->setObjectName(look_.titleKey);
  heading->setFont(letterSpaced(monospacedFont(10, QFont::DemiBold), 1));
  title->addWidget(heading);
  QLabel* hint = nullptr;
  if (!look_.hintKey.isEmpty()) {
    hint = new QLabel(this);
    hint->setObjectName(look_.hintKey);
    hint->setFont(pointFont(10));
    title->addWidget(hint);
  }
  title->addStretch(1);
  loop_ = new QCheckBox(this);
  loop_->setObjectName(QStringLiteral("cc_loop"));
  loop_->setFont(pointFont(11));
  // Set before toggled is connected, so taking over the player's state does not call setLoop()
  // back.
  loop_->setChecked(player_.loop());
  connect(loop_, &QCheckBox::toggled, this, [this](bool on) { player_.setLoop(on); });
  connect(&player_, &TALVENABPlayer::loopChanged, this, [this] {
    const QSignalBlocker quiet(loop_);
    loop_->setChecked(player_.loop());
  });
  title->addWidget(loop_);
  column->addLayout(title);

  // Exactly one of load_ and waiting_ is created and the other stays null, which is why later uses
  // test the pointer. Without a waiting key, load must hold a callable, as the click calls it
  // untested.
  if (look_.waitingKey.isEmpty()) {
    load_ = new QPushButton(this);
    load_->setObjectName(QStringLiteral("rf_load_audio"));
    load_->setFont(pointFont(11));
    connect(load_, &QPushButton::clicked, this, [load = std::move(load)] { load(); });
    column->addWidget(load_, 0, Qt::AlignLeft);
  } else {
    waiting_ = new QLabel(this);
    waiting_->setObjectName(look_.waitingKey);
    waiting_->setFont(pointFont(11));
    waiting_->setAlignment(Qt::AlignCenter);
    column->addWidget(waiting_);
  }

  slotRow_ = new QWidget(this);
  slotRow_->setObjectName(QStringLiteral("abSlots"));
  slotButtons_ = new QHBoxLayout(slotRow_);
  slotButtons_->setContentsMargins(0, 0, 0, 0);
  slotButtons_->setSpacing(5);
  column->addWidget(slotRow_);

  transport_ = new QWidget(this);
  transport_->setObjectName(QStringLiteral("abTransport"));
  auto* transport = new QHBoxLayout(transport_);
  transport->setContentsMargins(0, 0, 0, 0);
  transport->setSpacing(10);
  play_ = new QPushButton(transport_);
  play_->setObjectName(QStringLiteral("abPlay"));
  play_->setIconSize(QSize(kPlaySymbolPoints, kPlaySymbolPoints));
  connect(play_, &QPushButton::clicked, this, [this] { togglePlay(); });
  transport->addWidget(play_);
  position_ = new QLabel(transport_);
  position_->setObjectName(QStringLiteral("abPosition"));
  position_->setFont(monospacedFont(10));
  // A fixed width keeps the slider beside it from shifting as the digits change.
  position_->setFixedWidth(110);
  position_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  transport->addWidget(position_);
  slider_ = new QSlider(Qt::Horizontal, transport_);
  slider_->setObjectName(QStringLiteral("abSlider"));
  // Moved by the user: the player seeks (it holds the position within the audio).
  connect(slider_, &QSlider::valueChanged, this, [this](int units) { player_.seek(units / kSliderUnitsPerSecond); });
  transport->addWidget(slider_, 1);
  column->addWidget(transport_);

  // Both callbacks use member widgets that have no value until they are created above, so these
  // registrations must stay below the last of them. heading and hint are children of the panel and
  // live as long as it does; hint is null when the look has no hint key.
  followLanguage(*this, [this, heading, hint] {
    heading->setText(talvenLocalized(look_.titleKey).toUpper());
    if (hint) hint->setText(talvenLocalized(look_.hintKey));
    loop_->setText(talvenLocalized(QStringLiteral("cc_loop")));
    if (load_) load_->setText(talvenLocalized(QStringLiteral("rf_load_audio")));
    if (waiting_) waiting_->setText(talvenLocalized(look_.waitingKey));
  });
  keepStyled(*this, [this, heading, hint] {
    const QColor dim = themeColor(QStringLiteral("textDim"));
    setTextColour(heading, dim);
    if (hint) setTextColour(hint, withOpacity(dim, 0.7));
    setTextColour(position_, dim);
    setTextColour(loop_, themeColor(QStringLiteral("textPrimary")));
    if (waiting_)
      waiting_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 12px 0; }")
                                  .arg(dim.name(QColor::HexArgb),
                                       themeColor(QStringLiteral("surface")).name(QColor::HexArgb)));
    // The play icon is a picture drawn in a fixed colour, so it must be drawn again when the style
    // changes. The slot buttons repaint through their own registration.
    showPlaying();
  });

  connect(&player_, &TALVENABPlayer::namesChanged, this, [this] { buildSlots(); });
  connect(&player_, &TALVENABPlayer::currentChanged, this, [this] { showSelection(); });
  connect(&player_, &TALVENABPlayer::playingChanged, this, [this] { showPlaying(); });
  connect(&player_, &TALVENABPlayer::positionChanged, this, [this] { showPosition(); });
  connect(&player_, &TALVENABPlayer::durationChanged, this, [this] { showPosition(); });

  // The pane's keys: a slot's digit, and Space for play/pause.
  auto* keys = new ToolPaneKeys(pane_, ToolPaneKeys::Reach::focusInside);
  // Only claimed tests whether the panel still exists; the other key callbacks use self directly
  // and rely on claimed being asked first.
  const QPointer<ABListenPanel> self(this);
  const auto claimed = [self] { return self && self->listening(); };
  // Here slot is a button number: key 1 stands for button 0 and selects slotOf(0), the same slot a
  // click on that button selects.
  for (int slot = 0; slot < kDigitKeys; ++slot)
    keys->add(
        QKeySequence(static_cast<Qt::Key>(Qt::Key_1 + slot)), [self, slot] { self->player_.select(self->slotOf(slot)); },
        [self, slot] { return slot < self->player_.names().size(); }, claimed);
  keys->add(QKeySequence(Qt::Key_Space), [self] { self->togglePlay(); }, {}, claimed);

  // Shows slots the player already holds, for which no signal will come. The panel is not visible
  // yet, so Space is claimed later, in showEvent().
  buildSlots();
}

void ABListenPanel::togglePlay() {
  if (player_.playing())
    player_.stop();
  else
    player_.start();
}

void ABListenPanel::addTitleItem(QWidget* item, bool beforeLoop) {
  if (beforeLoop)
    title_->insertWidget(title_->indexOf(loop_), item);
  else
    title_->addWidget(item);
}

void ABListenPanel::setSlotRules(ABSlotRules rules) {
  rules_ = std::move(rules);
  // The labels are asked for only while the buttons are built, so new rules need new buttons.
  buildSlots();
}

void ABListenPanel::refreshSlots() { buildSlots(); }

// Maps a button number to a player slot, unchanged when no rule is set. With a rule that swaps 0
// and 1, button 0 selects slot 1 and is highlighted while slot 1 is current. Clicks ask the rule
// at the moment they happen, so a rule whose answers change needs refreshSlots() to bring labels
// and highlight back in line.
int ABListenPanel::slotOf(int button) const { return rules_.slotOf ? rules_.slotOf(button) : button; }

// isVisible() is also false while a parent is hidden, so a panel on a hidden page does not take
// the keys.
bool ABListenPanel::listening() const { return isVisible() && !player_.names().isEmpty(); }

void ABListenPanel::claimSpace(bool claim) {
  // Space is this block's while it shows slots, not the application's transport's.
  pane_.setProperty("talvenOwnsSpace", claim);
}

void ABListenPanel::showEvent(QShowEvent* event) {
  // Catches up with names that arrived while the panel was hidden, when buildSlots() could not
  // claim Space.
  claimSpace(!player_.names().isEmpty());
  QWidget::showEvent(event);
}

void ABListenPanel::hideEvent(QHideEvent* event) {
  // Gives Space back even though the player may still hold slots.
  claimSpace(false);
  QWidget::hideEvent(event);
}

void ABListenPanel::buildSlots() {
  // takeAt() hands over the layout item, and deleting the item alone would leave its widget alive,
  // so both are deleted. It returns null once the row is empty, which ends the loop.
  while (QLayoutItem* item = slotButtons_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  const QStringList names = player_.names();
  for (int slot = 0; slot < names.size(); ++slot) {
    auto* button = new ABSlotButton(rules_.label ? rules_.label(slot, names[slot]) : names[slot], look_, slotRow_);
    button->setObjectName(QStringLiteral("abSlot%1").arg(slot + 1));
    if (slot < kDigitKeys) button->setToolTip(QString::number(slot + 1));
    connect(button, &QAbstractButton::clicked, this, [this, slot] { player_.select(slotOf(slot)); });
    // Equal stretch lets the buttons share the row's width whatever the length of their names.
    slotButtons_->addWidget(button, 1);
  }
  const bool loaded = !names.isEmpty();
  if (load_) load_->setVisible(!loaded);
  if (waiting_) waiting_->setVisible(!loaded);
  slotRow_->setVisible(loaded);
  transport_->setVisible(loaded);
  // Names can change while the panel is hidden; without the visibility test it would then take
  // Space for something the user cannot see.
  claimSpace(loaded && isVisible());
  // New buttons start unselected, so the highlight has to be applied again after each build.
  showSelection();
  showPosition();
  showPlaying();
}

void ABListenPanel::showSelection() {
  for (int slot = 0; slot < slotButtons_->count(); ++slot)
    if (auto* button = qobject_cast<ABSlotButton*>(slotButtons_->itemAt(slot)->widget()))
      button->setSelected(slotOf(slot) == player_.current());
}

void ABListenPanel::showPlaying() {
  const bool playing = player_.playing();
  // The symbol's name is kept as a property because the finished icon no longer tells which symbol
  // it shows; the icon below is drawn from it.
  play_->setProperty("symbol", playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
  // Drawn in the button's own text colour, on whatever face the button has.
  play_->setIcon(QIcon(toolSymbol(play_->property("symbol").toString(), kPlaySymbolPoints,
                                  play_->palette().color(QPalette::ButtonText), devicePixelRatioF())));
}

void ABListenPanel::showPosition() {
  position_->setText(QString::fromStdString(formatC("%.1f / %.1f s", player_.position(), player_.duration())));
  // Without the blocker the player's own progress would come back to it as seeks. The range is set
  // before the value, as setValue() clamps to the range in force.
  const QSignalBlocker quiet(slider_);
  slider_->setRange(0, sliderUnits(std::max(player_.duration(), kShortestRangeSeconds)));
  slider_->setValue(sliderUnits(player_.position()));
}
