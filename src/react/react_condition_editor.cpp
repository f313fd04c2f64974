/*
 * Builds and drives the inline editor of one trigger: a card for its condition above a card for
 * its steps and release. The constructor makes the fixed widgets; showTrigger then copies the
 * definition and steps from the model, and render fills the widgets and shows the blocks that fit
 * the source's class. Edits run the other way: a widget's signal writes a changed definition to
 * the model, and the display follows at the next showTrigger. Filling the widgets must therefore
 * not look like an edit, or showing a trigger would write to the model.
 */
#include "react/react_condition_editor.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "core/number_text.h"
#include "motion/path_number_field.h"
#include "react/condition_rules.h"
#include "react/react_step_row.h"
#include "react/react_symbols.h"
#include "react/react_tab_model.h"
#include "react/trigger_keys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The cards' own colours, not theme roles.
const QColor whenColour = QColor::fromRgbF(0.18f, 0.48f, 0.85f);
const QColor thenColour = QColor::fromRgbF(0.48f, 0.31f, 0.75f);

constexpr int windowSteps = 1000;      // window slider steps over 0 … 1
constexpr int cooldownMax_ms = 3000;   // the cooldown slider's top
constexpr int everyMax = 16, repeatMax = 16;

QColor conditionWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }
QColor conditionRole(const char* name) { return themeColor(QString::fromLatin1(name)); }

// The length is passed because a string_view need not end in a null.
QString conditionText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Giving the owner to the constructor installs the layout there, so the owner must not have a
// layout yet.
QHBoxLayout* hbox(QWidget* owner, int spacing) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

QLabel* label(QWidget* parent, const QFont& font) {
  auto* l = new QLabel(parent);
  l->setFont(font);
  return l;
}

// A text below its row, indented.
QLabel* hint(QWidget* parent, int points, int indent) {
  QLabel* l = label(parent, pointFont(points));
  l->setContentsMargins(indent, 0, 0, 0);
  l->setWordWrap(true);
  return l;
}

QSlider* slider(QWidget* parent, int maximum, int width) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setRange(0, maximum);
  s->setFixedWidth(width);
  return s;
}

// Moves the handle without causing an edit. While the user holds it, it stays put, so a refresh
// cannot pull it away. The blocker keeps valueChanged from storing the rounded position: a bound
// of 0.1234 lands on step 123 and would otherwise come back to the model as 0.123.
void showSlider(QSlider* s, double value) {
  if (s->isSliderDown()) return;
  const QSignalBlocker quiet(s);
  s->setValue(static_cast<int>(std::lround(value)));
}

}  // namespace

QString triggerClassLabel(TlvTriggerClass cls) {
  switch (cls) {
    case TlvTriggerClass::impulse: return talvenLocalized(QStringLiteral("react_cls_impulse"));
    case TlvTriggerClass::beat: return talvenLocalized(QStringLiteral("react_cls_beat"));
    case TlvTriggerClass::time: return talvenLocalized(QStringLiteral("react_cls_time"));
    // Leaves the switch instead of returning, so the function ends in a return for an enum value
    // outside the named ones too.
    case TlvTriggerClass::value: break;
  }
  return talvenLocalized(QStringLiteral("react_cls_value"));
}

// The labels belong to parent from the start, but the row has no owner yet: the caller must add it
// to a layout.
ReactSectionHeader reactSectionHeader(const QColor& colour, QWidget* parent) {
  ReactSectionHeader header{new QHBoxLayout, label(parent, pointFont(12, QFont::Bold)), label(parent, pointFont(10))};
  header.row->setSpacing(8);
  header.row->addWidget(header.title);
  header.row->addWidget(header.subtitle);
  header.row->addStretch(1);
  setTextColour(header.title, colour);
  setTextColour(header.subtitle, conditionWhite(0.45));
  return header;
}

// ---- ReactCard ----

ReactCard::ReactCard(const QColor& colour, QWidget* parent) : QWidget(parent), colour_(colour) {
  content_ = new QVBoxLayout(this);
  content_->setContentsMargins(10, 10, 10, 10);
  content_->setSpacing(8);
}

void ReactCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // Drawn half a pixel inside, so the 1-pixel pen covers whole pixels; on the very edge half of
  // the line would be cut off.
  shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  p.fillPath(shape, withOpacity(colour_, 0.08));
  p.setPen(QPen(withOpacity(colour_, 0.4), 1));
  p.drawPath(shape);
}

