/*
 * Builds the cards once and from then on only rewrites what they show. A user's edit runs from the
 * widget's signal into the model's editDraft or setBandTolerance; the model's changed signal then
 * calls refresh, which pushes the whole draft back into the widgets. This happens while the
 * widget's own signal is still running, so refresh rewrites text only where it differs and leaves
 * the band rows standing unless the list of band names has changed. The order of the sectionCard
 * calls fixes each card's place in cards_, which rebuildBandRows relies on.
 */
#include "tools/reference/profile_editor_cards.h"

#include "app/theme_manager.h"
#include "app/view_fonts.h"
#include "app/view_styling.h"
#include "core/localized_text.h"
#include "tools/common/qt_text.h"
#include "tools/common/stepped_slider.h"
#include "tools/common/tool_pane_parts.h"
#include "tools/reference/profile_editor_model.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kFieldSliderWidth = 110;
constexpr int kFieldValueWidth = 40;
constexpr int kBandTitleWidth = 90;
constexpr int kBandEdgesWidth = 100;
constexpr int kBandSliderWidth = 170;
constexpr int kBandValueWidth = 66;
constexpr int kStepperWidth = 90;
constexpr int kNoteFewestLines = 2;
constexpr int kNoteMostLines = 3;

// A string_view need not end in a NUL, so the length goes along with the pointer.
QString viewText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The role is captured by value and looked up inside the closure, so the closure outlives the
// caller's temporary string and takes the colour from the theme whenever it runs. Plain text keeps
// a "<" in a value from being read as markup, which a QLabel would otherwise try to detect.
QLabel* themedLabel(const QString& name, const QFont& font, const QString& role, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  keepStyled(*label, [label, role] { setTextColour(label, themeColor(role)); });
  return label;
}

// A row of fields, centre-aligned, the given spacing apart, ending in room.
QHBoxLayout* fieldRow(QWidget* owner, int spacing) {
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(spacing);
  return row;
}

}  // namespace

