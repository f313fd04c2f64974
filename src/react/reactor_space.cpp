/*
 * Builds the reactor panel and turns pad presses into values on the trigger bus. The pads call
 * fire, hold and release, which change pulse_ or held_, update the bus and end in showState, which
 * lights the pads from those two fields. A change of the tracks runs showTriggers, which rebuilds
 * the pad list when the triggers differ from those shown. An impulse ends through runLater,
 * possibly after the panel is destroyed, so the bus must outlive the panel and its pending
 * impulses.
 */
#include "react/reactor_space.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "platform/thread_checks.h"
#include "project/edit_project.h"
#include "react/controls_editor.h"
#include "react/main_later.h"
#include "react/react_pad.h"
#include "react/react_symbols.h"
#include "react/trigger_bus.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The slider counts in whole numbers, so an amount of 0.9 is position 900 and one step is 0.001.
constexpr int kSpaceAmountSteps = 1000;
constexpr int numberedPads = 9;

}  // namespace

TALVENReactorSpace::TALVENReactorSpace(EditProject& edit, TALVENTriggerBus& bus, QWidget* parent)
    : QWidget(parent), edit_(edit), bus_(bus) {
  setObjectName(QStringLiteral("reactorSpace"));
  // The end of a pulse takes its key off the bus even when the panel has gone meanwhile.
  runLater = [](double delay_ms, std::function<void()> work) {
    runOnMainLater(QCoreApplication::instance(), delay_ms, std::move(work));
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);

  playing_ = new QWidget(this);
  auto* playing = new QVBoxLayout(playing_);
  playing->setContentsMargins(0, 0, 0, 0);
  playing->setSpacing(10);
  auto* amountRow = new QHBoxLayout;
  amountRow->setSpacing(8);
  amountLabel_ = new QLabel(playing_);
  amountLabel_->setFont(pointFont(11));
  amountSlider_ = new QSlider(Qt::Horizontal, playing_);
  amountSlider_->setObjectName(QStringLiteral("reactorAmount"));
  amountSlider_->setRange(0, kSpaceAmountSteps);
  amountSlider_->setValue(static_cast<int>(std::lround(amount_ * kSpaceAmountSteps)));
  amountText_ = new QLabel(playing_);
  amountText_->setFont(monospacedFont(11));
  amountText_->setFixedWidth(34);
  amountRow->addWidget(amountLabel_);
  amountRow->addWidget(amountSlider_, 1);
  amountRow->addWidget(amountText_);
  playing->addLayout(amountRow);

  padArea_ = new QScrollArea(playing_);
  padArea_->setObjectName(QStringLiteral("reactorPads"));
  padArea_->setFrameShape(QFrame::NoFrame);
  padArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  padArea_->setWidgetResizable(true);
  padArea_->viewport()->setAutoFillBackground(false);
  auto* padBox = new QWidget;
  padBox->setAutoFillBackground(false);
  padList_ = new QVBoxLayout(padBox);
  padList_->setContentsMargins(0, 0, 0, 0);
  padList_->setSpacing(5);
  // Pads are inserted by index in front of this stretch, which keeps a short list at the top.
  padList_->addStretch(1);
  padArea_->setWidget(padBox);
  playing->addWidget(padArea_);

  releaseAll_ = new QToolButton(playing_);
  releaseAll_->setObjectName(QStringLiteral("reactorReleaseAll"));
  releaseAll_->setAutoRaise(true);
  releaseAll_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  releaseAll_->setFont(pointFont(11));
  releaseAll_->setFocusPolicy(Qt::NoFocus);
  playing->addWidget(releaseAll_, 0, Qt::AlignLeft);
  hint_ = new QLabel(playing_);
  hint_->setFont(pointFont(11));
  hint_->setWordWrap(true);
  playing->addWidget(hint_);
  column->addWidget(playing_);

  empty_ = new QWidget(this);
  empty_->setObjectName(QStringLiteral("reactorEmpty"));
  auto* empty = new QVBoxLayout(empty_);
  empty->setContentsMargins(0, 20, 0, 20);
  empty->setSpacing(8);
  emptySymbol_ = new QLabel(empty_);
  emptyText_ = new QLabel(empty_);
  emptyText_->setFont(pointFont(12));
  emptyText_->setWordWrap(true);
  emptyText_->setAlignment(Qt::AlignCenter);
  empty->addWidget(emptySymbol_, 0, Qt::AlignHCenter);
  empty->addWidget(emptyText_);
  column->addWidget(empty_);

  // The divider, with 4 points of space above and below it.
  auto* dividerBox = new QWidget(this);
  auto* dividerSpace = new QVBoxLayout(dividerBox);
  dividerSpace->setContentsMargins(0, 4, 0, 4);
  divider_ = new QWidget(dividerBox);
  divider_->setObjectName(QStringLiteral("reactorDivider"));
  divider_->setFixedHeight(1);
  // A plain widget paints no background of its own; this lets the palette colour set in applyTexts
  // show as the line.
  divider_->setAutoFillBackground(true);
  dividerSpace->addWidget(divider_);
  column->addWidget(dividerBox);
  controls_ = new TALVENControlsEditor(edit_, this);
  column->addWidget(controls_);
  column->addStretch(1);

  // Only later presses use the new amount; keys already on the bus keep the value they were set
  // with.
  connect(amountSlider_, &QSlider::valueChanged, this, [this](int value) {
    amount_ = static_cast<double>(value) / kSpaceAmountSteps;
    showState();
  });
  connect(releaseAll_, &QToolButton::clicked, this, &TALVENReactorSpace::releaseAll);
  connect(&edit_, &EditProject::tracksChanged, this, &TALVENReactorSpace::showTriggers);
  keepStyled(*this, [this] { applyTexts(); });
  showTriggers();
}