// ---- ReactStepper ----

ReactStepper::ReactStepper(int minimum, int maximum, int width, QWidget* parent)
    : QWidget(parent), minimum_(minimum), maximum_(maximum), value_(minimum) {
  setFixedWidth(width);
  QHBoxLayout* row = hbox(this, 2);
  label_ = new QLabel(this);
  down_ = new QToolButton(this);
  up_ = new QToolButton(this);
  down_->setObjectName(QStringLiteral("stepDown"));
  up_->setObjectName(QStringLiteral("stepUp"));
  down_->setText(QStringLiteral("−"));
  up_->setText(QStringLiteral("+"));
  for (QToolButton* button : {down_, up_}) button->setFixedSize(20, 18);
  row->addWidget(label_, 1);
  row->addWidget(down_);
  row->addWidget(up_);
  // A click only announces the wanted number; value_ stays until the owner calls setValue. At 3,
  // the up button emits 4, and a second click before the owner answers emits 4 again.
  connect(down_, &QToolButton::clicked, this, [this] { Q_EMIT stepped(std::max(value_ - 1, minimum_)); });
  connect(up_, &QToolButton::clicked, this, [this] { Q_EMIT stepped(std::min(value_ + 1, maximum_)); });
  // Sets the buttons for the start value, with down disabled at the minimum.
  setValue(minimum);
}

// Emits nothing, so showing a model value does not store it again. With a range of 1 … 16, a value
// of 20 becomes 16 and disables the up button.
void ReactStepper::setValue(int value) {
  value_ = std::clamp(value, minimum_, maximum_);
  down_->setEnabled(value_ > minimum_);
  up_->setEnabled(value_ < maximum_);
}

// The text is separate from value_, so it may show a number beyond the stepper's range.
void ReactStepper::setText(const QString& text) { label_->setText(text); }

// ---- ReactConditionEditor ----

ReactConditionEditor::ReactConditionEditor(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("conditionEditor"));
  auto* stack = new QVBoxLayout(this);
  // Indented under its trigger row.
  stack->setContentsMargins(22, 0, 6, 6);
  stack->setSpacing(0);
  stack->addWidget(buildWhenCard());
  arrow_ = new QLabel(this);
  arrow_->setAlignment(Qt::AlignCenter);
  arrow_->setContentsMargins(0, 3, 0, 3);
  stack->addWidget(arrow_);
  stack->addWidget(buildThenCard());
  // Must follow both cards, because applyTexts uses their widgets without null checks.
  keepStyled(*this, [this] { applyTexts(); });
}

// A width of 0 leaves the label at its natural size; a fixed one lines up the controls of rows
// below each other.
QLabel* ReactConditionEditor::rowLabel(QWidget* parent, int width, bool strong) {
  QLabel* l = label(parent, pointFont(11, strong ? QFont::Medium : QFont::Normal));
  if (width > 0) l->setFixedWidth(width);
  setTextColour(l, conditionWhite(strong ? 0.7 : 0.6));
  return l;
}

