/*
 * Builds the widgets of the two reaction lists and keeps them in step with the model. A control
 * never changes its own row for good: it calls the model or its editing project, and the signals
 * that follow lead to ReactTriggerLists::sync, which adjusts the number of rows and hands each its
 * key or rule through showKey or showRule. Both methods compare before they write or block
 * signals, so that showing a state doesn't count as a new edit. Symbols and wording are set apart
 * from this in the applyTexts methods, after which the trigger rows need a sync to fill their
 * pickers again.
 */
#include "react/react_trigger_lists.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "project/edit_project.h"
#include "react/preset_library.h"
#include "react/react_condition_editor.h"
#include "react/react_audition.h"
#include "react/react_symbols.h"
#include "react/reaction_timeline_view.h"
#include "react/trigger_keys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The slider holds whole numbers, so an amount of 0.25 stands at 25, and 25 is written back as 25
// / 100 = 0.25.
constexpr int kTriggerAmountSteps = 100;  // the rule slider's steps per unit of amount
// The rehearse button while its object is rehearsed.
const QColor rehearsalBlue = QColor::fromRgbF(0.3f, 0.62f, 1.0f);

QColor triggerWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }

QColor triggerRole(const char* name) { return themeColor(QString::fromLatin1(name)); }

QToolButton* symbolButton(QWidget* parent, const char* name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  button->setIconSize(QSize(13, 13));
  return button;
}

// A flat button with a text (and optionally a symbol) in one colour.
QToolButton* textButton(QWidget* parent, const char* name) {
  // The style shows the text alone until an icon is set, which is how the two stretch buttons
  // look; the add buttons get a symbol later.
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  return button;
}

QLabel* symbolLabel(QWidget* parent, int width) {
  auto* label = new QLabel(parent);
  label->setFixedWidth(width);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// The pixmap is fixed in colour and pixel ratio at the moment of the call. A change of theme shows
// only once this is called again, hence the calls from the applyTexts methods.
void setSymbol(QLabel* label, const char* symbol, int size, const QColor& colour) {
  label->setPixmap(reactSymbol(QString::fromLatin1(symbol), size, colour, label->devicePixelRatioF()));
}

void setSymbol(QToolButton* button, const char* symbol, int size, const QColor& colour) {
  button->setIcon(QIcon(reactSymbol(QString::fromLatin1(symbol), size, colour, button->devicePixelRatioF())));
}

// A list's header: its symbol and its title in upper case.
QHBoxLayout* sectionHeader(QWidget* parent, QLabel*& symbol, QLabel*& title) {
  // The row has no parent yet: the caller has to add it to a layout, which then owns it. The two
  // labels belong to the given parent and come back through the references, still empty until
  // applySectionHeader fills them.
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  symbol = new QLabel(parent);
  title = new QLabel(parent);
  title->setFont(letterSpaced(pointFont(9, QFont::Bold), 1.2));
  row->addWidget(symbol);
  row->addWidget(title);
  row->addStretch(1);
  return row;
}

// The upper case is made after the lookup, so the translated texts can be stored in ordinary case.
void applySectionHeader(QLabel* symbol, QLabel* title, const char* symbolName, const char* titleKey) {
  setSymbol(symbol, symbolName, 10, triggerRole("accent2"));
  title->setText(talvenLocalized(QString::fromLatin1(titleKey)).toUpper());
  setTextColour(title, triggerWhite(0.6));
}

// The catalogue's keys with their symbols, as the key and source pickers list them.
void addCatalogueItem(QComboBox* picker, const QString& key, std::string_view symbol) {
  // A key without a symbol gets an empty icon and is listed by its text alone. The view's size is
  // passed along because a string_view need not end in a null character.
  const QPixmap icon = symbol.empty()
                           ? QPixmap()
                           : reactSymbol(QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())), 12,
                                         triggerWhite(0.85), picker->devicePixelRatioF());
  picker->addItem(QIcon(icon), key);
}

}  // namespace

// ---- ReactRowFrame ----

ReactRowFrame::ReactRowFrame(QWidget* parent) : QWidget(parent) {}

