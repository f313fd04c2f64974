/*
 * Builds the dialog row by row and ties its inputs to the clip fields held in the panel model.
 * Typing, the curve pickers and the lock box write into those fields at once; the fill buttons and
 * the format switch change them through the timeline functions and then call refresh, which copies
 * the texts back into the edits. The edits and lambdas keep addresses inside model_.clip, so the
 * model must outlive the sheet and that object must stay in place. Apply and cancel only call the
 * model side; neither closes the dialog directly.
 */
#include "timeline/clips/clip_settings_sheet.h"

#include "app/lang.h"
#include "app/theme_manager.h"
#include "app/typed_number_field.h"
#include "app/view_styling.h"
#include "timeline/clips/clip_dialog_rules.h"
#include "timeline/clips/clip_menu.h"
#include "timeline/clips/fade_curve_rows.h"
#include "timeline/panel/timeline_panel_model.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kSheetW = 680, kLabelW = 78;

// The colour is read from the theme once and stored in the label's palette, so a label that
// already exists does not follow a later theme change by itself.
QLabel* secondaryText(const QString& text, double size, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPointSizeF(size);
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, themeColor(QStringLiteral("textDim")));
  label->setPalette(palette);
  return label;
}

// Each call overwrites the caller's holder, so whatever needs this row's widget (children,
// lockedRows_) must use it before the next row is made. An empty key gives no label and the
// content starts at the left edge.
QHBoxLayout* row(QVBoxLayout* column, const QString& labelKey, QWidget*& holder, QWidget* parent) {
  holder = new QWidget(parent);
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  if (!labelKey.isEmpty()) {
    QLabel* label = secondaryText(localized(labelKey), 11, holder);
    label->setFixedWidth(kLabelW);
    line->addWidget(label);
  }
  column->addWidget(holder);
  return line;
}

QPushButton* smallButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // Push buttons in a dialog are auto-default unless told otherwise and would take over Return
  // from the apply button while they have the focus.
  button->setAutoDefault(false);
  QFont font = button->font();
  font.setPointSizeF(font.pointSizeF() - 1);
  button->setFont(font);
  // Natural size: the style's minimum push button width would crowd the fade rows.
  button->setFixedWidth(QFontMetrics(font).horizontalAdvance(text) + 16);
  return button;
}

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  // A plain widget paints its Window colour only with this on; without it the line would not show
  // its colour.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, withOpacity(themeColor(QStringLiteral("line")), 0.3));
  line->setPalette(palette);
  return line;
}

}  // namespace