// Makes the blocks of all four trigger classes at once. Changing to another trigger then only
// shows and hides them in render, and the connections made here stay for the editor's life.
QWidget* ReactConditionEditor::buildWhenCard() {
  auto* card = new ReactCard(whenColour, this);
  card->setObjectName(QStringLiteral("whenCard"));
  QVBoxLayout* content = card->content();
  whenHeader_ = reactSectionHeader(whenColour, card);
  content->addLayout(whenHeader_.row);

  // Impulse: the zone of a geofence, or what an impulse does.
  impulseBlock_ = new QWidget(card);
  auto* impulse = new QVBoxLayout(impulseBlock_);
  impulse->setContentsMargins(0, 0, 0, 0);
  impulse->setSpacing(6);
  zoneRow_ = new QWidget(impulseBlock_);
  QHBoxLayout* zoneRow = hbox(zoneRow_, 8);
  zoneLabel_ = rowLabel(zoneRow_, 72, true);
  zone_ = new QLineEdit(zoneRow_);
  zone_->setObjectName(QStringLiteral("zoneField"));
  zone_->setPlaceholderText(QStringLiteral("zone"));
  zone_->setFixedWidth(120);
  zone_->setFont(monospacedFont(11));
  zoneRow->addWidget(zoneLabel_);
  zoneRow->addWidget(zone_);
  zoneRow->addStretch(1);
  // The indent is the label's width of 72 plus the row's spacing of 8, so the hint starts below
  // the field.
  fenceHint_ = hint(impulseBlock_, 9, 80);
  impulseDesc_ = hint(impulseBlock_, 11, 0);
  impulse->addWidget(zoneRow_);
  impulse->addWidget(fenceHint_);
  impulse->addWidget(impulseDesc_);
  content->addWidget(impulseBlock_);
  // textEdited is sent for the user's typing but not for setText, so render can write the field
  // without storing it.
  connect(zone_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    store([&typed](TlvTriggerDef& d) { d.src = fenceSource(typed.toStdString()); });
  });

  // Beat: every N beats.
  everyRow_ = new QWidget(card);
  QHBoxLayout* everyRow = hbox(everyRow_, 8);
  everyLabel_ = rowLabel(everyRow_, 64, true);
  every_ = new ReactStepper(1, everyMax, 150, everyRow_);
  every_->setObjectName(QStringLiteral("everyStepper"));
  every_->label()->setFont(monospacedFont(11));
  everyRow->addWidget(everyLabel_);
  everyRow->addWidget(every_);
  everyRow->addStretch(1);
  content->addWidget(everyRow_);
  connect(every_, &ReactStepper::stepped, this,
          [this](int n) { store([n](TlvTriggerDef& d) { d.every = std::max(n, 0); }); });

  // Time: at a second of the session.
  atRow_ = new QWidget(card);
  QHBoxLayout* atRow = hbox(atRow_, 8);
  atLabel_ = rowLabel(atRow_, 64, true);
  at_ = new PathNumberField(QString(), 70, [this](double seconds) {
    store([seconds](TlvTriggerDef& d) { d.at = seconds; });
  }, atRow_);
  at_->setObjectName(QStringLiteral("atField"));
  at_->field()->setFont(monospacedFont(11));
  at_->field()->setPlaceholderText(QStringLiteral("0.0"));
  seconds_ = label(atRow_, pointFont(10));
  atRow->addWidget(atLabel_);
  atRow->addWidget(at_);
  atRow->addWidget(seconds_);
  atRow->addStretch(1);
  content->addWidget(atRow_);

  // Value: the window and the hint of its source.
  windowBlock_ = new QWidget(card);
  auto* window = new QVBoxLayout(windowBlock_);
  window->setContentsMargins(0, 0, 0, 0);
  window->setSpacing(5);
  // A widget of its own for the row lets the block's vertical layout stack it above the hint.
  auto* windowRowWidget = new QWidget(windowBlock_);
  QHBoxLayout* windowRow = hbox(windowRowWidget, 8);
  rangeLabel_ = rowLabel(windowRowWidget, 64, true);
  atLeast_ = label(windowRowWidget, monospacedFont(12));
  atMost_ = label(windowRowWidget, monospacedFont(12));
  atLeast_->setText(QStringLiteral("≥"));
  atMost_->setText(QStringLiteral("≤"));
  min_ = slider(windowRowWidget, windowSteps, 80);
  max_ = slider(windowRowWidget, windowSteps, 80);
  min_->setObjectName(QStringLiteral("windowMin"));
  max_->setObjectName(QStringLiteral("windowMax"));
  minText_ = label(windowRowWidget, monospacedFont(10));
  maxText_ = label(windowRowWidget, monospacedFont(10));
  for (QLabel* l : {minText_, maxText_}) l->setFixedWidth(56);
  // The list's type is spelled out because QLabel* and QSlider* together give no type to deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{rangeLabel_, atLeast_, min_, minText_, atMost_, max_, maxText_})
    windowRow->addWidget(w);
  windowRow->addStretch(1);
  // Again label width plus spacing, here 64 + 8.
  rangeHint_ = hint(windowBlock_, 9, 72);
  window->addWidget(windowRowWidget);
  window->addWidget(rangeHint_);
  content->addWidget(windowBlock_);
  // Each bound as it is: nothing keeps the lower one below the upper one.
  const auto bound = [](int value) { return std::clamp(static_cast<float>(value) / windowSteps, 0.0f, 1.0f); };
  // valueChanged is sent for setValue too, not just for dragging, which is why render goes through
  // showSlider. Step 250 is stored as 0.25.
  connect(min_, &QSlider::valueChanged, this,
          [this, bound](int v) { store([&](TlvTriggerDef& d) { d.min = bound(v); }); });
  connect(max_, &QSlider::valueChanged, this,
          [this, bound](int v) { store([&](TlvTriggerDef& d) { d.max = bound(v); }); });

  // Cooldown (not for a time) and the repeat count.
  auto* lastRow = new QHBoxLayout;
  lastRow->setSpacing(8);
  // Wraps label, slider and text in one widget so that render can hide the three together while
  // the repeat count stays.
  cooldownBlock_ = new QWidget(card);
  QHBoxLayout* cooldownRow = hbox(cooldownBlock_, 8);
  cooldownLabel_ = rowLabel(cooldownBlock_, 64, false);
  cooldown_ = slider(cooldownBlock_, cooldownMax_ms, 100);
  cooldown_->setObjectName(QStringLiteral("cooldown"));
  cooldownText_ = label(cooldownBlock_, monospacedFont(10));
  cooldownText_->setFixedWidth(52);
  cooldownRow->addWidget(cooldownLabel_);
  cooldownRow->addWidget(cooldown_);
  cooldownRow->addWidget(cooldownText_);
  repeatLabel_ = rowLabel(card, 0, false);
  // Starts at 0, unlike the beat stepper, because a count of 0 is a real choice here, shown as
  // endless.
  repeat_ = new ReactStepper(0, repeatMax, 96, card);
  repeat_->setObjectName(QStringLiteral("repeatStepper"));
  repeat_->label()->setFont(monospacedFont(10));
  lastRow->addWidget(cooldownBlock_);
  lastRow->addWidget(repeatLabel_);
  lastRow->addWidget(repeat_);
  lastRow->addStretch(1);
  content->addLayout(lastRow);
  connect(cooldown_, &QSlider::valueChanged, this,
          [this](int ms) { store([ms](TlvTriggerDef& d) { d.cooldown = std::max(ms, 0); }); });
  connect(repeat_, &ReactStepper::stepped, this,
          [this](int n) { store([n](TlvTriggerDef& d) { d.repeatN = std::max(n, 0); }); });
  return card;
}

