/*
 * Builds the controls for one step command and ties each to a function that writes straight into
 * the editing project. The constructor asks stepControls which controls the command has; the
 * pointers of the others stay null, and the later methods test them before use. showStep() stores
 * the address and a copy of the step and then fills the controls, so it has to run before a
 * control is used, because every write goes to the stored address. applyTexts() renews labels,
 * option texts and colours without needing the step, keeping the pickers' selections. Values shown
 * by the program must not be written back, so sliders are silenced while set and pickers listen
 * only to the user's choices.
 */
#include "react/react_step_row.h"

#include "app/theme_manager.h"
#include "app/value_text.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "motion/path_number_field.h"
#include "project/edit_project.h"
#include "project/pattern_catalogue.h"
#include "react/condition_rules.h"
#include "react/react_symbols.h"
#include "react/react_tab_model.h"
#include "react/step_maths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QStandardItemModel>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// One slider step is 0.01, which matches the two decimals shown beside the slider.
constexpr int sliderSteps = 100;  // slider steps per unit of amount or jitter
// The command label's own colour, not a theme role.
const QColor commandColour = QColor::fromRgbF(0.72f, 0.58f, 0.95f);

QColor stepWhite(qreal opacity) { return withOpacity(Qt::white, opacity); }
QColor accent() { return themeColor(QStringLiteral("accent")); }

// A string_view need not end in a null character, so its length is passed along.
QString stepText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The item whose data is the value; -1 (nothing shown) for a value no option has.
void showOption(QComboBox* picker, const QString& value) {
  const QSignalBlocker quiet(picker);
  picker->setCurrentIndex(picker->findData(value));
}

}  // namespace

// "ReactStepRow" is the translation context under which the string tables must list these
// literals.
QString reactLiteral(const char* literal) { return QCoreApplication::translate("ReactStepRow", literal); }

ReactStepRow::ReactStepRow(ReactTabModel& model, std::string cmd, QWidget* parent)
    : QWidget(parent), model_(model), cmd_(std::move(cmd)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  command_ = new QLabel(QString::fromStdString(cmd_), this);
  command_->setObjectName(QStringLiteral("stepCommand"));
  command_->setFont(monospacedFont(10, QFont::Bold));
  command_->setFixedWidth(66);
  command_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setTextColour(command_, commandColour);
  row->addWidget(command_);

  using enum TlvStepControl;
  // The order stepControls gives is also the order of the controls from left to right.
  for (const TlvStepControl control : stepControls(cmd_)) {
    switch (control) {
      case paramPicker:
        param_ = picker(110, setStepParamTo);
        row->addWidget(param_);
        break;
      case modePicker:
        mode_ = picker(62, setStepMode);
        row->addWidget(mode_);
        break;
      case statePicker:
        state_ = picker(62, setStepState);
        row->addWidget(state_);
        break;
      case easePicker:
        ease_ = picker(78, setStepEase);
        row->addWidget(ease_);
        break;
      case patternLabel:
        patternLabel_ = new QLabel(this);
        patternLabel_->setFont(pointFont(11));
        row->addWidget(patternLabel_);
        break;
      case patternPicker:
        pattern_ = picker(150, setStepPatternTo);
        fillPatternPicker();
        row->addWidget(pattern_);
        break;
      case amount:
        amount_ = sliderBlock(stepAmountMax(cmd_), setStepAmount);
        // sliderBlock returns only the label, slider and text; the widget that holds them is
        // reached as the label's parent, and that is what the layout takes.
        row->addWidget(amount_.label->parentWidget());
        break;
      case jitter:
        jitter_ = sliderBlock(1, setStepJitter);
        row->addWidget(jitter_.label->parentWidget());
        break;
      case time:
        // The field edits the time while the shown step has one, else its beats.
        time_ = numberField(44, [this](double value) {
          // The choice is made when the value is committed, not when the field is built, so one
          // field serves both units as showStep switches them.
          timeShowsBeats_ ? setStepBeats(model_.edit(), at_, value) : setStepTime(model_.edit(), at_, value);
        });
        row->addWidget(time_);
        break;
      case fade:
        fade_ = numberField(44, [this](double value) { setStepFade(model_.edit(), at_, value); });
        row->addWidget(fade_);
        break;
      case duration:
        duration_ = numberField(44, [this](double value) { setStepDur(model_.edit(), at_, value); });
        row->addWidget(duration_);
        break;
      case position: {
        auto* block = new QWidget(this);
        auto* fields = new QHBoxLayout(block);
        fields->setContentsMargins(0, 0, 0, 0);
        fields->setSpacing(3);
        xyz_ = new QLabel(block);
        xyz_->setFont(pointFont(9));
        fields->addWidget(xyz_);
        for (int axis = 0; axis < 3; ++axis) {
          // The axis is captured by value, so each field keeps its own number: 0, 1 and 2 are x, y
          // and z, as showStep fills them.
          auto* field = new PathNumberField(QString(), 40, [this, axis](double value) {
            setStepToAxis(model_.edit(), at_, axis, static_cast<float>(value));
          }, block);
          fields->addWidget(field);
          axes_[static_cast<size_t>(axis)] = field;
        }
        row->addWidget(block);
        break;
      }
      case setInSpace:
        setInSpace_ = new QToolButton(this);
        setInSpace_->setObjectName(QStringLiteral("setInSpace"));
        setInSpace_->setAutoRaise(true);
        setInSpace_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setInSpace_->setFont(pointFont(11));
        setInSpace_->setIconSize(QSize(10, 10));
        // The pick starts from the target in the copy that showStep stored last; this is what the
        // row keeps the copy for.
        connect(setInSpace_, &QToolButton::clicked, this,
                [this] { model_.pickStepTargetInSpace(at_, cmd_, step_.to); });
        row->addWidget(setInSpace_);
        break;
      case none:
        none_ = new QLabel(this);
        none_->setFont(pointFont(10));
        row->addWidget(none_);
        break;
    }
  }
  row->addStretch(1);
  keepStyled(*this, [this] { applyTexts(); });
}