void ReactRowFrame::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void ReactRowFrame::paintEvent(QPaintEvent*) {
  // An unselected frame paints nothing, so whatever lies behind it shows through.
  if (!selected_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), 4, 4);
  p.fillPath(shape, withOpacity(triggerRole("accent"), 0.1));
}

// The base class ignores the press, so it also travels on to the parent widgets. Presses on
// controls that accept them never get here.
void ReactRowFrame::mousePressEvent(QMouseEvent* event) {
  Q_EMIT clicked();
  QWidget::mousePressEvent(event);
}

// ---- ReactTriggerRow ----

ReactTriggerRow::ReactTriggerRow(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  // The block holds the frame at index 0, the stretch controls at 1 and the timeline at 2.
  // showConditionEditor inserts at index 2 to land above the timeline, so an item added before
  // that point here must move that index too.
  auto* block = new QVBoxLayout(this);
  block->setContentsMargins(0, 0, 0, 0);
  block->setSpacing(0);

  frame_ = new ReactRowFrame(this);
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(8);
  chevron_ = symbolLabel(frame_, 14);
  keyPicker_ = new QComboBox(frame_);
  keyPicker_->setObjectName(QStringLiteral("keyPicker"));
  keyPicker_->setFixedWidth(160);
  keyPicker_->setIconSize(QSize(12, 12));
  name_ = new QLineEdit(frame_);
  name_->setObjectName(QStringLiteral("triggerName"));
  name_->setFixedWidth(110);
  arrow_ = new QLabel(frame_);
  presetPicker_ = new QComboBox(frame_);
  presetPicker_->setObjectName(QStringLiteral("presetPicker"));
  presetPicker_->setFixedWidth(150);
  presetPicker_->setIconSize(QSize(12, 12));
  gear_ = symbolButton(frame_, "gear");
  rehearse_ = symbolButton(frame_, "rehearse");
  remove_ = symbolButton(frame_, "removeTrigger");
  for (QWidget* w : std::initializer_list<QWidget*>{chevron_, keyPicker_, name_, arrow_, presetPicker_, gear_,
                                                    rehearse_, remove_})
    row->addWidget(w);
  row->addStretch(1);
  block->addWidget(frame_);

  auto* stretch = new QHBoxLayout;
  stretch->setContentsMargins(22, 0, 0, 4);
  stretch->setSpacing(10);
  timer_ = symbolLabel(this, 14);
  stretch_ = new QLabel(this);
  stretch_->setFont(pointFont(11));
  half_ = textButton(this, "stretchHalf");
  double_ = textButton(this, "stretchDouble");
  for (QToolButton* button : {half_, double_}) button->setFont(pointFont(10, QFont::Medium));
  stretch->addWidget(timer_);
  stretch->addWidget(stretch_);
  stretch->addWidget(half_);
  stretch->addWidget(double_);
  stretch->addStretch(1);
  block->addLayout(stretch);

  auto* timelineRow = new QHBoxLayout;
  timelineRow->setContentsMargins(22, 0, 8, 8);
  timeline_ = new TALVENReactTimelineView(this);
  timeline_->setMetrics(reactTimeline::Metrics{.rowH = 26, .gap = 3, .minInstantW = 90});
  timelineRow->addWidget(timeline_);
  block->addLayout(timelineRow);

  // Every control acts on the object shown now and the key the row shows now.
  auto objectID = [this] {
    // The id is looked up at each use rather than captured once, because a row outlives a switch
    // to another object. Without a current object it is empty.
    const EditTrack* object = model_.currentObject();
    return object ? object->id : std::string();
  };
  // The click only tells the model. The frame's own highlight changes in showKey, once the model
  // reports the selected index.
  connect(frame_, &ReactRowFrame::clicked, this, [this] { model_.setSelectedRow(index_); });
  // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
  // picker can't start a rename. The item number is an index into keyItems_, which must therefore
  // keep the picker's order.
  connect(keyPicker_, &QComboBox::activated, this, [this, objectID](int item) {
    if (item < 0 || static_cast<size_t>(item) >= keyItems_.size()) return;
    model_.edit().renameTrackAction(objectID(), key_, keyItems_[static_cast<size_t>(item)].key);
    showKey(key_, index_);  // a refused move shows the key the row still has
  });
  // textEdited is sent for typing but not for setText, so the name written by showKey doesn't come
  // back as a rename.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { Q_EMIT nameEdited(key_, text); });
  connect(presetPicker_, &QComboBox::activated, this, [this](int item) {
    if (item < 0 || static_cast<size_t>(item) >= presetItems_.size()) return;
    model_.applyRowPreset(key_, presetItems_[static_cast<size_t>(item)]);
    showKey(key_, index_);  // "custom" changes nothing: the picker shows the sequence's preset again
  });
  connect(gear_, &QToolButton::clicked, this, [this] { model_.toggleExpanded(key_); });
  // No key is passed because the rehearsal belongs to the object. showKey asks for the object's id
  // as well, so the rows of one object change to the stop symbol together.
  connect(rehearse_, &QToolButton::clicked, this, [this] { model_.toggleRehearsal(); });
  connect(remove_, &QToolButton::clicked, this, [this] { model_.requestDelete(key_); });
  connect(half_, &QToolButton::clicked, this, [this, objectID] { model_.edit().stretchTrackActions(objectID(), key_, 0.5); });
  connect(double_, &QToolButton::clicked, this,
          [this, objectID] { model_.edit().stretchTrackActions(objectID(), key_, 2.0); });
  applyTexts();
}