// Makes the parts that do not depend on the trigger. The step rows come later from showSteps, and
// render chooses between the impulse note and the release block.
QWidget* ReactConditionEditor::buildThenCard() {
  auto* card = new ReactCard(thenColour, this);
  card->setObjectName(QStringLiteral("thenCard"));
  QVBoxLayout* content = card->content();
  thenHeader_ = reactSectionHeader(thenColour, card);
  content->addLayout(thenHeader_.row);

  // Stays empty here; showSteps inserts by step index, so widgets other than step rows do not
  // belong in this layout.
  steps_ = new QVBoxLayout;
  steps_->setSpacing(0);
  content->addLayout(steps_);
  custom_ = label(card, pointFont(11));
  content->addWidget(custom_);

  impulseNote_ = hint(card, 11, 0);
  // Replaces the margins that hint set, adding space above the note.
  impulseNote_->setContentsMargins(0, 4, 0, 0);
  content->addWidget(impulseNote_);

  releaseBlock_ = new QWidget(card);
  auto* release = new QVBoxLayout(releaseBlock_);
  release->setContentsMargins(0, 4, 0, 0);
  release->setSpacing(8);
  auto* releaseRowWidget = new QWidget(releaseBlock_);
  QHBoxLayout* releaseRow = hbox(releaseRowWidget, 8);
  releaseLabel_ = label(releaseRowWidget, pointFont(12, QFont::Medium));
  releaseLabel_->setFixedWidth(90);
  release_ = new QComboBox(releaseRowWidget);
  release_->setObjectName(QStringLiteral("releasePicker"));
  release_->setFixedWidth(130);
  releaseTimeLabel_ = label(releaseRowWidget, pointFont(11));
  releaseTime_ = new PathNumberField(QString(), 60, [this](double ms) {
    // The definition as the card shows it, with the new time.
    TlvTriggerDef d = shown_;
    // Changes the copy alone. shown_ keeps the old time, so the next showTrigger finds a
    // difference and renders.
    d.releaseTime = ms;
    model_.edit().setTrackTrigger(objectID_, key_, std::move(d));
  }, releaseRowWidget);
  releaseTime_->setObjectName(QStringLiteral("releaseTime"));
  ms_ = label(releaseRowWidget, pointFont(11));
  ms_->setText(QStringLiteral("ms"));
  for (QWidget* w : std::initializer_list<QWidget*>{releaseLabel_, release_, releaseTimeLabel_, releaseTime_, ms_})
    releaseRow->addWidget(w);
  releaseRow->addStretch(1);
  releaseHint_ = hint(releaseBlock_, 11, 90);
  release->addWidget(releaseRowWidget);
  release->addWidget(releaseHint_);
  content->addWidget(releaseBlock_);
  // activated is sent for a choice by the user, not for setCurrentIndex. The item's data holds the
  // word to store, which stays the same in each language, unlike the item's text.
  connect(release_, &QComboBox::activated, this, [this](int item) {
    const QString value = release_->itemData(item).toString();
    // An entry without data gives an empty string and stores nothing.
    if (!value.isEmpty()) store([&value](TlvTriggerDef& d) { d.release = value.toStdString(); });
  });
  return card;
}