// Makes a picker that writes the chosen item's data rather than its text, since the text may be
// translated. The write goes to the address current at that moment.
QComboBox* ReactStepRow::picker(int width, void (*write)(EditProject&, const TlvStepAddress&, std::string)) {
  auto* picker = new QComboBox(this);
  picker->setFixedWidth(width);
  // activated comes only from a choice by the user, so selecting an item in showStep or refilling
  // the list writes nothing.
  connect(picker, &QComboBox::activated, this, [this, picker, write](int item) {
    const QVariant value = picker->itemData(item);
    // Items without data, such as the pattern picker's category headings, are not options and
    // write nothing.
    if (value.isValid()) write(model_.edit(), at_, value.toString().toStdString());
  });
  return picker;
}

// Makes a label, slider and value text in one holder widget. The maximum sets the slider's range:
// 1 gives 0 to 100, 2 gives 0 to 200.
ReactStepRow::SliderBlock ReactStepRow::sliderBlock(double maximum,
                                                    void (*write)(EditProject&, const TlvStepAddress&, double)) {
  auto* block = new QWidget(this);
  auto* row = new QHBoxLayout(block);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  SliderBlock parts{new QLabel(block), new QSlider(Qt::Horizontal, block), new QLabel(block)};
  parts.label->setFont(pointFont(9));
  parts.slider->setRange(0, static_cast<int>(std::lround(maximum * sliderSteps)));
  parts.slider->setFixedWidth(70);
  parts.text->setFont(monospacedFont(9));
  parts.text->setFixedWidth(32);
  parts.text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  row->addWidget(parts.label);
  row->addWidget(parts.slider);
  row->addWidget(parts.text);
  // Every value of a drag is written.
  connect(parts.slider, &QSlider::valueChanged, this, [this, write](int value) {
    // Slider position 37 is written as 0.37.
    write(model_.edit(), at_, static_cast<double>(value) / sliderSteps);
  });
  return parts;
}

PathNumberField* ReactStepRow::numberField(int width, std::function<void(double)> commit) {
  auto* field = new PathNumberField(QString(), width, std::move(commit), this);
  return field;
}

// Refills the list with texts in the current language while the untranslated option stays as the
// item's data. The selection is kept by index, which holds because a picker always gets the same
// options in the same order.
void ReactStepRow::fillLiteralPicker(QComboBox* picker, std::span<const std::string_view> options) {
  const QSignalBlocker quiet(picker);
  const int current = picker->currentIndex();
  picker->clear();
  for (const std::string_view option : options)
    picker->addItem(reactLiteral(std::string(option).c_str()), stepText(option));
  // Adding to an empty list selects its first item, so the old index is put back even when it was
  // -1.
  picker->setCurrentIndex(current);
}

void ReactStepRow::fillPatternPicker() {
  // "—", then one section per category, headed by its name.
  pattern_->addItem(reactLiteral("—"), QString());
  // Headings go in through the item model because they need their flags cleared, which makes them
  // impossible to choose. They take up indexes too, so a pattern is found by its data and never by
  // its place in the catalogue.
  auto* items = qobject_cast<QStandardItemModel*>(pattern_->model());
  for (const TALVENPatternCategory& category : patternCatalogue()) {
    auto* header = new QStandardItem(stepText(category.name));
    header->setFlags(Qt::NoItemFlags);
    header->setFont(pointFont(11, QFont::Bold));
    items->appendRow(header);
    for (const std::string_view id : category.ids) pattern_->addItem(stepText(id), stepText(id));
  }
}

// Shows a value without writing it. While the user holds the handle it is left alone, so a refresh
// set off by the drag itself cannot pull it away; the text still follows.
void ReactStepRow::showSlider(const SliderBlock& block, double value) {
  if (!block.slider->isSliderDown()) {
    const QSignalBlocker quiet(block.slider);
    // The clamp comes before the conversion to int: 1e6 times 100 is 1e8, which still fits. The
    // slider then limits the value to its own range, while the text shows it unclamped.
    block.slider->setValue(static_cast<int>(std::lround(std::clamp(value, 0.0, 1e6) * sliderSteps)));
  }
  block.text->setText(fixedValueText(value, 2));
}