// Brings the whole block in line with the model for one key. The order counts: key_ and expanded_
// must be set before the fill methods and showConditionEditor, which read them. Without a current
// object the row stays as it was.
void ReactTriggerRow::showKey(const std::string& key, int64_t index) {
  const EditTrack* object = model_.currentObject();
  if (object == nullptr) return;
  // Has to be worked out before key_ is overwritten. It is also true when a reused row moves to
  // another key, not just after a rename by the user.
  const bool renamed = key != key_;
  key_ = key;
  index_ = index;
  const bool selected = model_.selectedRow() == index;
  const bool expanded = model_.expandedThresh() == key;
  const bool rehearsing = model_.audition().isActive(object->id);
  // Compares with the old state, so it must come before setSelected and the two assignments below.
  // applySymbols then reads the new state and draws the icons only when one of the three has
  // changed.
  const bool symbolsChanged =
      selected != frame_->isSelected() || expanded != expanded_ || rehearsing != rehearsing_;
  frame_->setSelected(selected);
  expanded_ = expanded;
  rehearsing_ = rehearsing;
  if (symbolsChanged) applySymbols();

  fillKeyPicker(*object);
  // The text being typed stays while its rename is refused; a new key shows.
  const QString name = QString::fromStdString(triggerNameText(key));
  // With the focus in the field and the same key, the user's text is left alone. Equal text isn't
  // set again either, since setText moves the cursor to the end and clears the undo history, which
  // would disturb typing in the middle of a name.
  if ((renamed || !name_->hasFocus()) && name_->text() != name) name_->setText(name);
  fillPresetPicker(*object);

  showConditionEditor(object->id);

  const auto seq = object->actions.find(key);
  // The sequence is handed over only when it differs from the one shown. A key without an entry in
  // the object's actions leaves the timeline unchanged.
  if (seq != object->actions.end() && timeline_->seq() != seq->second) timeline_->setSequence(seq->second);
  if (timeline_->bpm() != model_.edit().stageBPM()) timeline_->setBPM(model_.edit().stageBPM());
  const double elapsed = model_.rehearsedSequenceElapsed();
  if (timeline_->elapsedSec() != elapsed) timeline_->setElapsedSec(elapsed);
}

void ReactTriggerRow::showConditionEditor(const std::string& objectID) {
  if (!expanded_) {
    // Hiding takes the editor off the screen at once, while deleteLater lets an event still
    // running in it finish first. The pointer is cleared now, so opening the row again before the
    // deletion builds a new editor instead of reusing the dying one.
    if (editor_ != nullptr) {
      editor_->hide();
      editor_->deleteLater();
      editor_ = nullptr;
    }
    return;
  }
  // An open editor is kept when the row is shown again, even for another key; showTrigger below
  // points it at the object and key of now.
  if (editor_ == nullptr) {
    editor_ = new ReactConditionEditor(model_, this);
    // Between the stretch controls and the timeline.
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, editor_);
    editor_->show();  // now, not after the events already queued
  }
  editor_->showTrigger(objectID, key_);
}