// Takes the definition from the model, lets change alter that copy and writes it back, so fields
// the edit does not touch keep the model's values. change runs before this returns, which is why
// callers may capture locals by reference. shown_ is left alone on purpose of the comparison in
// showTrigger: updating it here would make the new definition look already shown.
void ReactConditionEditor::store(const std::function<void(TlvTriggerDef&)>& change) {
  TlvTriggerDef definition = model_.edit().trackTrigger(objectID_, key_);
  change(definition);
  model_.edit().setTrackTrigger(objectID_, key_, std::move(definition));
}

// Compares object, key, definition and steps with the last shown ones; a difference in one of them
// is enough to render. The copies are then moved into the members, so render also works later,
// when just the texts or colours change.
void ReactConditionEditor::showTrigger(const std::string& objectID, const std::string& key) {
  TlvTriggerDef definition = model_.edit().trackTrigger(objectID, key);
  std::vector<TrackActionStep> steps = model_.edit().trackActionSteps(objectID, key);
  // The tab shows itself again many times a second while it rehearses.
  if (objectID == objectID_ && key == key_ && definition == shown_ && steps == shownSteps_) return;
  objectID_ = objectID;
  key_ = key;
  shown_ = std::move(definition);
  shownSteps_ = std::move(steps);
  render();
}

