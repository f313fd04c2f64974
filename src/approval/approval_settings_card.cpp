/*
 * Builds the settings card and ties its controls to the model in both directions. An edit goes
 * from a control's signal straight into a model setter; refresh() carries the model's values back
 * into the controls. The loop between the two is broken by comparing before writing, by signals
 * that fire on user input alone, and by blocking signals where neither is enough. The metadata
 * fields share one path: each is paired with the member it edits, and both directions use that
 * pair.
 */
#include "approval/approval_settings_card.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "approval/approval_model.h"
#include "approval/approval_rules.h"
#include "approval/approval_symbols.h"
#include "core/localized_text.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kTitleWidth = 240;
constexpr int kDaysWidth = 130;
constexpr int kNoteLinesLeast = 2;
constexpr int kNoteLinesMost = 3;

// A caption over its control, 3 apart, in a column of the control's width.
QVBoxLayout* captioned(const QString& key, QWidget* control, QWidget* parent) {
  // The column has no parent yet: the caller must hand it to addLayout or setLayout, which takes
  // ownership.
  auto* column = new QVBoxLayout;
  column->setSpacing(3);
  column->addWidget(toolLabel(key, parent));
  column->addWidget(control);
  return column;
}

QLineEdit* settingsField(const QString& key, int width, int points, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(key);
  field->setFont(pointFont(points));
  field->setFixedWidth(width);
  return field;
}

QCheckBox* settingsBox(const QString& key, QWidget* parent) {
  auto* box = new QCheckBox(parent);
  box->setObjectName(key);
  box->setFont(pointFont(11));
  localizeText(*box, key);
  keepStyled(*box, [box] { setTextColour(box, themeColor(QStringLiteral("textPrimary"))); });
  return box;
}

void showText(QLineEdit& field, const QString& text) {
  // setText moves the cursor to the end and drops the undo history, so writing back an equal text
  // would disturb someone who is typing.
  if (field.text() != text) field.setText(text);
}

}  // namespace

ApprovalSettingsCard::ApprovalSettingsCard(ApprovalModel& model, QWidget* parent)
    : ToolSettingsCard(parent), model_(model) {
  setObjectName(QStringLiteral("settingsCard"));
  rows()->addWidget(firstRow());
  rows()->addWidget(noteField());
  auto* divider = new QWidget(this);
  divider->setObjectName(QStringLiteral("divider"));
  divider->setFixedHeight(1);
  divider->setAutoFillBackground(true);
  keepStyled(*divider, [divider] {
    QPalette palette = divider->palette();
    palette.setColor(QPalette::Window, themeColor(QStringLiteral("line")));
    divider->setPalette(palette);
  });
  rows()->addSpacing(2);
  rows()->addWidget(divider);
  rows()->addSpacing(2);
  rows()->addWidget(metaRows());
  // Has to come last: it dereferences the control pointers that firstRow, noteField and metaRows
  // set.
  refresh();
}

QWidget* ApprovalSettingsCard::firstRow() {
  auto* row = new QWidget(this);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  title_ = settingsField(QStringLiteral("ap_f_title"), kTitleWidth, 13, row);
  localizePlaceholder(*title_, QStringLiteral("ap_title_hint"));
  // textEdited fires for the user's typing but not for setText, so refresh() does not write back
  // into the model through it.
  connect(title_, &QLineEdit::textEdited, &model_, &ApprovalModel::setTitle);
  line->addLayout(captioned(QStringLiteral("ap_f_title"), title_, row));

  days_ = new QComboBox(row);
  days_->setObjectName(QStringLiteral("ap_f_days"));
  days_->setFixedWidth(kDaysWidth);
  // The entries are translated texts, so a language change refills the list. Clearing it loses the
  // choice, which is found again through the day count stored as item data, not through the text.
  // A count that is not offered gives -1 from findData, and max turns that into the first entry.
  followLanguage(*days_, [this] {
    const QSignalBlocker quiet(days_);
    days_->clear();
    for (const ApprovalDayChoice& choice : approvalDayChoices)
      days_->addItem(talvenLocalized(QLatin1String(choice.key)), choice.days);
    days_->setCurrentIndex(std::max(0, days_->findData(model_.days())));
  });
  // activated comes from the user's choice only, not from setCurrentIndex; the day count is read
  // from the item data, so the order of the entries does not matter to the model.
  connect(days_, &QComboBox::activated, this, [this](int index) { model_.setDays(days_->itemData(index).toInt()); });
  line->addLayout(captioned(QStringLiteral("ap_f_days"), days_, row));

  code_ = settingsBox(QStringLiteral("ap_want_code"), row);
  connect(code_, &QCheckBox::toggled, &model_, &ApprovalModel::setWantCode);
  line->addLayout(captioned(QStringLiteral("ap_f_code"), code_, row));
  line->addStretch(1);
  return row;
}

QWidget* ApprovalSettingsCard::noteField() {
  auto* box = new QWidget(this);
  note_ = new QPlainTextEdit(box);
  note_->setObjectName(QStringLiteral("ap_f_note"));
  note_->setFont(pointFont(13));
  // Tab moves on to the next control instead of being typed into the note.
  note_->setTabChangesFocus(true);
  followLanguage(*note_, [this] { note_->setPlaceholderText(talvenLocalized(QStringLiteral("ap_note_hint"))); });
  // QPlainTextEdit has no signal for user edits alone: textChanged also fires for setPlainText,
  // which is why refresh() blocks the note's signals while writing.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] { model_.setNote(note_->toPlainText()); });
  // Wrapping counts too: a narrower pane may need the third line.
  connect(note_->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
          [this] { fitNote(); });
  auto* column = captioned(QStringLiteral("ap_f_note"), note_, box);
  column->setContentsMargins(0, 0, 0, 0);
  box->setLayout(column);
  fitNote();
  return box;
}