void ReactTriggerRow::fillKeyPicker(const EditTrack& object) {
  std::vector<TlvKeyItem> items = triggerKeyItems(object, key_);
  // Sync runs at every change of the model, so the picker is refilled only when its items really
  // differ. Otherwise each change would empty it, even while the user has it open.
  if (items != keyItems_) {
    // Adding the first item to an empty combo box makes it current and would announce a change
    // nobody chose.
    const QSignalBlocker quiet(keyPicker_);
    keyPicker_->clear();
    for (const TlvKeyItem& item : items) addCatalogueItem(keyPicker_, QString::fromStdString(item.key), item.symbol);
    auto* list = qobject_cast<QStandardItemModel*>(keyPicker_->model());
    // Keys that can't be chosen stay in the list but are greyed out. This works through the
    // standard item model that a combo box has unless it is given another.
    for (size_t i = 0; i < items.size(); ++i)
      if (!items[i].enabled) list->item(static_cast<int>(i))->setEnabled(false);
    keyItems_ = std::move(items);
  }
  // Selects the row's own key again even when the items are unchanged, which is what puts the
  // picker back after a refused choice.
  const auto at = std::ranges::find_if(keyItems_, [this](const TlvKeyItem& item) { return item.key == key_; });
  const QSignalBlocker quiet(keyPicker_);
  keyPicker_->setCurrentIndex(static_cast<int>(at - keyItems_.begin()));
}

void ReactTriggerRow::fillPresetPicker(const EditTrack& object) {
  // The ids and the names run in parallel, with one entry more than there are presets: the custom
  // item, last and with an empty id. For presets "a" and "b" the ids are "a", "b", "", so a
  // sequence labelled "b" selects index 1, while an empty or unknown label selects index 2.
  const std::vector<TlvPreset>& presets = model_.presets().presets();
  std::vector<std::string> ids, names;
  for (const TlvPreset& preset : presets) {
    ids.push_back(preset.id);
    names.push_back(preset.name);
  }
  ids.emplace_back();
  names.push_back(talvenLocalized(QStringLiteral("react_custom")).toStdString());
  // The names are compared as well, so a preset that was renamed but kept its id still refills the
  // picker.
  if (ids != presetItems_ || names != presetNames_) {
    const QSignalBlocker quiet(presetPicker_);
    presetPicker_->clear();
    for (const TlvPreset& preset : presets)
      presetPicker_->addItem(
          QIcon(reactSymbol(QString::fromStdString(preset.icon), 12, triggerWhite(0.85), devicePixelRatioF())),
          QString::fromStdString(preset.name));
    // Reads the custom item's text from names, so it must come before names is moved away below.
    presetPicker_->addItem(QString::fromStdString(names.back()));
    presetItems_ = std::move(ids);
    presetNames_ = std::move(names);
  }
  // The preset the sequence came from is the label of its first step; none: custom.
  const std::string label = model_.edit().trackActionLabel(object.id, key_);
  // Stepping back from the end is valid because the list holds at least the custom entry by now.
  // The next line sends a label that matches no preset to the same entry.
  auto at = label.empty() ? presetItems_.end() - 1 : std::ranges::find(presetItems_, label);
  if (at == presetItems_.end()) at = presetItems_.end() - 1;
  const QSignalBlocker quiet(presetPicker_);
  presetPicker_->setCurrentIndex(static_cast<int>(at - presetItems_.begin()));
}

QString ReactTriggerRow::chevronSymbol() const {
  return frame_->isSelected() ? QStringLiteral("chevron.right.circle.fill") : QStringLiteral("chevron.right");
}
QString ReactTriggerRow::gearSymbol() const {
  return expanded_ ? QStringLiteral("gearshape.fill") : QStringLiteral("gearshape");
}
QString ReactTriggerRow::rehearseSymbol() const {
  return rehearsing_ ? QStringLiteral("stop.circle.fill") : QStringLiteral("play.circle");
}