// An impulse still running is not dropped here; its delayed work takes the key off the bus.
TALVENReactorSpace::~TALVENReactorSpace() { dropHeldValues(); }

TALVENReactPad* TALVENReactorSpace::pad(const std::string& key) const {
  const auto it = std::ranges::find_if(pads_, [&key](const TALVENReactPad* p) { return p->record().key == key; });
  return it == pads_.end() ? nullptr : *it;
}

// pulse_ names just the latest impulse. When B is fired 100 ms after A, A's pad goes dark at once,
// A's key leaves the bus at 350 ms and B's at 450 ms.
void TALVENReactorSpace::fire(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  pulse_ = key;
  if (!key.empty()) bus_.set(key, static_cast<float>(amount_));
  // The pointer turns null once the panel is destroyed. The work therefore captures the key by
  // value and a reference to the bus itself, and uses the panel only through a live pointer.
  const QPointer<TALVENReactorSpace> self(this);
  // The bus outlives the panel: a pulse of a panel already gone still ends.
  runLater(pulse_s * 1000, [self, key, &bus = bus_] {
    if (self)
      self->endPulse(key);
    else
      bus.remove(key);
  });
  showState();
}

// Comparing the key keeps the end of an older impulse from darkening the pad of a newer one.
void TALVENReactorSpace::endPulse(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  bus_.remove(key);
  if (pulse_ == key) pulse_.clear();
  showState();
}

// An empty key is marked as held, so its pad lights, but nothing is written to the bus for it.
void TALVENReactorSpace::hold(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  held_.insert(key);
  if (!key.empty()) bus_.set(key, static_cast<float>(amount_));
  showState();
}

void TALVENReactorSpace::release(const std::string& key) {
  TALVEN_ASSERT_MAIN_THREAD();
  held_.erase(key);
  bus_.remove(key);
  showState();
}

void TALVENReactorSpace::releaseAll() {
  TALVEN_ASSERT_MAIN_THREAD();
  dropHeldValues();
  pulse_.clear();
  showState();
}

// The bus comes first, as held_ is the record of which keys to take off. No widget is updated
// here, so a caller that stays on screen must run showState.
void TALVENReactorSpace::dropHeldValues() {
  for (const std::string& key : held_) bus_.remove(key);
  held_.clear();
}

void TALVENReactorSpace::hideEvent(QHideEvent* event) {
  // The side panel switched to another mode, or the create workspace was left;
  // a window minimised by the desktop (a spontaneous hide) keeps its panel.
  if (!event->spontaneous()) releaseAll();
  QWidget::hideEvent(event);
}

// Positions 0 to 8 give the numbers 1 to 9; from position 9 on the number is 0.
TALVENReactPad::Record TALVENReactorSpace::makePad(size_t position, const TlvUsedTrigger& source) const {
  return {
      .key = source.key,
      .icon = QString::fromLatin1(triggerIcon(source.key)),
      .number = position < numberedPads ? static_cast<int>(position) + 1 : 0,
      .isImpulse = source.isImpulse,
      .active = held_.contains(source.key) || pulse_ == source.key,
      .subtitle = QString::fromStdString(source.subtitle()),
  };
}