// Each card takes two statements: sectionCard must have appended the card before cards_.back() can
// serve as the parent of its contents. The slider rows named here have to cover all section and
// row pairs in profileSliderFields, because refresh uses the slider of each entry.
ProfileEditorCards::ProfileEditorCards(ProfileEditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("profileCards"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  QVBoxLayout* body = nullptr;

  column->addWidget(sectionCard(QStringLiteral("identityCard"), QStringLiteral("pe_s_identity"), {}, body));
  body->addWidget(identityFields(cards_.back()));

  // The member bandRows_ takes the place of the local body here, since rows are added to this card
  // long after the constructor has ended. No row is built yet: bandNames_ starts empty, and the
  // first refresh with a draft that has bands builds them.
  column->addWidget(sectionCard(QStringLiteral("bandsCard"), QStringLiteral("pe_s_bands"),
                                QStringLiteral("pe_s_bands_note"), bandRows_));

  column->addWidget(sectionCard(QStringLiteral("foldCard"), QStringLiteral("pe_s_fold"),
                                QStringLiteral("pe_s_fold_note"), body));
  body->addWidget(sliderRow(ProfileSection::fold, 1, cards_.back()));
  body->addWidget(sliderRow(ProfileSection::fold, 2, cards_.back()));

  column->addWidget(sectionCard(QStringLiteral("binauralCard"), QStringLiteral("pe_s_binaural"),
                                QStringLiteral("pe_s_binaural_note"), body));
  body->addWidget(sliderRow(ProfileSection::binaural, 1, cards_.back()));
  body->addWidget(sliderRow(ProfileSection::binaural, 2, cards_.back()));

  column->addWidget(sectionCard(QStringLiteral("limiterCard"), QStringLiteral("pe_s_limiter"),
                                QStringLiteral("pe_s_limiter_note"), body));
  body->addWidget(sliderRow(ProfileSection::limiter, 1, cards_.back()));
  body->addWidget(sliderRow(ProfileSection::limiter, 2, cards_.back()));

  column->addWidget(sectionCard(QStringLiteral("structureCard"), QStringLiteral("pe_s_structure"),
                                QStringLiteral("pe_s_structure_note"), body));
  QWidget* structure = sliderRow(ProfileSection::structure, 1, cards_.back());
  auto* structureRow = static_cast<QHBoxLayout*>(structure->layout());
  // The last item of the row is the stretch from sliderRow, and the stepper has to go before it to
  // stay beside the sliders. With two sliders and the stretch, count() is 3 and the stepper lands
  // at position 2. The cast holds because sliderRow makes its layout with fieldRow, which creates
  // a QHBoxLayout.
  structureRow->insertWidget(structureRow->count() - 1, contrastStepper(structure), 0, Qt::AlignVCenter);
  body->addWidget(structure);

  connect(&model_, &ProfileEditorModel::changed, this, [this] { refresh(); });
  // Stays last: refresh uses the sliders, the note and the contrast widgets without a null check,
  // and they exist only once the cards above are built.
  keepStyled(*this, [this] { refresh(); });
}

// Hands the card's own layout back through body with the title and the note already in it, so
// whatever the caller adds lands below them. An empty noteKey leaves the note out. The card is
// also appended to cards_, through which refresh enables or disables it.
ToolCard* ProfileEditorCards::sectionCard(const QString& name, const QString& titleKey, const QString& noteKey,
                                          QVBoxLayout*& body) {
  auto* card = new ToolCard(toolRole(QStringLiteral("surface")), toolRole(QStringLiteral("line")), this);
  card->setObjectName(name);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  auto* title = themedLabel(titleKey, letterSpaced(monospacedFont(10, QFont::DemiBold), 1),
                            QStringLiteral("textDim"), card);
  // The upper case has to be made from the translated text, so this closure stands in for
  // localizeText and translates the key anew each time it runs.
  followLanguage(*title, [title, titleKey] { title->setText(talvenLocalized(titleKey).toUpper()); });
  column->addWidget(title);
  if (!noteKey.isEmpty()) {
    auto* note = new QLabel(card);
    note->setObjectName(noteKey);
    note->setFont(pointFont(10));
    note->setWordWrap(true);
    localizeText(*note, noteKey);
    keepStyled(*note, [note] { setTextColour(note, withOpacity(themeColor(QStringLiteral("textDim")), 0.75)); });
    column->addWidget(note);
  }
  body = column;
  cards_.push_back(card);
  return card;
}

QWidget* ProfileEditorCards::identityFields(QWidget* parent) {
  auto* fields = new QWidget(parent);
  auto* column = new QVBoxLayout(fields);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* texts = new QWidget(fields);
  QHBoxLayout* row = fieldRow(texts, 12);
  row->addWidget(textFieldRow(QStringLiteral("pe_f_name"), 200, &TLVRefProfile::name, texts), 0, Qt::AlignVCenter);
  row->addWidget(textFieldRow(QStringLiteral("pe_f_author"), 160, &TLVRefProfile::author, texts), 0,
                 Qt::AlignVCenter);
  row->addWidget(textFieldRow(QStringLiteral("pe_f_id"), 140, &TLVRefProfile::id, texts), 0, Qt::AlignVCenter);
  row->addStretch(1);
  column->addWidget(texts);

  note_ = new QPlainTextEdit(fields);
  note_->setObjectName(QStringLiteral("pe_f_note"));
  note_->setFont(pointFont(11));
  // Tab moves on to the next field, as in the line edits, and is not typed into the note.
  note_->setTabChangesFocus(true);
  note_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A built-in profile dims the column through an opacity effect. The field's
  // viewport fills itself and so claims its rect as opaque: the window leaves
  // that rect unpainted, and the dimmed field shows a third of what was there
  // before. Painted by the style sheet, the base makes no such claim.
  keepStyled(*note_, [this] { note_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: palette(base); }")); });
  followLanguage(*note_, [this] { note_->setPlaceholderText(talvenLocalized(QStringLiteral("pe_f_note"))); });
  // Unlike textEdited, this signal also fires when code changes the text. The comparison keeps a
  // text that already equals the draft's from marking the draft dirty. Capturing the local text by
  // reference works because editDraft runs the edit before it returns.
  connect(note_, &QPlainTextEdit::textChanged, this, [this] {
    fitNoteHeight();
    const std::string text = note_->toPlainText().toStdString();
    if (text != model_.draft().note) model_.editDraft([&text](TLVRefProfile& profile) { profile.note = text; });
  });
  column->addWidget(note_);
  // The empty start text sends no textChanged, so the first height is set here, at the two-line
  // minimum.
  fitNoteHeight();
  return fields;
}

// The pointer to member lets one builder serve name, author and id: the typing handler writes
// through it, and refresh reads the draft through the same pointer, kept beside the edit in
// textFields_.
QWidget* ProfileEditorCards::textFieldRow(const QString& key, int width, std::string TLVRefProfile::* field,
                                          QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(toolLabel(key, box));
  auto* edit = new QLineEdit(box);
  edit->setObjectName(key);
  edit->setFont(pointFont(11));
  edit->setFixedWidth(width);
  // Only the user's typing edits the draft; showing a profile sets the text quietly.
  connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
    const std::string value = text.toStdString();
    model_.editDraft([field, &value](TLVRefProfile& profile) { profile.*field = value; });
  });
  column->addWidget(edit);
  textFields_.emplace_back(edit, field);
  return box;
}