// Draws just the three symbols that depend on the row's state; applyTexts draws the fixed ones. It
// reads the frame's selection, expanded_ and rehearsing_, so these must be up to date before the
// call.
void ReactTriggerRow::applySymbols() {
  const qreal ratio = devicePixelRatioF();
  chevron_->setPixmap(reactSymbol(chevronSymbol(), 10, frame_->isSelected() ? triggerRole("accent") : triggerWhite(0.2), ratio));
  gear_->setIcon(QIcon(reactSymbol(gearSymbol(), 13, expanded_ ? triggerRole("accent") : triggerWhite(0.5), ratio)));
  rehearse_->setIcon(QIcon(reactSymbol(rehearseSymbol(), 13, rehearsing_ ? rehearsalBlue : triggerRole("accent2"), ratio)));
}

void ReactTriggerRow::applyTexts() {
  applySymbols();
  setSymbol(arrow_, "arrow.right", 9, triggerWhite(0.3));
  setSymbol(remove_, "minus.circle", 13, triggerWhite(0.35));
  setSymbol(timer_, "timer", 9, triggerWhite(0.35));
  name_->setPlaceholderText(talvenLocalized(QStringLiteral("react_name_ph")));
  name_->setToolTip(talvenLocalized(QStringLiteral("react_name_hint")));
  gear_->setToolTip(talvenLocalized(QStringLiteral("react_thresh_toggle")));
  rehearse_->setToolTip(talvenLocalized(QStringLiteral("react_audition")));
  remove_->setToolTip(talvenLocalized(QStringLiteral("react_remove")));
  stretch_->setText(talvenLocalized(QStringLiteral("react_stretch")));
  setTextColour(stretch_, triggerWhite(0.5));
  half_->setText(talvenLocalized(QStringLiteral("½×")));
  half_->setToolTip(talvenLocalized(QStringLiteral("react_stretch_half")));
  double_->setText(talvenLocalized(QStringLiteral("2×")));
  double_->setToolTip(talvenLocalized(QStringLiteral("react_stretch_double")));
  for (QToolButton* button : {half_, double_}) setTextColour(button, triggerRole("accent"));
  // The pickers fill again with the texts and symbols of now.
  keyItems_.clear();
  // The ids built by fillPresetPicker contain at least the custom entry, so they differ from an
  // empty list and the next showKey refills the picker. Until then the handlers find no entry for
  // an item and return, so a showKey has to follow.
  presetItems_.clear();
}

// ---- ReactRuleRow ----

ReactRuleRow::ReactRuleRow(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 2, 0, 2);
  row->setSpacing(8);
  symbol_ = symbolLabel(this, 14);
  source_ = new QComboBox(this);
  source_->setObjectName(QStringLiteral("ruleSource"));
  source_->setFixedWidth(160);
  source_->setIconSize(QSize(12, 12));
  arrow_ = new QLabel(this);
  target_ = new QComboBox(this);
  target_->setObjectName(QStringLiteral("ruleTarget"));
  target_->setFixedWidth(110);
  // The targets are plain names without symbols and are filled just this once, in the order of
  // reactRuleTargets, as the handler below turns an item number straight into an entry of that
  // array. The sources carry symbols and are filled in applyTexts.
  for (const std::string_view target : reactRuleTargets)
    target_->addItem(QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size())));
  amount_ = new QSlider(Qt::Horizontal, this);
  amount_->setObjectName(QStringLiteral("ruleAmount"));
  amount_->setRange(-kTriggerAmountSteps, kTriggerAmountSteps);
  amount_->setFixedWidth(120);
  amountText_ = new QLabel(this);
  amountText_->setFont(monospacedFont(10));
  amountText_->setFixedWidth(44);
  amountText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  remove_ = symbolButton(this, "removeRule");
  for (QWidget* w :
       std::initializer_list<QWidget*>{symbol_, source_, arrow_, target_, amount_, amountText_, remove_})
    row->addWidget(w);
  row->addStretch(1);

  auto objectID = [this] {
    const EditTrack* object = model_.currentObject();
    return object ? object->id : std::string();
  };
  connect(source_, &QComboBox::activated, this, [this, objectID](int item) {
    // The picker's items are added in the order of triggerCatalogue, so the same number serves for
    // both. A value of -1, for no selection, is turned away here.
    if (item < 0 || static_cast<size_t>(item) >= triggerCatalogue.size()) return;
    model_.edit().setTrackReactSource(objectID(), index_, std::string(triggerCatalogue[static_cast<size_t>(item)].key));
  });
  connect(target_, &QComboBox::activated, this, [this, objectID](int item) {
    if (item < 0 || static_cast<size_t>(item) >= reactRuleTargets.size()) return;
    model_.edit().setTrackReactTarget(objectID(), index_, std::string(reactRuleTargets[static_cast<size_t>(item)]));
  });
  // valueChanged follows a drag step by step, but it is also sent when the program sets the
  // slider. showRule therefore blocks it: an amount of 0.333 is shown at 33, and without the block
  // merely showing it would write 0.33 into the project.
  connect(amount_, &QSlider::valueChanged, this, [this, objectID](int value) {
    model_.edit().setTrackReactAmount(objectID(), index_, static_cast<float>(value) / kTriggerAmountSteps);
  });
  // A rule has no key, only its place in the object's list. Removing one shifts those after it, so
  // index_ is right only because showRule sets it again at each sync.
  connect(remove_, &QToolButton::clicked, this,
          [this, objectID] { model_.edit().removeTrackReactRule(objectID(), index_); });
  applyTexts();
}