// Sets the note's height from its wrapped line count: an empty note counts 1 line and shows 2,
// while 5 lines show 3 and scroll.
void ApprovalSettingsCard::fitNote() {
  // Two lines at first, one more as the text needs it, then it scrolls.
  const auto lines = static_cast<int>(std::ceil(note_->document()->documentLayout()->documentSize().height()));
  const int shown = std::clamp(lines, kNoteLinesLeast, kNoteLinesMost);
  // Frame and document margin lie on both sides of the text, hence twice each; without them the
  // last line would be cut off.
  const int frame = 2 * note_->frameWidth() + static_cast<int>(2 * note_->document()->documentMargin());
  note_->setFixedHeight(shown * note_->fontMetrics().lineSpacing() + frame + note_->contentsMargins().top() +
                        note_->contentsMargins().bottom());
}

QWidget* ApprovalSettingsCard::metaRows() {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // Makes one captioned text field for one QString member of the metadata. The pointer to member
  // lets the same code serve each field, and the pair kept in meta_ lets refresh() fill the field
  // from the same member.
  const auto metaField = [this, box](QHBoxLayout* line, const char* key, int width, QString TLVApprovalMeta::*member) {
    QLineEdit* field = settingsField(QLatin1String(key), width, 11, box);
    connect(field, &QLineEdit::textEdited, this, [this, member](const QString& text) {
      // The model takes the metadata as a whole, so the current value is copied and one member
      // changed; starting from an empty one would wipe the other fields.
      TLVApprovalMeta meta = model_.meta();
      meta.*member = text;
      model_.setMeta(meta);
    });
    meta_.emplace_back(member, field);
    line->addLayout(captioned(QLatin1String(key), field, box));
  };

  auto* first = new QHBoxLayout;
  first->setSpacing(10);
  metaField(first, "ap_m_artist", 180, &TLVApprovalMeta::artist);
  metaField(first, "ap_m_contact", 200, &TLVApprovalMeta::contact);
  metaField(first, "ap_m_bpm", 60, &TLVApprovalMeta::bpm);
  metaField(first, "ap_m_key", 60, &TLVApprovalMeta::key);
  first->addStretch(1);
  column->addLayout(first);

  auto* second = new QHBoxLayout;
  second->setSpacing(10);
  metaField(second, "ap_m_genre", 140, &TLVApprovalMeta::genre);
  metaField(second, "ap_m_isrc", 140, &TLVApprovalMeta::isrc);
  auto* clear = new QPushButton(box);
  clear->setObjectName(QStringLiteral("ap_m_clear"));
  clear->setFont(pointFont(10));
  localizeText(*clear, QStringLiteral("ap_m_clear"));
  connect(clear, &QPushButton::clicked, &model_, &ApprovalModel::clearMeta);
  // Stands in for the caption the button lacks. With the spacing of 3 that captioned() uses, it
  // brings the button down to the height of the fields beside it.
  auto* blank = new QLabel(QStringLiteral(" "), box);
  blank->setFont(pointFont(8));
  auto* clearColumn = new QVBoxLayout;
  clearColumn->setSpacing(3);
  clearColumn->addWidget(blank);
  clearColumn->addWidget(clear);
  second->addLayout(clearColumn);
  download_ = settingsBox(QStringLiteral("ap_m_dl_on"), box);
  connect(download_, &QCheckBox::toggled, this, [this](bool on) {
    TLVApprovalMeta meta = model_.meta();
    meta.allowDownload = on;
    model_.setMeta(meta);
  });
  second->addLayout(captioned(QStringLiteral("ap_m_dl"), download_, box));
  second->addStretch(1);
  column->addLayout(second);

  // The box does not show or hide this row itself: it sets allowDownload in the model, and the row
  // follows at the next refresh().
  warning_ = new QWidget(box);
  warning_->setObjectName(QStringLiteral("downloadWarning"));
  auto* line = new QHBoxLayout(warning_);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  line->addWidget(new ApprovalSymbolLabel(QStringLiteral("exclamationmark.triangle"), 10,
                                          [] { return themeColor(QStringLiteral("warn")); }, warning_));
  auto* hint = new QLabel(warning_);
  hint->setObjectName(QStringLiteral("ap_m_dl_hint"));
  hint->setFont(pointFont(10));
  hint->setWordWrap(true);
  localizeText(*hint, QStringLiteral("ap_m_dl_hint"));
  keepStyled(*hint, [hint] { setTextColour(hint, themeColor(QStringLiteral("textDim"))); });
  line->addWidget(hint, 1);
  column->addWidget(warning_);
  return box;
}

void ApprovalSettingsCard::refresh() {
  showText(*title_, model_.title());
  if (note_->toPlainText() != model_.note()) {
    // Silences the note's textChanged only. The document layout is another object, so its size
    // signal still reaches fitNote and the height follows the new text.
    const QSignalBlocker quiet(note_);
    note_->setPlainText(model_.note());
  }
  const int day = days_->findData(model_.days());
  // A day count the picker does not offer leaves the shown entry as it is.
  if (day >= 0 && day != days_->currentIndex()) {
    const QSignalBlocker quiet(days_);
    days_->setCurrentIndex(day);
  }
  // setChecked emits toggled, so the setter runs once more, with the value the model already
  // holds; the comparison keeps that to real differences.
  if (code_->isChecked() != model_.wantCode()) code_->setChecked(model_.wantCode());
  const TLVApprovalMeta& meta = model_.meta();
  for (const auto& [member, field] : meta_) showText(*field, meta.*member);
  if (download_->isChecked() != meta.allowDownload) download_->setChecked(meta.allowDownload);
  warning_->setVisible(meta.allowDownload);
}