// The field must be the element inside profileSliderFields and not a copy. Its distance from the
// start of the array is its index, so the third entry gives 2, and refresh later pairs sliders_[2]
// and values_[2] with that same entry. The slider's callback also holds on to the reference for as
// long as the slider lives.
QWidget* ProfileEditorCards::sliderField(const ProfileSliderField& field, QWidget* parent) {
  const auto index = static_cast<size_t>(&field - profileSliderFields.data());
  const QString key = viewText(field.labelKey);
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(toolLabel(key, box));
  auto* line = new QHBoxLayout;
  line->setSpacing(5);
  auto* slider = new SteppedSlider(field.lower, field.upper, field.step, [this, &field](double value) {
    model_.editDraft([&field, value](TLVRefProfile& profile) { field.write(profile, value); });
  });
  slider->setObjectName(key);
  slider->setFixedWidth(kFieldSliderWidth);
  line->addWidget(slider, 0, Qt::AlignVCenter);
  auto* value = themedLabel(key + QStringLiteral("_value"), monospacedFont(11), QStringLiteral("textPrimary"), box);
  // A fixed width keeps the unit beside it in place while the number of digits changes.
  value->setFixedWidth(kFieldValueWidth);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(value, 0, Qt::AlignVCenter);
  auto* unit = themedLabel({}, pointFont(9), QStringLiteral("textDim"), box);
  unit->setText(viewText(field.unit));
  line->addWidget(unit, 0, Qt::AlignVCenter);
  column->addLayout(line);
  sliders_[index] = slider;
  values_[index] = value;
  return box;
}

// The order of the table is the order on screen from left to right. A section and row without an
// entry gives a line that holds only the stretch.
QWidget* ProfileEditorCards::sliderRow(ProfileSection section, int row, QWidget* parent) {
  auto* line = new QWidget(parent);
  QHBoxLayout* fields = fieldRow(line, 16);
  // By reference, because sliderField works out the index from the element's address; a copy would
  // give a meaningless one.
  for (const ProfileSliderField& field : profileSliderFields)
    if (field.section == section && field.row == row) fields->addWidget(sliderField(field, line), 0, Qt::AlignVCenter);
  fields->addStretch(1);
  return line;
}