void ReactStepRow::showStep(const TlvStepAddress& at, const ActionStep& step) {
  // Stored before any control is filled, so whatever the user changes next is written to the step
  // now shown.
  at_ = at;
  step_ = step;
  if (param_) showOption(param_, QString::fromStdString(step.paramTo));
  if (mode_) showOption(mode_, QString::fromStdString(step.mode));
  // A step without a state is on.
  if (state_) showOption(state_, step.state.empty() ? QStringLiteral("on") : QString::fromStdString(step.state));
  if (ease_) showOption(ease_, QString::fromStdString(step.ease));
  if (pattern_) showOption(pattern_, QString::fromStdString(step.patternTo));
  if (amount_.slider) showSlider(amount_, step.amount);
  if (jitter_.slider) showSlider(jitter_, static_cast<double>(step.jitter));
  if (time_) {
    // Written as a negation so that zero, negative and NaN times all show beats. A time of 250
    // shows 250 under the ms label; a time of 0 with 2 beats shows 2 under the beats label.
    timeShowsBeats_ = !(step.time > 0);
    time_->setLabel(timeShowsBeats_ ? talvenLocalized(QStringLiteral("react_f_beats"))
                                    : talvenLocalized(QStringLiteral("react_f_ms")));
    time_->setValue(timeShowsBeats_ ? step.beats : step.time);
  }
  if (fade_) fade_->setValue(step.fade);
  if (duration_) duration_->setValue(step.dur);
  // The three axis fields are made together, so testing the first covers all.
  if (axes_[0]) {
    axes_[0]->setValue(step.to.x);
    axes_[1]->setValue(step.to.y);
    axes_[2]->setValue(step.to.z);
  }
}

// Sets everything that depends on language or theme, and may run before showStep has given the row
// a step.
void ReactStepRow::applyTexts() {
  const QColor label = stepWhite(0.45);
  // Like fillLiteralPicker, with a leading dash whose data is an empty name; the parameter names
  // are shown as they are, untranslated.
  if (param_) {
    const QSignalBlocker quiet(param_);
    const int current = param_->currentIndex();
    param_->clear();
    param_->addItem(reactLiteral("—"), QString());
    for (const std::string_view name : patternParamNames) param_->addItem(stepText(name), stepText(name));
    param_->setCurrentIndex(current);
  }
  if (mode_) fillLiteralPicker(mode_, stepModes);
  if (state_) fillLiteralPicker(state_, stepStates);
  if (ease_) fillLiteralPicker(ease_, easeNames);
  // Only the dash is translated here; ids and category names stay, so the long list need not be
  // rebuilt.
  if (pattern_) pattern_->setItemText(0, reactLiteral("—"));
  if (patternLabel_) {
    patternLabel_->setText(talvenLocalized(QStringLiteral("react_f_pattern")));
    setTextColour(patternLabel_, stepWhite(0.55));
  }
  for (const SliderBlock* block : {&amount_, &jitter_}) {
    // A command without this control has a block of three null pointers, so testing the slider is
    // enough.
    if (!block->slider) continue;
    block->label->setText(block == &amount_ ? talvenLocalized(QStringLiteral("react_f_amount"))
                                            : talvenLocalized(QStringLiteral("react_f_jitter")));
    setTextColour(block->label, label);
    setTextColour(block->text, accent());
  }
  if (time_) {
    // Follows the unit showStep chose last, so a change of language does not flip the label.
    time_->setLabel(timeShowsBeats_ ? talvenLocalized(QStringLiteral("react_f_beats"))
                                    : talvenLocalized(QStringLiteral("react_f_ms")));
  }
  if (fade_) fade_->setLabel(talvenLocalized(QStringLiteral("react_f_fade")));
  if (duration_) duration_->setLabel(talvenLocalized(QStringLiteral("react_f_dur")));
  for (PathNumberField* field : {time_, fade_, duration_, axes_[0], axes_[1], axes_[2]}) {
    if (!field) continue;
    field->setLabelColour(label);
    field->field()->setPlaceholderText(reactLiteral("0"));
  }
  if (xyz_) {
    xyz_->setText(reactLiteral("XYZ"));
    setTextColour(xyz_, label);
  }
  if (setInSpace_) {
    setInSpace_->setText(talvenLocalized(QStringLiteral("move_set_in_space")));
    setInSpace_->setToolTip(talvenLocalized(QStringLiteral("move_hint")));
    setInSpace_->setIcon(QIcon(reactSymbol(QStringLiteral("scope"), 10, accent(), devicePixelRatioF())));
    setTextColour(setInSpace_, accent());
  }
  if (none_) {
    none_->setText(reactLiteral("—"));
    setTextColour(none_, stepWhite(0.3));
  }
}