void TALVENReactorSpace::showTriggers() {
  std::vector<TlvUsedTrigger> used = collectUsedTriggers(edit_.tracks());
  if (used != shown_) {
    shown_ = std::move(used);
    // A pad keeps its identity (a press in progress) while its key stays in the list.
    std::vector<TALVENReactPad*> pads;
    // Reused pads move from pads_ to the new list, so what remains in pads_ afterwards has no
    // trigger any more. Going from A, B to B, C moves B, creates C and leaves A to be deleted.
    for (size_t i = 0; i < shown_.size(); ++i) {
      const TlvUsedTrigger& source = shown_[i];
      TALVENReactPad::Record record = makePad(i, source);
      TALVENReactPad* p = pad(source.key);
      if (p) {
        padList_->removeWidget(p);
        std::erase(pads_, p);
        p->setRecord(std::move(record));
      } else {
        // The key is copied into each callback, because source refers into shown_, which the next
        // change replaces.
        TALVENReactPad::Actions actions{
            .onFire = [this, key = source.key] { fire(key); },
            .onHold = [this, key = source.key] { hold(key); },
            .onRelease = [this, key = source.key] { release(key); },
        };
        p = new TALVENReactPad(std::move(record), std::move(actions), padArea_->widget());
      }
      // The first i places already hold the new order, so inserting at i puts the pad in front of
      // leftover pads and the stretch.
      padList_->insertWidget(static_cast<int>(i), p);
      p->setVisible(true);
      pads.push_back(p);
    }
    for (TALVENReactPad* gone : pads_) delete gone;
    pads_ = std::move(pads);
    // As high as the pads, at most the list's height; beyond, it scrolls.
    int height = 0;
    for (const TALVENReactPad* p : pads_) height += p->sizeHint().height();
    // Three pads 40 high make 120 + 2 × 5 = 130 and fit; eight make 320 + 35 = 355, so the area
    // stays at 300 and scrolls. The max keeps an empty list from counting a negative spacing.
    height += padList_->spacing() * std::max(0, static_cast<int>(pads_.size()) - 1);
    padArea_->setFixedHeight(std::min(height, maxListHeight));
    padArea_->setVerticalScrollBarPolicy(height > maxListHeight ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  }
  // Done outside the comparison, because on the first call an empty list equals shown_ and the two
  // pages must still be switched.
  playing_->setVisible(!shown_.empty());
  empty_->setVisible(shown_.empty());
  showState();
}

void TALVENReactorSpace::showState() {
  for (TALVENReactPad* p : pads_) p->setActive(held_.contains(p->record().key) || pulse_ == p->record().key);
  amountText_->setText(QString::asprintf("%.2f", amount_));
  const bool anyHeld = !held_.empty();
  releaseAll_->setEnabled(anyHeld);
  const QColor colour = themeColor(anyHeld ? QStringLiteral("warn") : QStringLiteral("textDim"));
  setTextColour(releaseAll_, colour);
  releaseAll_->setIcon(QIcon(reactSymbol(QStringLiteral("xmark.circle"), 11, colour, devicePixelRatioF())));
}

void TALVENReactorSpace::applyTexts() {
  const QColor dim = themeColor(QStringLiteral("textDim"));
  amountLabel_->setText(talvenLocalized(QStringLiteral("reactor_amount")));
  setTextColour(amountLabel_, dim);
  setTextColour(amountText_, themeColor(QStringLiteral("textPrimary")));
  releaseAll_->setText(talvenLocalized(QStringLiteral("reactor_release_all")));
  hint_->setText(talvenLocalized(QStringLiteral("reactor_hint")));
  setTextColour(hint_, dim);
  emptySymbol_->setPixmap(reactSymbol(QStringLiteral("bolt.slash"), 24, dim, devicePixelRatioF()));
  emptyText_->setText(talvenLocalized(QStringLiteral("reactor_empty")));
  setTextColour(emptyText_, dim);
  QPalette line = divider_->palette();
  line.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
  divider_->setPalette(line);
  // Needed here as well, because the release button's colour and icon come from the theme too.
  showState();
}
