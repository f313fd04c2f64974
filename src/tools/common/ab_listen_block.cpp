/*
 * Builds its widgets once and then mirrors the player: clicks, keys and slider moves only call the
 * player, and the player's change signals lead back to rebuildSlots(), showSlots() and
 * showTransport(). A change of the slot names replaces the slot buttons; the other signals restyle
 * or refill what is already there. The block keeps no playback state of its own, so changes made
 * to the same player from elsewhere show up here as well.
 */
#include "tools/common/ab_listen_block.h"

#include "analysis/ab_player.h"
#include "app/theme_manager.h"
#include "app/tool_pane_keys.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "tools/common/tool_pane_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The slider moves in milliseconds.
constexpr double kScrubSteps = 1000.0;

QLabel* dimText(const QString& key, int points, bool bold, double opacity, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(key);
  label->setFont(bold ? letterSpaced(monospacedFont(points, QFont::DemiBold), 1) : pointFont(points));
  followLanguage(*label, [label, key, bold] {
    const QString text = talvenLocalized(key);
    label->setText(bold ? text.toUpper() : text);
  });
  keepStyled(*label, [label, opacity] { setTextColour(label, withOpacity(themeColor(QStringLiteral("textDim")), opacity)); });
  return label;
}

}  // namespace

ABListenBlock::ABListenBlock(TALVENABPlayer& player, const QString& hintKey, std::function<void()> prepare,
                             QWidget& pane, QWidget* parent)
    : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("listenBlock"));
  pane.setProperty("talvenOwnsSpace", true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);

  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  header->addWidget(dimText(QStringLiteral("cc_listen"), 10, true, 1.0, this));
  header->addWidget(dimText(hintKey, 10, false, 0.7, this));
  header->addStretch(1);
  loop_ = new QCheckBox(this);
  loop_->setObjectName(QStringLiteral("cc_loop"));
  loop_->setFont(pointFont(11));
  followLanguage(*loop_, [this] { loop_->setText(talvenLocalized(QStringLiteral("cc_loop"))); });
  keepStyled(*loop_, [this] { setTextColour(loop_, themeColor(QStringLiteral("textPrimary"))); });
  header->addWidget(loop_);
  column->addLayout(header);

  load_ = new QPushButton(this);
  load_->setObjectName(QStringLiteral("rf_load_audio"));
  load_->setFont(pointFont(11));
  followLanguage(*load_, [this] { load_->setText(talvenLocalized(QStringLiteral("rf_load_audio"))); });
  // prepare is called without a test, so it must hold a callable: an empty std::function would
  // throw on the click.
  connect(load_, &QPushButton::clicked, this, [prepare] { prepare(); });
  column->addWidget(load_, 0, Qt::AlignLeft);

  // One container for the slot row and the transport, so that rebuildSlots() can swap both against
  // the load button with a single visibility call.
  loaded_ = new QWidget(this);
  auto* rows = new QVBoxLayout(loaded_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(8);
  slotRow_ = new QHBoxLayout;
  slotRow_->setSpacing(5);
  rows->addLayout(slotRow_);
  auto* transport = new QHBoxLayout;
  transport->setSpacing(10);
  play_ = new QPushButton(loaded_);
  play_->setObjectName(QStringLiteral("abPlay"));
  play_->setFlat(true);
  auto* playFace = new QHBoxLayout(play_);
  playFace->setContentsMargins(4, 2, 4, 2);
  playSymbol_ = new ToolSymbolLabel(QStringLiteral("play.fill"), 13, toolRole(QStringLiteral("textPrimary")), play_);
  playFace->addWidget(playSymbol_);
  // The symbol is a child label in the button's layout, which QPushButton's own size hint does not
  // count, so the size is set by hand.
  play_->setFixedSize(28, 22);
  connect(play_, &QPushButton::clicked, this, [this] { togglePlay(); });
  transport->addWidget(play_);
  time_ = new QLabel(loaded_);
  time_->setObjectName(QStringLiteral("abTime"));
  time_->setFont(monospacedFont(10));
  time_->setFixedWidth(110);
  keepStyled(*time_, [this] { setTextColour(time_, themeColor(QStringLiteral("textDim"))); });
  transport->addWidget(time_);
  scrub_ = new QSlider(Qt::Horizontal, loaded_);
  scrub_->setObjectName(QStringLiteral("abScrub"));
  // Only the user's moves seek; the player's own position moves the slider silently.
  connect(scrub_, &QSlider::valueChanged, this, [this](int value) { player_.seek(value / kScrubSteps); });
  transport->addWidget(scrub_, 1);
  rows->addLayout(transport);
  column->addWidget(loaded_);

  // Space and the slot digits, while the focus is in the pane.
  auto* keys = new ToolPaneKeys(pane, ToolPaneKeys::Reach::focusInside);
  // The key callbacks can outlive the block, as they are registered for the pane. The actions use
  // self without a test of their own and so depend on shown, which does test it, being asked
  // first.
  const QPointer<ABListenBlock> self(this);
  const auto shown = [self] { return self && self->isVisible() && !self->player_.names().isEmpty(); };
  keys->add(QKeySequence(Qt::Key_Space), [self] { self->togglePlay(); }, shown);
  // Digits count from 1 and slots from 0: key 3 selects slot 2, and with only two slots its
  // condition is false.
  for (int digit = 1; digit <= 9; ++digit)
    keys->add(QKeySequence(QKeyCombination(static_cast<Qt::Key>(Qt::Key_0 + digit))), [self, digit] { self->player_.select(digit - 1); },
              [shown, self, digit] { return shown() && digit <= self->player_.names().size(); });

  connect(&player_, &TALVENABPlayer::namesChanged, this, [this] { rebuildSlots(); });
  connect(&player_, &TALVENABPlayer::currentChanged, this, [this] { showSlots(); });
  connect(&player_, &TALVENABPlayer::playingChanged, this, [this] { showTransport(); });
  connect(&player_, &TALVENABPlayer::positionChanged, this, [this] { showTransport(); });
  connect(&player_, &TALVENABPlayer::durationChanged, this, [this] { showTransport(); });
  // The two loop connections cannot chase each other: setChecked() emits toggled only when the
  // state really changes, so the echo of a click ends here.
  connect(&player_, &TALVENABPlayer::loopChanged, this, [this] { loop_->setChecked(player_.loop()); });
  connect(loop_, &QCheckBox::toggled, this, [this](bool on) { player_.setLoop(on); });
  loop_->setChecked(player_.loop());
  keepStyled(*this, [this] { showSlots(); });
  // The player may have been loaded before this block existed, in which case no signal would come
  // to show its slots.
  rebuildSlots();
}