// The index must lie within object.react, which isn't checked here; sync keeps to this by counting
// up to the size of that list.
void ReactRuleRow::showRule(const EditTrack& object, int64_t index) {
  index_ = index;
  const TlvReactRule& rule = object.react[static_cast<size_t>(index)];
  // A source outside the catalogue matches no item.
  const std::string& source = ruleSourceShown(rule, object);
  const auto atSource =
      std::ranges::find_if(triggerCatalogue, [&source](const TlvTriggerCatalogueEntry& e) { return e.key == source; });
  const auto atTarget = std::ranges::find(reactRuleTargets, std::string_view(rule.target));
  // All three controls stay silent until the method ends, so nothing set below is written back to
  // the project.
  const QSignalBlocker quietSource(source_), quietTarget(target_), quietAmount(amount_);
  // An index of -1 leaves the picker without a selection. The rule keeps its unlisted source until
  // the user picks another.
  source_->setCurrentIndex(atSource == triggerCatalogue.end() ? -1 : static_cast<int>(atSource - triggerCatalogue.begin()));
  target_->setCurrentIndex(atTarget == reactRuleTargets.end() ? -1 : static_cast<int>(atTarget - reactRuleTargets.begin()));
  // While the user holds the slider its position is left alone, so a sync set off by the drag
  // can't pull it from under the pointer. Otherwise the amount is limited to the slider's range
  // and rounded: -0.25 gives -25 and 1.5 gives 100. The label below gets the amount without that
  // limit.
  if (!amount_->isSliderDown())
    amount_->setValue(static_cast<int>(std::lround(std::clamp(rule.amount, -1.0f, 1.0f) * kTriggerAmountSteps)));
  amountText_->setText(QString::fromStdString(ruleAmountText(rule.amount)));
  // The role's name is kept rather than its colour, so that applyTexts can look the colour up
  // again. Zero counts as positive.
  amountRole_ = rule.amount < 0 ? QStringLiteral("accent2") : QStringLiteral("accent");
  setTextColour(amountText_, themeColor(amountRole_));
}

void ReactRuleRow::applyTexts() {
  setSymbol(symbol_, "arrow.triangle.merge", 10, triggerWhite(0.25));
  setSymbol(arrow_, "arrow.right", 9, triggerWhite(0.3));
  setSymbol(remove_, "minus.circle", 13, triggerWhite(0.35));
  const QSignalBlocker quiet(source_);
  // Clearing the picker loses its selection, so the index is saved and set again after the refill.
  // The catalogue's order doesn't change, so it still means the same source. In the constructor
  // the picker is empty and the index is -1.
  const int current = source_->currentIndex();
  source_->clear();
  for (const TlvTriggerCatalogueEntry& entry : triggerCatalogue)
    addCatalogueItem(source_, QString::fromUtf8(entry.key.data(), static_cast<qsizetype>(entry.key.size())),
                     entry.symbol);
  source_->setCurrentIndex(current);
  // The role is empty until showRule has run once, so a new row has no colour to apply yet.
  if (!amountRole_.isEmpty()) setTextColour(amountText_, themeColor(amountRole_));
}