QWidget* ProfileEditorCards::contrastStepper(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(3);
  column->addWidget(toolLabel(QStringLiteral("pe_f_contrast"), box));
  auto* stepper = new QWidget(box);
  stepper->setObjectName(QStringLiteral("pe_f_contrast"));
  stepper->setFixedWidth(kStepperWidth);
  QHBoxLayout* line = fieldRow(stepper, 2);
  contrast_ = themedLabel(QStringLiteral("pe_f_contrast_value"), monospacedFont(11), QStringLiteral("textPrimary"),
                          stepper);
  line->addWidget(contrast_, 1, Qt::AlignVCenter);
  // The closure captures locals by value and is called only while the stepper is built. What stays
  // behind is the click handler, which needs just this and the delta.
  const auto stepButton = [this, stepper, line](const char* name, const QString& text, int delta) {
    auto* button = new QToolButton(stepper);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    // Holding the button down repeats clicked, one step each time, until refresh disables the
    // button at the end of the range.
    button->setAutoRepeat(true);
    connect(button, &QToolButton::clicked, this, [this, delta] { stepContrast(delta); });
    line->addWidget(button, 0, Qt::AlignVCenter);
    return button;
  };
  contrastDown_ = stepButton("pe_f_contrast_down", QStringLiteral("\u2212"), -1);
  contrastUp_ = stepButton("pe_f_contrast_up", QStringLiteral("+"), 1);
  column->addWidget(stepper);
  return box;
}

// With a range of 2 to 5, a 4 stepped by 1 becomes 5, and a stored 7 stepped by -1 is clamped from
// 6 to 5. A 5 stepped by 1 yields no value, and returning then keeps the draft from turning dirty
// without a change.
void ProfileEditorCards::stepContrast(int delta) {
  const std::optional<int> next = steppedContrast(model_.draft().expectContrast, delta);
  if (!next) return;
  model_.editDraft([value = *next](TLVRefProfile& profile) { profile.expectContrast = value; });
}