ClipSettingsSheet::ClipSettingsSheet(TimelinePanelModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
  setObjectName(QStringLiteral("clipSettingsSheet"));
  setWindowModality(Qt::WindowModal);
  setWindowTitle(localized(QStringLiteral("clip_dialog_title")));
  setFixedWidth(kSheetW);
  TimelineClipFields& clip = model_.clip;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);
  QWidget* holder = nullptr;

  // 1: title and format
  QHBoxLayout* header = row(column, QString(), holder, this);
  header->setSpacing(6);
  auto* title = new QLabel(localized(QStringLiteral("clip_dialog_title")), holder);
  QFont headline = title->font();
  headline.setPointSizeF(headline.pointSizeF() + 4);
  headline.setWeight(QFont::DemiBold);
  title->setFont(headline);
  header->addWidget(title);
  header->addStretch(1);
  // A button group is exclusive by default, so checking one segment unchecks the other. Clicking
  // the segment already checked still emits clicked, so switchClipFormat can run with the format
  // in force.
  auto* formats = new QButtonGroup(this);
  auto* segments = new QWidget(holder);
  segments->setFixedWidth(180);
  auto* segmentRow = new QHBoxLayout(segments);
  segmentRow->setContentsMargins(0, 0, 0, 0);
  segmentRow->setSpacing(0);
  for (const auto& [key, value] : {std::pair{"clip_format_time", "time"}, std::pair{"clip_format_frames", "frames"}}) {
    auto* segment = new QPushButton(localized(QString::fromLatin1(key)), segments);
    segment->setObjectName(QString::fromLatin1(value));
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    // The model's format is read into the segments only here; refresh leaves them alone and the
    // group keeps the mark from then on.
    segment->setChecked(clip.clipFormat == value);
    formats->addButton(segment);
    segmentRow->addWidget(segment, 1);
    connect(segment, &QPushButton::clicked, this, [this, format = std::string(value)] {
      // The model has to change first, as refresh only copies what its fields hold at that moment.
      timeline::switchClipFormat(model_, format);
      refresh();
    });
  }
  header->addWidget(segments);

  // 2: name
  row(column, QStringLiteral("name"), holder, this)->addWidget(field(&clip.clipName, 320, false));
  qobject_cast<QHBoxLayout*>(holder->layout())->addStretch(1);

  // 3: start
  QHBoxLayout* start = row(column, QStringLiteral("clip_start"), holder, this);
  // refresh disables the rows in this list while the clip is locked: start, length, content-in and
  // both fades. Name and gain are left out and stay editable. The lock box sits in the gain row,
  // so adding that row would leave no way to unlock from the sheet.
  lockedRows_ << holder;
  start->addWidget(field(&clip.clipStartText, 110));
  for (const auto& [key, fill] : {std::pair{"clip_move_marker", timeline::ClipFill::startAtMarker},
                                  std::pair{"clip_move_playhead", timeline::ClipFill::startAtPlayhead},
                                  std::pair{"clip_move_zero", timeline::ClipFill::startAtZero}}) {
    QPushButton* button = smallButton(localized(QString::fromLatin1(key)), holder);
    connect(button, &QPushButton::clicked, this, [this, fill] {
      timeline::fillClipText(model_, fill);
      refresh();
    });
    start->addWidget(button);
  }
  start->addStretch(1);

  // 4: length and end
  QHBoxLayout* length = row(column, QStringLiteral("clip_length"), holder, this);
  lockedRows_ << holder;
  length->addWidget(field(&clip.clipLenText, 110));
  for (const auto& [key, fill] : {std::pair{"clip_len_full", timeline::ClipFill::lengthFull},
                                  std::pair{"clip_len_to_marker", timeline::ClipFill::lengthToMarker}}) {
    QPushButton* button = smallButton(localized(QString::fromLatin1(key)), holder);
    connect(button, &QPushButton::clicked, this, [this, fill] {
      timeline::fillClipText(model_, fill);
      refresh();
    });
    length->addWidget(button);
  }
  length->addWidget(secondaryText(localized(QStringLiteral("clip_end")), 11, holder));
  // The edits made above already refer to this label in their textEdited handlers. That works
  // because the signal comes from the user's typing, which cannot happen before the constructor
  // returns.
  endDisplay_ = secondaryText(QString(), font().pointSizeF(), holder);
  endDisplay_->setObjectName(QStringLiteral("clipEnd"));
  // Replaces the whole font, including the size just given to secondaryText, so the end time has
  // the same font as the edits.
  endDisplay_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  length->addWidget(endDisplay_);
  length->addStretch(1);

  // 5: content-in
  QHBoxLayout* contentIn = row(column, QStringLiteral("clip_content_in"), holder, this);
  lockedRows_ << holder;
  contentIn->addWidget(field(&clip.clipInText, 110));
  contentIn->addWidget(secondaryText(localized(QStringLiteral("clip_content_in_hint")), 10, holder));
  contentIn->addStretch(1);
  column->addWidget(divider(this));

  // 7, 8: fades
  for (const bool out : {false, true}) {
    QHBoxLayout* fade = row(column, out ? QStringLiteral("clip_fade_out") : QStringLiteral("clip_fade_in"), holder, this);
    lockedRows_ << holder;
    fade->addWidget(field(out ? &clip.fadeOutText : &clip.fadeInText, 80));
    auto* curve = new QComboBox(holder);
    curve->setObjectName(out ? QStringLiteral("fadeOutCurve") : QStringLiteral("fadeInCurve"));
    curve->setFixedWidth(120);
    std::string& selected = out ? clip.fadeOutCurveSel : clip.fadeInCurveSel;
    for (const FadeCurveRow& curveRow : fadeCurveRows()) {
      curve->addItem(curveRow.text, QString::fromStdString(curveRow.name));
      // The first item added becomes current by itself. A stored name that matches no row
      // therefore leaves the box on the first one, while the model's string stays as it is until
      // the user picks a row.
      if (curveRow.name == selected) curve->setCurrentIndex(curve->count() - 1);
    }
    // selected is a reference, so capturing it by reference binds the model's string and not a
    // loop variable. The signal activated comes from a user's choice only, so setting the index
    // above writes nothing back.
    connect(curve, &QComboBox::activated, this, [curve, &selected] {
      selected = curve->currentData().toString().toStdString();
    });
    fade->addWidget(curve);
    for (const double preset : {0.1, 0.5, 1.0, 5.0}) {
      QPushButton* button = smallButton(fadePresetText(preset), holder);
      connect(button, &QPushButton::clicked, this, [this, out, preset] {
        timeline::fillClipFade(model_, out, preset);
        refresh();
      });
      fade->addWidget(button);
    }
    QPushButton* whole = smallButton(localized(QStringLiteral("fade_preset_clip")), holder);
    connect(whole, &QPushButton::clicked, this, [this, out] {
      // The empty optional takes the place of a length in seconds and marks the request for the
      // whole clip.
      timeline::fillClipFade(model_, out, std::nullopt);
      refresh();
    });
    fade->addWidget(whole);
    fade->addStretch(1);
  }
  column->addWidget(divider(this));

  // 10: gain and lock
  QHBoxLayout* gain = row(column, QStringLiteral("clip_gain"), holder, this);
  gain->addWidget(field(&clip.clipGainText, 70));
  gain->addWidget(secondaryText(localized(QStringLiteral("clip_gain_hint")), 10, holder));
  gain->addStretch(1);
  auto* lock = new QCheckBox(localized(QStringLiteral("clip_lock")), holder);
  lock->setObjectName(QStringLiteral("clipLock"));
  lock->setChecked(clip.clipLocked);
  // Connected after setChecked on purpose of order: toggled also fires for changes made in code,
  // and would otherwise run refresh on a half-built sheet for a locked clip.
  connect(lock, &QCheckBox::toggled, this, [this](bool on) {
    model_.clip.clipLocked = on;
    refresh();
  });
  gain->addWidget(lock);

  // 11: buttons
  QHBoxLayout* buttons = row(column, QString(), holder, this);
  buttons->setSpacing(6);
  auto* cancel = new QPushButton(localized(QStringLiteral("cancel")), holder);
  cancel->setAutoDefault(false);
  // Escape ends in the same override, because QDialog calls the virtual reject for it.
  connect(cancel, &QPushButton::clicked, this, &ClipSettingsSheet::reject);
  buttons->addWidget(cancel);
  buttons->addStretch(1);
  auto* applyButton = new QPushButton(localized(QStringLiteral("fade_apply")), holder);
  applyButton->setObjectName(QStringLiteral("apply"));
  applyButton->setDefault(true);
  connect(applyButton, &QPushButton::clicked, this, &ClipSettingsSheet::apply);
  buttons->addWidget(applyButton);
  // The edits are created empty. This call gives them their texts and sets the locked state, so it
  // must follow the last field, the last locked row and the end label.
  refresh();
}