// Takes the definition from shown_ rather than from the model. A setter added here must not set
// off store: the line edit and steppers send no edit signal when set by code, while the sliders
// and the picker need their signals blocked.
void ReactConditionEditor::render() {
  // applyTexts can come here before the first showTrigger, when there is no trigger to show.
  if (objectID_.empty()) return;
  const TlvTriggerDef& d = shown_;
  // A definition without a source of its own uses the trigger's key as the source. The class,
  // zone, range texts and impulse test below all follow from the result, so it must be set first.
  source_ = d.src.empty() ? key_ : d.src;
  class_ = triggerClass(source_);
  whenHeader_.subtitle->setText(triggerClassLabel(class_));

  impulseBlock_->setVisible(class_ == TlvTriggerClass::impulse);
  const bool fence = isFenceSource(source_);
  zoneRow_->setVisible(fence);
  fenceHint_->setVisible(fence);
  impulseDesc_->setVisible(!fence);
  const QString zone = QString::fromStdString(fenceZoneText(source_));
  // Written only when different, because setText moves the cursor to the end and would disturb
  // typing in the middle. The old place is kept as far as the new text reaches: a cursor at 5 goes
  // to 3 when the text has 3 characters.
  if (zone_->text() != zone) {
    const int cursor = zone_->cursorPosition();
    zone_->setText(zone);
    zone_->setCursorPosition(std::min(cursor, static_cast<int>(zone.size())));
  }

  everyRow_->setVisible(class_ == TlvTriggerClass::beat);
  // Clamped as a 64-bit number before the cast, so a huge count cannot wrap. A stored 32 puts the
  // stepper at 16 while the text still gives 32; a click on the down button then stores 15.
  const int every = static_cast<int>(std::clamp<int64_t>(d.every, 1, everyMax));
  every_->setValue(every);
  every_->setText(talvenLocalizedFormat(QStringLiteral("react_every_n"), {std::max<qlonglong>(d.every, 1)}));

  atRow_->setVisible(class_ == TlvTriggerClass::time);
  // A negative time is shown as 0, but the definition keeps it until the field is edited.
  at_->setValue(std::max(d.at, 0.0));

  windowBlock_->setVisible(class_ == TlvTriggerClass::value);
  // A bound of 0.375 goes to step 375. QSlider stops a value outside its range at the end, while
  // the text beside it is made from the stored bound.
  showSlider(min_, static_cast<double>(d.min) * windowSteps);
  showSlider(max_, static_cast<double>(d.max) * windowSteps);
  minText_->setText(conditionText(rangeValueText(source_, d.min)));
  maxText_->setText(conditionText(rangeValueText(source_, d.max)));
  const std::optional<std::string_view> hintKey = rangeHintKey(source_);
  // Without a hint the label is hidden and keeps its old text unseen.
  rangeHint_->setVisible(hintKey.has_value());
  if (hintKey) rangeHint_->setText(talvenLocalized(conditionText(*hintKey)));

  cooldownBlock_->setVisible(class_ != TlvTriggerClass::time);
  // The limit is the slider's alone. A stored 4500.7 puts the handle at 3000 and shows "4500 ms";
  // trunc drops the fraction, which "%.0f" by itself would round up to 4501.
  showSlider(cooldown_, std::clamp(d.cooldown, 0.0, double(cooldownMax_ms)));
  cooldownText_->setText(QString::fromStdString(formatC("%.0f", std::trunc(d.cooldown))) + QStringLiteral(" ms"));
  // As with the beat count, a stored 20 sets the stepper to 16 but reads "20×".
  repeat_->setValue(static_cast<int>(std::clamp<int64_t>(d.repeatN, 0, repeatMax)));
  repeat_->setText(d.repeatN == 0 ? talvenLocalized(QStringLiteral("react_endless"))
                                  : QString::number(d.repeatN) + QStringLiteral("×"));

  showSteps();

  const bool impulse = isImpulseTrigger(source_);
  // The note and the release block exclude each other: an impulse gets the note in place of a
  // release choice.
  impulseNote_->setVisible(impulse);
  releaseBlock_->setVisible(!impulse);
  {
    const QSignalBlocker quiet(release_);
    // A release word that the picker does not list gives −1: nothing is selected, and the stored
    // word stays as it is.
    release_->setCurrentIndex(release_->findData(QString::fromStdString(d.release)));
  }
  // The time is offered for a glide only. Under another release the field is hidden but still
  // filled, and the definition keeps its releaseTime.
  const bool glide = d.release == "glide";
  releaseTimeLabel_->setVisible(glide);
  releaseTime_->setVisible(glide);
  ms_->setVisible(glide);
  releaseTime_->setValue(d.releaseTime);
  releaseHint_->setText(talvenLocalized(conditionText(releaseHintKey(d.release))));
}

// Works in two passes: the first retires rows whose step is gone or has another command, the
// second makes the missing rows and gives each row its step. When commands A, B, C become A, C,
// row 0 stays, rows 1 and 2 are retired, and a new row for C is made at place 1.
void ReactConditionEditor::showSteps() {
  // One row per step, kept while the command at its place stays.
  for (size_t i = 0; i < std::max(stepRows_.size(), shownSteps_.size()); ++i) {
    const bool fits = i < shownSteps_.size() && i < stepRows_.size() && stepRows_[i] != nullptr &&
                      stepRows_[i]->cmd() == shownSteps_[i].action.cmd;
    // The second test covers a place that has a step but no row yet, where there is nothing to
    // retire.
    if (fits || i >= stepRows_.size()) continue;
    // Hidden at once, because deleteLater leaves the widget in place until the event loop deletes
    // it. The delay also keeps a row alive if its own signal led here.
    stepRows_[i]->hide();
    stepRows_[i]->deleteLater();
    stepRows_[i] = nullptr;
  }
  // Shrinking drops only pointers the loop above has set to null; growing adds null places, which
  // the next loop fills.
  stepRows_.resize(shownSteps_.size(), nullptr);
  for (size_t i = 0; i < shownSteps_.size(); ++i) {
    const TrackActionStep& s = shownSteps_[i];
    if (stepRows_[i] == nullptr) {
      auto* row = new ReactStepRow(model_, s.action.cmd, this);
      row->setContentsMargins(0, 2, 0, 2);
      steps_->insertWidget(static_cast<int>(i), row);
      // A child added to a parent that is already on screen needs an explicit show.
      row->show();
      stepRows_[i] = row;
    }
    // Kept rows are given their step too: its group, place or values may have changed although the
    // command is the same, and so may the object or key.
    stepRows_[i]->showStep({objectID_, key_, static_cast<int64_t>(s.group), static_cast<int64_t>(s.step)}, s.action);
  }
  custom_->setVisible(shownSteps_.empty());
}