// ---- ReactTriggerLists ----

ReactTriggerLists::ReactTriggerLists(ReactTabModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("reactionLists"));
  // A click beside the controls gives the lists the keyboard for the arrows and Delete.
  setFocusPolicy(Qt::ClickFocus);
  auto* stack = new QVBoxLayout(this);
  stack->setContentsMargins(14, 14, 14, 14);
  stack->setSpacing(16);

  // The column runs header, hint, trigger rows, add button. sync inserts each new row at the add
  // button's index, which keeps the button last and the rows in the order of triggerRows_.
  discrete_ = new QVBoxLayout;
  discrete_->setSpacing(6);
  discrete_->addLayout(sectionHeader(this, discreteSymbol_, discreteTitle_));
  noneYet_ = new QLabel(this);
  noneYet_->setFont(pointFont(11));
  noneYet_->setContentsMargins(0, 6, 0, 6);
  discrete_->addWidget(noneYet_);
  addTrigger_ = textButton(this, "addTrigger");
  addTrigger_->setFont(pointFont(11));
  addTrigger_->setIconSize(QSize(11, 11));
  discrete_->addWidget(addTrigger_, 0, Qt::AlignLeft);
  stack->addLayout(discrete_);

  continuous_ = new QVBoxLayout;
  continuous_->setSpacing(6);
  continuous_->addLayout(sectionHeader(this, continuousSymbol_, continuousTitle_));
  addRule_ = textButton(this, "addRule");
  addRule_->setFont(pointFont(11));
  addRule_->setIconSize(QSize(11, 11));
  continuous_->addWidget(addRule_, 0, Qt::AlignLeft);
  stack->addLayout(continuous_);
  stack->addStretch(1);

  connect(addTrigger_, &QToolButton::clicked, this, [this] { model_.addTrigger(); });
  connect(addRule_, &QToolButton::clicked, this, [this] { model_.addRule(); });
  connect(&model_, &ReactTabModel::changed, this, &ReactTriggerLists::sync);
  connect(&model_.edit(), &EditProject::stageBPMChanged, this, &ReactTriggerLists::sync);
  connect(&model_, &ReactTabModel::presetsChanged, this, &ReactTriggerLists::sync);
  keepStyled(*this, [this] { applyTexts(); });
  // The connections above report only later changes; this call builds the rows for the object that
  // is current already.
  sync();
}

// Looks at the keys the rows show at this moment. As rows are reused, the same key may belong to
// another row after the next sync, so the pointer shouldn't be kept. Null when no row shows the
// key.
ReactTriggerRow* ReactTriggerLists::triggerRow(const std::string& key) const {
  const auto at = std::ranges::find_if(triggerRows_, [&key](const ReactTriggerRow* row) { return row->key() == key; });
  return at == triggerRows_.end() ? nullptr : *at;
}