// Touches only the player; the button's symbol follows through playingChanged.
void ABListenBlock::togglePlay() {
  if (player_.playing())
    player_.stop();
  else
    player_.start();
}

void ABListenBlock::rebuildSlots() {
  // Deleting a button also takes it out of the row's layout. The vector must be emptied right
  // after, as it would otherwise keep dangling pointers for showSlots().
  for (QPushButton* button : slots_) delete button;
  slots_.clear();
  const QStringList names = player_.names();
  for (int i = 0; i < names.size(); ++i) {
    auto* button = new QPushButton(names[i], loaded_);
    button->setObjectName(QStringLiteral("abSlot%1").arg(i + 1));
    button->setFlat(true);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(30);
    if (i < 9) button->setToolTip(QString::number(i + 1));
    // The captured index stays right because a change of the names replaces all the buttons.
    connect(button, &QPushButton::clicked, this, [this, i] { player_.select(i); });
    slotRow_->addWidget(button);
    slots_.push_back(button);
  }
  load_->setVisible(names.isEmpty());
  loaded_->setVisible(!names.isEmpty());
  // New buttons have neither font nor style yet, and the new slots may bring another duration or
  // position.
  showSlots();
  showTransport();
}

void ABListenBlock::showSlots() {
  const QColor accent = themeColor(QStringLiteral("accent"));
  for (size_t i = 0; i < slots_.size(); ++i) {
    QPushButton* button = slots_[i];
    // When current() matches no button's index, none is highlighted.
    const bool selected = static_cast<int>(i) == player_.current();
    button->setFont(pointFont(11, selected ? QFont::DemiBold : QFont::Normal));
    const QColor fill = selected ? withOpacity(accent, 0.22) : themeColor(QStringLiteral("surface"));
    const QColor line = selected ? accent : themeColor(QStringLiteral("line"));
    // Fill and outline are written with their alpha (HexArgb), without which the translucent
    // accent of the selected slot would turn solid.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 5px;"
                                         " padding: 8px 0; color: %4; }")
                              .arg(fill.name(QColor::HexArgb), selected ? QStringLiteral("1.5") : QStringLiteral("1"),
                                   line.name(QColor::HexArgb), themeColor(QStringLiteral("textPrimary")).name()));
  }
}

void ABListenBlock::showTransport() {
  playSymbol_->setSymbol(player_.playing() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"),
                         toolRole(QStringLiteral("textPrimary")));
  time_->setText(QString::fromStdString(formatC("%.1f / %.1f s", player_.position(), player_.duration())));
  // Blocks valueChanged for the rest of the method. Both setRange(), which may clamp the old
  // value, and setValue() can emit it, and the player would then be told to seek to its own
  // rounded position.
  const QSignalBlocker quiet(scrub_);
  // The range goes first because setValue() clamps to it: going from a 5 s to a 60 s slot at 30 s,
  // the slider would otherwise stop at 5000. The 0.1 s minimum gives an empty player a range of
  // 100 steps instead of none.
  scrub_->setRange(0, static_cast<int>(std::lround(std::max(player_.duration(), 0.1) * kScrubSteps)));
  scrub_->setValue(static_cast<int>(std::lround(player_.position() * kScrubSteps)));
}