// Makes the rows but leaves the edges and value texts blank; refresh fills them right after the
// call. bands_ and bandNames_ grow together, one entry per band in draft order, so a position
// means the same band in both and in the draft.
void ProfileEditorCards::rebuildBandRows() {
  // The rows of the previous draft's bands go at once (no row's own signal is
  // running: only a whole new draft changes the band list).
  for (const BandRow& row : bands_) delete row.slider->parentWidget();
  bands_.clear();
  bandNames_.clear();
  // Index 1 is the bands card, the second one the constructor makes. A card inserted before it
  // would put the rows under the wrong parent.
  QWidget* card = cards_[1];
  for (size_t index = 0; index < model_.draft().bands.size(); ++index) {
    const TLVRefBand& band = model_.draft().bands[index];
    auto* line = new QWidget(card);
    line->setObjectName(QStringLiteral("bandRow%1").arg(index));
    QHBoxLayout* fields = fieldRow(line, 10);
    const QString titleKey = QStringLiteral("club_b_") + qs(band.name);
    auto* title = themedLabel(QStringLiteral("bandTitle"), pointFont(11), QStringLiteral("textPrimary"), line);
    title->setFixedWidth(kBandTitleWidth);
    localizeText(*title, titleKey);
    fields->addWidget(title, 0, Qt::AlignVCenter);
    auto* edges = themedLabel(QStringLiteral("bandEdges"), monospacedFont(10), QStringLiteral("textDim"), line);
    edges->setFixedWidth(kBandEdgesWidth);
    fields->addWidget(edges, 0, Qt::AlignVCenter);
    // The row writes by its position; the model drops a write to a band the draft no longer has.
    auto* slider = new SteppedSlider(kBandTolLowest, kBandTolHighest, kBandTolStep,
                                     [this, index](double value) { model_.setBandTolerance(index, value); });
    slider->setObjectName(QStringLiteral("bandTolerance"));
    slider->setFixedWidth(kBandSliderWidth);
    fields->addWidget(slider, 0, Qt::AlignVCenter);
    auto* value = themedLabel(QStringLiteral("bandValue"), monospacedFont(11), QStringLiteral("accent"), line);
    value->setFixedWidth(kBandValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->addWidget(value, 0, Qt::AlignVCenter);
    fields->addStretch(1);
    bandRows_->addWidget(line);
    bands_.push_back({edges, slider, value});
    bandNames_.push_back(band.name);
  }
}

// Grows the note with its text from two lines to three; a longer text scrolls. Five lines at a
// line spacing of 16, a document margin of 4, a frame width of 1 and no contents margins give 3 *
// 16 + 8 + 2 = 58 pixels.
void ProfileEditorCards::fitNoteHeight() {
  // The plain-text layout measures its document in lines.
  const auto lines = static_cast<int>(note_->document()->documentLayout()->documentSize().height());
  const int shown = std::clamp(lines, kNoteFewestLines, kNoteMostLines);
  const QMargins margins = note_->contentsMargins();
  const int frame = 2 * note_->frameWidth() + margins.top() + margins.bottom();
  const auto documentMargin = static_cast<int>(2 * note_->document()->documentMargin());
  note_->setFixedHeight(shown * note_->fontMetrics().lineSpacing() + documentMargin + frame);
}

// Runs after each change of the model, including those that began in one of these widgets. The
// band rows must be brought in line with the draft before the loop that fills them, as it uses one
// index for both.
void ProfileEditorCards::refresh() {
  const TLVRefProfile& draft = model_.draft();
  for (const auto& [edit, field] : textFields_) {
    const QString text = qs(draft.*field);
    // Rewriting the text the user is typing would move the cursor.
    if (edit->text() != text) edit->setText(text);
  }
  // Blocking the signal keeps a profile that is merely shown from counting as an edit. It also
  // silences the handler that fits the height, hence the call by hand.
  if (note_->toPlainText() != qs(draft.note)) {
    const QSignalBlocker quiet(note_);
    note_->setPlainText(qs(draft.note));
    fitNoteHeight();
  }
  for (size_t i = 0; i < profileSliderFields.size(); ++i) {
    sliders_[i]->showValue(profileSliderFields[i].read(draft));
    values_[i]->setText(qs(sliderFieldText(profileSliderFields[i], draft)));
  }

  // A changed name, number or order of bands rebuilds the rows. Moving a tolerance slider changes
  // none of these, which matters because refresh then runs inside that slider's callback, and a
  // rebuild would delete the slider under it. Another profile with the same band names keeps the
  // rows and only gets new numbers.
  std::vector<std::string> names;
  for (const TLVRefBand& band : draft.bands) names.push_back(band.name);
  if (names != bandNames_ || bands_.size() != draft.bands.size()) rebuildBandRows();
  for (size_t i = 0; i < bands_.size(); ++i) {
    const TLVRefBand& band = draft.bands[i];
    bands_[i].edges->setText(qs(bandEdgeText(band.lo, band.hi)));
    bands_[i].slider->showValue(static_cast<double>(band.tol));
    bands_[i].value->setText(qs(bandTolText(band.tol)));
  }

  contrast_->setText(QString::number(draft.expectContrast));
  // The buttons ask the same rule that stepContrast applies, so a button is enabled exactly when a
  // click would change the value: at 2, the lower end, only the plus is left.
  contrastDown_->setEnabled(steppedContrast(draft.expectContrast, -1).has_value());
  contrastUp_->setEnabled(steppedContrast(draft.expectContrast, 1).has_value());
  // A disabled card disables all widgets inside it. The model refuses edits to a built-in draft as
  // well, so this is the visible half of the rule; duplicating such a draft clears builtIn and the
  // next refresh opens the cards again.
  for (ToolCard* card : cards_) card->setEnabled(!draft.builtIn);
}