// Matches rows to keys by position, not by identity. If the keys A, B, C lose B, the third row is
// dropped and the second goes on to show C. Without a current object there are no rules, so the
// rule rows all go.
void ReactTriggerLists::sync() {
  const EditTrack* object = model_.currentObject();
  const std::vector<std::string> keys = model_.triggerKeys();
  const size_t rules = object ? object->react.size() : 0;
  // Rows are reused in order; surplus ones go once the event that removed them is over.
  while (triggerRows_.size() > keys.size()) {
    ReactTriggerRow* row = triggerRows_.back();
    triggerRows_.pop_back();
    row->hide();
    row->deleteLater();
  }
  while (triggerRows_.size() < keys.size()) {
    auto* row = new ReactTriggerRow(model_, this);
    connect(row, &ReactTriggerRow::nameEdited, this, &ReactTriggerLists::rename);
    // The add button's index is asked for anew each time, because every inserted row pushes it
    // down by one.
    discrete_->insertWidget(discrete_->indexOf(addTrigger_), row);
    triggerRows_.push_back(row);
  }
  for (size_t i = 0; i < keys.size(); ++i) triggerRows_[i]->showKey(keys[i], static_cast<int64_t>(i));
  noneYet_->setVisible(keys.empty());
  addTrigger_->setEnabled(model_.canAddTrigger());

  while (ruleRows_.size() > rules) {
    ReactRuleRow* row = ruleRows_.back();
    ruleRows_.pop_back();
    row->hide();
    row->deleteLater();
  }
  while (ruleRows_.size() < rules) {
    auto* row = new ReactRuleRow(model_, this);
    continuous_->insertWidget(continuous_->indexOf(addRule_), row);
    ruleRows_.push_back(row);
  }
  // The object can't be null inside this loop, since rules is 0 without one.
  for (size_t i = 0; i < rules; ++i) ruleRows_[i]->showRule(*object, static_cast<int64_t>(i));
}

// Passes each edit of the name field to the project and then finds the key that came of it by
// comparing the keys before and after. With "a" and "c" before and "a" and "b" after, "b" is the
// new one. If the project refuses the name, no new key turns up and the old one is used.
void ReactTriggerLists::rename(const std::string& key, const QString& text) {
  const EditTrack* object = model_.currentObject();
  if (object == nullptr) return;
  // Must be taken before the rename, or there would be nothing to compare with. The binary search
  // below relies on these keys being sorted.
  const std::vector<std::string> before = model_.triggerKeys();
  model_.edit().renameTrackTrigger(object->id, key, text.toStdString());
  // The renamed row may now stand elsewhere in the sorted keys: the typing
  // goes on in the field of the row that shows the new key.
  std::string renamed = key;
  for (const std::string& now : model_.triggerKeys())
    if (!std::ranges::binary_search(before, now)) renamed = now;
  // This looks for the row by the key it shows, so the rows must already have followed the rename
  // through sync. If no row shows the key, the focus stays where it is.
  if (ReactTriggerRow* row = triggerRow(renamed); row != nullptr && !row->nameField()->hasFocus())
    row->nameField()->setFocus(Qt::OtherFocusReason);
}

void ReactTriggerLists::keyPressEvent(QKeyEvent* event) {
  // The keys handled here end with a return and count as used. Others go to the base class, which
  // ignores them, so they reach the parent widgets. A focused name field consumes Backspace and
  // Delete itself, so correcting a name doesn't delete the trigger.
  switch (event->key()) {
    case Qt::Key_Up: model_.moveSelectedRow(-1); return;
    case Qt::Key_Down: model_.moveSelectedRow(1); return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace: model_.deleteSelectedTrigger(); return;
    default: QWidget::keyPressEvent(event);
  }
}

void ReactTriggerLists::applyTexts() {
  applySectionHeader(discreteSymbol_, discreteTitle_, "bolt.fill", "react_discrete");
  applySectionHeader(continuousSymbol_, continuousTitle_, "waveform", "react_continuous");
  noneYet_->setText(talvenLocalized(QStringLiteral("react_none_yet")));
  setTextColour(noneYet_, triggerWhite(0.4));
  addTrigger_->setText(talvenLocalized(QStringLiteral("react_add")));
  setSymbol(addTrigger_, "plus.circle", 11, triggerRole("accent2"));
  setTextColour(addTrigger_, triggerRole("accent2"));
  addRule_->setText(talvenLocalized(QStringLiteral("react_add_mod")));
  setSymbol(addRule_, "plus.circle", 11, triggerRole("accent2"));
  setTextColour(addRule_, triggerRole("accent2"));
  for (ReactTriggerRow* row : triggerRows_) row->applyTexts();
  for (ReactRuleRow* row : ruleRows_) row->applyTexts();
  // Has to come last: the trigger rows have just emptied their item lists, and only showKey,
  // called from sync, fills the pickers again and makes their choices work.
  sync();
}