// Stores the edit together with the address of its string; refresh reads through that address for
// as long as the sheet lives.
QLineEdit* ClipSettingsSheet::field(std::string* text, int width, bool typedNumber) {
  auto* edit = new QLineEdit(this);
  // The times and the gain are read as typed numbers when the dialog applies.
  if (typedNumber) markTypedNumberField(*edit);
  edit->setFixedWidth(width);
  edit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  fields_.append({edit, text});
  // textEdited, unlike textChanged, stays silent when refresh calls setText, so a refresh does not
  // write back into the model. The end time is worked out again at each keystroke, since the start
  // or the length may have changed.
  connect(edit, &QLineEdit::textEdited, this, [this, text](const QString& typed) {
    *text = typed.toStdString();
    endDisplay_->setText(QString::fromStdString(timeline::clipEndText(model_)));
  });
  connect(edit, &QLineEdit::returnPressed, this, &ClipSettingsSheet::apply);
  return edit;
}

void ClipSettingsSheet::refresh() {
  for (const auto& [edit, text] : fields_) {
    const QString shown = QString::fromStdString(*text);
    // setText moves the cursor to the end and drops the selection and undo history, so an edit
    // whose text already matches is left alone.
    if (edit->text() != shown) edit->setText(shown);
  }
  // Disabling the row's holder disables the edits, boxes and buttons inside it as well.
  for (QWidget* lockedRow : lockedRows_) lockedRow->setEnabled(!model_.clip.clipLocked);
  endDisplay_->setText(QString::fromStdString(timeline::clipEndText(model_)));
}

// The sheet is not closed here; the outcome is left to applyClipDialog and the model.
void ClipSettingsSheet::apply() { timeline::applyClipDialog(model_); }

// QDialog::reject is not called, so this does not hide the dialog itself. Only the model's flag
// changes, and closing depends on what reacts to it.
void ClipSettingsSheet::reject() { model_.setShowClip(false); }