// Sets the texts, colours and arrow image that do not depend on the trigger. It can run again at
// any time after construction, since it replaces contents and makes no widgets.
void ReactConditionEditor::applyTexts() {
  whenHeader_.title->setText(talvenLocalized(QStringLiteral("react_when")));
  thenHeader_.title->setText(talvenLocalized(QStringLiteral("react_then")));
  thenHeader_.subtitle->setText(talvenLocalized(QStringLiteral("react_then_hint")));
  arrow_->setPixmap(reactSymbol(QStringLiteral("arrow.down"), 11, conditionWhite(0.3), devicePixelRatioF()));
  zoneLabel_->setText(talvenLocalized(QStringLiteral("react_fence_name")));
  fenceHint_->setText(talvenLocalized(QStringLiteral("react_fence_hint")));
  setTextColour(fenceHint_, conditionWhite(0.45));
  impulseDesc_->setText(talvenLocalized(QStringLiteral("react_impulse_desc")));
  setTextColour(impulseDesc_, conditionWhite(0.55));
  everyLabel_->setText(talvenLocalized(QStringLiteral("react_every")));
  setTextColour(every_->label(), conditionRole("accent"));
  atLabel_->setText(talvenLocalized(QStringLiteral("react_at")));
  seconds_->setText(talvenLocalized(QStringLiteral("react_seconds")));
  setTextColour(seconds_, conditionWhite(0.5));
  rangeLabel_->setText(talvenLocalized(QStringLiteral("react_range")));
  for (QLabel* l : {atLeast_, atMost_}) setTextColour(l, conditionRole("accent2"));
  for (QLabel* l : {minText_, maxText_, cooldownText_}) setTextColour(l, conditionRole("accent"));
  setTextColour(rangeHint_, conditionWhite(0.4));
  cooldownLabel_->setText(talvenLocalized(QStringLiteral("react_cooldown")));
  repeatLabel_->setText(talvenLocalized(QStringLiteral("react_repeat")));
  setTextColour(repeat_->label(), conditionRole("accent"));
  custom_->setText(talvenLocalized(QStringLiteral("react_custom")));
  setTextColour(custom_, conditionWhite(0.4));
  impulseNote_->setText(talvenLocalized(QStringLiteral("react_rel_impulse_note")));
  setTextColour(impulseNote_, conditionWhite(0.5));
  releaseLabel_->setText(talvenLocalized(QStringLiteral("react_release")));
  setTextColour(releaseLabel_, conditionWhite(0.75));
  {
    // clear and addItem change the current index, so the signals are blocked and the index is put
    // back afterwards. That works because the entries come in the same order each time. On the
    // first run the index is −1, and the picker shows no choice until render selects one.
    const QSignalBlocker quiet(release_);
    const int current = release_->currentIndex();
    release_->clear();
    release_->addItem(talvenLocalized(QStringLiteral("react_rel_snap")), QStringLiteral("snap"));
    release_->addItem(talvenLocalized(QStringLiteral("react_rel_glide")), QStringLiteral("glide"));
    release_->addItem(talvenLocalized(QStringLiteral("react_rel_hold")), QStringLiteral("hold"));
    release_->setCurrentIndex(current);
  }
  releaseTimeLabel_->setText(talvenLocalized(QStringLiteral("react_rel_time")));
  setTextColour(releaseTimeLabel_, conditionWhite(0.5));
  setTextColour(ms_, conditionWhite(0.4));
  setTextColour(releaseHint_, conditionWhite(0.5));
  // Comes last and is needed even with an unchanged trigger: the class name, counts, hints and
  // release text that render writes are localized too.
  render();
}
